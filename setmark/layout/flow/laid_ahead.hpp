// A layout made ahead of its turn on another thread, only to fill the memo: it runs with a
// sink and an introspection record of its own, both dropped, so that the caller's later call
// is a memo hit that replays the warnings and hands on the questions in the caller's order.
#pragma once
#include <optional>
#include <vector>

#include "library/foundations/context.hpp"
#include "library/introspection/tracked.hpp"
#include "realize/memo_call.hpp"
#include "realize/sink.hpp"
#include "utils/memory_budget.hpp"

namespace setmark::flow {

// Runs `layout` with a copy of `engine` writing nowhere it shares, under the memory budget
// `budget`; its result is dropped. A failure is left for the caller's call to meet.
template <class F>
void lay_out_ahead_into_memo(const EngineContext& engine, std::size_t budget, F&& layout) {
  MemoryBudgetScope scope(budget);
  // What the layout notes stays with its memo entry, not with whatever else runs on this thread.
  struct OwnNotes {
    std::vector<MemoNoteBits> outer;
    OwnNotes() { outer.swap(memo_detail::t_notes); }
    ~OwnNotes() { outer.swap(memo_detail::t_notes); }
  } own_notes;
  DiagnosticSink sink;
  std::vector<IntrospectorCall> questions;
  std::optional<TrackedIntrospector> introspector;
  EngineContext own = engine;
  own.sink = &sink;
  own.diagnostics = &sink;
  if (engine.introspector) own.introspector = &introspector.emplace(engine.introspector->inner(), &questions);
  try {
    (void)layout(own);
  } catch (...) {
  }
}

}  // namespace setmark::flow
