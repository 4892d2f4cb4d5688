// Type descriptors as the engine core uses them: the scope and the constructor of a
// type, each built once on first use.
#pragma once
#include <expected>

#include "library/foundations/function.hpp"
#include "library/foundations/scope.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

// The methods and constants of a type (an empty scope when it defines none).
const Scope& type_scope(const TypeRecord& type);
// The constructor as a native function, or "type {long name} does not have a constructor".
std::expected<Function, Str> type_constructor(const TypeRecord& type);

// The scope and constructor initialisers of the 29 fixed kinds, supplied by the library's
// definitions at start (a record's own initialisers win).
struct KindTypeParts {
  const Scope* (*scope)() = nullptr;
  const NativeFunctionRecord* (*constructor)() = nullptr;
};
void set_kind_type_parts(ValueKind kind, KindTypeParts parts);

}  // namespace setmark
