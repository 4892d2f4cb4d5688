#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "hostkit.h"

namespace hostkit {
namespace {

int own_niceness() {
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
  EXPECT_EQ(errno, 0);
  return nice;
}

TEST(WorkerPool, ItsThreadsAreNamedAndYieldTheCoresToTheWindowsThreads) {
  int main_nice = own_niceness();
  // Work enough to reach several of the pool's threads.
  constexpr int kJobs = 16;
  std::vector<std::promise<std::pair<int, std::string>>> seen(kJobs);
  std::vector<std::future<std::pair<int, std::string>>> results;
  for (auto& s : seen) results.push_back(s.get_future());
  for (int i = 0; i < kJobs; ++i)
    run_async([&seen, i] {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      seen[i].set_value({own_niceness(), name});
    });
  for (auto& r : results) {
    auto [nice, name] = r.get();
    EXPECT_EQ(nice, std::min(19, main_nice + kWorkerNicenessAbove));
    EXPECT_EQ(name, "hostkit worker");
  }
  // The caller's own thread keeps its niceness.
  EXPECT_EQ(own_niceness(), main_nice);
}

}  // namespace
}  // namespace hostkit
