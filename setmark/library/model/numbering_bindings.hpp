// The native function `numbering`: a numbering applied to numbers given in markup.
#pragma once
#include "library/foundations/function_record.hpp"

namespace setmark {

const NativeFunctionRecord& numbering_record();

}  // namespace setmark
