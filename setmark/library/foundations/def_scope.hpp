// The definition operations: every built-in definition enters a scope through one of
// these, with the detached span, an ordinary entry and the scope's current category.
// A name defined earlier in the same scope is replaced in place.
#pragma once
#include <cstdint>
#include <string_view>

#include "library/foundations/function_record.hpp"
#include "library/foundations/scope.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

ScopeEntry& scope_define_native_function(Scope& scope, const NativeFunctionRecord& record);
ScopeEntry& scope_define_element(Scope& scope, const ElementRecord& record);
// Under the type's short name ("int", not "integer").
ScopeEntry& scope_define_type(Scope& scope, const TypeRecord& record);
ScopeEntry& scope_define_value(Scope& scope, std::string_view name, ScriptValue value);

// A scope that the library fills: empty, duplicate-check flag 1, category None.
Scope library_scope_new();

// Builds a record's scope once per process from its builder and keeps it; the
// initialisers of the records' scope slots are made with this.
template <Scope (*Build)()>
const Scope* scope_once() {
  static const Scope* scope = new Scope(Build());
  return scope;
}

}  // namespace setmark
