// The shell's asynchronous run time: a worker pool, and hand-back to the main loop.
#include <deque>
#include <mutex>
#include <semaphore>
#include <vector>
#include <thread>

#include <glib.h>
#include <pthread.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/loop_profile.h"
#include "hostkit.h"

namespace hostkit {
namespace {

// A worker yields the cores to the window's threads: the web process's main thread takes each key,
// and with two cores a decode or a command's work beside it held keys back.
void become_worker() {
  pthread_setname_np(pthread_self(), "hostkit worker");
  // On Linux the niceness is each thread's own.
  auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, std::min(19, nice + kWorkerNicenessAbove));
}

class WorkerPool {
 public:
  explicit WorkerPool(unsigned n) {
    for (unsigned i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        become_worker();
        loop();
      });
  }
  ~WorkerPool() {
    // A token without work ends a worker, once the work before it is done.
    ready_.release(std::ptrdiff_t(threads_.size()));
    for (auto& t : threads_) t.join();
  }
  // Never waits for a worker: a semaphore, not a condition variable, whose signal in glibc waits
  // for the workers it woke before to run, and a nicer worker on busy cores held the main loop so
  // for 300 ms.
  void post(std::function<void()> fn) {
    {
      std::lock_guard lock(mu_);
      queue_.push_back(std::move(fn));
    }
    ready_.release();
  }

 private:
  void loop() {
    for (;;) {
      ready_.acquire();
      std::function<void()> fn;
      {
        std::lock_guard lock(mu_);
        if (queue_.empty()) return;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
  }
  std::mutex mu_;
  std::counting_semaphore<> ready_{0};  // one token a job queued
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
};

WorkerPool& pool() {
  // Leaked on purpose: work may still be queued when the process exits.
  static auto* p = new WorkerPool(std::max(2u, std::min(8u, std::thread::hardware_concurrency())));
  return *p;
}

gboolean run_once(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  LoopNote note("main-thread callback");
  (*fn)();
  delete fn;
  return G_SOURCE_REMOVE;
}

}  // namespace

void forbid_realtime_scheduling() {
  // Without CAP_SYS_NICE a real-time policy needs RLIMIT_RTPRIO, which the processes started
  // later inherit and cannot raise.
  rlimit none{0, 0};
  setrlimit(RLIMIT_RTPRIO, &none);
  // Capabilities are each thread's own; an exec as root takes the bounding set again.
  prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_NICE, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  const unsigned word = CAP_SYS_NICE / 32, bit = 1u << (CAP_SYS_NICE % 32);
  if (!((data[word].effective | data[word].permitted | data[word].inheritable) & bit)) return;
  data[word].effective &= ~bit;
  data[word].permitted &= ~bit;
  data[word].inheritable &= ~bit;
  ::syscall(SYS_capset, &header, data);
}

void run_on_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)), nullptr);
}

void run_async(std::function<void()> work) { pool().post(std::move(work)); }

}  // namespace hostkit
