// The engine's work pool: a fixed set of threads, sized from the machine, on which page
// runs, content-stream compression and image encoding run side by side.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace setmark {

class WorkPool {
 public:
  // `threads` 0: one less than the processors the process may use (at least one).
  explicit WorkPool(std::size_t threads = 0);
  // Exactly `workers` threads beside the caller, none at all for 0.
  struct Workers {
    std::size_t count;
  };
  explicit WorkPool(Workers workers);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  std::size_t thread_count() const { return workers_.size(); }

  // Runs body(i) for every i in [0, count), on the pool and on the calling thread, and
  // returns when all are done. An exception of a body is rethrown here (the first one);
  // the other indices still run. Nested calls from a body run inline.
  void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);

  // Queues a job for the workers; without workers it waits for a thread that helps.
  void spawn(std::function<void()> job);
  // Runs one queued job on the calling thread; false when none is queued.
  bool run_queued();
  // The pool whose worker the calling thread is; none for other threads.
  static WorkPool* current();

 private:
  void work();
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
};

// The process-wide pool of the engine, made on first use. SETMARK_THREADS=N in the
// environment makes it N threads in all, the caller among them (for benchmarks).
WorkPool& engine_work_pool();

}  // namespace setmark
