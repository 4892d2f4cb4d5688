/*
 * Binds file reading and the CSV, JSON, YAML, TOML, CBOR and XML functions to the script language.
 * A call enters through a routine that casts its arguments, goes on to a decode_ or encode_
 * function, and ends in the reader or writer of the format; error texts get the argument's span
 * and root hints on the way back. Constant records tie a routine to its name, parameters and
 * scope. install_data_bindings puts the top-level records into the global library, while decode
 * and encode are reached through the scope of their format's function.
 */
#include "library/loading/data_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include <mutex>

#include <fmt/format.h>

#include "library/foundations/arg_instances.hpp"
#include "library/loading/csv_read.hpp"
#include "library/loading/data_read.hpp"
#include "library/loading/data_write.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/plugin_bindings.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/world_access.hpp"
#include "library/loading/xml_reader.hpp"

#include "utils/utf8.hpp"

namespace setmark {

namespace {

using R = Result<ScriptValue>;

DiagnosticList error_with_root_hints(Span span, std::string_view message) { return attach_root_hints(span, message); }

// The decoders in this file all get their bytes here, whether they came from a format function or
// from its decode variant, so both share the same path from source to value.
Result<Bytes> source_bytes(EngineContext& engine, const DataSource& source, Span span) {
  EngineFileReader reader(engine);
  return load_source_bytes(source, span, reader);
}

// The decoders share one shape: bytes, then the reader, its error wrapped in the
// format's message.
template <class Read>
R decode_with(EngineContext& engine, const DataSource& source, Span span, std::string_view format, Read read) {
  // A failure to load is passed on unchanged, while a failure to parse is wrapped: empty CBOR
  // input gives "failed to parse CBOR (EOF while parsing a value at offset 0)". The reader gets
  // just a view, and bytes keeps the data alive until it has returned.
  auto bytes = source_bytes(engine, source, span);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto v = read(bytes->view());
  if (!v)
    return std::unexpected(error_with_root_hints(span, fmt::format("failed to parse {} ({})", format, v.error())));
  return std::move(*v);
}

// Converts a node and, by recursion, what is below it. Text becomes a string, the document an
// array of its children, and other nodes a dictionary. A document with <a x="1">hi</a> gives an
// array with one dictionary: tag "a", attrs with x as "1", and children holding "hi".
ScriptValue xml_node_to_value(const XmlNode& node) {
  if (node.kind == XmlNode::Kind::Text) return ScriptValue(Str(node.text));
  Array children;
  for (const XmlNode& c : node.children) children.push_back(xml_node_to_value(c));
  if (node.kind == XmlNode::Kind::Document) return ScriptValue(std::move(children));
  Dictionary attrs;
  // Nodes that are neither text, document nor element still get all three keys, with an empty tag
  // and no attributes, so scripts can read the same keys on each dictionary.
  if (node.kind == XmlNode::Kind::Element)
    for (const auto& [name, value] : node.attributes) dict_insert(attrs, Str(name), ScriptValue(Str(value)));
  Dictionary d;
  dict_insert(d, Str("tag"), ScriptValue(Str(node.kind == XmlNode::Kind::Element ? node.name : std::string())));
  dict_insert(d, Str("attrs"), ScriptValue(std::move(attrs)));
  dict_insert(d, Str("children"), ScriptValue(std::move(children)));
  return ScriptValue(std::move(d));
}

// ---------------------------------------------------------------- casts

AcceptedInput k(ValueKind kind) { return AcceptedInput::of_kind(kind); }

// `source`: a string is a path, bytes are the data.
CastResult<DataSource> cast_data_source(ScriptValue v) {
  // The kind is tested directly and not through cast_str, so a symbol is not taken as a path here,
  // although its text is accepted as data by the cast below.
  if (v.is<Str>()) return DataSource(DataPath{v.as<Str>()});
  if (v.is<Bytes>()) return DataSource(v.as<Bytes>());
  return std::unexpected(cast_mismatch_error(join_accepted_inputs(k(ValueKind::Str), k(ValueKind::Bytes)), v));
}
// `data`: a string (a symbol's text) or bytes, both the data itself.
CastResult<Bytes> cast_bytes_of_str_or_bytes(ScriptValue v) {
  if (v.is<Bytes>()) return v.as<Bytes>();
  // The error of cast_str is dropped in favour of the one below, which names both accepted kinds
  // and not just strings.
  if (auto s = cast_str(v)) return Bytes(s->str());
  return std::unexpected(cast_mismatch_error(join_accepted_inputs(k(ValueKind::Str), k(ValueKind::Bytes)), v));
}
// For CBOR, which is binary: text is refused where the other formats take it. The wrapper gives
// the cast a single address that n_decode can take as a template argument.
CastResult<Bytes> cast_only_bytes(ScriptValue v) { return cast_bytes(std::move(v)); }
CastResult<Str> cast_path(ScriptValue v) { return cast_str(v); }

CastResult<char> cast_csv_delimiter(ScriptValue v) {
  auto c = cast_char(v);
  if (!c) return std::unexpected(std::move(c.error()));
  // The CSV reader compares single bytes, and a character from 0x80 on takes several bytes in
  // UTF-8. A semicolon passes and a section sign is refused; after this test the narrowing to char
  // loses nothing.
  if (*c >= 0x80) return std::unexpected(HintedMessage{Str("delimiter must be an ASCII character"), {}});
  return char(*c);
}
// The row type: true for dictionaries.
CastResult<bool> cast_row_type(ScriptValue v) {
  if (v.is<TypeRef>()) {
    const TypeRecord* t = v.as<TypeRef>().record;
    // Types are compared by the address of their record, which relies on kind_type_record
    // returning the same record for a kind each time. A type other than these two gets its own
    // message; a value that is no type gets the general mismatch error.
    if (t == &kind_type_record(ValueKind::Array)) return false;
    if (t == &kind_type_record(ValueKind::Dictionary)) return true;
    return std::unexpected(HintedMessage{Str("expected `array` or `dictionary`"), {}});
  }
  return std::unexpected(cast_mismatch_error(k(ValueKind::Type), v));
}
// Used both in the parameter description of read and in the mismatch error of cast_encoding, so
// the two name the same accepted values.
AcceptedInput encoding_input() {
  return join_accepted_inputs(AcceptedInput::of_value(ScriptValue(Str("utf8")), "The Unicode UTF-8 encoding."),
                              k(ValueKind::None));
}
// The encoding: true for "utf8", false for none.
CastResult<bool> cast_encoding(ScriptValue v) {
  // none is a choice of its own and differs from leaving the argument out: it gives false here,
  // while an omitted argument leaves the optional empty and the routine falls back to true.
  if (v.is<NoneValue>()) return false;
  if (v.is<Str>() && v.as<Str>().view() == "utf8") return true;
  return std::unexpected(cast_mismatch_error(encoding_input(), v));
}

// ---------------------------------------------------------------- routines

R n_read(EngineContext& engine, const CallContext&, Arguments& args) {
  // The routines follow one order: take the arguments, then SETMARK_DONE, and only then read a
  // file or convert a value. A new argument has to be taken before that line.
  SETMARK_TRY(path, require_positional_spanned<cast_path>(args, "path"));
  SETMARK_TRY(encoding, take_named<cast_encoding>(args, "encoding"));
  SETMARK_DONE();
  // An omitted encoding means text, so the result is a string; with none the file comes back as
  // bytes.
  return read_data_source(engine, path.value.view(), path.span, encoding.value_or(true));
}

// The shared tail of csv and csv.decode. It takes the two named options and finishes the argument
// list itself, so a caller takes its positional argument first and leaves SETMARK_DONE to this
// function.
R csv_rows(EngineContext& engine, Arguments& args, const DataSource& source, Span span) {
  SETMARK_TRY(delimiter, take_named<cast_csv_delimiter>(args, "delimiter"));
  SETMARK_TRY(dictionaries, take_named<cast_row_type>(args, "row-type"));
  SETMARK_DONE();
  // The fallbacks, a comma and arrays, repeat what default_comma and default_array_type tell the
  // parameter list; a change to one side needs the same change to the other.
  auto rows = decode_csv(engine, source, span, delimiter.value_or(','), dictionaries.value_or(false));
  if (!rows) return std::unexpected(std::move(rows.error()));
  return ScriptValue(std::move(*rows));
}
R n_csv(EngineContext& engine, const CallContext&, Arguments& args) {
  SETMARK_TRY(source, require_positional_spanned<cast_data_source>(args, "source"));
  return csv_rows(engine, args, source.value, source.span);
}
R n_csv_decode(EngineContext& engine, const CallContext&, Arguments& args) {
  SETMARK_TRY(data, require_positional_spanned<cast_bytes_of_str_or_bytes>(args, "data"));
  // The argument is already bytes when it is wrapped into a source, so a string given to
  // csv.decode is CSV text, whereas the same string given to csv is a path.
  return csv_rows(engine, args, DataSource(data.value), data.span);
}

using Decoder = R (*)(EngineContext&, const DataSource&, Span);
// The decoder is a template argument, so each instance is an ordinary function whose address fits
// the call field of a record. JSON, YAML, TOML, CBOR and XML share this body, as their functions
// take a source and no options.
template <Decoder Decode>
R n_load(EngineContext& engine, const CallContext&, Arguments& args) {
  SETMARK_TRY(source, require_positional_spanned<cast_data_source>(args, "source"));
  SETMARK_DONE();
  return Decode(engine, source.value, source.span);
}
// The counterpart for decode. The cast is a parameter as well, because CBOR accepts just bytes
// while the other formats also accept text.
template <Decoder Decode, auto Cast>
R n_decode(EngineContext& engine, const CallContext&, Arguments& args) {
  SETMARK_TRY(data, require_positional_spanned<Cast>(args, "data"));
  SETMARK_DONE();
  return Decode(engine, DataSource(data.value), data.span);
}

R n_json_encode(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_spanned<cast_any>(args, "value"));
  SETMARK_TRY(pretty, take_named_bool(args, "pretty"));
  SETMARK_DONE();
  // The span of the value goes along, so an encoding error points at that argument and not at the
  // whole call.
  SETMARK_TRY(text, encode_json(value.value, value.span, pretty.value_or(true)));
  return ScriptValue(std::move(text));
}
R n_toml_encode(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_spanned<cast_any>(args, "value"));
  SETMARK_TRY(pretty, take_named_bool(args, "pretty"));
  SETMARK_DONE();
  SETMARK_TRY(text, encode_toml(value.value, value.span, pretty.value_or(true)));
  return ScriptValue(std::move(text));
}
// YAML has no pretty option, so just the value is taken; the CBOR routine below does the same and
// returns bytes in place of a string.
R n_yaml_encode(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_spanned<cast_any>(args, "value"));
  SETMARK_DONE();
  SETMARK_TRY(text, encode_yaml(value.value, value.span));
  return ScriptValue(std::move(text));
}
R n_cbor_encode(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_spanned<cast_any>(args, "value"));
  SETMARK_DONE();
  SETMARK_TRY(bytes, encode_cbor(value.value, value.span));
  return ScriptValue(std::move(bytes));
}

// ---------------------------------------------------------------- parameters

AcceptedInput str_or_bytes() { return join_accepted_inputs(k(ValueKind::Str), k(ValueKind::Bytes)); }
// These functions state the defaults in the parameter lists. The routines do not call them but
// apply their own value_or, so a default is written in two places that have to agree.
ScriptValue default_utf8() { return ScriptValue(Str("utf8")); }
ScriptValue default_comma() { return ScriptValue(Str(",")); }
ScriptValue default_array_type() { return ScriptValue(TypeRef{&kind_type_record(ValueKind::Array)}); }

// The lists from here on describe the signatures, while the routines above take the arguments by
// name on their own. A name such as "encoding" therefore stands in both places and must be spelled
// the same.
ParameterList p_read() {
  return {param_positional(k(ValueKind::Str), "path", "Path to a file."),
          param_named(encoding_input(), "encoding", "The encoding to read the file with.", &default_utf8)};
}
// Kept apart from the positional parameter because csv and csv.decode share these options, just as
// their routines share csv_rows.
ParameterList csv_options() {
  return {param_named(k(ValueKind::Str), "delimiter", "The delimiter that separates columns in the CSV file.",
                      &default_comma),
          param_named(k(ValueKind::Type), "row-type", "How to represent the file's rows.", &default_array_type)};
}
ParameterList with_options(ParameterRecord first) {
  ParameterList out{std::move(first)};
  // The temporary list lives until the loop ends, so its records can be moved out one by one. The
  // positional parameter stays in front of the options.
  for (ParameterRecord& p : csv_options()) out.push_back(std::move(p));
  return out;
}
ParameterList p_csv() {
  return with_options(param_positional(str_or_bytes(), "source", "A [path]($syntax/#paths) to a CSV file or raw CSV bytes."));
}
ParameterList p_csv_decode() { return with_options(param_positional(str_or_bytes(), "data", "CSV data.")); }

// Defines one parameter function per format. The text is joined from adjacent string literals, so
// the arguments must be literals too; the article is passed separately because XML needs "an"
// where the others need "a".
#define SOURCE_PARAMS(fn, article, fmt_name)                                                              \
  ParameterList fn() {                                                                                    \
    return {param_positional(str_or_bytes(), "source",                                                    \
                             "A [path]($syntax/#paths) to " article " " fmt_name " file or raw " fmt_name " bytes.")}; \
  }
SOURCE_PARAMS(p_json, "a", "JSON")
SOURCE_PARAMS(p_yaml, "a", "YAML")
SOURCE_PARAMS(p_toml, "a", "TOML")
SOURCE_PARAMS(p_cbor, "a", "CBOR")
SOURCE_PARAMS(p_xml, "an", "XML")
#undef SOURCE_PARAMS

ParameterList p_json_decode() { return {param_positional(str_or_bytes(), "data", "JSON data.")}; }
ParameterList p_yaml_decode() { return {param_positional(str_or_bytes(), "data", "YAML data.")}; }
ParameterList p_toml_decode() { return {param_positional(str_or_bytes(), "data", "TOML data.")}; }
ParameterList p_xml_decode() { return {param_positional(str_or_bytes(), "data", "XML data.")}; }
// Lists bytes alone, in line with cast_only_bytes, which the CBOR routine uses for this argument.
ParameterList p_cbor_decode() { return {param_positional(k(ValueKind::Bytes), "data", "CBOR data.")}; }
// Shared by YAML and CBOR, whose encode takes nothing but the value. JSON and TOML have lists of
// their own for the pretty option.
ParameterList p_encode() { return {param_positional(AcceptedInput::any(), "value", "Value to be encoded.")}; }
ParameterList p_json_encode() {
  return {param_positional(AcceptedInput::any(), "value", "Value to be encoded."),
          param_named(k(ValueKind::Bool), "pretty", "Whether to pretty print the JSON with newlines and indentation.",
                      &default_true)};
}
ParameterList p_toml_encode() {
  return {param_positional(AcceptedInput::any(), "value", "Value to be encoded."),
          param_named(k(ValueKind::Bool), "pretty", "Whether to pretty-print the resulting TOML.", &default_true)};
}

// ---------------------------------------------------------------- records

#define RECORD(var, fn, nm, ttl, doc, plist) \
  const NativeFunctionRecord var{.call = &fn, .name = nm, .title = ttl, .docs = doc, .params = &plist}

// The script names are just "decode" and "encode"; which format is meant follows from the scope
// that a record is placed in. The records have static storage, which lets format_scope take their
// addresses as template arguments.
RECORD(kCsvDecode, n_csv_decode, "decode", "Decode CSV", "Reads structured data from a CSV string/bytes.", p_csv_decode);
// The parentheses around the template instance are needed: without them the preprocessor would
// split the macro's arguments at the comma between the decoder and the cast.
RECORD(kJsonDecode, (n_decode<&decode_json, &cast_bytes_of_str_or_bytes>), "decode", "Decode JSON",
       "Reads structured data from a JSON string/bytes.", p_json_decode);
RECORD(kJsonEncode, n_json_encode, "encode", "Encode JSON", "Encodes structured data into a JSON string.", p_json_encode);
RECORD(kYamlDecode, (n_decode<&decode_yaml, &cast_bytes_of_str_or_bytes>), "decode", "Decode YAML",
       "Reads structured data from a YAML string/bytes.", p_yaml_decode);
RECORD(kYamlEncode, n_yaml_encode, "encode", "Encode YAML", "Encode structured data into a YAML string.", p_encode);
RECORD(kTomlDecode, (n_decode<&decode_toml, &cast_bytes_of_str_or_bytes>), "decode", "Decode TOML",
       "Reads structured data from a TOML string/bytes.", p_toml_decode);
RECORD(kTomlEncode, n_toml_encode, "encode", "Encode TOML", "Encodes structured data into a TOML string.", p_toml_encode);
RECORD(kCborDecode, (n_decode<&decode_cbor, &cast_only_bytes>), "decode", "Decode CBOR",
       "Reads structured data from CBOR bytes.", p_cbor_decode);
RECORD(kCborEncode, n_cbor_encode, "encode", "Encode CBOR", "Encode structured data into CBOR bytes.", p_encode);
RECORD(kXmlDecode, (n_decode<&decode_xml, &cast_bytes_of_str_or_bytes>), "decode", "Decode XML",
       "Reads structured data from an XML string/bytes.", p_xml_decode);

// A format function's scope: its deprecated `decode`, then `encode` where it has one.
template <const NativeFunctionRecord* Decode, const NativeFunctionRecord* Encode, const std::string_view* Deprecation>
Scope format_scope() {
  Scope s = library_scope_new();
  // The define call returns the new binding, and the deprecation text is set on it directly.
  // encode is defined without one, so just decode is marked.
  scope_define_native_function(s, *Decode).deprecation = *Deprecation;
  // CSV and XML pass a null pointer because they have no encoder. if constexpr discards the branch
  // for them, so the null pointer is not dereferenced.
  if constexpr (Encode != nullptr) scope_define_native_function(s, *Encode);
  return s;
}
// The messages are named constants and not literals at the point of use, because the template
// takes their address, which needs an object with static storage.
constexpr std::string_view kCsvDeprecated = "`csv.decode` is deprecated, directly pass bytes to `csv` instead";
constexpr std::string_view kJsonDeprecated = "`json.decode` is deprecated, directly pass bytes to `json` instead";
constexpr std::string_view kYamlDeprecated = "`yaml.decode` is deprecated, directly pass bytes to `yaml` instead";
constexpr std::string_view kTomlDeprecated = "`toml.decode` is deprecated, directly pass bytes to `toml` instead";
constexpr std::string_view kCborDeprecated = "`cbor.decode` is deprecated, directly pass bytes to `cbor` instead";
constexpr std::string_view kXmlDeprecated = "`xml.decode` is deprecated, directly pass bytes to `xml` instead";

// These are pointers to instances of format_scope and not finished scopes, so nothing is built
// until one of them is called. The records below store them in their scope field.
constexpr auto* csv_scope = &format_scope<&kCsvDecode, nullptr, &kCsvDeprecated>;
constexpr auto* json_scope = &format_scope<&kJsonDecode, &kJsonEncode, &kJsonDeprecated>;
constexpr auto* yaml_scope = &format_scope<&kYamlDecode, &kYamlEncode, &kYamlDeprecated>;
constexpr auto* toml_scope = &format_scope<&kTomlDecode, &kTomlEncode, &kTomlDeprecated>;
constexpr auto* cbor_scope = &format_scope<&kCborDecode, &kCborEncode, &kCborDeprecated>;
constexpr auto* xml_scope = &format_scope<&kXmlDecode, nullptr, &kXmlDeprecated>;

// Has no scope, since read has no functions below it.
const NativeFunctionRecord kRead{.call = &n_read, .name = "read", .title = "Read",
                                 .docs = "Reads plain text or data from a file.", .params = &p_read};
// Uses its own routine and not n_load, because csv takes the delimiter and row-type options
// besides its source.
const NativeFunctionRecord kCsv{.call = &n_csv, .name = "csv", .title = "CSV",
                                .docs = "Reads structured data from a CSV file.", .scope = csv_scope, .params = &p_csv};
// The entry for a source: a string is a path here. It ends in the same decode_json as json.decode,
// so both give the same values and parse errors for the same bytes.
const NativeFunctionRecord kJson{.call = &n_load<&decode_json>, .name = "json", .title = "JSON",
                                 .docs = "Reads structured data from a JSON file.", .scope = json_scope,
                                 .params = &p_json};
const NativeFunctionRecord kYaml{.call = &n_load<&decode_yaml>, .name = "yaml", .title = "YAML",
                                 .docs = "Reads structured data from a YAML file.", .scope = yaml_scope,
                                 .params = &p_yaml};
const NativeFunctionRecord kToml{.call = &n_load<&decode_toml>, .name = "toml", .title = "TOML",
                                 .docs = "Reads structured data from a TOML file.", .scope = toml_scope,
                                 .params = &p_toml};
const NativeFunctionRecord kCbor{.call = &n_load<&decode_cbor>, .name = "cbor", .title = "CBOR",
                                 .docs = "Reads structured data from a CBOR file.", .scope = cbor_scope,
                                 .params = &p_cbor};
const NativeFunctionRecord kXml{.call = &n_load<&decode_xml>, .name = "xml", .title = "XML",
                                .docs = "Reads structured data from an XML file.", .scope = xml_scope, .params = &p_xml};

}  // namespace

// ---------------------------------------------------------------- operations

Result<ScriptValue> read_data_source(EngineContext& engine, std::string_view path, Span span, bool as_text) {
  SETMARK_TRY(bytes, world_read_path(engine, path, span));
  // Raw bytes are returned before the encoding check, so a binary file can be read with encoding
  // none. As text, a file with a single invalid sequence is refused as a whole and not repaired.
  if (!as_text) return ScriptValue(std::move(bytes));
  if (!utf8::is_valid(bytes.view())) return std::unexpected(error_with_root_hints(span, "file is not valid utf-8"));
  return ScriptValue(Str(bytes.view()));
}

Result<Array> decode_csv(EngineContext& engine, const DataSource& source, Span span, char delimiter,
                         bool dictionary_rows) {
  SETMARK_TRY(bytes, source_bytes(engine, source, span));
  auto rows = decode_csv_text(bytes.view(), delimiter, dictionary_rows);
  if (!rows) return std::unexpected(error_with_root_hints(span, rows.error().view()));
  return std::move(*rows);
}

Result<ScriptValue> decode_json(EngineContext& engine, const DataSource& source, Span span) {
  // No UTF-8 check is made before the reader, unlike for TOML and XML below; what the reader
  // reports ends up in the brackets of the message.
  return decode_with(engine, source, span, "JSON", [](std::string_view t) { return deserialize_json_value(t); });
}
Result<ScriptValue> decode_yaml(EngineContext& engine, const DataSource& source, Span span) {
  return decode_with(engine, source, span, "YAML", [](std::string_view t) { return deserialize_yaml_value(t); });
}
// The input is binary, so a UTF-8 check of the whole would refuse valid documents. The CBOR reader
// checks the text strings one by one instead.
Result<ScriptValue> decode_cbor(EngineContext& engine, const DataSource& source, Span span) {
  return decode_with(engine, source, span, "CBOR", [](std::string_view t) { return deserialize_cbor_value(t); });
}
// Written out and not passed through decode_with, because the encoding check sits between loading
// and parsing and has a message of its own that does not mention TOML.
Result<ScriptValue> decode_toml(EngineContext& engine, const DataSource& source, Span span) {
  SETMARK_TRY(bytes, source_bytes(engine, source, span));
  if (!utf8::is_valid(bytes.view())) return std::unexpected(error_with_root_hints(span, "file is not valid utf-8"));
  auto v = deserialize_toml_value(bytes.view());
  if (!v) return std::unexpected(error_with_root_hints(span, fmt::format("failed to parse TOML ({})", v.error())));
  return std::move(*v);
}
Result<ScriptValue> decode_xml(EngineContext& engine, const DataSource& source, Span span) {
  SETMARK_TRY(bytes, source_bytes(engine, source, span));
  if (!utf8::is_valid(bytes.view())) return std::unexpected(error_with_root_hints(span, "file is not valid utf-8"));
  auto doc = parse_xml(bytes.view());
  // The XML parser's error goes through format_data_load_error, which builds the whole message, so
  // no "failed to parse" text is added here.
  if (!doc) return std::unexpected(error_with_root_hints(span, format_data_load_error("XML", doc.error()).view()));
  // For a document node this gives an array even when there is just one root element, so scripts
  // reach the root as the first string or dictionary in it.
  return xml_node_to_value(*doc);
}

// Values nested too deeply for the writers fail before any writing.
Result<void> check_encode_depth(const ScriptValue& value, Span span, std::string_view format) {
  // A value in e means that the limit is exceeded, and its text goes into the brackets. The four
  // encoders each call this first, so a value that is too deep fails in the same way for all
  // formats, and the name of the format is the only difference.
  if (auto e = encode_nesting_error(value))
    return std::unexpected(error_with_root_hints(span, fmt::format("failed to encode value as {} ({})", format, *e)));
  return {};
}

Result<Str> encode_json(const ScriptValue& value, Span span, bool pretty) {
  // This is the one way in which JSON encoding can fail; the writer calls below return plain text
  // with no error to handle.
  if (auto ok = check_encode_depth(value, span, "JSON"); !ok) return std::unexpected(std::move(ok.error()));
  // The JSON writer holds every value (kinds without a JSON form as their repr).
  return Str(pretty ? serialize_script_value_json_pretty(value) : serialize_script_value_json(value));
}
Result<Str> encode_yaml(const ScriptValue& value, Span span) {
  if (auto ok = check_encode_depth(value, span, "YAML"); !ok) return std::unexpected(std::move(ok.error()));
  return Str(serialize_script_value_yaml(value));
}
Result<Str> encode_toml(const ScriptValue& value, Span span, bool pretty) {
  if (auto ok = check_encode_depth(value, span, "TOML"); !ok) return std::unexpected(std::move(ok.error()));
  // TOML has a second point of failure: the writer itself can refuse a value that passed the depth
  // check, and its reason is then put into the message.
  auto text = serialize_script_value_toml(value, pretty);
  if (!text)
    return std::unexpected(
        error_with_root_hints(span, fmt::format("failed to encode value as TOML ({})", text.error())));
  return Str(*text);
}
Result<Bytes> encode_cbor(const ScriptValue& value, Span span) {
  if (auto ok = check_encode_depth(value, span, "CBOR"); !ok) return std::unexpected(std::move(ok.error()));
  // The CBOR writer fills a string handed to it, which serves here as a byte buffer and not as
  // text.
  std::string out;
  serialize_script_value_cbor(value, out);
  return Bytes(std::move(out));
}

// Has a guard of its own besides the one in install_standard_library, so a direct call before or
// after that one does not install the records twice.
void install_data_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The registry receives pointers to the records, which works because they live as long as the
    // program. Their decode and encode functions are not listed, since they come along through the
    // scope field.
    for (const NativeFunctionRecord* r : {&kRead, &kCsv, &kJson, &kToml, &kYaml, &kCbor, &kXml})
      install_library_definition(LibraryTarget::Global, r->name, LibraryDefinition{.function = r});
    // Runs under the same guard, so the plugin bindings are installed after the data functions and
    // together with them.
    install_plugin_bindings();
  });
}

}  // namespace setmark
