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
  // the other indices still run. Nested calls from a body run inline. While the caller
  // waits for indices that other threads took, it runs work queued on the pool.
  void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);
  // The same on the calling thread and on the threads of the pool that are idle now (none
  // when all are busy), also from inside a body: for work that a busy pool need not help.
  void parallel_for_spare(std::size_t count, const std::function<void(std::size_t)>& body);
  // Queues `task` for the first thread to fall idle: a worker, or a caller waiting in
  // `parallel_for`; nothing runs it while all are busy. Without workers nothing is queued.
  void post(std::function<void()> task);
  // The threads idle now beyond those that queued work will take.
  std::size_t spare_threads();
  // Whether the calling thread runs a body of some `parallel_for` now.
  static bool in_body();

  // Queues a job for the workers; without workers it waits for a thread that helps.
  void spawn(std::function<void()> job);
  // Runs one queued job on the calling thread; false when none is queued.
  bool run_queued();
  // The pool whose worker the calling thread is; none for other threads.
  static WorkPool* current();

 private:
  void work();
  // Runs the indices with `helpers` tasks queued for other threads (`spare`: as many as are
  // idle, at most `helpers`).
  void run_indices(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t helpers, bool spare);
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable started_;  // a worker began to wait
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;  // threads waiting for queued work: workers and waiting callers
  bool stopping_ = false;
};

// The process-wide pool of the engine, made on first use. SETMARK_THREADS=N in the
// environment makes it N threads in all, the caller among them (for benchmarks).
WorkPool& engine_work_pool();

}  // namespace setmark
