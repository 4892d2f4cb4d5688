// The memo of page layout: like the engine's memo caches, but an entry also keeps the
// questions its computation asked of the introspector, and is reused only while the
// current introspector answers them alike. A hit replays the entry's sink changes and
// hands its questions on to the caller's introspector record, so that the pass checks
// them too. Safe to call from the work pool's threads.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "library/introspection/tracked.hpp"
#include "realize/memo.hpp"
#include "realize/route.hpp"

namespace setmark {

template <class R>
class PageMemoCache final : public MemoCacheBase {
 public:
  std::optional<R> lookup(u128 key, const MemoInputs& inputs, TrackedIntrospector* introspector) {
    std::shared_lock guard(lock_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) {
      if (!e->questions.empty() && !introspector) continue;
      if (!memo_validate(*e->record, inputs)) continue;
      if (introspector && !validate_introspector_calls(e->questions, introspector->inner())) continue;
      e->age->store(0, std::memory_order_relaxed);
      e->record->refresh_nested();
      if (MemoRecord* outer = memo_enclosing_record(inputs)) outer->adopt(e->age, e->record);
      memo_replay(*e->record, inputs);
      if (introspector) introspector->replay(e->questions);
      note_memo_hit();
      return e->result;
    }
    return std::nullopt;
  }
  void insert(u128 key, std::shared_ptr<MemoRecord> record, std::vector<IntrospectorCall> questions, R result,
              const MemoInputs& inputs) {
    Entry entry{std::move(record), std::move(questions), std::move(result),
                std::make_shared<std::atomic<std::size_t>>(0)};
    if (MemoRecord* outer = memo_enclosing_record(inputs)) outer->adopt(entry.age, entry.record);
    std::unique_lock guard(lock_);
    map_[key].push_back(std::move(entry));
  }
  void evict(std::size_t max_age) override {
    std::unique_lock guard(lock_);
    for (auto it = map_.begin(); it != map_.end();) {
      std::erase_if(it->second, [&](Entry& e) { return e.age->fetch_add(1, std::memory_order_relaxed) + 1 > max_age; });
      if (it->second.empty()) it = map_.erase(it);
      else ++it;
    }
  }
  std::size_t size() const override {
    std::shared_lock guard(lock_);
    std::size_t n = 0;
    for (const auto& [k, v] : map_) n += v.size();
    return n;
  }

 private:
  struct Entry {
    std::shared_ptr<MemoRecord> record;
    std::vector<IntrospectorCall> questions;
    R result;
    MemoAge age;
  };
  mutable std::shared_mutex lock_;
  std::unordered_map<u128, std::vector<Entry>, U128Hash> map_;
};

// `compute` under the memo: from the cache when an entry's recorded questions get the same
// answers, else computed with tracked inputs and stored. Without an environment or an
// engine sink there is nothing to track, and `compute` runs as it is.
template <class R>
R page_memoised(PageMemoCache<R>& cache, EngineContext& engine, u128 key,
                const std::function<R(EngineContext&)>& compute) {
  auto* sink = dynamic_cast<EngineSink*>(engine.sink);
  if (!engine.world || !sink) return compute(engine);
  MemoInputs inputs{engine.world, &engine.route, sink};
  if (auto hit = cache.lookup(key, inputs, engine.introspector)) return std::move(*hit);
  note_memo_miss();
  auto record = std::make_shared<MemoRecord>();
  TrackedEnv env(*engine.world, record.get());
  TrackedSink tracked_sink(*sink, record.get());
  std::vector<IntrospectorCall> questions;
  std::optional<TrackedIntrospector> introspector;
  EngineContext tracked = engine;
  tracked.world = &env;
  tracked.sink = &tracked_sink;
  if (engine.introspector) tracked.introspector = &introspector.emplace(engine.introspector->inner(), &questions);
  RouteBoundary boundary(&tracked.route, record.get());
  R result = compute(tracked);
  if (engine.introspector) engine.introspector->replay(questions);
  cache.insert(key, record, std::move(questions), result, inputs);
  return result;
}

}  // namespace setmark
