/*
 * Wraps records and plain values as script values and defines them in a scope under the record's
 * or the given name. A type is stored as a pointer to its record, so the record must outlive the
 * scope.
 */
#include "library/foundations/def_scope.hpp"

#include "library/foundations/function.hpp"

namespace setmark {

ScopeEntry& scope_define_native_function(Scope& scope, const NativeFunctionRecord& record) {
  return scope.define(Str(record.name), ScriptValue(native_function(record)));
}

ScopeEntry& scope_define_element(Scope& scope, const ElementRecord& record) {
  return scope.define(Str(record.name), ScriptValue(element_function(record)));
}

ScopeEntry& scope_define_type(Scope& scope, const TypeRecord& record) {
  return scope.define(Str(record.name), ScriptValue(TypeRef{&record}));
}

ScopeEntry& scope_define_value(Scope& scope, std::string_view name, ScriptValue value) {
  return scope.define(Str(name), std::move(value));
}

Scope library_scope_new() {
  Scope s;
  s.duplicate_check = 1;
  s.category = ScopeCategory::None;
  return s;
}

}  // namespace setmark
