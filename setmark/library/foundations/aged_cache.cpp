/*
 * Keeps a process-wide list of the live aged caches, so one call can age or count the entries of
 * them all. Caches enter it on construction and leave it on destruction, with one mutex guarding
 * every access.
 */
#include "library/foundations/aged_cache.hpp"

#include <algorithm>
#include <vector>

namespace setmark {

namespace {

std::mutex& live_caches_lock() {
  // Never deleted, so caches destroyed during process exit can still take themselves off the list.
  static auto* m = new std::mutex();
  return *m;
}
std::vector<AgedCacheBase*>& live_caches() {
  static auto* r = new std::vector<AgedCacheBase*>();
  return *r;
}

}  // namespace

AgedCacheBase::AgedCacheBase() {
  std::lock_guard g(live_caches_lock());
  live_caches().push_back(this);
}
AgedCacheBase::~AgedCacheBase() {
  std::lock_guard g(live_caches_lock());
  std::erase(live_caches(), this);
}

void aged_caches_evict(std::size_t max_age) {
  std::lock_guard g(live_caches_lock());
  // The list lock stays held here, so an eviction must not create or destroy an aged cache.
  for (AgedCacheBase* c : live_caches()) c->evict(max_age);
}

std::size_t aged_cache_entry_count() {
  std::lock_guard g(live_caches_lock());
  std::size_t n = 0;
  for (const AgedCacheBase* c : live_caches()) n += c->size();
  return n;
}

}  // namespace setmark
