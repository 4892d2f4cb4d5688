#include "realize/work_pool.hpp"

#include <sched.h>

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
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

void WorkPool::parallel_for(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (count == 0) return;
  struct Shared {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::exception_ptr error;
  };
  auto shared = std::make_shared<Shared>();
  auto run = [shared, count, &body] {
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
        std::lock_guard lock(shared->mutex);
        shared->finished.notify_all();
      }
    }
    t_in_pool_body = outer;
  };
  if (count > 1 && !t_in_pool_body) {
    std::size_t helpers = std::min(count - 1, workers_.size());
    {
      std::lock_guard lock(mutex_);
      for (std::size_t i = 0; i < helpers; ++i) queue_.push_back(run);
    }
    wake_.notify_all();
  }
  run();
  std::unique_lock lock(shared->mutex);
  shared->finished.wait(lock, [&] { return shared->done.load() == count; });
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

WorkPool& engine_work_pool() {
  static WorkPool* pool = [] {
    const char* given = std::getenv("SETMARK_THREADS");
    const long n = given ? std::strtol(given, nullptr, 10) : 0;
    return n > 0 ? new WorkPool(WorkPool::Workers{std::size_t(n - 1)}) : new WorkPool();
  }();
  return *pool;
}

}  // namespace setmark
