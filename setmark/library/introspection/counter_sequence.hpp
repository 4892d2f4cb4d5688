// Counters and states over the document: each reading replays, in document order, the
// updates the previous layout pass left in the introspector, from the start value. The
// replay of one counter or state is computed once per introspector and shared; a replay
// that asks for its own value while it runs fails instead of recursing.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/selector.hpp"
#include "library/introspection/counter_state.hpp"

namespace setmark {

// The numbers of a counter at one point, outermost level first.
using CounterNumbers = std::vector<std::uint64_t>;

struct CounterTarget {
  enum class Kind : std::uint8_t { Page = 0, Selector = 1, Str = 2 };
  Kind kind = Kind::Str;
  Selector selector;  // Selector
  ScriptValue key;    // the key as the counter-update's `key` field holds it
};

CounterTarget counter_target_of(const Counter& counter);
u128 counter_target_hash(const CounterTarget& target);
// Counter updates with this key, and for a selector target what the selector matches.
Selector counter_change_selector(const CounterTarget& target);

// Steps at `level` (from 1) by `amount`, saturating; deeper levels are dropped.
void counter_numbers_step(CounterNumbers& numbers, std::uint64_t level, std::uint64_t amount);
// A change: `{step: level}`, an array of numbers, or a function of the numbers (called
// without context; its result must be numbers, reported at the function's span).
Result<void> counter_numbers_apply(CounterNumbers& numbers, EngineContext& engine, const ScriptValue& change);
Array counter_numbers_to_array(const CounterNumbers& numbers);
// A counter update change of a counted element: the element's own routine, else a step
// at level 1.
std::optional<ScriptValue> counter_change_of(const Content& element);

// The numbers after each of `changes` (steps and sets, from 0), the start first, up to the
// first change that is a function.
std::vector<CounterNumbers> counter_plain_numbers(const std::vector<Content>& changes);

struct CounterEntry {
  CounterNumbers numbers;
  std::uint64_t page = 1;
};
using CounterSequence = std::vector<CounterEntry>;

// The start entry, then one entry per matching element in document order.
Result<std::shared_ptr<const CounterSequence>> counter_sequence(EngineContext& engine, const CounterTarget& target,
                                                               Span span);
Result<CounterNumbers> counter_numbers_at(EngineContext& engine, const CounterTarget& target, Location loc, Span span);
// The same, the first pass's reading keyed by `key` (`first_pass_key`) instead of the span its
// diagnostics point at (a caption reads its figure's number).
Result<CounterNumbers> counter_numbers_at(EngineContext& engine, const CounterTarget& target, Location loc, Span span,
                                          u128 key);
Result<CounterNumbers> counter_numbers_final(EngineContext& engine, const CounterTarget& target, Span span);
// The first number at `loc` and at the end (1 for an empty half).
Result<CounterNumbers> counter_numbers_both_at(EngineContext& engine, const CounterTarget& target, Location loc,
                                               Span span);
// The counter at `loc` formatted with `numbering` (none: the counted element's numbering
// in `styles`, else "1.1").
Result<ScriptValue> counter_display_value(EngineContext& engine, const CounterTarget& target, Location loc,
                                          const ScriptValue& numbering, bool both, const StyleCascade* styles,
                                          Span span);
// The same for a show rule, as content.
Result<Content> counter_display_at(EngineContext& engine, const CounterTarget& target, Location loc,
                                   const StyleCascade& styles, const ScriptValue& numbering, Span span);
Result<Content> counter_display_at(EngineContext& engine, const CounterTarget& target, Location loc,
                                   const StyleCascade& styles, const ScriptValue& numbering, Span span, u128 key);

// The state-update elements with this key.
Selector state_change_selector(const Str& key);
// The initial value, then the value after each update in document order.
Result<std::shared_ptr<const std::vector<ScriptValue>>> state_sequence(EngineContext& engine, const State& state,
                                                                       Span span);
Result<ScriptValue> state_at_location(EngineContext& engine, const State& state, Location loc, Span span);

}  // namespace setmark
