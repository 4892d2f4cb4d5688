// Process-wide caches of results by 128-bit key whose entries age out: every eviction
// round (run with the memoisation framework's, after each compile) ages each entry by
// one and drops those older than the limit; a hit makes an entry new again.
#pragma once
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

}  // namespace setmark
