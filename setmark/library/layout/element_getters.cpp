/*
 * Reads a field of a table-described element through the style chain and converts the script value
 * to a layout type. The value_as_* functions either test the stored type directly or reuse a cast
 * through or_wrong_type. A value that does not fit ends in fatal rather than in an error for the
 * caller, because a stored value is expected to have passed its field's cast already.
 */
#include "library/layout/element_getters.hpp"

#include <string>

#include "utils/fatal.hpp"

namespace setmark {

namespace {

[[noreturn]] void wrong_type(std::string_view what) {
  fatal("attempted to read a value of a different type than was written (" + std::string(what) + ")");
}

template <class T>
T or_wrong_type(CastResult<T> r, std::string_view what) {
  // The cast's own message is dropped: it is worded for a user's argument, while a failure here is
  // an internal one.
  if (!r) wrong_type(what);
  return std::move(*r);
}

}  // namespace

const TableElementKind& layout_element_kind(std::string_view owner, std::string_view name) {
  const TableElementKind* k = table_element_kind(owner, name);
  if (!k) fatal("element " + std::string(name) + " has no rows");
  return *k;
}

ScriptValue element_field_in_chain(const TableElementKind& kind, const Content& c, std::uint8_t id,
                                   const StyleCascade& chain) {
  // The kind is checked first, because a field id means something only within its own table.
  if (!kind.is(c)) fatal("expected an element " + std::string(kind.record->name));
  FieldResult r = c.ops->field_in_cascade(content_payload(c), id, chain);
  if (!r) fatal("element " + std::string(kind.record->name) + " has no settable field " + std::to_string(id));
  return std::move(*r);
}

// A relative length may be stored as a length or a ratio alone, so those are widened: 2cm becomes
// 0% + 2cm, and 50% becomes 50% + 0pt.
Relative value_as_relative(const ScriptValue& v) {
  if (const Relative* r = v.get_if<Relative>()) return *r;
  if (const Length* l = v.get_if<Length>()) return Relative{Ratio{Scalar{0.0}}, *l};
  if (const Ratio* r = v.get_if<Ratio>()) return Relative{*r, Length{}};
  wrong_type("relative length");
}

// Fractions must be tested before the fall-through, as value_as_relative treats one as a wrong
// type and stops.
Sizing value_as_sizing(const ScriptValue& v) {
  if (v.is<AutoValue>()) return std::nullopt;
  if (const Fraction* f = v.get_if<Fraction>()) return Spacing(*f);
  return Spacing(value_as_relative(v));
}

std::optional<Relative> value_as_auto_or_relative(const ScriptValue& v) {
  if (v.is<AutoValue>()) return std::nullopt;
  return value_as_relative(v);
}

std::optional<Paint> value_as_paint_or_none(const ScriptValue& v) {
  return or_wrong_type(cast_paint_or_none(v), "paint");
}

Sides<Relative> value_as_rel_sides(ScriptValue v) { return or_wrong_type(cast_rel_sides(std::move(v)), "sides"); }
Corners<Relative> value_as_rel_corners(ScriptValue v) {
  return or_wrong_type(cast_rel_corners(std::move(v)), "corners");
}
Sides<OptStroke> value_as_sides_stroke(ScriptValue v) {
  return or_wrong_type(cast_sides_stroke(std::move(v)), "strokes");
}

bool value_as_bool(const ScriptValue& v) {
  if (const bool* b = v.get_if<bool>()) return *b;
  wrong_type("bool");
}

Angle value_as_angle(const ScriptValue& v) {
  if (const Angle* a = v.get_if<Angle>()) return *a;
  wrong_type("angle");
}

Alignment value_as_alignment(const ScriptValue& v) { return or_wrong_type(cast_alignment(v), "alignment"); }

std::optional<Content> value_as_optional_content(const ScriptValue& v) {
  if (v.is<NoneValue>()) return std::nullopt;
  if (const Content* c = v.get_if<Content>()) return *c;
  wrong_type("content");
}

}  // namespace setmark
