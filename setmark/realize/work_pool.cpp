#include "realize/work_pool.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>

namespace setmark {

namespace {
thread_local bool t_in_pool_body = false;
thread_local WorkPool* t_worker_of = nullptr;

// The processors this process may run on (a container or `taskset` may allow fewer than
// the machine has).
unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return unsigned(n);
  }
  return std::thread::hardware_concurrency();
}

std::size_t default_workers() {
  unsigned hw = usable_processors();
  return hw > 1 ? hw - 1 : 1;
}
}  // namespace

WorkPool::WorkPool(std::size_t threads) : WorkPool(Workers{threads ? threads : default_workers()}) {}

WorkPool::WorkPool(Workers workers) {
  workers_.reserve(workers.count);
  for (std::size_t i = 0; i < workers.count; ++i) workers_.emplace_back([this] { work(); });
  // Ready when made: its workers wait for work, so that a first call finds them spare.
  std::unique_lock lock(mutex_);
  started_.wait(lock, [&] { return idle_ >= workers_.size(); });
}

WorkPool::~WorkPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void WorkPool::work() {
  t_worker_of = this;
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      started_.notify_all();
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

void WorkPool::parallel_for(std::size_t count, const std::function<void(std::size_t)>& body) {
  run_indices(count, body, count > 1 && !t_in_pool_body ? std::min(count - 1, workers_.size()) : 0, false);
}

void WorkPool::parallel_for_spare(std::size_t count, const std::function<void(std::size_t)>& body) {
  run_indices(count, body, count > 1 ? std::min(count - 1, workers_.size()) : 0, true);
}

void WorkPool::run_indices(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t helpers,
                           bool spare) {
  if (count == 0) return;
  struct Shared {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::exception_ptr error;
  };
  auto shared = std::make_shared<Shared>();
  // A helper that starts after every index was taken returns at once; `body` is only
  // touched while indices remain, so a late helper outliving this call is harmless.
  auto run = [this, shared, count, &body] {
    bool outer = t_in_pool_body;
    t_in_pool_body = true;
    for (std::size_t i; (i = shared->next.fetch_add(1)) < count;) {
      try {
        body(i);
      } catch (...) {
        std::lock_guard lock(shared->mutex);
        if (!shared->error) shared->error = std::current_exception();
      }
      if (shared->done.fetch_add(1) + 1 == count) {
        std::lock_guard lock(mutex_);
        wake_.notify_all();
      }
    }
    t_in_pool_body = outer;
  };
  if (helpers > 0) {
    {
      std::lock_guard lock(mutex_);
      if (spare) helpers = std::min(helpers, idle_ > queue_.size() ? idle_ - queue_.size() : 0);
      for (std::size_t i = 0; i < helpers; ++i) queue_.push_back(run);
    }
    if (helpers > 0) wake_.notify_all();
  }
  run();
  // The indices other threads took: queued work runs here meanwhile. A waiting thread only
  // ever waits for indices running on top of other threads, so the waits cannot close a circle.
  std::unique_lock lock(mutex_);
  while (shared->done.load() != count) {
    if (!queue_.empty()) {
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      lock.lock();
      continue;
    }
    ++idle_;
    wake_.wait(lock, [&] { return shared->done.load() == count || !queue_.empty(); });
    --idle_;
  }
  lock.unlock();
  if (shared->error) std::rethrow_exception(shared->error);
}

void WorkPool::spawn(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool WorkPool::run_queued() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    task = std::move(queue_.front());
    queue_.pop_front();
  }
  task();
  return true;
}

WorkPool* WorkPool::current() { return t_worker_of; }

void WorkPool::post(std::function<void()> task) {
  // Without workers nobody would take it: the poster does the work itself.
  if (workers_.empty()) return;
  spawn(std::move(task));
}

std::size_t WorkPool::spare_threads() {
  std::lock_guard lock(mutex_);
  return idle_ > queue_.size() ? idle_ - queue_.size() : 0;
}

bool WorkPool::in_body() { return t_in_pool_body; }

WorkPool& engine_work_pool() {
  static WorkPool* pool = [] {
    const char* given = std::getenv("SETMARK_THREADS");
    const long n = given ? std::strtol(given, nullptr, 10) : 0;
    return n > 0 ? new WorkPool(WorkPool::Workers{std::size_t(n - 1)}) : new WorkPool();
  }();
  return *pool;
}

}  // namespace setmark
