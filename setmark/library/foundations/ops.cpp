/*
 * Implements the operators of script values. Each operator switches on the kinds of its two
 * operands, computes the result for the pairs it knows and returns a message naming both types for
 * the rest. Addition and joining share concat_common for texts, content and collections. Equality
 * answers false for unrelated kinds, whereas ordering reports an error; both recurse through a
 * wrapper that secures stack space. Work on content, functions, strokes and some other kinds goes
 * through the hook tables at the top, which have to be filled before such values are operated on.
 */
#include "library/foundations/ops.hpp"

#include <fmt/format.h>

#include <cmath>

#include "library/foundations/array.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/fatal.hpp"
#include "utils/memory_budget.hpp"
#include "utils/stack.hpp"

namespace setmark {

// One table for the whole process, built on first call, so code that runs during static
// initialisation can already fill it. The reference is mutable because installers write their
// functions straight into it.
ValueHooks& value_hooks() {
  static ValueHooks hooks;
  return hooks;
}

KindHooks& kind_hooks(ValueKind kind) {
  // One entry per kind, indexed by the enum value; a kind at or beyond kValueKindCount would read
  // past the array.
  static KindHooks hooks[kValueKindCount];
  return hooks[std::size_t(kind)];
}

// For callers that cannot go on without the operations. All four hooks must be set together: one
// missing entry raises the same fatal error as an empty table, naming the kind.
const KindHooks& installed_kind_hooks(ValueKind kind) {
  const KindHooks& h = kind_hooks(kind);
  if (!h.equal || !h.hash || !h.repr || !h.debug)
    throw FatalError(fmt::format("no operations installed for {} values", kind_type_record(kind).name));
  return h;
}

namespace {

using K = ValueKind;
using std::int64_t;

std::string_view tn(const ScriptValue& v) { return value_type_long_name(v); }

// Returns the bare unexpected rather than a full result, so the same helper serves functions with
// different success types, such as values and orderings.
std::unexpected<HintedMessage> err(std::string m) {
  return std::unexpected(HintedMessage{CowString(m), {}});
}
std::unexpected<HintedMessage> value_too_large() { return err("value is too large"); }

// Dynamic values share one kind, so their real type is told apart by the payload's identity. A
// value without a payload matches nothing.
bool is_dynamic_of(const ScriptValue& v, u128 identity) {
  auto d = v.get_if<DynamicValue>();
  return d && d->payload && d->payload->type_identity() == identity;
}
bool is_alignment(const ScriptValue& v) { return is_dynamic_of(v, kAlignmentTypeIdentity); }

template <class F>
F need(F f, const char* what) {
  // Checks the hook before handing it back, so that need(hook, text)(args) cannot call a null
  // function. A failure here means the library that supplies the operation was not installed.
  invariant(f != nullptr, what);
  return f;
}

// Absolute and em parts are kept apart through all of this arithmetic; 1pt + 2em stays a pair and
// is not reduced to one number.
Length len_add(Length a, Length b) { return {a.abs.v + b.abs.v, a.em.v + b.em.v}; }
Length len_neg(Length a) { return {-a.abs.v, -a.em.v}; }
Length len_sub(Length a, Length b) { return len_add(a, len_neg(b)); }
Length len_scale(Length a, double k) { return {a.abs.v * k, a.em.v * k}; }
// Negates the ratio and the length part alike, so that a subtraction can be written as rel_add
// with this result.
Relative rel_neg(Relative r) { return {Ratio{-r.rel.v.v}, len_neg(r.abs)}; }
Relative rel_add(Relative a, Relative b) {
  return {Ratio{a.rel.v.v + b.rel.v.v}, len_add(a.abs, b.abs)};
}
// A ratio minus another, formed as the sum with the negation (NaN maps to 0 first).
double ssub(Scalar a, Scalar b) { return a.v + Scalar(-b.v).v; }

Decimal dec_of(int64_t n) { return Decimal::from_int(n); }

ValueResult dec_result(std::optional<Decimal> d) {
  if (!d) return value_too_large();
  return ScriptValue(*d);
}

Str char_str(char32_t c) {
  Str s;
  s.push_char(c);
  return s;
}

// The factor of a length-like product: int, float (as a scalar) or ratio.
std::optional<double> factor_of(const ScriptValue& v) {
  if (auto i = v.get_if<int64_t>()) return double(*i);
  // Going through Scalar turns NaN into 0, so scaling a length by NaN uses the factor 0.
  if (auto f = v.get_if<double>()) return Scalar(*f).v;
  if (auto r = v.get_if<Ratio>()) return r->v.v;
  return std::nullopt;
}
// The divisor of a length-like quotient: int or float only.
std::optional<double> divisor_of(const ScriptValue& v) {
  if (auto i = v.get_if<int64_t>()) return double(*i);
  if (auto f = v.get_if<double>()) return Scalar(*f).v;
  return std::nullopt;
}
// In contrast to factor_of this keeps NaN, so plain float arithmetic passes it on, and it refuses
// ratios.
std::optional<double> plain_number(const ScriptValue& v) {
  if (auto i = v.get_if<int64_t>()) return double(*i);
  if (auto f = v.get_if<double>()) return *f;
  return std::nullopt;
}

// Gives every failed duration computation that comes through here the same message.
ValueResult dur_result(std::optional<Duration> d) {
  if (!d) return err("duration is too large");
  return ScriptValue(*d);
}
// A datetime moved by a duration; a result past the calendar names what overflowed.
ValueResult dt_result(const Datetime& base, std::optional<Datetime> d, bool subtracted) {
  if (!d) {
    // The combined form has one message for both directions; the other forms name the operation
    // that overflowed.
    if (base.form == Datetime::Form::DateTime) return err("resulting value is out of range");
    return err(subtracted ? "overflow subtracting duration from date" : "overflow adding duration to date");
  }
  return ScriptValue(*d);
}

constexpr std::string_view kAddTypeHint = "convert the type to a string with `str` first";

Array array_concat(Array a, const Array& b) {
  // With nothing on the left, the right array is the result as it stands and no element needs
  // appending.
  if (a.empty()) return b;
  a.reserve(a.size() + b.size());
  for (const auto& v : b) a.push_back(v);
  return a;
}
Dictionary dict_concat(Dictionary a, const Dictionary& b) {
  for (const auto& e : b) a.insert(e.key, e.value);
  return a;
}
Arguments args_concat(Arguments a, const Arguments& b) {
  for (const auto& item : b.items) a.items.push_back(item);
  return a;
}
Bytes bytes_concat(const Bytes& a, const Bytes& b) {
  // An empty side returns the other one directly; otherwise the exact size is reserved so that the
  // text is built in one allocation.
  if (a.size() == 0) return b;
  if (b.size() == 0) return a;
  std::string out;
  out.reserve(a.size() + b.size());
  out += a.view();
  out += b.view();
  return Bytes(std::move(out));
}

// The shared part of `+` and joining for texts, symbols, content and collections.
// Returns nothing when the pair is not one of them. A string or array on the left is
// taken over (so a join that grows one value appends in place); the result must fit the
// memory budget.
std::optional<ValueResult> concat_common(ScriptValue& a, const ScriptValue& b,
                                         DeprecationSink& sink, std::string_view type_msg) {
  auto& h = value_hooks();
  // Brings strings and symbols into content form and passes other values through, so that the join
  // hook receives content on both sides.
  auto text_content = [&](const ScriptValue& v) -> ScriptValue {
    if (auto s = v.get_if<Str>()) return need(h.content_from_text, "content is not available")(*s);
    if (auto y = v.get_if<Symbol>())
      return need(h.content_from_symbol, "content is not available")(symbol_char(*y));
    return v;
  };
  auto join = [&](const ScriptValue& x, const ScriptValue& y) -> ValueResult {
    return need(h.content_join, "content is not available")(text_content(x), text_content(y));
  };
  // Called only for the string and type pairs. The message comes from the caller, because adding
  // and joining word the deprecation differently.
  auto emit = [&] {
    std::string_view hint = kAddTypeHint;
    sink.emit(type_msg, std::span<const std::string_view>(&hint, 1));
  };
  K ka = a.kind(), kb = b.kind();
  switch (ka) {
    case K::Symbol:
      if (kb == K::Symbol) {
        // Two symbols make a string, not a symbol, since a symbol stands for a single character
        // here.
        Str s = char_str(symbol_char(a.as<Symbol>()));
        s.push_char(symbol_char(b.as<Symbol>()));
        return ScriptValue(s);
      }
      if (kb == K::Str) return ScriptValue(str_concat(char_str(symbol_char(a.as<Symbol>())), b.as<Str>()));
      if (kb == K::Content) return join(a, b);
      break;
    case K::Str:
      if (kb == K::Symbol) {
        Str s = a.as<Str>();
        s.push_char(symbol_char(b.as<Symbol>()));
        return ScriptValue(s);
      }
      if (kb == K::Str) {
        // Both sizes are read and checked before the left string is moved from. Adding them as
        // 64-bit numbers keeps the sum from wrapping where size_t is narrower.
        if (!str_fits_budget(std::uint64_t(a.as<Str>().size()) + b.as<Str>().size())) return err(std::string(kStrTooLarge));
        return ScriptValue(str_concat(std::move(a.as_mut<Str>()), b.as<Str>()));
      }
      if (kb == K::Content) return join(a, b);
      // A type takes part with its long name, in either order, and each such pair reports the
      // deprecation before giving its result.
      if (kb == K::Type) {
        emit();
        return ScriptValue(str_concat(a.as<Str>(), b.as<TypeRef>().record->long_name));
      }
      break;
    case K::Type:
      if (kb == K::Str) {
        emit();
        return ScriptValue(str_concat(Str(a.as<TypeRef>().record->long_name), b.as<Str>()));
      }
      break;
    case K::Bytes:
      if (kb == K::Bytes) return ScriptValue(bytes_concat(a.as<Bytes>(), b.as<Bytes>()));
      break;
    case K::Content:
      if (kb == K::Symbol || kb == K::Str || kb == K::Content) return join(a, b);
      break;
    case K::Array:
      if (kb == K::Array) {
        // Counts elements rather than bytes, and like the string check it must run before the left
        // array is given away.
        if (!array_fits_budget(std::uint64_t(a.as<Array>().size()) + b.as<Array>().size())) return err(std::string(kArrayTooLarge));
        return ScriptValue(array_concat(std::move(a.as_mut<Array>()), b.as<Array>()));
      }
      break;
    case K::Dictionary:
      if (kb == K::Dictionary)
        return ScriptValue(dict_concat(std::move(a.as_mut<Dictionary>()), b.as<Dictionary>()));
      break;
    case K::Arguments:
      if (kb == K::Arguments) return ScriptValue(args_concat(a.as<Arguments>(), b.as<Arguments>()));
      break;
    default: break;
  }
  // Nothing was matched, which differs from a match that failed: the latter returns a result
  // holding an error. The left operand has not been moved from at this point, so the caller can
  // still name it in its message.
  return std::nullopt;
}

bool is_paint(const ScriptValue& v) {
  return v.is<Color>() || v.is<Gradient>() || v.is<Tiling>();
}

// Repetition of strings, arrays and content by a count.
std::optional<ValueResult> repeat(const ScriptValue& a, const ScriptValue& b) {
  // The count may stand on either side, so seq and n are pointed at whichever operand plays that
  // role; 3 * "ab" and "ab" * 3 take the same path from here on.
  const ScriptValue* seq = nullptr;
  const int64_t* n = nullptr;
  if (auto i = b.get_if<int64_t>(); i && (a.is<Str>() || a.is<Array>() || a.is<Content>())) {
    seq = &a;
    n = i;
  } else if (auto j = a.get_if<int64_t>(); j && (b.is<Str>() || b.is<Array>() || b.is<Content>())) {
    seq = &b;
    n = j;
  }
  if (!seq) return std::nullopt;
  // Must be tested before the cast, which would turn -1 into the largest unsigned count.
  if (*n < 0) return err("number must be at least zero");
  auto count = std::uint64_t(*n);
  if (auto s = seq->get_if<Str>()) {
    auto r = str_repeat(s->view(), count);
    if (!r) return std::unexpected(r.error());
    return ScriptValue(*r);
  }
  if (auto arr = seq->get_if<Array>()) {
    auto r = array_repeat(*arr, count);
    if (!r) return std::unexpected(std::move(r.error()));
    return ScriptValue(std::move(*r));
  }
  // Checks the budget for count elements up front, since the hook would otherwise start on a huge
  // sequence. Strings and arrays have this decided in their own repeat functions.
  if (!fits_memory_budget(count, sizeof(Content)))
    return err(fmt::format("cannot repeat this content {} times", count));
  return need(value_hooks().content_repeat, "content is not available")(*seq, count);
}

// NaN does not count as zero, and a relative length does only when both of its parts are zero.
// Kinds that cannot divide report false, so that the division goes on to the message naming both
// types.
bool is_zero_divisor(const ScriptValue& v) {
  switch (v.kind()) {
    case K::Int: return v.as<int64_t>() == 0;
    case K::Float: return v.as<double>() == 0.0;
    case K::Length: return v.as<Length>().is_zero();
    case K::Angle: return v.as<Angle>().rad.v == 0.0;
    case K::Ratio: return v.as<Ratio>().v.v == 0.0;
    case K::Fraction: return v.as<Fraction>().v.v == 0.0;
    case K::Relative: return v.as<Relative>().rel.v.v == 0.0 && v.as<Relative>().abs.is_zero();
    case K::Decimal: return v.as<Decimal>().is_zero();
    case K::Duration: return v.as<Duration>().is_zero();
    default: return false;
  }
}

// A quotient exists only when both lengths are purely em or both purely absolute: 6em / 2em is 3,
// while 10pt / 2em has none. Callers have ruled out a zero b; a zero a works with either sort of
// divisor.
std::optional<double> length_div(Length a, Length b) {
  if (a.abs.v == 0.0 && b.abs.v == 0.0) return a.em.v / b.em.v;
  if (a.em.v == 0.0 && b.em.v == 0.0) return a.abs.v / b.abs.v;
  return std::nullopt;
}

ValueResult length_div_result(Length a, Length b) {
  if (auto q = length_div(a, b)) return ScriptValue(*q);
  return err("cannot divide these two lengths");
}

}  // namespace

// ---------------------------------------------------------------- arithmetic

ValueResult pos_value(ScriptValue v) {
  // The two error groups differ only in wording. Alignments are dynamic values and cannot be
  // picked by a case label, hence the test in the default branch.
  switch (v.kind()) {
    case K::Int: case K::Float: case K::Length: case K::Angle: case K::Ratio:
    case K::Relative: case K::Fraction: case K::Decimal:
      return v;
    case K::Symbol: case K::Str: case K::Bytes: case K::Datetime: case K::Content:
    case K::Array: case K::Dictionary:
      return err(fmt::format("cannot apply unary '+' to {}", tn(v)));
    default:
      if (is_alignment(v)) return err(fmt::format("cannot apply unary '+' to {}", tn(v)));
      return err(fmt::format("cannot apply '+' to {}", tn(v)));
  }
}

ValueResult neg_value(ScriptValue v) {
  switch (v.kind()) {
    case K::Int: {
      int64_t n = v.as<int64_t>();
      // The smallest integer has no positive counterpart in 64 bits, and negating it would be
      // undefined behaviour.
      if (n == INT64_MIN) return value_too_large();
      return ScriptValue(-n);
    }
    case K::Float: return ScriptValue(-v.as<double>());
    case K::Length: return ScriptValue(len_neg(v.as<Length>()));
    case K::Angle: return ScriptValue(Angle{-v.as<Angle>().rad.v});
    case K::Ratio: return ScriptValue(Ratio{-v.as<Ratio>().v.v});
    case K::Fraction: return ScriptValue(Fraction{-v.as<Fraction>().v.v});
    case K::Relative: return ScriptValue(rel_neg(v.as<Relative>()));
    case K::Decimal: return ScriptValue(v.as<Decimal>().negated());
    // Durations can fail to negate as well, so the result passes through the optional check.
    case K::Duration: return dur_result(duration_neg(v.as<Duration>()));
    case K::Datetime: return err(fmt::format("cannot apply unary '-' to {}", tn(v)));
    default: return err(fmt::format("cannot apply '-' to {}", tn(v)));
  }
}

ValueResult add_values(ScriptValue a, ScriptValue b, DeprecationSink& sink) {
  // None is neutral on both sides: the other operand comes back untouched whatever its kind, and
  // two nones give none. Subtraction has no such rule.
  if (b.is<NoneValue>()) return a;
  if (a.is<NoneValue>()) return b;
  auto fail = [&] { return err(fmt::format("cannot add {} and {}", tn(a), tn(b))); };
  K ka = a.kind(), kb = b.kind();
  switch (ka) {
    case K::Int:
      if (kb == K::Int) {
        int64_t r;
        // The builtin reports the overflow instead of performing it, as plain signed addition
        // would be undefined.
        if (__builtin_add_overflow(a.as<int64_t>(), b.as<int64_t>(), &r)) return value_too_large();
        return ScriptValue(r);
      }
      // Mixing with a float converts the integer to double, so integers beyond 2^53 may be rounded
      // first.
      if (kb == K::Float) return ScriptValue(double(a.as<int64_t>()) + b.as<double>());
      // Integers convert to decimals, but there is no case for a decimal with a float; that pair
      // ends in the error.
      if (kb == K::Decimal) return dec_result(checked_add(dec_of(a.as<int64_t>()), b.as<Decimal>()));
      break;
    case K::Float:
      if (kb == K::Int) return ScriptValue(a.as<double>() + double(b.as<int64_t>()));
      if (kb == K::Float) return ScriptValue(a.as<double>() + b.as<double>());
      break;
    case K::Length:
      if (kb == K::Length) return ScriptValue(len_add(a.as<Length>(), b.as<Length>()));
      // A length and a ratio cannot be merged into one number, so the sum becomes a relative
      // length with both parts: 10pt + 50% keeps 50% and 10pt side by side.
      if (kb == K::Ratio) return ScriptValue(Relative{b.as<Ratio>(), a.as<Length>()});
      if (kb == K::Relative) {
        auto r = b.as<Relative>();
        return ScriptValue(Relative{r.rel, len_add(a.as<Length>(), r.abs)});
      }
      // A length next to a color, gradient or tiling makes a stroke. The mirrored case below
      // passes the paint first as well, so both orders give the same call.
      if (is_paint(b))
        return need(value_hooks().stroke_from, "strokes are not available")(b, a.as<Length>());
      break;
    case K::Color: case K::Gradient: case K::Tiling:
      if (kb == K::Length)
        return need(value_hooks().stroke_from, "strokes are not available")(a, b.as<Length>());
      break;
    case K::Angle:
      if (kb == K::Angle) return ScriptValue(Angle{a.as<Angle>().rad.v + b.as<Angle>().rad.v});
      break;
    case K::Ratio:
      if (kb == K::Length) return ScriptValue(Relative{a.as<Ratio>(), b.as<Length>()});
      if (kb == K::Ratio) return ScriptValue(Ratio{a.as<Ratio>().v.v + b.as<Ratio>().v.v});
      if (kb == K::Relative) {
        auto r = b.as<Relative>();
        return ScriptValue(Relative{Ratio{a.as<Ratio>().v.v + r.rel.v.v}, r.abs});
      }
      break;
    case K::Relative: {
      auto r = a.as<Relative>();
      if (kb == K::Length) return ScriptValue(Relative{r.rel, len_add(r.abs, b.as<Length>())});
      if (kb == K::Ratio) return ScriptValue(Relative{Ratio{r.rel.v.v + b.as<Ratio>().v.v}, r.abs});
      if (kb == K::Relative) return ScriptValue(rel_add(r, b.as<Relative>()));
      break;
    }
    case K::Fraction:
      if (kb == K::Fraction)
        return ScriptValue(Fraction{a.as<Fraction>().v.v + b.as<Fraction>().v.v});
      break;
    case K::Datetime:
      if (kb == K::Duration) return dt_result(a.as<Datetime>(), datetime_add_duration(a.as<Datetime>(), b.as<Duration>()), false);
      break;
    case K::Duration:
      // The datetime is passed as the base in both orders, so the form shown in an overflow
      // message is that of the datetime.
      if (kb == K::Datetime) return dt_result(b.as<Datetime>(), datetime_add_duration(b.as<Datetime>(), a.as<Duration>()), false);
      if (kb == K::Duration) {
        auto sum = duration_add(a.as<Duration>(), b.as<Duration>());
        if (!sum) return err("overflow when adding durations");
        return ScriptValue(*sum);
      }
      break;
    case K::Decimal:
      if (kb == K::Int) return dec_result(checked_add(a.as<Decimal>(), dec_of(b.as<int64_t>())));
      if (kb == K::Decimal) return dec_result(checked_add(a.as<Decimal>(), b.as<Decimal>()));
      break;
    case K::Dynamic:
      // Only two alignments can be added; other dynamic values fall through to the general error.
      if (is_alignment(a) && is_alignment(b))
        return need(value_hooks().alignment_add, "alignments are not available")(a, b);
      break;
    default: break;
  }
  // Tried last, for pairs the switch left without a result. A failure inside, such as a string
  // over the budget, is returned as it is and not replaced by the type message.
  if (auto r = concat_common(a, b, sink, "adding strings and types is deprecated")) return std::move(*r);
  return fail();
}

ValueResult sub_values(ScriptValue a, ScriptValue b) {
  auto fail = [&] { return err(fmt::format("cannot subtract {} from {}", tn(b), tn(a))); };
  K ka = a.kind(), kb = b.kind();
  switch (ka) {
    case K::Int:
      if (kb == K::Int) {
        int64_t r;
        if (__builtin_sub_overflow(a.as<int64_t>(), b.as<int64_t>(), &r)) return value_too_large();
        return ScriptValue(r);
      }
      if (kb == K::Float) return ScriptValue(double(a.as<int64_t>()) - b.as<double>());
      if (kb == K::Decimal) return dec_result(checked_sub(dec_of(a.as<int64_t>()), b.as<Decimal>()));
      break;
    case K::Float:
      if (kb == K::Int) return ScriptValue(a.as<double>() - double(b.as<int64_t>()));
      if (kb == K::Float) return ScriptValue(a.as<double>() - b.as<double>());
      break;
    case K::Length:
      if (kb == K::Length) return ScriptValue(len_sub(a.as<Length>(), b.as<Length>()));
      // The order of the parts changes but not the meaning: 10pt - 50% is stored as the ratio -50%
      // with the length 10pt.
      if (kb == K::Ratio) return ScriptValue(Relative{Ratio{-b.as<Ratio>().v.v}, a.as<Length>()});
      if (kb == K::Relative) {
        auto r = b.as<Relative>();
        return ScriptValue(Relative{Ratio{-r.rel.v.v}, len_sub(a.as<Length>(), r.abs)});
      }
      break;
    case K::Angle:
      // Angles, ratios and fractions subtract through ssub, so the negated right side passes
      // through Scalar like any other value.
      if (kb == K::Angle) return ScriptValue(Angle{ssub(a.as<Angle>().rad, b.as<Angle>().rad)});
      break;
    case K::Ratio:
      if (kb == K::Length) return ScriptValue(Relative{a.as<Ratio>(), len_neg(b.as<Length>())});
      if (kb == K::Ratio) return ScriptValue(Ratio{ssub(a.as<Ratio>().v, b.as<Ratio>().v)});
      if (kb == K::Relative) {
        auto r = b.as<Relative>();
        return ScriptValue(Relative{Ratio{ssub(a.as<Ratio>().v, r.rel.v)}, len_neg(r.abs)});
      }
      break;
    case K::Relative: {
      auto r = a.as<Relative>();
      if (kb == K::Length) return ScriptValue(Relative{r.rel, len_sub(r.abs, b.as<Length>())});
      if (kb == K::Ratio) return ScriptValue(Relative{Ratio{ssub(r.rel.v, b.as<Ratio>().v)}, r.abs});
      if (kb == K::Relative) return ScriptValue(rel_add(r, rel_neg(b.as<Relative>())));
      break;
    }
    case K::Fraction:
      if (kb == K::Fraction)
        return ScriptValue(Fraction{ssub(a.as<Fraction>().v, b.as<Fraction>().v)});
      break;
    case K::Datetime:
      if (kb == K::Duration) return dt_result(a.as<Datetime>(), datetime_sub_duration(a.as<Datetime>(), b.as<Duration>()), true);
      if (kb == K::Datetime) {
        // The error comes ready-made from the difference function and is passed on unchanged,
        // unlike the overflow messages chosen by dt_result.
        auto d = datetime_difference(a.as<Datetime>(), b.as<Datetime>());
        if (!d) return std::unexpected(d.error());
        return ScriptValue(*d);
      }
      break;
    case K::Decimal:
      if (kb == K::Int) return dec_result(checked_sub(a.as<Decimal>(), dec_of(b.as<int64_t>())));
      if (kb == K::Decimal) return dec_result(checked_sub(a.as<Decimal>(), b.as<Decimal>()));
      break;
    case K::Duration:
      if (kb == K::Duration) {
        // Subtraction is done as negation plus addition, and either step can overflow. Both
        // failures are reported with the same message.
        auto n = duration_neg(b.as<Duration>());
        if (!n) return dur_result(std::nullopt);
        return dur_result(duration_add(a.as<Duration>(), *n));
      }
      break;
    default: break;
  }
  return fail();
}

ValueResult mul_values(ScriptValue a, ScriptValue b) {
  auto fail = [&] { return err(fmt::format("cannot multiply {} with {}", tn(a), tn(b))); };
  K ka = a.kind(), kb = b.kind();
  // Plain numbers.
  if (ka == K::Int && kb == K::Int) {
    int64_t r;
    // Integer products that leave the 64-bit range are errors; they do not turn into floats.
    if (__builtin_mul_overflow(a.as<int64_t>(), b.as<int64_t>(), &r)) return value_too_large();
    return ScriptValue(r);
  }
  if ((ka == K::Int || ka == K::Float) && (kb == K::Int || kb == K::Float))
    return ScriptValue(*plain_number(a) * *plain_number(b));
  // Ratios with numbers.
  if (ka == K::Ratio && kb == K::Ratio) return ScriptValue(Ratio{a.as<Ratio>().v.v * b.as<Ratio>().v.v});
  // Has to come before the general scaling, whose switch has no case for ratios: 50% * 3 is the
  // ratio 150%.
  if (ka == K::Ratio && (kb == K::Int || kb == K::Float))
    return ScriptValue(Ratio{a.as<Ratio>().v.v * *factor_of(b)});
  if (kb == K::Ratio && (ka == K::Int || ka == K::Float))
    return ScriptValue(Ratio{*factor_of(a) * b.as<Ratio>().v.v});
  // Lengths, angles, relative lengths and fractions scaled by a factor.
  auto scaled = [](const ScriptValue& q, double k) -> std::optional<ScriptValue> {
    switch (q.kind()) {
      case K::Length: return ScriptValue(len_scale(q.as<Length>(), k));
      case K::Angle: return ScriptValue(Angle{q.as<Angle>().rad.v * k});
      case K::Relative: {
        auto r = q.as<Relative>();
        return ScriptValue(Relative{Ratio{r.rel.v.v * k}, len_scale(r.abs, k)});
      }
      case K::Fraction: return ScriptValue(Fraction{q.as<Fraction>().v.v * k});
      default: return std::nullopt;
    }
  };
  // The left operand is tried as the factor first, then the right. For 2 * 3pt the factor is 2 and
  // the result 6pt. For "ab" * 3 the factor is found on the right, but a string cannot be scaled,
  // so the pair moves on to repetition.
  if (auto k = factor_of(a))
    if (auto r = scaled(b, *k)) return *r;
  if (auto k = factor_of(b))
    if (auto r = scaled(a, *k)) return *r;
  if (auto r = repeat(a, b)) return *r;
  if (ka == K::Int && kb == K::Decimal) return dec_result(checked_mul(dec_of(a.as<int64_t>()), b.as<Decimal>()));
  if (ka == K::Decimal && kb == K::Int) return dec_result(checked_mul(a.as<Decimal>(), dec_of(b.as<int64_t>())));
  if (ka == K::Decimal && kb == K::Decimal) return dec_result(checked_mul(a.as<Decimal>(), b.as<Decimal>()));
  // The product is formed in seconds as a double, so very long durations lose their finest digits.
  // The conversion back can fail, and that is reported as a duration that is too large.
  if (kb == K::Duration && (ka == K::Int || ka == K::Float))
    return dur_result(duration_from_secs_f64(b.as<Duration>().as_seconds() * *plain_number(a)));
  if (ka == K::Duration && (kb == K::Int || kb == K::Float))
    return dur_result(duration_from_secs_f64(a.as<Duration>().as_seconds() * *plain_number(b)));
  return fail();
}

ValueResult div_values(ScriptValue a, ScriptValue b) {
  // Tested before the kinds are compared, so dividing a string by 0 reports the zero and not the
  // types. The quotients below rely on it.
  if (is_zero_divisor(b)) return err("cannot divide by zero");
  auto fail = [&] { return err(fmt::format("cannot divide {} by {}", tn(a), tn(b))); };
  K ka = a.kind(), kb = b.kind();
  // Two integers also divide as floats: 7 / 2 is 3.5 and 4 / 2 is the float 2.0.
  if ((ka == K::Int || ka == K::Float) && (kb == K::Int || kb == K::Float))
    return ScriptValue(*plain_number(a) / *plain_number(b));
  // Set only for an integer or float divisor. Ratios are left out on purpose of the shared path:
  // 10pt / 50% is an error although 10pt * 50% is allowed.
  auto k = divisor_of(b);
  switch (ka) {
    case K::Int:
      if (kb == K::Decimal) return dec_result(checked_div(dec_of(a.as<int64_t>()), b.as<Decimal>()));
      break;
    case K::Length:
      if (k) return ScriptValue(Length{a.as<Length>().abs.v / *k, a.as<Length>().em.v / *k});
      if (kb == K::Length) return length_div_result(a.as<Length>(), b.as<Length>());
      // A relative length without a ratio part behaves as a plain length, so it can divide one.
      if (kb == K::Relative && b.as<Relative>().rel.v.v == 0.0)
        return length_div_result(a.as<Length>(), b.as<Relative>().abs);
      break;
    case K::Angle:
      if (k) return ScriptValue(Angle{a.as<Angle>().rad.v / *k});
      // Dividing two quantities of the same kind cancels the unit and gives a bare float, here and
      // in the cases below.
      if (kb == K::Angle) return ScriptValue(a.as<Angle>().rad.v / b.as<Angle>().rad.v);
      break;
    case K::Ratio:
      if (k) return ScriptValue(Ratio{a.as<Ratio>().v.v / *k});
      if (kb == K::Ratio) return ScriptValue(a.as<Ratio>().v.v / b.as<Ratio>().v.v);
      if (kb == K::Relative && b.as<Relative>().abs.is_zero())
        return ScriptValue(a.as<Ratio>().v.v / b.as<Relative>().rel.v.v);
      break;
    case K::Relative: {
      auto r = a.as<Relative>();
      if (k) return ScriptValue(Relative{Ratio{r.rel.v.v / *k}, Length{r.abs.abs.v / *k, r.abs.em.v / *k}});
      if (kb == K::Length && r.rel.v.v == 0.0) return length_div_result(r.abs, b.as<Length>());
      if (kb == K::Ratio && r.abs.is_zero()) return ScriptValue(r.rel.v.v / b.as<Ratio>().v.v);
      if (kb == K::Relative) {
        auto s = b.as<Relative>();
        // Two relative lengths divide only when both lack the ratio part or both lack the length
        // part. So 20% / 10% gives 2, while 10% + 1pt has no quotient with either sort.
        if (r.rel.v.v == 0.0 && s.rel.v.v == 0.0) {
          if (auto q = length_div(r.abs, s.abs)) return ScriptValue(*q);
          return err("cannot divide these two relative lengths");
        }
        if (r.abs.is_zero() && s.abs.is_zero()) return ScriptValue(r.rel.v.v / s.rel.v.v);
        return err("cannot divide these two relative lengths");
      }
      break;
    }
    case K::Fraction:
      if (k) return ScriptValue(Fraction{a.as<Fraction>().v.v / *k});
      if (kb == K::Fraction) return ScriptValue(a.as<Fraction>().v.v / b.as<Fraction>().v.v);
      break;
    case K::Decimal:
      if (kb == K::Int) return dec_result(checked_div(a.as<Decimal>(), dec_of(b.as<int64_t>())));
      if (kb == K::Decimal) return dec_result(checked_div(a.as<Decimal>(), b.as<Decimal>()));
      break;
    case K::Duration:
      if (kb == K::Int || kb == K::Float)
        return dur_result(duration_from_secs_f64(a.as<Duration>().as_seconds() / *plain_number(b)));
      if (kb == K::Duration)
        return ScriptValue(a.as<Duration>().as_seconds() / b.as<Duration>().as_seconds());
      break;
    default: break;
  }
  return fail();
}

// ---------------------------------------------------------------- logic

ValueResult not_value(ScriptValue v) {
  // Only booleans are accepted; numbers, strings and none have no truth value.
  if (auto b = v.get_if<bool>()) return ScriptValue(!*b);
  return err(fmt::format("cannot apply 'not' to {}", tn(v)));
}
ValueResult and_values(ScriptValue a, ScriptValue b) {
  // Both operands arrive already evaluated, so any short circuit has to happen in the caller.
  if (a.is<bool>() && b.is<bool>()) return ScriptValue(a.as<bool>() && b.as<bool>());
  return err(fmt::format("cannot apply 'and' to {} and {}", tn(a), tn(b)));
}
ValueResult or_values(ScriptValue a, ScriptValue b) {
  if (a.is<bool>() && b.is<bool>()) return ScriptValue(a.as<bool>() || b.as<bool>());
  return err(fmt::format("cannot apply 'or' to {} and {}", tn(a), tn(b)));
}

// ---------------------------------------------------------------- equality

bool is_deprecated_type_comparison_text(std::string_view t) {
  // Matching is exact and case-sensitive. The list decides only whether a warning is given, not
  // whether the text equals a type.
  static constexpr std::string_view kWords[] = {
      "type", "angle", "array", "bytes", "color", "float", "label", "ratio", "regex",
      "state", "length", "module", "string", "stroke", "symbol", "tiling", "boolean",
      "content", "counter", "decimal", "integer", "pattern", "version", "datetime",
      "duration", "fraction", "function", "gradient", "location", "selector", "alignment",
      "arguments", "direction", "dictionary", "relative length"};
  for (auto w : kWords)
    if (w == t) return true;
  return false;
}

namespace {

bool str_type_eq(const Str& s, const TypeRef& t, DeprecationSink& sink) {
  // The warning depends on the text alone, so "integer" compared with a different type warns too,
  // while an unlisted word is compared without notice.
  if (is_deprecated_type_comparison_text(s.view())) {
    static constexpr std::string_view kHints[] = {
        "compare with the literal type instead",
        "this comparison will always return `false` in future Setmark releases"};
    sink.emit("comparing strings with types is deprecated", kHints);
  }
  return s.view() == t.record->long_name;
}

// No unit is converted, so lengths are equal only part by part.
bool length_eq(Length a, Length b) { return scalar_eq(a.abs, b.abs) && scalar_eq(a.em, b.em); }

bool symbol_eq(const Symbol& a, const Symbol& b) {
  // Symbols stored in different forms are unequal even if they show the same character.
  if (a.form != b.form) return false;
  switch (a.form) {
    case Symbol::Form::Single: return a.ch == b.ch;
    case Symbol::Form::Static: {
      if (a.list.size() != b.list.size()) return false;
      for (std::size_t i = 0; i < a.list.size(); ++i)
        if (a.list[i].ch != b.list[i].ch || a.list[i].modifiers != b.list[i].modifiers) return false;
      return true;
    }
    case Symbol::Form::Shared: {
      if (a.modified == b.modified) return true;
      const auto &x = *a.modified, &y = *b.modified;
      // The origin is compared by address and length, not by its entries, so two lists with the
      // same contents stored in different places make different symbols. The applied modifiers
      // have to match as well.
      if (x.origin.data() != y.origin.data() || x.origin.size() != y.origin.size()) return false;
      return x.applied == y.applied;
    }
  }
  return false;
}

bool version_eq_cmp(const Version& a, const Version& b, int* order) {
  std::size_t n = std::max(a.parts.size(), b.parts.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Missing parts count as zero, so 1.2 equals 1.2.0. Parts compare as numbers: 1.2 against 1.10
    // stores -1 because 2 is below 10. The order pointer may be null when only equality matters.
    std::uint32_t x = i < a.parts.size() ? a.parts[i] : 0;
    std::uint32_t y = i < b.parts.size() ? b.parts[i] : 0;
    if (x != y) {
      if (order) *order = x < y ? -1 : 1;
      return false;
    }
  }
  if (order) *order = 0;
  return true;
}

bool arguments_eq(const Arguments& a, const Arguments& b) {
  SilentSink silent;
  // Splits each side into positional and named values. Positions must match in order, while the
  // named ones are compared as dictionaries, so f(1, a: 2) and f(a: 2, 1) carry equal arguments.
  // Spans are ignored.
  Array pa, pb;
  Dictionary na, nb;
  for (const auto& it : a.items) {
    if (it.name) na.insert(*it.name, it.value);
    else pa.push_back(it.value);
  }
  for (const auto& it : b.items) {
    if (it.name) nb.insert(*it.name, it.value);
    else pb.push_back(it.value);
  }
  return values_equal(ScriptValue(pa), ScriptValue(pb), silent) &&
         values_equal(ScriptValue(na), ScriptValue(nb), silent);
}

}  // namespace

// Equality of one level; nested values come back through `values_equal`.
bool values_equal_here(const ScriptValue& a, const ScriptValue& b, DeprecationSink& sink);

bool values_equal(const ScriptValue& a, const ScriptValue& b, DeprecationSink& sink) {
  // Nested values come back through this function, so each level of a deeply nested array first
  // makes sure of stack room.
  return with_stack_room([&] { return values_equal_here(a, b, sink); });
}

bool stored_values_equal(const ScriptValue& a, const ScriptValue& b) {
  // In scripts a gradient is unequal even to itself; this function asks the gradient's own hook
  // instead. That holds for two gradients at the top level only, since nested ones go through the
  // ordinary comparison.
  if (a.is<Gradient>() && b.is<Gradient>()) return installed_kind_hooks(K::Gradient).equal(a, b);
  SilentSink silent;
  return values_equal(a, b, silent);
}

bool values_equal_here(const ScriptValue& a, const ScriptValue& b, DeprecationSink& sink) {
  K ka = a.kind(), kb = b.kind();
  switch (ka) {
    case K::None: return kb == K::None;
    case K::Auto: return kb == K::Auto;
    case K::Bool: return kb == K::Bool && a.as<bool>() == b.as<bool>();
    case K::Int:
      if (kb == K::Int) return a.as<int64_t>() == b.as<int64_t>();
      // Compared as doubles, so the integer 9007199254740993 equals the float 9007199254740992.
      if (kb == K::Float) return double(a.as<int64_t>()) == b.as<double>();
      if (kb == K::Decimal) return decimal_num_eq(dec_of(a.as<int64_t>()), b.as<Decimal>());
      return false;
    case K::Float:
      if (kb == K::Int) return a.as<double>() == double(b.as<int64_t>());
      // Follows IEEE rules: NaN is not equal to NaN, and the two zeros are equal.
      if (kb == K::Float) return a.as<double>() == b.as<double>();
      return false;
    case K::Length:
      if (kb == K::Length) return length_eq(a.as<Length>(), b.as<Length>());
      // A relative length equals a plain length when its ratio part is zero, and further down it
      // equals a ratio when its length part is zero. The same tests stand in both orders to keep
      // equality symmetric.
      if (kb == K::Relative)
        return b.as<Relative>().rel.v.v == 0.0 && length_eq(b.as<Relative>().abs, a.as<Length>());
      return false;
    case K::Angle: return kb == K::Angle && scalar_eq(a.as<Angle>().rad, b.as<Angle>().rad);
    case K::Fraction: return kb == K::Fraction && scalar_eq(a.as<Fraction>().v, b.as<Fraction>().v);
    case K::Ratio:
      if (kb == K::Ratio) return scalar_eq(a.as<Ratio>().v, b.as<Ratio>().v);
      if (kb == K::Relative)
        return scalar_eq(b.as<Relative>().rel.v, a.as<Ratio>().v) && b.as<Relative>().abs.is_zero();
      return false;
    case K::Relative: {
      auto r = a.as<Relative>();
      if (kb == K::Length) return r.rel.v.v == 0.0 && length_eq(r.abs, b.as<Length>());
      if (kb == K::Ratio) return scalar_eq(r.rel.v, b.as<Ratio>().v) && r.abs.is_zero();
      if (kb == K::Relative)
        return scalar_eq(r.rel.v, b.as<Relative>().rel.v) && length_eq(r.abs, b.as<Relative>().abs);
      return false;
    }
    case K::Color: return kb == K::Color && installed_kind_hooks(ka).equal(a, b);
    case K::Gradient: return false;
    case K::Tiling: {
      if (kb != K::Tiling) return false;
      if (a.as<Tiling>().record == b.as<Tiling>().record) return true;
      // Reads the table without demanding an installed entry: without a hook, tilings with
      // different records are unequal and no fatal error is raised.
      auto equal = kind_hooks(K::Tiling).equal;
      return equal && equal(a, b);
    }
    case K::Styles: return false;
    case K::Symbol: return kb == K::Symbol && symbol_eq(a.as<Symbol>(), b.as<Symbol>());
    case K::Version: return kb == K::Version && version_eq_cmp(a.as<Version>(), b.as<Version>(), nullptr);
    case K::Str:
      if (kb == K::Str) return a.as<Str>() == b.as<Str>();
      if (kb == K::Type) return str_type_eq(a.as<Str>(), b.as<TypeRef>(), sink);
      return false;
    case K::Type:
      if (kb == K::Str) return str_type_eq(b.as<Str>(), a.as<TypeRef>(), sink);
      if (kb == K::Type) return a.as<TypeRef>().record == b.as<TypeRef>().record;
      return false;
    case K::Bytes:
      // Decided by the content hashes alone; the bytes themselves are not compared.
      return kb == K::Bytes && a.as<Bytes>().content_hash() == b.as<Bytes>().content_hash();
    case K::Label: return kb == K::Label && a.as<Label>().name == b.as<Label>().name;
    case K::Datetime: return kb == K::Datetime && a.as<Datetime>() == b.as<Datetime>();
    case K::Decimal:
      if (kb == K::Int) return decimal_num_eq(a.as<Decimal>(), dec_of(b.as<int64_t>()));
      if (kb == K::Decimal) return decimal_num_eq(a.as<Decimal>(), b.as<Decimal>());
      return false;
    case K::Duration: return kb == K::Duration && a.as<Duration>() == b.as<Duration>();
    case K::Content:
      if (kb != K::Content) return false;
      return need(value_hooks().content_equal, "content is not available")(a.as<Content>(),
                                                                             b.as<Content>());
    case K::Array: {
      if (kb != K::Array) return false;
      const auto &x = a.as<Array>(), &y = b.as<Array>();
      if (x.size() != y.size()) return false;
      // Deprecation warnings are meant for the comparison written in the script, so strings and
      // types met inside collections are compared silently.
      SilentSink silent;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!values_equal(x[i], y[i], silent)) return false;
      return true;
    }
    case K::Dictionary: {
      if (kb != K::Dictionary) return false;
      const auto &x = a.as<Dictionary>(), &y = b.as<Dictionary>();
      if (x.size() != y.size()) return false;
      SilentSink silent;
      // Order does not matter. As keys are unique and the sizes agree, finding each key of x in y
      // with an equal value is enough.
      for (const auto& e : x) {
        const ScriptValue* o = y.get(e.key.view());
        if (!o || !values_equal(e.value, *o, silent)) return false;
      }
      return true;
    }
    case K::Function:
      if (kb != K::Function) return false;
      return need(value_hooks().function_equal, "functions are not available")(a.as<Function>(),
                                                                                b.as<Function>());
    case K::Arguments: return kb == K::Arguments && arguments_eq(a.as<Arguments>(), b.as<Arguments>());
    case K::Module: {
      if (kb != K::Module) return false;
      const auto &x = a.as<Module>(), &y = b.as<Module>();
      // Modules are equal when they have the same name and the same record; scopes with equal
      // contents are not looked into.
      return x.name == y.name && x.record == y.record;
    }
    case K::Dynamic: {
      if (kb != K::Dynamic) return false;
      const auto &x = *a.as<DynamicValue>().payload, &y = *b.as<DynamicValue>().payload;
      // The identity test must come first, so that equals is only asked about a payload of its own
      // type. Both payloads are dereferenced and have to be present.
      return x.type_identity() == y.type_identity() && x.equals(y);
    }
  }
  return false;
}

ValueResult eq_values_to_value(ScriptValue a, ScriptValue b, DeprecationSink& sink) {
  return ScriptValue(values_equal(a, b, sink));
}
ValueResult neq_values_to_value(ScriptValue a, ScriptValue b, DeprecationSink& sink) {
  return ScriptValue(!values_equal(a, b, sink));
}

// ---------------------------------------------------------------- ordering

namespace {

using Ord = std::expected<std::strong_ordering, HintedMessage>;

std::strong_ordering of_int(int c) {
  return c < 0 ? std::strong_ordering::less
               : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

Ord float_cmp(double x, double y) {
  // NaN has no place in a strong ordering, so it is an error here, whereas equality just answers
  // false. The separator is forced so that an integer operand converted to 1.0 is shown as a
  // float.
  if (std::isnan(x) || std::isnan(y))
    return err(fmt::format("cannot compare {} with {}", repr_float(x, std::nullopt, true, ""),
                           repr_float(y, std::nullopt, true, "")));
  return of_int(x < y ? -1 : x > y ? 1 : 0);
}

std::optional<std::strong_ordering> length_order(Length a, Length b) {
  // Lengths are ordered only if both are purely absolute or both purely em. Zero fits either
  // group, so 0pt against 2em is decided by the em parts; 10pt against 1em has no order.
  if (a.em.v == 0.0 && b.em.v == 0.0) return of_int(scalar_cmp(a.abs, b.abs));
  if (a.abs.v == 0.0 && b.abs.v == 0.0) return of_int(scalar_cmp(a.em, b.em));
  return std::nullopt;
}
Ord length_cmp(Length a, Length b) {
  if (auto o = length_order(a, b)) return *o;
  return err(fmt::format("cannot compare {} with {}", repr_length(a), repr_length(b)));
}

}  // namespace

// Ordering of one level; nested values come back through `compare_values`.
std::expected<std::strong_ordering, HintedMessage> compare_values_here(const ScriptValue& a, const ScriptValue& b);

std::expected<std::strong_ordering, HintedMessage> compare_values(const ScriptValue& a,
                                                                  const ScriptValue& b) {
  // As with equality, each nested level returns here to secure stack room before going deeper.
  return with_stack_room([&] { return compare_values_here(a, b); });
}

std::expected<std::strong_ordering, HintedMessage> compare_values_here(const ScriptValue& a,
                                                                       const ScriptValue& b) {
  auto fail = [&] { return err(fmt::format("cannot compare {} and {}", tn(a), tn(b))); };
  K ka = a.kind(), kb = b.kind();
  switch (ka) {
    case K::Bool:
      // False orders before true, as 0 - 1 is negative.
      if (kb == K::Bool) return of_int(int(a.as<bool>()) - int(b.as<bool>()));
      break;
    case K::Int:
      if (kb == K::Int) return a.as<int64_t>() <=> b.as<int64_t>();
      if (kb == K::Float) return float_cmp(double(a.as<int64_t>()), b.as<double>());
      if (kb == K::Decimal) return decimal_cmp(dec_of(a.as<int64_t>()), b.as<Decimal>());
      break;
    case K::Float:
      if (kb == K::Int) return float_cmp(a.as<double>(), double(b.as<int64_t>()));
      if (kb == K::Float) return float_cmp(a.as<double>(), b.as<double>());
      break;
    case K::Length:
      if (kb == K::Length) return length_cmp(a.as<Length>(), b.as<Length>());
      // A relative length counts as a length or a ratio only when its other part is zero;
      // otherwise the error names the two types.
      if (kb == K::Relative && b.as<Relative>().rel.v.v == 0.0)
        return length_cmp(a.as<Length>(), b.as<Relative>().abs);
      break;
    case K::Angle:
      if (kb == K::Angle) return of_int(scalar_cmp(a.as<Angle>().rad, b.as<Angle>().rad));
      break;
    case K::Fraction:
      if (kb == K::Fraction) return of_int(scalar_cmp(a.as<Fraction>().v, b.as<Fraction>().v));
      break;
    case K::Ratio:
      if (kb == K::Ratio) return of_int(scalar_cmp(a.as<Ratio>().v, b.as<Ratio>().v));
      if (kb == K::Relative && b.as<Relative>().abs.is_zero())
        return of_int(scalar_cmp(a.as<Ratio>().v, b.as<Relative>().rel.v));
      break;
    case K::Relative: {
      auto r = a.as<Relative>();
      if (kb == K::Length && r.rel.v.v == 0.0) return length_cmp(r.abs, b.as<Length>());
      if (kb == K::Ratio && r.abs.is_zero()) return of_int(scalar_cmp(r.rel.v, b.as<Ratio>().v));
      if (kb == K::Relative) {
        auto s = b.as<Relative>();
        // Two relative lengths have the right types, so this message shows the values themselves
        // instead of the type names.
        auto no_order = [&] {
          return err(fmt::format("cannot compare {} with {}", repr_relative(r), repr_relative(s)));
        };
        if (r.rel.v.v == 0.0 && s.rel.v.v == 0.0) {
          if (auto o = length_order(r.abs, s.abs)) return *o;
          return no_order();
        }
        if (r.abs.is_zero() && s.abs.is_zero()) return of_int(scalar_cmp(r.rel.v, s.rel.v));
        return no_order();
      }
      break;
    }
    case K::Version:
      if (kb == K::Version) {
        int o = 0;
        version_eq_cmp(a.as<Version>(), b.as<Version>(), &o);
        return of_int(o);
      }
      break;
    case K::Str:
      // Compares bytes, which for UTF-8 is the order of code points: capital Z comes before a,
      // with no regard for language.
      if (kb == K::Str) return of_int(a.as<Str>().view().compare(b.as<Str>().view()));
      break;
    case K::Datetime:
      if (kb == K::Datetime) {
        const auto &x = a.as<Datetime>(), &y = b.as<Datetime>();
        // A date and a time of day, for example, have no common order. This check also meets the
        // precondition of the call below, which expects equal forms.
        if (x.form != y.form)
          return err(fmt::format("cannot compare {} and {}", datetime_form_name(x.form),
                                 datetime_form_name(y.form)));
        return datetime_cmp_same_form(x, y);
      }
      break;
    case K::Decimal:
      if (kb == K::Int) return decimal_cmp(a.as<Decimal>(), dec_of(b.as<int64_t>()));
      if (kb == K::Decimal) return decimal_cmp(a.as<Decimal>(), b.as<Decimal>());
      break;
    case K::Duration:
      if (kb == K::Duration) {
        const auto &x = a.as<Duration>(), &y = b.as<Duration>();
        // The nanoseconds matter only when the whole seconds agree.
        if (auto c = x.seconds <=> y.seconds; c != 0) return c;
        return x.nanoseconds <=> y.nanoseconds;
      }
      break;
    case K::Array:
      if (kb == K::Array) {
        const auto &x = a.as<Array>(), &y = b.as<Array>();
        // Lexicographic: the first unequal pair decides, so (1, "a") is less than (2, 3) and the
        // incomparable second pair is not reached. If an earlier pair has no order, its error is
        // returned. With equal beginnings the shorter array is less.
        std::size_t n = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i) {
          auto c = compare_values(x[i], y[i]);
          if (!c) return c;
          if (*c != 0) return *c;
        }
        return x.size() <=> y.size();
      }
      break;
    default: break;
  }
  return fail();
}

namespace {
template <class P>
ValueResult cmp_op(const ScriptValue& a, const ScriptValue& b, P pred) {
  // A failed comparison is passed on as an error, so that for incomparable values neither < nor >=
  // yields a boolean.
  auto c = compare_values(a, b);
  if (!c) return std::unexpected(c.error());
  return ScriptValue(bool(pred(*c)));
}
}  // namespace

ValueResult lt_values(ScriptValue a, ScriptValue b) {
  return cmp_op(a, b, [](auto c) { return c < 0; });
}
ValueResult le_values(ScriptValue a, ScriptValue b) {
  return cmp_op(a, b, [](auto c) { return c <= 0; });
}
ValueResult gt_values(ScriptValue a, ScriptValue b) {
  return cmp_op(a, b, [](auto c) { return c > 0; });
}
ValueResult ge_values(ScriptValue a, ScriptValue b) {
  return cmp_op(a, b, [](auto c) { return c >= 0; });
}

// ---------------------------------------------------------------- containment, joining

namespace {

// Uses the script's own equality, so 1 is found in an array holding 1.0. The caller's sink is
// passed along, which means a string searched among types can warn.
Containment array_search(const ScriptValue& item, const Array& arr, DeprecationSink& sink) {
  for (const auto& v : arr)
    if (values_equal(v, item, sink)) return Containment::Contained;
  return Containment::NotContained;
}
Containment of_bool(bool b) { return b ? Containment::Contained : Containment::NotContained; }
constexpr std::string_view kTypeContainHint =
    "this compatibility behavior only exists because `type` used to return a string";

}  // namespace

Containment contains_value(const ScriptValue& item, const ScriptValue& container,
                           DeprecationSink& sink) {
  K kc = container.kind();
  if (auto s = item.get_if<Str>()) {
    // Substring search, so the empty string is contained in every string.
    if (kc == K::Str) return of_bool(container.as<Str>().view().find(s->view()) != std::string_view::npos);
    // Looks among the keys, not the values.
    if (kc == K::Dictionary) return of_bool(container.as<Dictionary>().contains(s->view()));
    if (kc == K::Array) return array_search(item, container.as<Array>(), sink);
    return Containment::NotApplicable;
  }
  if (item.is<DynamicValue>()) {
    if (kc == K::Str) {
      // Among dynamic values only a regex can be searched for in a string, and any match within
      // the text counts.
      if (auto re = regex_of(item)) return of_bool(regex_is_match(*re, container.as<Str>().view()));
      return Containment::NotApplicable;
    }
    if (kc == K::Array) return array_search(item, container.as<Array>(), sink);
    return Containment::NotApplicable;
  }
  auto t = item.get_if<TypeRef>();
  if (kc == K::Str) {
    if (!t) return Containment::NotApplicable;
    // Warns on every such test, found or not, and then searches for the type's long name as plain
    // text.
    sink.emit("checking whether a type is contained in a string is deprecated",
              std::span<const std::string_view>(&kTypeContainHint, 1));
    return of_bool(container.as<Str>().view().find(t->record->long_name) != std::string_view::npos);
  }
  if (kc == K::Array) return array_search(item, container.as<Array>(), sink);
  if (kc == K::Dictionary) {
    if (!t) return Containment::NotApplicable;
    sink.emit("checking whether a type is contained in a dictionary is deprecated",
              std::span<const std::string_view>(&kTypeContainHint, 1));
    return of_bool(container.as<Dictionary>().contains(t->record->long_name));
  }
  return Containment::NotApplicable;
}

ValueResult in_values(ScriptValue item, ScriptValue container, DeprecationSink& sink) {
  switch (contains_value(item, container, sink)) {
    case Containment::Contained: return ScriptValue(true);
    case Containment::NotContained: return ScriptValue(false);
    case Containment::NotApplicable: break;
  }
  return err(fmt::format("cannot apply 'in' to {} and {}", tn(item), tn(container)));
}

ValueResult not_in_values(ScriptValue item, ScriptValue container, DeprecationSink& sink) {
  switch (contains_value(item, container, sink)) {
    case Containment::Contained: return ScriptValue(false);
    case Containment::NotContained: return ScriptValue(true);
    // Has to stay an error. Negating the outcome of contains_value as if it were a boolean would
    // make "not in" true for pairs that have no containment at all.
    case Containment::NotApplicable: break;
  }
  return err(fmt::format("cannot apply 'not in' to {} and {}", tn(item), tn(container)));
}

ValueResult join_values(ScriptValue a, ScriptValue b, DeprecationSink& sink) {
  if (b.is<NoneValue>()) return a;
  if (a.is<NoneValue>()) return b;
  // Joining knows none and the concatenating pairs but no arithmetic, so 1 joined with 2 is an
  // error where adding them gives 3.
  if (auto r = concat_common(a, b, sink, "joining strings and types is deprecated")) return std::move(*r);
  return err(fmt::format("cannot join {} with {}", tn(a), tn(b)));
}

}  // namespace setmark
