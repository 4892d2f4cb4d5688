#include "library/foundations/type_record.hpp"

#include "utils/fatal.hpp"

namespace setmark {

namespace {

constexpr std::string_view kTilingKeywords[] = {"pattern"};

const TypeRecord kRecords[29] = {
    {"none", "none", "None", "A value that indicates the absence of any other value.", {}},
    {"auto", "auto", "Auto", "A value that indicates a smart default.", {}},
    {"bool", "boolean", "Boolean", "A type with two states.", {}},
    {"int", "integer", "Integer", "A whole number.", {}},
    {"float", "float", "Float", "A floating-point number.", {}},
    {"length", "length", "Length", "A size or distance, possibly expressed with contextual units.", {}},
    {"angle", "angle", "Angle", "An angle describing a rotation.", {}},
    {"ratio", "ratio", "Ratio", "A ratio of a whole.", {}},
    {"relative", "relative length", "Relative Length", "A length in relation to some known length.", {}},
    {"fraction", "fraction", "Fraction", "Defines how the remaining space in a layout is distributed.", {}},
    {"color", "color", "Color", "A color in a specific color space.", {}},
    {"gradient", "gradient", "Gradient", "A color gradient.", {}},
    {"tiling", "tiling", "Tiling", "A repeating tiling fill.", kTilingKeywords},
    {"symbol", "symbol", "Symbol", "A Unicode symbol.", {}},
    {"version", "version", "Version", "A version with an arbitrary number of components.", {}},
    {"str", "string", "String", "A sequence of Unicode codepoints.", {}},
    {"bytes", "bytes", "Bytes", "A sequence of bytes.", {}},
    {"label", "label", "Label", "A label for an element.", {}},
    {"datetime", "datetime", "Datetime", "Represents a date, a time, or a combination of both.", {}},
    {"decimal", "decimal", "Decimal", "A fixed-point decimal number type.", {}},
    {"duration", "duration", "Duration", "Represents a positive or negative span of time.", {}},
    {"content", "content", "Content", "A piece of document content.", {}},
    {"styles", "styles", "Styles", "A list of style properties.", {}},
    {"array", "array", "Array", "A sequence of values.", {}},
    {"dictionary", "dictionary", "Dictionary", "A map from string keys to values.", {}},
    {"function", "function", "Function", "A mapping from argument values to a return value.", {}},
    {"arguments", "arguments", "Arguments", "Captured arguments to a function.", {}},
    {"type", "type", "Type", "Describes a kind of value.", {}},
    {"module", "module", "Module", "An module of definitions.", {}},
};

}  // namespace

const TypeRecord& kind_type_record(ValueKind kind) {
  auto i = std::size_t(kind);
  invariant(i < 29, "dynamic values have no fixed type record");
  return kRecords[i];
}

const TypeRecord& value_kind_type_record(const ScriptValue& v) {
  if (auto d = v.get_if<DynamicValue>()) return d->payload->type();
  return kind_type_record(v.kind());
}

}  // namespace setmark
