// The language type `bytes`: its constructor and its methods len, at and slice.
#pragma once
#include "library/foundations/function_record.hpp"
#include "library/foundations/scope.hpp"

namespace setmark {

const Scope& bytes_type_scope();
const NativeFunctionRecord& bytes_constructor_record();
// A record by name ("bytes" is the constructor), or null.
const NativeFunctionRecord* bytes_method_record(std::string_view name);

// Gives `bytes` its scope and constructor (idempotent).
void install_bytes_bindings();

}  // namespace setmark
