// Computations over all items of an array: folding with the operators, rearranging,
// sorting and deduplication, and the operations driven by a script function.
#pragma once
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "library/foundations/array.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// A script function as these operations call it: positional arguments in, the call's
// value or errors out. `span` is the function value's own span.
struct ScriptCallable {
  std::function<Result<ScriptValue>(CowVec<ScriptValue> args)> call;
  Span span;
  Result<ScriptValue> operator()(CowVec<ScriptValue> args) const { return call(std::move(args)); }
};

// A message with hints as a one-entry error list at a span.
DiagnosticList hinted_error_at(Span span, const HintedMessage& m);

OpResult<ScriptValue> array_sum(Array a, std::optional<ScriptValue> dflt, DeprecationSink& sink);
OpResult<ScriptValue> array_product(Array a, std::optional<ScriptValue> dflt);
OpResult<ScriptValue> array_join(Array a, std::optional<ScriptValue> separator,
                                 std::optional<ScriptValue> last, DeprecationSink& sink);
Array array_intersperse(Array a, const ScriptValue& separator);
// The other arrays come with their spans; with `exact`, length mismatches are errors.
Result<Array> array_zip(const Array& a, std::span<const std::pair<Array, Span>> others,
                        bool exact);
// "array is too large" when the flat array would pass the memory budget.
OpResult<Array> array_flatten(const Array& a);
Array array_rev(const Array& a);
// Pieces between the items equal to `at` (the items themselves dropped).
Array array_split(const Array& a, const ScriptValue& at, DeprecationSink& sink);
Array array_chunks(const Array& a, std::size_t n, bool exact);
OpResult<Array> array_windows(const Array& a, std::size_t n);
OpResult<Array> array_enumerate(const Array& a, std::int64_t start);
bool array_contains(const Array& a, const ScriptValue& v, DeprecationSink& sink);

// Keys by the key function when given, else the items; the first of equal keys stays.
Result<Array> array_dedup(Array a, const ScriptCallable* key, DeprecationSink& sink);
// Stable sort by `compare_values` of the keys; a failing comparison or key call is
// recorded and returned after the sort has finished. Comparison failures are placed at
// `call_span`.
Result<Array> array_sorted(Array a, const ScriptCallable* key, Span call_span);

Result<bool> array_all(const Array& a, const ScriptCallable& test);
Result<bool> array_any(const Array& a, const ScriptCallable& test);
Result<std::optional<ScriptValue>> array_find(const Array& a, const ScriptCallable& searcher);
Result<std::optional<std::int64_t>> array_position(const Array& a,
                                                   const ScriptCallable& searcher);
Result<Array> array_filter(const Array& a, const ScriptCallable& test);
Result<Array> array_map(Array a, const ScriptCallable& mapper);
Result<ScriptValue> array_fold(Array a, ScriptValue init, const ScriptCallable& folder);
Result<ScriptValue> array_reduce(Array a, const ScriptCallable& reducer);

// A stable merge sort that always finishes, whatever its comparison answers.
void stable_sort_values(std::span<ScriptValue> items,
                        const std::function<bool(const ScriptValue&, const ScriptValue&)>& less);

}  // namespace setmark
