/*
 * Turns a script value into a fixed series of hasher writes: the kind index first, then the
 * payload. One template, Feed, serves both the concrete and the abstract hasher, and the free
 * functions at the end pick the instance. Nested values recurse through Feed::value, while
 * payloads owned by other libraries leave through hooks or virtual calls that take the abstract
 * hasher, so the concrete one is wrapped in an adapter there. The order and width of the writes
 * are part of the result, so changing either changes the hashes.
 */
#include "library/foundations/value_hash.hpp"

#include <bit>

#include "library/foundations/function.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/ops.hpp"
#include "utils/stack.hpp"

namespace setmark {

namespace {

// One feed for both hashers: only the writes they share are used.
template <class H>
struct Feed {
  // Held by reference, so a Feed adds to whatever the caller has already written and never
  // finishes the hash itself.
  H& h;
  void u64(std::uint64_t v) { h.write_u64(v); }
  void i64(std::int64_t v) { h.write_u64(std::uint64_t(v)); }
  // The bit pattern is fed, not the numeric value, so 0.0 and -0.0 give different streams.
  void f64(double v) { h.write_u64(std::bit_cast<std::uint64_t>(v)); }
  void f32(float v) { h.write_u32(std::bit_cast<std::uint32_t>(v)); }
  void str(std::string_view s) { h.write_str(s); }
  void count(std::size_t n) { h.write_length_prefix(n); }
  void presence(bool p) { h.write_u64(p ? 1 : 0); }

  // The recursive calls in this struct come back here and not to value_here, so that each level of
  // nesting in arrays, dictionaries and arguments gets the stack-room wrapper.
  void value(const ScriptValue& v) {
    with_stack_room([&] { value_here(v); });
  }
  void value_here(const ScriptValue& v) {
    // The kind goes first because payloads can coincide: Int 0 and Float 0.0 both feed a 64-bit
    // zero and differ only by this index.
    h.write_kind(std::int64_t(v.kind()));
    switch (v.kind()) {
      case ValueKind::None: case ValueKind::Auto: return;
      case ValueKind::Bool: h.write_u8(v.as<bool>() ? 1 : 0); return;
      case ValueKind::Int: i64(v.as<std::int64_t>()); return;
      case ValueKind::Float: f64(v.as<double>()); return;
      case ValueKind::Length: length(v.as<Length>()); return;
      case ValueKind::Angle: f64(v.as<Angle>().rad.v); return;
      case ValueKind::Ratio: f64(v.as<Ratio>().v.v); return;
      case ValueKind::Fraction: f64(v.as<Fraction>().v.v); return;
      case ValueKind::Relative:
        f64(v.as<Relative>().rel.v.v);
        length(v.as<Relative>().abs);
        return;
      case ValueKind::Symbol: symbol(v.as<Symbol>()); return;
      case ValueKind::Version:
        count(v.as<Version>().parts.size());
        for (auto p : v.as<Version>().parts) h.write_u32(p);
        return;
      case ValueKind::Str: str(v.as<Str>().view()); return;
      // Feeds the 128-bit content hash in place of the buffer, the same digest that
      // eq_by_cached_hash compares.
      case ValueKind::Bytes: h.write_u128(v.as<Bytes>().content_hash()); return;
      case ValueKind::Label: u64(v.as<Label>().name); return;
      case ValueKind::Datetime: {
        const Datetime& d = v.as<Datetime>();
        // The form keeps a date, a time and a combined value apart before their differently sized
        // payloads follow.
        u64(std::uint64_t(d.form));
        switch (d.form) {
          case Datetime::Form::Date: h.write_u32(std::uint32_t(packed_date(d.date))); break;
          case Datetime::Form::Time: u64(packed_time(d.time)); break;
          case Datetime::Form::DateTime: {
            // The date fills the high 64 bits and the time the low 64. The packed time is
            // unsigned, so widening it adds no sign bits that could overwrite the date.
            __int128 both = (__int128(std::int64_t(packed_date(d.date))) << 64) |
                            __int128(packed_time(d.time));
            h.write_u128(u128(both));
            break;
          }
        }
        return;
      }
      case ValueKind::Decimal: {
        const Decimal& d = v.as<Decimal>();
        // The four 32-bit words below make 16 bytes, and they are fed with that length in front,
        // like a byte string.
        count(16);
        h.write_u32(d.flags_word());
        h.write_u32(d.lo());
        h.write_u32(d.mid());
        h.write_u32(d.hi());
        return;
      }
      case ValueKind::Duration:
        i64(v.as<Duration>().seconds);
        h.write_u32(std::uint32_t(v.as<Duration>().nanoseconds));
        return;
      case ValueKind::Array:
        // The count marks where a nested array ends. Without it [[1], 2] and [[1, 2]] would both
        // feed array, array, 1, 2; with it the counts are 2, 1 for the first and 1, 2 for the
        // second.
        count(v.as<Array>().size());
        for (const auto& item : v.as<Array>()) value(item);
        return;
      case ValueKind::Dictionary:
        count(v.as<Dictionary>().size());
        for (const auto& e : v.as<Dictionary>()) {
          str(e.key.view());
          value(e.value);
        }
        return;
      case ValueKind::Arguments: arguments(v.as<Arguments>()); return;
      // A type is identified by the address of its record, so this hash is meaningful only within
      // one process.
      case ValueKind::Type: u64(std::uint64_t(reinterpret_cast<std::uintptr_t>(v.as<TypeRef>().record))); return;
      case ValueKind::Dynamic: {
        if constexpr (std::is_same_v<H, HasherOps>) {
          v.as<DynamicValue>().payload->hash(h);
        } else {
          // The payload's virtual hash takes only the abstract interface, so the concrete hasher
          // is wrapped; the writes still end up in h.
          Hasher128Ops ops(h);
          v.as<DynamicValue>().payload->hash(ops);
        }
        return;
      }
      case ValueKind::Tiling:
        // Tiling alone checks for a missing hook and then falls back to foreign; with a hook it
        // shares the path of colours and gradients below.
        if (!kind_hooks(ValueKind::Tiling).hash) {
          foreign(v);
          return;
        }
        [[fallthrough]];
      case ValueKind::Color:
      case ValueKind::Gradient: {
        auto hash = v.is<Tiling>() ? kind_hooks(ValueKind::Tiling).hash : installed_kind_hooks(v.kind()).hash;
        if constexpr (std::is_same_v<H, HasherOps>) {
          hash(v, h);
        } else {
          Hasher128Ops ops(h);
          hash(v, ops);
        }
        return;
      }
      case ValueKind::Function:
        // By kind, record or cached closure hash, pre-applied arguments and span.
        if constexpr (std::is_same_v<H, HasherOps>) {
          hash_function_value(v.as<Function>(), h);
        } else {
          Hasher128Ops ops(h);
          hash_function_value(v.as<Function>(), ops);
        }
        return;
      case ValueKind::Module: module(v.as<Module>()); return;
      case ValueKind::Content:
      case ValueKind::Styles:
        foreign(v);
        return;
    }
  }

  // The call's span, then each argument's span, name, value and the value's span.
  void arguments(const Arguments& a) {
    u64(a.span.raw());
    count(a.items.size());
    for (const auto& it : a.items) {
      u64(it.span.raw());
      // The flag separates an unnamed argument from one whose name is the empty string.
      presence(it.name.has_value());
      if (it.name) str(it.name->view());
      value(it.value);
      u64(it.value_span.raw());
    }
  }

  void length(const Length& l) {
    f64(l.abs.v);
    f64(l.em.v);
  }

  void symbol(const Symbol& s) {
    // The form is part of the hash, so a Single symbol and a Static list that hold the same
    // character do not feed the same stream.
    u64(std::uint64_t(s.form));
    switch (s.form) {
      case Symbol::Form::Single: h.write_u32(std::uint32_t(s.ch)); return;
      case Symbol::Form::Static:
        count(s.list.size());
        for (const auto& var : s.list) {
          str(var.modifiers);
          h.write_u32(std::uint32_t(var.ch));
        }
        return;
      case Symbol::Form::Shared: {
        const auto& m = *s.modified;
        u64(0);  // the variant lists of this library are built in
        count(m.origin.size());
        for (const auto& var : m.origin) {
          str(var.modifiers);
          h.write_u32(std::uint32_t(var.ch));
        }
        // The applied modifiers are joined with dots into one string, so "a" and "b" are fed as
        // "a.b".
        std::string applied;
        for (const auto& a : m.applied) {
          if (!applied.empty()) applied += '.';
          applied += a.view();
        }
        str(applied);
        return;
      }
    }
  }

  // A module by what it holds, never by where it lives: a record freed and made again
  // at the same address must not stand for the old one.
  void module(const Module& m) {
    presence(m.name.has_value());
    if (m.name) str(m.name->view());
    if (!m.record) {
      count(0);  // an empty scope, no content, no file
      presence(false);
      return;
    }
    hash_scope(m.record->scope, h);
    // Calls foreign directly and not value, so no kind index is written for the module's content.
    foreign(ScriptValue(m.record->content));
    presence(m.record->file.has_value());
    if (m.record->file) h.write_u16(*m.record->file);
  }

  // Kinds whose library sits above this one; until it is there, the identity of the
  // shared record stands for the payload.
  void foreign(const ScriptValue& v) {
    // An installed hook takes over completely; the address below is used only without one.
    if (auto hook = value_hooks().hash_foreign) {
      if constexpr (std::is_same_v<H, HasherOps>) {
        hook(v, h);
      } else {
        Hasher128Ops ops(h);
        hook(v, ops);
      }
      return;
    }
    // Stays null for a kind not listed below, which then feeds 0.
    const void* p = nullptr;
    switch (v.kind()) {
      case ValueKind::Gradient: p = v.as<Gradient>().record.get(); break;
      case ValueKind::Tiling: p = v.as<Tiling>().record.get(); break;
      case ValueKind::Content: p = v.as<Content>().block.get(); break;
      case ValueKind::Styles: p = v.as<Styles>().record.get(); break;
      case ValueKind::Function: p = v.as<Function>().record; break;
      default: break;
    }
    u64(std::uint64_t(reinterpret_cast<std::uintptr_t>(p)));
  }
};

}  // namespace

std::int32_t packed_date(const CalendarDate& d) {
  // The leap flag is worth 512 and the ordinal stays below that, so the parts cannot overlap. Day
  // 60 of leap year 2024 gives 2024 * 1024 + 512 + 60 = 2073148.
  return d.year * 1024 + (d.leap ? 512 : 0) + d.ordinal;
}
std::uint64_t packed_time(const TimeOfDay& t) {
  // Nanoseconds below one second fit in the low 32 bits, so the fields stay apart and packed times
  // sort in clock order.
  return (std::uint64_t(t.hour) << 48) | (std::uint64_t(t.minute) << 40) |
         (std::uint64_t(t.second) << 32) | t.nanosecond;
}

void hash_script_value(const ScriptValue& v, Hasher128& h) { Feed<Hasher128>{h}.value(v); }
void hash_script_value_dyn(const ScriptValue& v, HasherOps& h) { Feed<HasherOps>{h}.value(v); }
// Skips value_here, so the result differs from hashing the same arguments as a ScriptValue, which
// puts the kind index first.
void hash_arguments(const Arguments& args, HasherOps& h) { Feed<HasherOps>{h}.arguments(args); }
u128 script_value_hash(const ScriptValue& v) {
  Hasher128 h;
  hash_script_value(v, h);
  return h.finish();
}

}  // namespace setmark
