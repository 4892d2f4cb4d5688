/*
 * Builds descriptions of accepted input and ready default values as plain functions, with two
 * small helpers on script values. The `in_` functions compose: a wider form wraps a narrower one
 * with `or_none`, `or_auto` or a union, so a change to a base such as `in_relative` reaches the
 * forms built on it. Nothing here keeps state or needs an order of calls; each call makes its
 * value anew.
 */
#include "library/foundations/element_row_values.hpp"

#include "library/foundations/layout_values.hpp"

namespace setmark {

namespace {

// Shared by the paint and stroke forms, so a kind added here reaches both, and the cell fill
// through them.
AcceptedInput paint() { return accepted_union({accepted_kind(ValueKind::Color), accepted_kind(ValueKind::Gradient), accepted_kind(ValueKind::Tiling)}); }

}  // namespace

// Strings and symbols count as a body beside content; the value is tested, not converted.
bool is_body_or_none(const ScriptValue& v) {
  return v.is<Content>() || v.is<Str>() || v.is<Symbol>() || v.is<NoneValue>();
}

// Reduces a relative value to its one nonzero part: 0% + 5pt becomes the length 5pt, 50% + 0pt
// becomes the ratio 50%, and 50% + 5pt stays relative. With both parts zero the first test wins,
// so the result is a zero length. Other kinds pass through unchanged.
ScriptValue spacing_value_form(ScriptValue v) {
  const Relative* r = v.get_if<Relative>();
  if (!r) return v;
  if (r->rel.v.v == 0.0) return ScriptValue(r->abs);
  if (r->abs.is_zero()) return ScriptValue(r->rel);
  return v;
}

AcceptedInput in_any() { return AcceptedInput::any(); }
AcceptedInput in_content() { return accepted_kind(ValueKind::Content); }
AcceptedInput in_content_none() { return or_none(in_content()); }
AcceptedInput in_bool() { return accepted_kind(ValueKind::Bool); }
AcceptedInput in_bool_auto() { return or_auto(in_bool()); }
AcceptedInput in_int() { return accepted_kind(ValueKind::Int); }
AcceptedInput in_int_auto() { return or_auto(in_int()); }
AcceptedInput in_int_none() { return or_none(in_int()); }
AcceptedInput in_str() { return accepted_kind(ValueKind::Str); }
AcceptedInput in_array() { return accepted_kind(ValueKind::Array); }
AcceptedInput in_array_none() { return or_none(in_array()); }
AcceptedInput in_array_none_auto() { return or_auto(in_array_none()); }
// Names the same kinds as the form above; the two differ in which wrapper is applied last.
AcceptedInput in_array_auto_none() { return or_none(or_auto(in_array())); }
AcceptedInput in_dictionary() { return accepted_kind(ValueKind::Dictionary); }
AcceptedInput in_function() { return accepted_kind(ValueKind::Function); }
AcceptedInput in_length() { return accepted_kind(ValueKind::Length); }
AcceptedInput in_length_auto() { return or_auto(in_length()); }
AcceptedInput in_angle() { return accepted_kind(ValueKind::Angle); }
AcceptedInput in_angle_function_auto() { return or_auto(accepted_union({in_angle(), in_function()})); }
AcceptedInput in_relative() { return accepted_kind(ValueKind::Relative); }
AcceptedInput in_relative_auto() { return or_auto(in_relative()); }
AcceptedInput in_auto_relative_fraction() {
  return accepted_union({accepted_kind(ValueKind::Auto), in_relative(), accepted_kind(ValueKind::Fraction)});
}
AcceptedInput in_relative_fraction() { return accepted_union({in_relative(), accepted_kind(ValueKind::Fraction)}); }
AcceptedInput in_relative_fraction_auto() { return or_auto(in_relative_fraction()); }
AcceptedInput in_relative_fraction_none() { return or_none(in_relative_fraction()); }
AcceptedInput in_relative_fraction_content() { return accepted_union({in_relative_fraction(), in_content()}); }
AcceptedInput in_relative_dictionary() { return accepted_union({in_relative(), in_dictionary()}); }
AcceptedInput in_relative_dictionary_auto() { return or_auto(in_relative_dictionary()); }
// Ratio and length are named as separate kinds, without the relative kind that can hold both parts
// at once.
AcceptedInput in_ratio_length_auto() { return or_auto(accepted_union({accepted_kind(ValueKind::Ratio), in_length()})); }
// Alignment, like direction and stroke below, is described by library type and not by a value
// kind.
AcceptedInput in_alignment() { return accepted_library_type(LibraryType::Alignment); }
AcceptedInput in_alignment_auto() { return or_auto(in_alignment()); }
AcceptedInput in_direction() { return accepted_library_type(LibraryType::Direction); }
AcceptedInput in_paint_none() { return or_none(paint()); }
AcceptedInput in_paint_none_auto() { return or_auto(in_paint_none()); }
AcceptedInput in_stroke() {
  return accepted_union({in_length(), paint(), in_dictionary(), accepted_library_type(LibraryType::Stroke)});
}
// An integer or an array is accepted here beside a single size.
AcceptedInput in_tracks() {
  return accepted_union({accepted_kind(ValueKind::Auto), in_relative(), accepted_kind(ValueKind::Fraction), in_int(), in_array()});
}
// All three cell forms accept a function, but the array belongs to align and inset; fill takes a
// paint, none or a function.
AcceptedInput in_cell_fill() { return accepted_union({in_paint_none(), in_function()}); }
AcceptedInput in_cell_align() { return accepted_union({in_alignment_auto(), in_array(), in_function()}); }
AcceptedInput in_cell_inset() { return accepted_union({in_relative_dictionary(), in_array(), in_function()}); }
// `default_fill_rule_non_zero` repeats the first name as text, so the two spellings must change
// together.
AcceptedInput in_fill_rule() {
  return accepted_union(
      {accepted_name("non-zero", "Specifies that \"inside\" is computed by a non-zero sum of signed edge crossings."),
       accepted_name("even-odd", "Specifies that \"inside\" is computed by an odd number of edge crossings.")});
}
AcceptedInput in_str_bytes() { return accepted_union({in_str(), accepted_kind(ValueKind::Bytes)}); }
// The array form covers pairs such as the parenthesis and brace defaults below, which put the
// opening delimiter first.
AcceptedInput in_delimiter() { return or_none(accepted_union({in_str(), in_array(), accepted_kind(ValueKind::Symbol)})); }
AcceptedInput in_str_symbol_content() { return accepted_union({in_str(), accepted_kind(ValueKind::Symbol), in_content()}); }

ScriptValue default_int_2() { return ScriptValue(std::int64_t{2}); }
// The first argument is a fraction of one, so 0.04 means 4%.
ScriptValue default_ratio_4_percent() { return relative_value(0.04, 0, 0); }
ScriptValue default_relative_100() { return relative_value(1.0, 0, 0); }
// The full ratio plus 3 pt. The second argument is in raw length units, hence the factor
// `kUnitsPerPt`: at 127 units a point, 3 pt is 381.
ScriptValue default_cancel_length() { return relative_value(1.0, 3 * kUnitsPerPt, 0); }
ScriptValue default_em_0_2() { return em_value(0.2); }
ScriptValue default_em_0_5() { return em_value(0.5); }
ScriptValue default_em_1_2() { return em_value(1.2); }
ScriptValue default_em_1_5() { return em_value(1.5); }
// `pt_value` takes points directly, unlike `relative_value`, so no `kUnitsPerPt` factor belongs
// here.
ScriptValue default_pt_30() { return pt_value(30); }
// Four unset sides (or corners) convert to a dictionary holding only the set ones.
ScriptValue default_empty_sides() { return ScriptValue(Dictionary()); }
ScriptValue default_inset_5pt() { return relative_value(0, 5 * kUnitsPerPt, 0); }
ScriptValue default_empty_array() { return ScriptValue(Array()); }
ScriptValue default_empty_dictionary() { return ScriptValue(Dictionary()); }
ScriptValue default_zero_point() { return array_value({relative_value(0, 0, 0), relative_value(0, 0, 0)}); }
ScriptValue default_center_horizon() { return alignment_to_value(Alignment{HAlign::Center, VAlign::Horizon}); }
// Names the horizontal axis alone, where `default_start_top` gives both axes.
ScriptValue default_align_start() { return alignment_to_value(Alignment::horizontal(HAlign::Start)); }
ScriptValue default_align_top() { return alignment_to_value(Alignment::vertical(VAlign::Top)); }
ScriptValue default_align_center() { return alignment_to_value(Alignment::horizontal(HAlign::Center)); }
ScriptValue default_start_top() { return alignment_to_value(Alignment{HAlign::Start, VAlign::Top}); }
ScriptValue default_dir_ttb() { return direction_to_value(Direction::Ttb); }
ScriptValue default_fill_rule_non_zero() { return str_value_from_text("non-zero"); }
ScriptValue default_close_mode_smooth() { return str_value_from_text("smooth"); }
ScriptValue default_fit_cover() { return str_value_from_text("cover"); }
ScriptValue default_str_paged() { return str_value_from_text("paged"); }
ScriptValue default_paren_delims() { return array_value({str_value_from_text("("), str_value_from_text(")")}); }
ScriptValue default_brace_delims() { return array_value({str_value_from_text("{"), str_value_from_text("}")}); }
ScriptValue default_str_descender() { return str_value_from_text("descender"); }

}  // namespace setmark
