// Accepted inputs, default routines and row builders shared by the element tables of
// the layout, visualize, math and other groups.
#pragma once
#include "library/foundations/element_table.hpp"
#include "library/foundations/param_desc.hpp"

namespace setmark {

// --- Row builders ----------------------------------------------------------------------
using InputRoutine = AcceptedInput (*)();

// A settable field given by name.
constexpr FieldRow field_named(std::string_view name, InputRoutine input, DefaultRoutine def,
                                      std::string_view docs, FieldCast cast = nullptr, FieldFold fold = nullptr) {
  return FieldRow{
      .name = name, .input = input, .default_value = def, .cast = cast, .docs = docs, .fold = fold};
}
// A settable field given by position.
constexpr FieldRow field_positional(std::string_view name, InputRoutine input, DefaultRoutine def,
                                           std::string_view docs, FieldCast cast = nullptr,
                                           FieldFold fold = nullptr) {
  FieldRow f = field_named(name, input, def, docs, cast, fold);
  f.positional = true;
  return f;
}
// A required field given by position.
constexpr FieldRow field_required(std::string_view name, InputRoutine input, std::string_view docs,
                                         FieldCast cast = nullptr) {
  return FieldRow{.name = name,
                          .kind = FieldKind::Required,
                          .positional = true,
                          .required = true,
                          .input = input,
                          .cast = cast,
                          .docs = docs};
}
// Every remaining positional argument, as an array.
constexpr FieldRow field_variadic(std::string_view name, InputRoutine input, std::string_view docs,
                                         FieldCast cast = nullptr) {
  FieldRow f = field_required(name, input, docs, cast);
  f.variadic = true;
  return f;
}
// A field that only the engine fills; no argument sets it and it is never listed.
constexpr FieldRow field_internal(std::string_view name) {
  return FieldRow{.name = name, .kind = FieldKind::Internal, .parameter = false};
}
// An internal field the engine derives from the others: hashed, never compared.
constexpr FieldRow field_internal_derived(std::string_view name) {
  FieldRow f = field_internal(name);
  f.compared = false;
  return f;
}

// An extra parameter that stands for the named fields.
constexpr FieldRow field_expanding(FieldRow f, std::span<const std::string_view> fields,
                                          bool (*find)(const ScriptValue&) = nullptr) {
  f.expands_to = fields;
  f.find_positional = find;
  return f;
}

// A parameter that documentation and argument matching do not list (a positional
// stand-in for a named shorthand).
constexpr FieldRow field_unlisted(FieldRow f) {
  f.parameter = false;
  return f;
}

// An optional positional field taken from the first positional argument passing `test`
// (rotate's angle before its body).
constexpr FieldRow field_found_by(FieldRow f, bool (*test)(const ScriptValue&)) {
  f.find_positional = test;
  return f;
}

// A field whose reads show the stored value through `shown` (the stored form stays for
// library code that reads the payload).
constexpr FieldRow shown_as(FieldRow f, ScriptValue (*shown)(ScriptValue stored)) {
  f.shown = shown;
  return f;
}

// A container's body is the first positional argument that casts to content or none;
// any other stays for the caller to refuse.
bool is_body_or_none(const ScriptValue& v);

// --- Spacing values -------------------------------------------------------------------
// A relative length as a spacing reads back: a length when its ratio is zero, a ratio
// when its length is zero, else as it is; other values unchanged.
ScriptValue spacing_value_form(ScriptValue v);
// A field cast: what the input admits, relative lengths in the spacing form.
template <AcceptedInput (*In)()>
CastResult<ScriptValue> spacing_field(ScriptValue v) {
  auto r = cast_to_accepted_input(In(), std::move(v));
  if (!r) return r;
  return spacing_value_form(std::move(*r));
}

// --- Accepted inputs, in the order a cast error names them ----------------------------
AcceptedInput in_any();
AcceptedInput in_content();
AcceptedInput in_content_none();
AcceptedInput in_bool();
AcceptedInput in_bool_auto();
AcceptedInput in_int();
AcceptedInput in_int_auto();
AcceptedInput in_int_none();
AcceptedInput in_str();
AcceptedInput in_array();
AcceptedInput in_array_none();
AcceptedInput in_array_none_auto();
AcceptedInput in_array_auto_none();
AcceptedInput in_dictionary();
AcceptedInput in_function();
AcceptedInput in_length();
AcceptedInput in_length_auto();
AcceptedInput in_angle();
AcceptedInput in_angle_function_auto();
AcceptedInput in_relative();
AcceptedInput in_relative_auto();
AcceptedInput in_auto_relative_fraction();
AcceptedInput in_relative_fraction();
AcceptedInput in_relative_fraction_auto();
AcceptedInput in_relative_fraction_none();
AcceptedInput in_relative_fraction_content();
AcceptedInput in_relative_dictionary();
AcceptedInput in_relative_dictionary_auto();
AcceptedInput in_ratio_length_auto();
AcceptedInput in_alignment();
AcceptedInput in_alignment_auto();
AcceptedInput in_direction();
AcceptedInput in_paint_none();
AcceptedInput in_paint_none_auto();
AcceptedInput in_stroke();                // length, color, gradient, tiling, dictionary, stroke
AcceptedInput in_tracks();                // auto, relative, fraction, int, array
AcceptedInput in_cell_fill();             // color, gradient, tiling, none, function
AcceptedInput in_cell_align();            // alignment, auto, array, function
AcceptedInput in_cell_inset();            // relative, dictionary, array, function
AcceptedInput in_fill_rule();             // "non-zero", "even-odd"
AcceptedInput in_str_bytes();
AcceptedInput in_delimiter();             // str, array, symbol, none (math delimiters)
AcceptedInput in_str_symbol_content();    // a math accent or operator text

// --- Default routines (beside the shared ones of param_desc.hpp) ----------------------
ScriptValue default_int_2();
ScriptValue default_ratio_4_percent();
ScriptValue default_relative_100();
ScriptValue default_cancel_length();        // 100% + 3pt
ScriptValue default_em_0_2();
ScriptValue default_em_0_5();
ScriptValue default_em_1_2();
ScriptValue default_em_1_5();
ScriptValue default_pt_30();
ScriptValue default_empty_sides();          // an all-unset per-side or per-corner value
ScriptValue default_inset_5pt();            // one relative length of 5pt
ScriptValue default_empty_array();
ScriptValue default_empty_dictionary();
ScriptValue default_zero_point();           // (0% + 0pt, 0% + 0pt)
ScriptValue default_center_horizon();
ScriptValue default_align_start();
ScriptValue default_align_top();
ScriptValue default_align_center();
ScriptValue default_start_top();
ScriptValue default_dir_ttb();
ScriptValue default_fill_rule_non_zero();
ScriptValue default_close_mode_smooth();
ScriptValue default_fit_cover();
ScriptValue default_str_paged();
ScriptValue default_paren_delims();         // "(" and ")"
ScriptValue default_brace_delims();         // "{" and "}"
ScriptValue default_str_descender();

}  // namespace setmark
