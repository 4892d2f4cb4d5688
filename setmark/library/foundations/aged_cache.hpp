// Process-wide caches of results by 128-bit key whose entries age out: every eviction
// round (run with the memoisation framework's, after each compile) ages each entry by
// one and drops those older than the limit; a hit makes an entry new again.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "utils/siphash.hpp"

namespace setmark {

class AgedCacheBase {
 public:
  AgedCacheBase();
  virtual ~AgedCacheBase();
  AgedCacheBase(const AgedCacheBase&) = delete;
  AgedCacheBase& operator=(const AgedCacheBase&) = delete;
  virtual void evict(std::size_t max_age) = 0;
  virtual std::size_t size() const = 0;
};
// Ages the entries of every aged cache and drops those older than `max_age`.
void aged_caches_evict(std::size_t max_age);
// The number of entries of all aged caches.
std::size_t aged_cache_entry_count();

template <class T>
class AgedCache final : public AgedCacheBase {
 public:
  // The cached result of `key`, else `make()` (run with no lock held), stored. Two
  // threads that miss together both compute; the later result stays.
  template <class Make>
  T get(u128 key, Make&& make) {
    {
      std::shared_lock lock(mutex_);
      if (auto it = map_.find(key); it != map_.end()) {
        it->second.age->store(0, std::memory_order_relaxed);
        return it->second.value;
      }
    }
    T value = make();
    std::unique_lock lock(mutex_);
    map_.insert_or_assign(key, Entry{value, std::make_unique<std::atomic<std::size_t>>(0)});
    return value;
  }

  void evict(std::size_t max_age) override {
    std::unique_lock lock(mutex_);
    std::erase_if(map_, [&](auto& e) { return e.second.age->fetch_add(1, std::memory_order_relaxed) + 1 > max_age; });
  }
  std::size_t size() const override {
    std::shared_lock lock(mutex_);
    return map_.size();
  }

 private:
  struct Entry {
    T value;
    std::unique_ptr<std::atomic<std::size_t>> age;
  };
  mutable std::shared_mutex mutex_;
  std::unordered_map<u128, Entry, U128Hash> map_;
};

// Equal values made in many places, kept once: the value someone still holds under the same
// hash and equal to it is handed out instead of a new one. A value that only the table still
// holds is dropped when its shard has doubled since it was last swept, and at `sweep`; the
// shards keep threads from waiting on one lock.
template <class T>
class InternTable {
 public:
  // The held value equal to `value` (by `eq`) under `key`, else `value` made shared (and kept,
  // unless another value holds the key).
  template <class Eq>
  std::shared_ptr<T> intern(u128 key, T value, Eq&& eq) {
    Shard& shard = shards_[std::size_t(key) % kShards];
    std::lock_guard guard(shard.lock);
    auto [it, fresh] = shard.values.try_emplace(key);
    if (!fresh) {
      if (eq(*it->second, value)) return it->second;
      return std::make_shared<T>(std::move(value));
    }
    it->second = std::make_shared<T>(std::move(value));
    std::shared_ptr<T> out = it->second;
    if (shard.values.size() > 2 * std::max<std::size_t>(shard.swept, kFirstSweep)) sweep(shard);
    return out;
  }
  // Drops every value that only the table holds.
  void sweep() {
    for (Shard& shard : shards_) {
      std::lock_guard guard(shard.lock);
      sweep(shard);
    }
  }
  std::size_t size() const {
    std::size_t n = 0;
    for (Shard& shard : shards_) {
      std::lock_guard guard(shard.lock);
      n += shard.values.size();
    }
    return n;
  }
  // How many holders besides the table the values have, all together.
  std::size_t holders() const {
    std::size_t n = 0;
    for (Shard& shard : shards_) {
      std::lock_guard guard(shard.lock);
      for (const auto& kv : shard.values) n += std::size_t(kv.second.use_count() - 1);
    }
    return n;
  }

 private:
  static constexpr std::size_t kShards = 16;
  static constexpr std::size_t kFirstSweep = 512;
  struct Shard {
    std::mutex lock;
    std::unordered_map<u128, std::shared_ptr<T>, U128Hash> values;
    std::size_t swept = 0;
  };
  // The caller holds the shard's lock; a value held by the table alone cannot be taken by
  // anyone else meanwhile.
  static void sweep(Shard& shard) {
    std::erase_if(shard.values, [](const auto& kv) { return kv.second.use_count() == 1; });
    shard.swept = shard.values.size();
  }
  mutable std::array<Shard, kShards> shards_;
};

}  // namespace setmark
