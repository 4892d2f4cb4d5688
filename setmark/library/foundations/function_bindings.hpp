// The scope of the function type (the methods `with` and `where`).
#pragma once

#include "library/foundations/scope.hpp"

namespace setmark {

const Scope& function_type_scope();
// Attaches the scope to the function type record, once.
void install_function_bindings();

}  // namespace setmark
