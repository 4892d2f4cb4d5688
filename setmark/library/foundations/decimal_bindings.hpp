// The constructor of the language type `decimal` (the type has no methods).
#pragma once
#include "library/foundations/function_record.hpp"

namespace setmark {

// decimal(value): warns about float literals into the engine's sink.
const NativeFunctionRecord& decimal_constructor_record();

// Gives `decimal` its constructor (idempotent).
void install_decimal_bindings();

}  // namespace setmark
