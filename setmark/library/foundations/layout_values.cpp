/*
 * Wraps alignments and directions as dynamic values of the scripting language and turns such
 * values back into plain enum data. Each `*_to_value` function puts its data in an immutable
 * shared payload; the casts find that payload again by its type identity and then check which
 * alignment parts are present. The payload classes also supply repr, debug text, equality and
 * hashing to the generic value code. Failures come back as error results that name what was
 * accepted and what was found.
 */
#include "library/foundations/layout_values.hpp"

#include <mutex>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/dynamic_payload.hpp"
#include "library/foundations/foundations_funcs.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

// These tables are indexed by the numeric enum value, so `Center` = 2 reads "center". Reordering
// an enum without its tables would print wrong names and still compile.
constexpr std::string_view kHNames[] = {"start", "left", "center", "right", "end"};
constexpr std::string_view kVNames[] = {"top", "horizon", "bottom"};
constexpr std::string_view kHDebug[] = {"Start", "Left", "Center", "Right", "End"};
constexpr std::string_view kVDebug[] = {"Top", "Horizon", "Bottom"};
constexpr std::string_view kDirNames[] = {"ltr", "rtl", "ttb", "btt"};

class AlignmentPayload final : public DynamicPayload {
 public:
  explicit AlignmentPayload(Alignment a) : a_(a) {}
  std::string debug_text() const override {
    if (a_.h && a_.v)
      return "Both(" + std::string(kHDebug[int(*a_.h)]) + ", " + std::string(kVDebug[int(*a_.v)]) + ")";
    if (a_.h) return "H(" + std::string(kHDebug[int(*a_.h)]) + ")";
    return "V(" + std::string(kVDebug[int(*a_.v)]) + ")";
  }
  std::string repr() const override { return alignment_repr(a_); }
  u128 type_identity() const override { return kAlignmentTypeIdentity; }
  // Compares through an unchecked cast, so the caller must already know that `other` has the same
  // type identity.
  bool equals(const DynamicPayload& other) const override {
    return a_ == static_cast<const AlignmentPayload&>(other).a_;
  }
  const TypeRecord& type() const override { return library_type_record(LibraryType::Alignment); }
  void hash(HasherOps& h) const override {
    h.write_u64(std::uint64_t(kAlignmentTypeIdentity >> 64));
    // A leading tag tells which parts follow: 0 horizontal, 1 vertical, 2 both. Without it
    // `center` and `bottom`, both numbered 2, would feed the same data; with it they write 0, 2
    // and 1, 2, while `left + top` writes 2, 1, 0.
    if (a_.h && a_.v) {
      h.write_kind(2);
      h.write_kind(int(*a_.h));
      h.write_kind(int(*a_.v));
    } else if (a_.h) {
      h.write_kind(0);
      h.write_kind(int(*a_.h));
    } else {
      h.write_kind(1);
      h.write_kind(int(*a_.v));
    }
  }
  const Alignment& get() const { return a_; }

 private:
  Alignment a_;
};

class DirectionPayload final : public DynamicPayload {
 public:
  explicit DirectionPayload(Direction d) : d_(d) {}
  std::string debug_text() const override {
    constexpr std::string_view names[] = {"LTR", "RTL", "TTB", "BTT"};
    return std::string(names[int(d_)]);
  }
  std::string repr() const override { return std::string(direction_name(d_)); }
  u128 type_identity() const override { return kDirectionTypeIdentity; }
  bool equals(const DynamicPayload& other) const override {
    return d_ == static_cast<const DirectionPayload&>(other).d_;
  }
  const TypeRecord& type() const override { return library_type_record(LibraryType::Direction); }
  void hash(HasherOps& h) const override {
    h.write_u64(std::uint64_t(kDirectionTypeIdentity >> 64));
    h.write_u8(std::uint8_t(d_));
  }
  Direction get() const { return d_; }

 private:
  Direction d_;
};

// Failure for values that are not alignments at all; an alignment with the wrong parts gets a
// `value_error` from the narrower casts instead.
std::unexpected<HintedMessage> alignment_mismatch(const ScriptValue& v) {
  return std::unexpected(cast_mismatch_error(AcceptedInput::of_type(library_type_record(LibraryType::Alignment)), v));
}

}  // namespace

// Puts the horizontal part first whatever the order of addition, since the struct keeps no order:
// `top + left` reads "left + top".
std::string alignment_repr(const Alignment& a) {
  if (a.h && a.v) return std::string(kHNames[int(*a.h)]) + " + " + std::string(kVNames[int(*a.v)]);
  if (a.h) return std::string(kHNames[int(*a.h)]);
  if (a.v) return std::string(kVNames[int(*a.v)]);
  return "none";
}

ScriptValue alignment_to_value(Alignment a) {
  return ScriptValue(DynamicValue{std::make_shared<const AlignmentPayload>(a)});
}

bool is_alignment_value(const ScriptValue& v) {
  return dynamic_payload_of<AlignmentPayload>(v, kAlignmentTypeIdentity) != nullptr;
}

CastResult<Alignment> cast_alignment(const ScriptValue& v) {
  if (auto p = dynamic_payload_of<AlignmentPayload>(v, kAlignmentTypeIdentity)) return p->get();
  return alignment_mismatch(v);
}

// Runs the general cast first, so a non-alignment keeps its mismatch error, then insists on a
// horizontal part alone. `left + top` fails with a message ending in "found left + top".
CastResult<HAlign> cast_h_alignment(const ScriptValue& v) {
  auto a = cast_alignment(v);
  if (!a) return std::unexpected(std::move(a.error()));
  if (a->h && !a->v) return *a->h;
  return value_error("expected `start`, `left`, `center`, `right`, or `end`, found " + alignment_repr(*a));
}

CastResult<VAlign> cast_v_alignment(const ScriptValue& v) {
  auto a = cast_alignment(v);
  if (!a) return std::unexpected(std::move(a.error()));
  if (a->v && !a->h) return *a->v;
  return value_error("expected `top`, `horizon`, or `bottom`, found " + alignment_repr(*a));
}

namespace {
constexpr std::string_view kOuterHText = "expected `start`, `left`, `right`, or `end`, found ";
constexpr std::string_view kOuterVText = "expected `top` or `bottom`, found ";
}  // namespace

CastResult<HAlign> cast_outer_h_alignment(const ScriptValue& v) {
  auto a = cast_alignment(v);
  if (!a) return std::unexpected(std::move(a.error()));
  if (a->h && !a->v && *a->h != HAlign::Center) return *a->h;
  return value_error(std::string(kOuterHText) + alignment_repr(*a));
}

CastResult<VAlign> cast_outer_v_alignment(const ScriptValue& v) {
  auto a = cast_alignment(v);
  if (!a) return std::unexpected(std::move(a.error()));
  if (a->v && !a->h && *a->v != VAlign::Horizon) return *a->v;
  return value_error(std::string(kOuterVText) + alignment_repr(*a));
}

CastResult<Alignment> cast_alignment_outer_h_and_v(const ScriptValue& v) {
  auto a = cast_alignment(v);
  if (!a) return std::unexpected(std::move(a.error()));
  // An empty optional never equals `Center`, so a purely vertical alignment passes. For `center +
  // top` the error is built from a fresh horizontal-only alignment and ends in "found center".
  if (a->h == HAlign::Center)
    return value_error(std::string(kOuterHText) + alignment_repr(Alignment::horizontal(HAlign::Center)));
  return *a;
}

CastResult<Alignment> cast_alignment_h_and_outer_v(const ScriptValue& v) {
  auto a = cast_alignment(v);
  if (!a) return std::unexpected(std::move(a.error()));
  if (a->v == VAlign::Horizon)
    return value_error(std::string(kOuterVText) + alignment_repr(Alignment::vertical(VAlign::Horizon)));
  return *a;
}

CastResult<Alignment> alignment_add(const Alignment& a, const Alignment& b) {
  bool a2 = a.h && a.v, b2 = b.h && b.v;
  if (a2 && b2) return value_error("cannot add two 2D alignments");
  if (a2 || b2) {
    // The operand with one part picks the message: in `(left + top) + bottom` it is `bottom`,
    // which gives "cannot add a vertical and a 2D alignment".
    const Alignment& single = a2 ? b : a;
    return value_error(single.h ? "cannot add a horizontal and a 2D alignment"
                                : "cannot add a vertical and a 2D alignment");
  }
  if (a.h && b.h) return value_error("cannot add two horizontal alignments");
  if (a.v && b.v) return value_error("cannot add two vertical alignments");
  // Two operands with one part each now differ in axis, so each field comes from whichever side
  // has it; `top + left` and `left + top` give equal results.
  return Alignment{a.h ? a.h : b.h, a.v ? a.v : b.v};
}

// Mirrors each part by counting back from the last enum value: `Start` 0 becomes 4, `End`; `Left`
// 1 becomes 3, `Right`; `Center` stays 2. The constants 4 and 2 are the highest enum values and
// must change if an enum grows. An absent part stays absent.
Alignment alignment_inv(Alignment a) {
  if (a.h) a.h = HAlign(4 - int(*a.h));
  if (a.v) a.v = VAlign(2 - int(*a.v));
  return a;
}

std::string_view direction_name(Direction d) { return kDirNames[int(d)]; }

ScriptValue direction_to_value(Direction d) {
  return ScriptValue(DynamicValue{std::make_shared<const DirectionPayload>(d)});
}

CastResult<Direction> cast_direction(const ScriptValue& v) {
  if (auto p = dynamic_payload_of<DirectionPayload>(v, kDirectionTypeIdentity)) return p->get();
  return std::unexpected(cast_mismatch_error(AcceptedInput::of_type(library_type_record(LibraryType::Direction)), v));
}

}  // namespace setmark
