// The text forms of library field values that element rows name: each shows a stored
// value by what the field holds (the routines are in debug_text.hpp).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/foundations/debug_text.hpp"
#include "library/foundations/element_table.hpp"

namespace setmark {

template <std::string (*Text)(const ScriptValue&)>
void append_debug_text(const ScriptValue& v, std::string& out) {
  out += Text(v);
}
// The form of a text routine; `Word` is its property hash's type word, one per form.
template <std::string (*Text)(const ScriptValue&), std::uint64_t Word>
inline constexpr const FieldValueForm* kDebugTextForm = &kFieldValueForm<&append_debug_text<Text>, Word>;

inline constexpr auto kFormFootnoteBody = kDebugTextForm<&debug_footnote_body, 0x536d4462466e6202>;
inline constexpr auto kFormVariantName = kDebugTextForm<&debug_variant_name, 0x536d446256617203>;
inline constexpr auto kFormAutoOrVariant = kDebugTextForm<&debug_auto_or_variant, 0x536d446241566104>;
inline constexpr auto kFormImageFormat = kDebugTextForm<&debug_image_format, 0x536d446249466d05>;
inline constexpr auto kFormDataSource = kDebugTextForm<&debug_data_source, 0x536d446244537206>;
inline constexpr auto kFormDataSources = kDebugTextForm<&debug_data_sources, 0x536d446244537307>;
inline constexpr auto kFormRawContent = kDebugTextForm<&debug_raw_content, 0x536d446252617708>;
inline constexpr auto kFormMathAccent = kDebugTextForm<&debug_math_accent, 0x536d446241636309>;
inline constexpr auto kFormLinkDest = kDebugTextForm<&debug_link_dest, 0x536d44624c6e6b0a>;
inline constexpr auto kFormCounterKey = kDebugTextForm<&debug_counter_key, 0x536d4462434b790b>;
inline constexpr auto kFormEdgeValue = kDebugTextForm<&debug_edge_value, 0x536d446245646718>;
inline constexpr auto kFormListMarker = kDebugTextForm<&debug_list_marker, 0x536d44624c4d6b16>;
inline constexpr auto kFormStateUpdate = kDebugTextForm<&debug_state_update, 0x536d446253557019>;
inline constexpr auto kFormCounterUpdate = kDebugTextForm<&debug_counter_update, 0x536d44624355701a>;
inline constexpr auto kFormFigureKind = kDebugTextForm<&debug_figure_kind, 0x536d44624b6e6414>;
inline constexpr auto kFormAutoOrFigureKind = kDebugTextForm<&debug_auto_or_figure_kind, 0x536d4462416b6e15>;
// An internal field that the debug text shows in its optional form.
inline constexpr auto kFormSomePlain = kDebugTextForm<&debug_some_plain, 0x536d446253706c17>;
// The value by its kind: names an internal field that the debug text shows plainly.
inline constexpr auto kFormPlain = kDebugTextForm<&debug_format_script_value, 0x536d4462506c6e0c>;

// Small settings that hash after a type word of their own, so that equal bytes of two
// setting types never feed the same words; most print by their kind.
inline constexpr auto kFormHAlignment = kDebugTextForm<&debug_format_script_value, 0x536d5374486c6e0d>;
inline constexpr auto kFormAlignment = kDebugTextForm<&debug_format_script_value, 0x536d5374416c6e0e>;
inline constexpr auto kFormEquationNumberAlign = kDebugTextForm<&debug_format_script_value, 0x536d5374456e610f>;
inline constexpr auto kFormPageNumberAlign = kDebugTextForm<&debug_format_script_value, 0x536d5374506e6110>;
inline constexpr auto kFormNumberingScope = kDebugTextForm<&debug_variant_name, 0x536d53744e736311>;
inline constexpr auto kFormFirstLineIndent = kDebugTextForm<&debug_first_line_indent, 0x536d5374466c6912>;
inline constexpr auto kFormLocatableSelector = kDebugTextForm<&debug_format_script_value, 0x536d53744c736c13>;
// A form that hashes its value its own way after the type word (the other slots as
// any form's).
template <void (*Debug)(const ScriptValue&, std::string&), std::uint64_t Word,
          void (*Hash)(const ScriptValue&, Hasher128&)>
const PropertyValueOps& field_form_ops_hashed() {
  static const PropertyValueOps ops = [] {
    PropertyValueOps o = field_form_ops<Debug, Word>();
    o.hash = [](const void* v, Hasher128& h) {
      h.write_u64(Word);
      Hash(*static_cast<const ScriptValue*>(v), h);
    };
    return o;
  }();
  return ops;
}
template <void (*Debug)(const ScriptValue&, std::string&), std::uint64_t Word,
          void (*Hash)(const ScriptValue&, Hasher128&)>
inline constexpr FieldValueForm kHashedFieldForm{Debug, &field_form_ops_hashed<Debug, Word, Hash>};

// A numbering: signed word 0 for none; else 1, then 0 and the pattern (its pieces'
// prefixes and counting kinds, its suffix, whether it is trimmed) or 1 and the function.
void hash_none_or_numbering(const ScriptValue& v, Hasher128& h);
inline constexpr const FieldValueForm* kFormNumbering =
    &kHashedFieldForm<&append_debug_text<&debug_numbering>, 0x536d44624e756d01, &hash_none_or_numbering>;

// A style property of a table element's field as a set rule stores it, with the field's
// text form (for library code that styles content with a field).
StyleProperty table_field_property(const TableElementKind& kind, std::uint8_t id, ScriptValue value);

// A list's text form, each entry by `entry`: [a, b]; another value by its kind.
template <class Entry>
void debug_list_with(const ScriptValue& v, std::string& out, Entry entry) {
  const Array* items = v.get_if<Array>();
  if (!items) {
    out += debug_format_script_value(v);
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < items->size(); ++i) {
    if (i) out += ", ";
    entry((*items)[i], out);
  }
  out += ']';
}
// A list's hash: its length, then each entry by `entry`; another value as any value.
template <class Entry>
void hash_list_with(const ScriptValue& v, Hasher128& h, Entry entry) {
  const Array* items = v.get_if<Array>();
  if (!items) return hash_script_value(v, h);
  h.write_length_prefix(items->size());
  for (const ScriptValue& item : *items) entry(item, h);
}

// A list of indices: [1, 2, 3]; hashed as its length, then each index as eight
// little-endian bytes.
void debug_index_list(const ScriptValue& v, std::string& out);
void hash_index_list(const ScriptValue& v, Hasher128& h);
inline constexpr const FieldValueForm* kFormIndexList =
    &kHashedFieldForm<&debug_index_list, 0x536d4c7374496e15, &hash_index_list>;

// A value wrapped in the one-item tuple of its type: TextSize(12.0pt).
template <std::size_t N>
struct DebugTupleName {
  char text[N];
  constexpr DebugTupleName(const char (&s)[N]) { std::copy_n(s, N, text); }
};
template <DebugTupleName Name>
std::string debug_tuple_wrapped(const ScriptValue& v) {
  return std::string(Name.text) + "(" + debug_format_script_value(v) + ")";
}
inline constexpr auto kFormTextSize = kDebugTextForm<&debug_tuple_wrapped<"TextSize">, 0x536d547854537a19>;
inline constexpr auto kFormFontList = kDebugTextForm<&debug_tuple_wrapped<"FontList">, 0x536d5478466c731b>;
inline constexpr auto kFormFontStretch = kDebugTextForm<&debug_tuple_wrapped<"FontStretch">, 0x536d547846737e1c>;
inline constexpr auto kFormFontFeatures = kDebugTextForm<&debug_tuple_wrapped<"FontFeatures">, 0x536d547846667e1d>;
inline constexpr auto kFormWeightDelta = kDebugTextForm<&debug_tuple_wrapped<"WeightDelta">, 0x536d54785764611e>;
inline constexpr auto kFormItalicToggle = kDebugTextForm<&debug_tuple_wrapped<"ItalicToggle">, 0x536d54784974741f>;
inline constexpr auto kFormHtmlAttrs = kDebugTextForm<&debug_tuple_wrapped<"HtmlAttrs">, 0x536d54784874612a>;
// A font style by its variant name: Italic.
inline constexpr auto kFormFontStyle = kDebugTextForm<&debug_variant_name, 0x536d54784673742b>;
// A number type: Auto, Custom(OldStyle).
inline constexpr auto kFormNumberType = kDebugTextForm<&debug_auto_or_variant, 0x536d54784e74792c>;

// The export target: Paged, Html.
inline constexpr auto kFormExportTarget = kDebugTextForm<&debug_variant_name, 0x536d537445787414>;

}  // namespace setmark
