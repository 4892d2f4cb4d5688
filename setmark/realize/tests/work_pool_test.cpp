// The engine's work pool: every index runs once, across threads, and a failure reaches the
// caller.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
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


// Waits until `n` threads of the pool are idle (its workers have started, or a caller waits).
void await_spare(WorkPool& pool, std::size_t n) {
  while (pool.spare_threads() != n) std::this_thread::yield();
}

TEST(WorkPool, APoolIsReadyWhenMadeItsWorkersSpare) {
  WorkPool pool(WorkPool::Workers{3});
  EXPECT_EQ(pool.spare_threads(), 3u);
  EXPECT_EQ(WorkPool(WorkPool::Workers{0}).spare_threads(), 0u);
}

TEST(WorkPool, APostedTaskRunsOnAnIdleWorkerAndNothingIsQueuedWithoutWorkers) {
  WorkPool pool(WorkPool::Workers{1});
  std::latch ran(1);
  std::thread::id on;
  pool.post([&] {
    on = std::this_thread::get_id();
    ran.count_down();
  });
  ran.wait();
  EXPECT_NE(on, std::this_thread::get_id());
  WorkPool none(WorkPool::Workers{0});
  bool touched = false;
  none.post([&] { touched = true; });
  none.parallel_for(3, [](std::size_t) {});
  EXPECT_FALSE(touched);
}

TEST(WorkPool, ASpareCallTakesInTheIdleThreadsAndNoneWhenAllAreBusy) {
  WorkPool pool(WorkPool::Workers{1});
  await_spare(pool, 1);
  // Both indices wait for each other: they finish only on two threads at once.
  std::latch both(2);
  std::mutex lock;
  std::set<std::thread::id> threads;
  pool.parallel_for_spare(2, [&](std::size_t) {
    {
      std::lock_guard guard(lock);
      threads.insert(std::this_thread::get_id());
    }
    both.arrive_and_wait();
  });
  EXPECT_EQ(threads.size(), 2u);

  // Inside a body while the other thread is busy too: nothing is spare, the caller runs all.
  await_spare(pool, 1);
  std::latch started(2), checked(2);
  pool.parallel_for(2, [&](std::size_t i) {
    started.arrive_and_wait();
    if (i == 0) {
      EXPECT_EQ(pool.spare_threads(), 0u);
      std::set<std::thread::id> inner;
      pool.parallel_for_spare(5, [&](std::size_t) { inner.insert(std::this_thread::get_id()); });
      EXPECT_EQ(inner, std::set<std::thread::id>{std::this_thread::get_id()});
    }
    checked.arrive_and_wait();
  });
}

TEST(WorkPool, ACallerWaitingForItsIndicesRunsTheWorkQueuedMeanwhile) {
  WorkPool pool(WorkPool::Workers{1});
  await_spare(pool, 1);
  const std::thread::id caller = std::this_thread::get_id();
  std::latch started(2), inner(2);
  std::set<std::thread::id> inner_threads;
  std::mutex lock;
  pool.parallel_for(2, [&](std::size_t) {
    started.arrive_and_wait();
    if (std::this_thread::get_id() == caller) return;
    // The worker's nested call: the caller, done with its own index and waiting for this
    // one, is the idle thread that takes the other half.
    await_spare(pool, 1);
    pool.parallel_for_spare(2, [&](std::size_t) {
      {
        std::lock_guard guard(lock);
        inner_threads.insert(std::this_thread::get_id());
      }
      inner.arrive_and_wait();
    });
  });
  EXPECT_EQ(inner_threads.size(), 2u);
  EXPECT_TRUE(inner_threads.count(caller));
}

}  // namespace
}  // namespace setmark::test
