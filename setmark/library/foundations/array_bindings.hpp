// The methods and the constructor of the language types `array` and `dictionary`: their
// native records, call routines and type scopes.
#pragma once
#include "library/foundations/array_compute.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/function_record.hpp"
#include "library/foundations/scope.hpp"

namespace setmark {

// The 33 array methods, in scope order.
const Scope& array_type_scope();
const NativeFunctionRecord& array_constructor_record();
// The 7 dictionary methods, in scope order.
const Scope& dict_type_scope();
const NativeFunctionRecord& dict_constructor_record();

// A method record by name (for tests and the registration), or null.
const NativeFunctionRecord* array_method_record(std::string_view name);
const NativeFunctionRecord* dict_method_record(std::string_view name);

// The constructor's cast: an array as is, bytes and versions as their ints.
CastResult<Array> cast_version_bytes_or_array(ScriptValue value);
// The constructor's cast of a module into its definitions.
CastResult<Dictionary> cast_dict_from_module(ScriptValue value);
Dictionary dict_from_scope(const Scope& scope);

// A function value as the array computations call it.
ScriptCallable callable_from_function(Function f, EngineContext& engine, const CallContext& context);

// Gives the array, dictionary and content types their scopes and constructors (idempotent).
void install_collection_bindings();

}  // namespace setmark
