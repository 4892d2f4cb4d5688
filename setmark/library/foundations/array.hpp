// Arrays: the index rule, reading and changing single items, slicing, ranges and
// repetition. Failures are messages without a span; the caller places them.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "library/foundations/str.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// The position an index names (negative counts from the end), or nothing when it is out
// of bounds; `end_ok` admits the position one past the last item.
std::optional<std::size_t> resolve_array_index(std::int64_t index, std::size_t len, bool end_ok);

std::string array_index_error(std::int64_t index, std::size_t len);
std::string array_index_no_default_error(std::int64_t index, std::size_t len);
inline constexpr std::string_view kArrayEmpty = "array is empty";

OpResult<ScriptValue> array_at(const Array& a, std::int64_t index,
                               std::optional<ScriptValue> dflt);
OpResult<ScriptValue*> array_at_mut(Array& a, std::int64_t index);
OpResult<ScriptValue*> array_first_mut(Array& a);
OpResult<ScriptValue*> array_last_mut(Array& a);
OpResult<ScriptValue> array_first(const Array& a);
OpResult<ScriptValue> array_last(const Array& a);

// Appends; "array is too large" past the memory budget (the buffer never grows beyond it).
OpResult<void> array_push(Array& a, ScriptValue v);
OpResult<ScriptValue> array_pop(Array& a);
OpResult<void> array_insert(Array& a, std::int64_t index, ScriptValue v);
OpResult<ScriptValue> array_remove(Array& a, std::int64_t index,
                                   std::optional<ScriptValue> dflt);
OpResult<Array> array_slice(const Array& a, std::int64_t start, std::optional<std::int64_t> end,
                            std::optional<std::int64_t> count);
// The ints from start up to (not including) end in steps; step must not be zero.
// "array is too large" past the memory budget.
OpResult<Array> array_range(std::int64_t start, std::int64_t end, std::int64_t step);
// The items n times over; "cannot repeat this array N times" past the memory budget.
OpResult<Array> array_repeat(const Array& a, std::uint64_t n);
Array array_from_slice(std::span<const ScriptValue> items);

// Whether an array of `count` items stays within the memory budget.
bool array_fits_budget(std::uint64_t count);
inline constexpr std::string_view kArrayTooLarge = "array is too large";

}  // namespace setmark
