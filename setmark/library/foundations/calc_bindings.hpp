// The natives of the `calc` module: records, call routines and their installation.
#pragma once
#include <string_view>

#include "library/foundations/function_record.hpp"

namespace setmark {

// A calc native by name, or null.
const NativeFunctionRecord* calc_native_record(std::string_view name);

// Installs the calc natives into their slots of the `calc` module (idempotent).
void install_calc_bindings();

}  // namespace setmark
