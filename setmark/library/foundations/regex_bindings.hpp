// The constructor of the language type `regex`.
#pragma once
#include "library/foundations/function_record.hpp"

namespace setmark {

// regex(regex): compiles the text; a rejected pattern fails at the argument with the
// engine's description.
const NativeFunctionRecord& regex_constructor_record();

}  // namespace setmark
