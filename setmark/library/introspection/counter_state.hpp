// The counter and state values: their keys and updates, constructors, reprs and the
// methods of their types. Methods that read the document check the context first; the
// document's counter and state sequences come from the introspector.
#pragma once
#include <cstdint>
#include <variant>
#include <vector>

#include "library/foundations/casts.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// The key of a counter, as a value: the element function `page` (the page counter),
// another element function (a selector of that element), a label, or a str.
struct Counter {
  ScriptValue key;
};
struct State {
  Str key;
  ScriptValue init;
};

inline constexpr u128 kCounterTypeIdentity = (u128(0x636f756e74657200ull) << 64) | 0x0000000000000005ull;
inline constexpr u128 kStateTypeIdentity = (u128(0x7374617465000000ull) << 64) | 0x0000000000000006ull;

ScriptValue counter_into_value(Counter c);
ScriptValue state_into_value(State s);
CastResult<Counter> cast_counter(const ScriptValue& v);
CastResult<State> cast_state(const ScriptValue& v);
// str, symbol, label, element function (or type); the inputs listed are str, label,
// function, location, selector.
CastResult<ScriptValue> cast_counter_arg(ScriptValue v);
// An int (at least zero) or an array of them, as an array of ints.
CastResult<Array> cast_counter_state(ScriptValue v);
// A function (or type or symbol), or the numbers of `cast_counter_state`.
CastResult<ScriptValue> cast_counter_update(ScriptValue v);

// The constructors and the method scopes of both types. Called once at start.
void install_counter_state_bindings();

}  // namespace setmark
