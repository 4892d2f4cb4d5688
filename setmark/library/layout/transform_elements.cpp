/*
 * Reads the fields of the four transform elements from an element and its style chain, and
 * converts each stored value to the type that layout works with. A getter fetches its field by
 * position through element_field_in_chain, then hands the result to a value_as_ conversion or to a
 * local helper. The positions are bare numbers, so they must agree with the field order of the
 * element kind they are used with.
 */
#include "library/layout/transform_elements.hpp"

#include "utils/fatal.hpp"

namespace setmark {

namespace {

// The lookup by name runs on the first call and its reference is kept from then on, so the record
// it refers to has to stay in place. The three functions below work the same way.
const TableElementKind& move_kind() {
  static const TableElementKind& k = layout_element_kind("global", "move");
  return k;
}
const TableElementKind& scale_kind() {
  static const TableElementKind& k = layout_element_kind("global", "scale");
  return k;
}
const TableElementKind& rotate_kind() {
  static const TableElementKind& k = layout_element_kind("global", "rotate");
  return k;
}
const TableElementKind& skew_kind() {
  static const TableElementKind& k = layout_element_kind("global", "skew");
  return k;
}

std::optional<ScaleFactor> value_as_scale_factor(const ScriptValue& v) {
  if (v.is<AutoValue>()) return std::nullopt;
  if (const Ratio* r = v.get_if<Ratio>()) return ScaleFactor(*r);
  if (const Length* l = v.get_if<Length>()) return ScaleFactor(*l);
  // A field of another kind means that the value was not cast when it was set. No return follows,
  // so this relies on fatal not coming back.
  fatal("attempted to read a value of a different type than was written (scale factor)");
}

// Both parts, whatever the fold left out (the fold starts from center + horizon).
Alignment full_origin(const ScriptValue& v) {
  Alignment a = value_as_alignment(v);
  // An origin given as just a vertical part gets Center here, so callers can read both parts
  // without a check.
  if (!a.h) a.h = HAlign::Center;
  if (!a.v) a.v = VAlign::Horizon;
  return a;
}

}  // namespace

Relative move_dx(const Content& move, const StyleCascade& chain) {
  return value_as_relative(element_field_in_chain(move_kind(), move, 0, chain));
}
Relative move_dy(const Content& move, const StyleCascade& chain) {
  return value_as_relative(element_field_in_chain(move_kind(), move, 1, chain));
}

std::optional<ScaleFactor> scale_x(const Content& scale, const StyleCascade& chain) {
  return value_as_scale_factor(element_field_in_chain(scale_kind(), scale, 0, chain));
}
std::optional<ScaleFactor> scale_y(const Content& scale, const StyleCascade& chain) {
  return value_as_scale_factor(element_field_in_chain(scale_kind(), scale, 1, chain));
}
Alignment scale_origin(const Content& scale, const StyleCascade& chain) {
  return full_origin(element_field_in_chain(scale_kind(), scale, 2, chain));
}
bool scale_reflow(const Content& scale, const StyleCascade& chain) {
  return value_as_bool(element_field_in_chain(scale_kind(), scale, 3, chain));
}

Angle rotate_angle(const Content& rotate, const StyleCascade& chain) {
  return value_as_angle(element_field_in_chain(rotate_kind(), rotate, 0, chain));
}
// rotate has one angle before its origin, so origin and reflow sit at 1 and 2; scale and skew have
// two leading fields and use 2 and 3.
Alignment rotate_origin(const Content& rotate, const StyleCascade& chain) {
  return full_origin(element_field_in_chain(rotate_kind(), rotate, 1, chain));
}
bool rotate_reflow(const Content& rotate, const StyleCascade& chain) {
  return value_as_bool(element_field_in_chain(rotate_kind(), rotate, 2, chain));
}

Angle skew_ax(const Content& skew, const StyleCascade& chain) {
  return value_as_angle(element_field_in_chain(skew_kind(), skew, 0, chain));
}
Angle skew_ay(const Content& skew, const StyleCascade& chain) {
  return value_as_angle(element_field_in_chain(skew_kind(), skew, 1, chain));
}
Alignment skew_origin(const Content& skew, const StyleCascade& chain) {
  return full_origin(element_field_in_chain(skew_kind(), skew, 2, chain));
}
bool skew_reflow(const Content& skew, const StyleCascade& chain) {
  return value_as_bool(element_field_in_chain(skew_kind(), skew, 3, chain));
}

}  // namespace setmark
