// The language types `int` and `float`: their constructors, methods and type scopes.
#pragma once
#include <cstdint>

#include "library/foundations/casts.hpp"
#include "library/foundations/function_record.hpp"
#include "library/foundations/scope.hpp"

namespace setmark {

// An int from an int, bool, float, decimal or str (a float or decimal is truncated
// towards zero): "number too large" past the 64-bit range, "invalid integer: TEXT" for
// a text that is not a (signed) decimal integer.
CastResult<std::int64_t> cast_int_convertible(ScriptValue v);

// signum, bit-not, bit-and, bit-or, bit-xor, bit-lshift, bit-rshift, from-bytes, to-bytes.
const Scope& build_int_scope();
const NativeFunctionRecord& int_constructor_record();
// inf, nan, is-nan, is-infinite, signum.
const Scope& float_type_scope();
const NativeFunctionRecord& float_constructor_record();
// A record by name ("int" and "float" are the constructors), or null.
const NativeFunctionRecord* int_method_record(std::string_view name);
const NativeFunctionRecord* float_method_record(std::string_view name);

// Gives `int` and `float` their scopes and constructors (idempotent).
void install_int_float_bindings();

}  // namespace setmark
