// The memoised calls of flow layout: a body run through a cache of its own under a key
// of its plain inputs, its calls on the environment, the sink and the route recorded and
// checked again on reuse. Used only while no introspector is in play.
#pragma once
#include <memory>

#include "library/foundations/context.hpp"
#include "library/layout/regions.hpp"
#include "realize/memo.hpp"
#include "realize/route.hpp"
#include "realize/sink.hpp"
#include "utils/siphash.hpp"

namespace setmark::flow {

// The engine sink as the memo records it, when it is one.
inline EngineSink* engine_sink(EngineContext& engine) { return dynamic_cast<EngineSink*>(engine.sink); }

inline bool memo_usable(EngineContext& engine) {
  return engine.world && engine.introspector == nullptr && engine_sink(engine) != nullptr;
}

void feed_regions(Hasher128& h, const RegionSequence& r);
void feed_region(Hasher128& h, const LayoutRegion& r);
void feed_locator(Hasher128& h, const Locator& loc);

// `body(engine)` through the cache under `key`, or directly when the engine cannot be memoised.
template <class R, class Body>
R memo_call(MemoCache<R>& cache, EngineContext& engine, u128 key, Body&& body) {
  if (!memo_usable(engine)) return body(engine);
  MemoInputs inputs{engine.world, &engine.route, engine_sink(engine)};
  if (auto hit = cache.lookup(key, inputs)) return std::move(*hit);
  note_memo_miss();
  auto record = std::make_shared<MemoRecord>();
  TrackedEnv env(*engine.world, record.get());
  TrackedSink sink(*engine_sink(engine), record.get());
  EngineContext tracked = engine;
  tracked.world = &env;
  tracked.sink = &sink;
  RouteBoundary boundary(&tracked.route, record.get());
  R result = body(tracked);
  cache.insert(key, record, result, inputs);
  return result;
}

}  // namespace setmark::flow
