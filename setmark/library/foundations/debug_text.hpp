// The developer-facing debug text of values (distinct from the repr).
#pragma once
#include <string>

#include "library/foundations/value.hpp"

namespace setmark {

struct Scope;

std::string debug_format_script_value(const ScriptValue& v);
// The alternate (multi-line) form: each part of a structure, tuple or list on a line of
// its own, indented by four spaces and followed by ","; a styled element's entries keep
// their one line each.
std::string debug_format_pretty(const ScriptValue& v);
// Writes a piece that holds unquoted text (a text element's Text(..)) as it stands, marked
// off while the alternate form is made so that it is not laid out.
void append_debug_verbatim(std::string_view piece, std::string& out);
// Scope { "name": value, .. }, the definitions in insertion order.
std::string debug_scope(const Scope& scope);
// Shortest digits that read back, always with a fractional part or an exponent.
std::string debug_float(double x);
// The text in double quotes with escapes.
std::string debug_str(std::string_view s);
// One character in single quotes, escaped as in `debug_str`.
std::string debug_char(char32_t c);
// The shortest plain decimal digits that read back, never an exponent ("90", "0.5").
std::string debug_plain_float(double x);
// The debug name of an element kind: "cancel" is CancelElem; each word of a longer name takes its capital.
std::string debug_element_name(std::string_view element_name);
// A field's name as its element's debug text shows it: "mime-type" as mime_type.
void append_debug_field_name(std::string_view field_name, std::string& out);

// Debug texts of stored field values whose kind alone does not say what they are; an
// element field table names one for such a field. Values of another kind than the
// field's own print by their kind.
// A numbering: Pattern(NumberingPattern { .. }) for a pattern text, Func(..) for a function.
std::string debug_numbering(const ScriptValue& v);
// A footnote body: Content(..) or Reference(Label(..)).
std::string debug_footnote_body(const ScriptValue& v);
// A variant stored by its name: "column" is Column, "pixelated" Pixelated.
std::string debug_variant_name(const ScriptValue& v);
// A setting of auto or a named variant: Auto or Custom(Smooth).
std::string debug_auto_or_variant(const ScriptValue& v);
// An image format: Auto or Custom(Raster(Exchange(Png))), Custom(Raster(Pixel(PixelFormat
// { .. }))), Custom(Vector(Svg)).
std::string debug_image_format(const ScriptValue& v);
// A data source: Path("..") for a path, Bytes(n) for bytes.
std::string debug_data_source(const ScriptValue& v);
// One data source or a list of them, read back as a list: OneOrMultiple([Path(".."), ..]).
std::string debug_data_sources(const ScriptValue& v);
// Raw text: Text("..") for one text, Lines([("..", span), ..]) for lines with their spans.
std::string debug_raw_content(const ScriptValue& v);
// A math accent: Accent('..').
std::string debug_math_accent(const ScriptValue& v);
// A link destination: Label(Label("..")), or Dest(Url("..")), Dest(Position(..)), Dest(Location(..)).
std::string debug_link_dest(const ScriptValue& v);
// A counter key: Page, Str(".."), or Selector(..) for a label, element, location or selector.
std::string debug_counter_key(const ScriptValue& v);
// A first-line indent, stored as its dictionary: FirstLineIndent { amount: 1em, all: true }.
std::string debug_first_line_indent(const ScriptValue& v);
// A figure's kind: Elem(Element(table)) for an element, Name("..") for a name.
std::string debug_figure_kind(const ScriptValue& v);
// A figure's kind setting: Auto, or Custom of the kind.
std::string debug_auto_or_figure_kind(const ScriptValue& v);
// A value that the engine fills in, shown in its optional form: Some(..).
std::string debug_some_plain(const ScriptValue& v);
// A text edge: Metric(CapHeight) for a font metric, Length(..) for a length.
std::string debug_edge_value(const ScriptValue& v);
// A state update: Set(..) for a value, Func(Func(..)) for a function.
std::string debug_state_update(const ScriptValue& v);
// A counter update: Set(CounterState([1, 2])), Step(1), or Func(Func(..)).
std::string debug_counter_update(const ScriptValue& v);
// A bullet list marker: Content([..]) for its contents, Func(..) for a function.
std::string debug_list_marker(const ScriptValue& v);

}  // namespace setmark
