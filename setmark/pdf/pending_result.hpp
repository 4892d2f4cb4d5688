// A result that one job on the work pool fills once, and that any holder can wait for.
#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "realize/work_pool.hpp"

namespace setmark::pdf {

template <class T>
class PendingResult {
 public:
  // The empty cell with its job, not yet started.
  static std::shared_ptr<PendingResult> deferred(std::function<T()> job) {
    auto cell = std::make_shared<PendingResult>();
    cell->job_ = std::move(job);
    return cell;
  }
  // Queues the cell's job on `pool`; without a pool the job runs here and now.
  static void launch(const std::shared_ptr<PendingResult>& cell, WorkPool* pool) {
    if (!pool) cell->run();
    else pool->spawn([cell] { cell->run(); });
  }
  static std::shared_ptr<PendingResult> start(WorkPool* pool, std::function<T()> job) {
    auto cell = deferred(std::move(job));
    launch(cell, pool);
    return cell;
  }

  bool ready() const {
    std::lock_guard lock(mutex_);
    return value_.has_value() || failure_;
  }

  // The result. A worker of the pool first runs queued jobs until none is left; a job not
  // yet taken by anyone is then run by the waiting thread, so that a pool without free
  // workers cannot leave it waiting.
  const T& wait() {
    if (WorkPool* pool = WorkPool::current(); pool && !ready())
      while (pool->run_queued()) {
      }
    run();
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [&] { return value_.has_value() || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    return *value_;
  }

 private:
  // Runs the job unless another thread took it.
  void run() {
    std::function<T()> job;
    {
      std::lock_guard lock(mutex_);
      if (!job_) return;
      job = std::move(job_);
      job_ = nullptr;
    }
    // A job that throws hands its exception to the waiters instead of ending a worker.
    std::optional<T> result;
    std::exception_ptr failure;
    try {
      result.emplace(job());
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      if (failure) failure_ = failure;
      else value_ = std::move(result);
    }
    filled_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable filled_;
  std::function<T()> job_;
  std::optional<T> value_;
  std::exception_ptr failure_;
};

}  // namespace setmark::pdf
