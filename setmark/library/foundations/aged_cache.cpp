#include "library/foundations/aged_cache.hpp"

#include <algorithm>
#include <vector>

namespace setmark {

namespace {

std::mutex& registry_lock() {
  static auto* m = new std::mutex();
  return *m;
}
std::vector<AgedCacheBase*>& registry() {
  static auto* r = new std::vector<AgedCacheBase*>();
  return *r;
}

}  // namespace

AgedCacheBase::AgedCacheBase() {
  std::lock_guard g(registry_lock());
  registry().push_back(this);
}
AgedCacheBase::~AgedCacheBase() {
  std::lock_guard g(registry_lock());
  std::erase(registry(), this);
}

void aged_caches_evict(std::size_t max_age) {
  std::lock_guard g(registry_lock());
  for (AgedCacheBase* c : registry()) c->evict(max_age);
}

std::size_t aged_cache_entry_count() {
  std::lock_guard g(registry_lock());
  std::size_t n = 0;
  for (const AgedCacheBase* c : registry()) n += c->size();
  return n;
}

}  // namespace setmark
