#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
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

pid_t own_tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// A thread's state letter from /proc ('S' asleep, 'R' running), or 0 when it is gone.
char thread_state(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

std::vector<pid_t> pool_threads() {
  std::vector<pid_t> tids;
  DIR* dir = opendir("/proc/self/task");
  while (dirent* e = dir ? readdir(dir) : nullptr) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "hostkit worker") tids.push_back(std::stoi(e->d_name));
  }
  if (dir) closedir(dir);
  return tids;
}

// Waits for a state; the bound only ends a test that fails.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 10000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

std::atomic<bool> g_parked{false};
std::atomic<bool> g_unpark{false};
// A worker held in a signal handler stands for one the cores have not run yet since it was woken.
void park(int) {
  g_parked = true;
  while (!g_unpark) {
    timespec step{0, 1000000};
    nanosleep(&step, nullptr);
  }
}

TEST(WorkerPool, APostNeverWaitsForAWorkerWokenBeforeToRun) {
  std::promise<void> up;
  run_async([&up] { up.set_value(); });
  up.get_future().wait();
  // Each worker names itself once it runs, which on busy cores may come after the first job.
  const std::size_t pool = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<pid_t> workers;
  ASSERT_TRUE(eventually([&] { return (workers = pool_threads()).size() == pool; }));
  // Every worker but one busy until its job's latch opens.
  const std::size_t busy = workers.size() - 1;
  std::vector<std::atomic<bool>> open(busy);
  std::vector<std::atomic<pid_t>> ran_on(busy);
  std::atomic<std::size_t> started{0}, finished{0};
  for (std::size_t i = 0; i < busy; ++i)
    run_async([&, i] {
      ran_on[i] = own_tid();
      ++started;
      while (!open[i]) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++finished;
    });
  ASSERT_TRUE(eventually([&] { return started == busy; }));
  pid_t idle = 0;
  for (pid_t w : workers)
    if (std::none_of(ran_on.begin(), ran_on.end(), [w](const auto& t) { return t == w; })) idle = w;
  ASSERT_NE(idle, 0);
  ASSERT_TRUE(eventually([&] { return thread_state(idle) == 'S'; }));
  struct sigaction action {}, before {};
  action.sa_handler = park;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);
  g_parked = false;
  g_unpark = false;
  ASSERT_EQ(::syscall(SYS_tgkill, getpid(), idle, SIGUSR1), 0);
  ASSERT_TRUE(eventually([] { return g_parked.load(); }));

  // A job for the held worker, which a freed one takes, and which leaves that one waiting again.
  std::atomic<bool> first{false}, second{false}, posted{false};
  run_async([&] { first = true; });
  open[0] = true;
  ASSERT_TRUE(eventually([&] { return first && thread_state(ran_on[0]) == 'S'; }));
  // The next post from another thread: it returns, and the waiting worker runs the job.
  std::thread poster([&] {
    run_async([&] { second = true; });
    posted = true;
  });
  EXPECT_TRUE(eventually([&] { return posted && second; }));

  g_unpark = true;
  poster.join();
  for (auto& o : open) o = true;
  ASSERT_TRUE(eventually([&] { return second && finished == busy; }));
  sigaction(SIGUSR1, &before, nullptr);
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
