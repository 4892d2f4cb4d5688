// The decimal and float constructors.
#pragma once
#include <expected>

#include "library/foundations/value.hpp"
#include "utils/diag.hpp"

namespace setmark {

class Source;

// decimal(value): a decimal, integer, boolean, float or string. A float written as a
// literal at `span` in `source` also warns (into `warnings`) about its lost precision.
Result<Decimal> decimal_construct(const ScriptValue& value, Span span, const Source* source,
                                  DiagnosticList& warnings);
// float(value): a float, boolean, integer, decimal, ratio or string (or symbol).
std::expected<double, HintedMessage> float_construct(const ScriptValue& value);
// Float syntax: an optional sign, digits with fraction and exponent, inf, infinity or nan.
std::optional<double> parse_float_text(std::string_view text);

}  // namespace setmark
