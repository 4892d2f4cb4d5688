// The engine's work pool: every index runs once, across threads, and a failure reaches the
// caller.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "realize/work_pool.hpp"
#include "utils/fatal.hpp"

namespace setmark::test {
namespace {

TEST(WorkPool, RunsEveryIndexOnceAndNestedCallsInline) {
  WorkPool pool(3);
  EXPECT_EQ(pool.thread_count(), 3u);
  std::vector<std::atomic<int>> seen(500);
  pool.parallel_for(seen.size(), [&](std::size_t i) {
    seen[i]++;
    if (i % 100 == 0) {
      std::atomic<int> inner{0};
      pool.parallel_for(10, [&](std::size_t) { inner++; });
      EXPECT_EQ(inner.load(), 10);
    }
  });
  for (auto& n : seen) EXPECT_EQ(n.load(), 1);
  pool.parallel_for(0, [](std::size_t) { FAIL(); });
}

TEST(WorkPool, WithoutWorkersTheCallerRunsEveryIndex) {
  WorkPool pool(WorkPool::Workers{0});
  EXPECT_EQ(pool.thread_count(), 0u);
  std::set<std::thread::id> threads;
  std::vector<int> seen(20);
  pool.parallel_for(seen.size(), [&](std::size_t i) {
    threads.insert(std::this_thread::get_id());
    seen[i]++;
  });
  EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(seen, std::vector<int>(20, 1));
}

TEST(WorkPool, TheFirstFailureIsRethrownAfterAllIndicesRan) {
  WorkPool pool(2);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.parallel_for(50,
                                 [&](std::size_t i) {
                                   ran++;
                                   if (i == 7) throw FatalError("broken");
                                 }),
               FatalError);
  EXPECT_EQ(ran.load(), 50);
  EXPECT_GE(engine_work_pool().thread_count(), 1u);
}

}  // namespace
}  // namespace setmark::test
