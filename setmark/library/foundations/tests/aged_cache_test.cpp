/*
 * Checks that an entry is dropped once its age passes the limit of a round unless a hit resets it,
 * and that one shared round ages separate caches together.
 */
#include "library/foundations/aged_cache.hpp"

#include <gtest/gtest.h>

namespace setmark {
namespace {

TEST(AgedCache, EntriesAgeOutUnlessHit) {
  AgedCache<int> cache;
  int made = 0;
  auto make = [&] { return ++made; };
  EXPECT_EQ(cache.get(1, make), 1);
  EXPECT_EQ(cache.get(2, make), 2);
  EXPECT_EQ(cache.get(1, make), 1);
  EXPECT_EQ(made, 2);
  cache.evict(2);
  cache.evict(2);
  EXPECT_EQ(cache.get(1, make), 1);  // a hit makes the entry new again
  cache.evict(2);
  EXPECT_EQ(cache.size(), 1u);  // key 2 was three rounds old
  EXPECT_EQ(cache.get(2, make), 3);
  EXPECT_EQ(made, 3);
}

TEST(AgedCache, EveryCacheAgesInOneRound) {
  AgedCache<int> a, b;
  a.get(7, [] { return 0; });
  b.get(7, [] { return 0; });
  std::size_t before = aged_cache_entry_count();
  aged_caches_evict(0);
  EXPECT_EQ(a.size() + b.size(), 0u);
  // An inequality, because the round may also drop entries held by other caches in the process.
  EXPECT_LE(aged_cache_entry_count() + 2, before);
}

}  // namespace
}  // namespace setmark
