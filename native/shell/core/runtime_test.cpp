#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <cstdlib>
#include <string>
#include <thread>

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

// In a child process, since the call cannot be undone: what took a round-robin policy after it
// (bit 1: the calling thread, 2: a thread it starts, 4: a program it runs).
TEST(RealtimeScheduling, NeitherTheThreadNorThreadsOrProgramsStartedAfterItTakeARealTimePolicy) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    forbid_realtime_scheduling();
    int taken = 0;
    sched_param param{};
    param.sched_priority = 1;
    if (sched_setscheduler(0, SCHED_RR, &param) == 0) taken |= 1;
    std::thread([&] {
      if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) taken |= 2;
    }).join();
    // chrt exits 1 when refused and 127 (through the shell) when it is not installed.
    if (std::system("chrt -r 1 true 2>/dev/null") == 0) taken |= 4;
    _exit(taken);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace hostkit
