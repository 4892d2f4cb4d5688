// Results worked out from the located elements of one layout pass, kept for that pass with
// the questions they asked: a hit asks the same questions again on the caller's behalf, so
// results built on top of it can still be checked. A result that needs itself while it is
// being worked out on this thread is an error, never endless recursion.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "library/foundations/context.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/introspection/introspector.hpp"
#include "library/introspection/tracked.hpp"

namespace setmark {

// Marks `key` as being computed on this thread; false when it already is.
bool introspector_memo_enter(u128 key);
void introspector_memo_leave(u128 key);
// "cannot read a state or counter while its own updates are computed".
DiagnosticList introspector_memo_self_reference(Span span);

template <class T, class F>
Result<std::shared_ptr<const T>> introspector_memoised(EngineContext& engine, u128 key, Span span, F&& compute) {
  const Introspector* in = engine.introspector ? introspector_of(engine.introspector->inner()) : nullptr;
  using Stored = Result<std::shared_ptr<const T>>;
  if (in) {
    if (auto hit = in->cached_sequence(key)) {
      engine.introspector->replay(hit->calls);
      return *std::static_pointer_cast<const Stored>(hit->value);
    }
  }
  if (!introspector_memo_enter(key)) return std::unexpected(introspector_memo_self_reference(span));
  struct Leave {
    u128 key;
    ~Leave() { introspector_memo_leave(key); }
  } leave{key};
  std::vector<IntrospectorCall> calls;
  std::optional<TrackedIntrospector> local;
  TrackedIntrospector* outer = engine.introspector;
  if (outer) local.emplace(outer->inner(), &calls);
  EngineContext inner = engine;
  inner.introspector = local ? &*local : nullptr;
  Stored result = compute(inner);
  if (outer) outer->replay(calls);
  if (in) in->store_sequence(key, SequenceCacheEntry{std::make_shared<const Stored>(result), std::move(calls)});
  return result;
}

}  // namespace setmark
