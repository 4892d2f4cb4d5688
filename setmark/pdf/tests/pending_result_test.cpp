// The once-filled result of a pool job: run once, found by every waiter, also on a pool
// without free workers, and failing where it is waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pdf/pending_result.hpp"

namespace setmark::pdf {
namespace {

TEST(PendingResult, RunsOnceForEveryWaiterOnAnyPool) {
  WorkPool none(WorkPool::Workers{0}), three(WorkPool::Workers{3});
  for (WorkPool* pool : {static_cast<WorkPool*>(nullptr), &none, &three}) {
    std::atomic<int> runs{0};
    auto cell = PendingResult<int>::start(pool, [&] {
      ++runs;
      return 42;
    });
    std::vector<std::thread> waiters;
    std::atomic<int> seen{0};
    for (int i = 0; i < 4; ++i)
      waiters.emplace_back([&] {
        if (cell->wait() == 42) ++seen;
      });
    for (auto& t : waiters) t.join();
    EXPECT_EQ(cell->wait(), 42);
    EXPECT_EQ(seen.load(), 4);
    EXPECT_EQ(runs.load(), 1);
    // A pool without workers never ran the queued copy; running it now changes nothing.
    if (pool == &none) {
      EXPECT_TRUE(none.run_queued());
      EXPECT_EQ(runs.load(), 1);
    }
  }
}

TEST(PendingResult, AJobThatThrowsFailsItsWaiters) {
  WorkPool two(WorkPool::Workers{2});
  for (WorkPool* pool : {static_cast<WorkPool*>(nullptr), &two}) {
    auto cell = PendingResult<int>::start(pool, []() -> int { throw std::runtime_error("no pixels"); });
    EXPECT_THROW(cell->wait(), std::runtime_error);
    EXPECT_THROW(cell->wait(), std::runtime_error);
    EXPECT_TRUE(cell->ready());
  }
}

TEST(PendingResult, AWorkerWaitingRunsTheQueuedJobsFirst) {
  WorkPool one(WorkPool::Workers{1});
  std::atomic<int> order{0};
  int inner_at = -1, outer_at = -1;
  std::shared_ptr<PendingResult<int>> inner;
  // The only worker waits for a job queued behind it: it runs that job itself.
  auto outer = PendingResult<int>::start(&one, [&] {
    inner = PendingResult<int>::start(&one, [&] {
      inner_at = order++;
      return 1;
    });
    int v = inner->wait();
    outer_at = order++;
    return v + 1;
  });
  EXPECT_EQ(outer->wait(), 2);
  EXPECT_EQ(inner_at, 0);
  EXPECT_EQ(outer_at, 1);
}

}  // namespace
}  // namespace setmark::pdf
