#include "utils/timing.hpp"

#include <chrono>
#include <memory>
#include <mutex>

#include "utils/stable_list.hpp"

namespace setmark {
namespace {

// Each thread records into a log of its own, so threads never wait for one another; the
// logs outlive their threads and are merged by time when read.
struct ThreadLog {
  std::mutex mutex;
  // Chunks that never move: a long trace grows without copying what it holds.
  StableList<TimingEvent> events;
};

std::mutex g_logs_mutex;
std::vector<std::shared_ptr<ThreadLog>> g_logs;

ThreadLog& own_log() {
  thread_local const std::shared_ptr<ThreadLog> log = [] {
    auto made = std::make_shared<ThreadLog>();
    std::lock_guard lock(g_logs_mutex);
    g_logs.push_back(made);
    return made;
  }();
  return *log;
}

std::atomic<std::uint64_t> g_next_thread{1};

std::uint64_t thread_number() {
  thread_local const std::uint64_t number = g_next_thread.fetch_add(1);
  return number;
}

std::uint64_t now_100ns() {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  return std::uint64_t(std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count());
}

void record(TimingEvent::Phase phase, const TimingScope& scope) {
  TimingEvent ev{phase, scope.name, now_100ns(), scope.span, scope.thread};
  ThreadLog& log = own_log();
  std::lock_guard lock(log.mutex);
  log.events.push_back(ev);
}

}  // namespace

void set_timing_enabled(bool on, TimingDetail detail) {
  g_timing_level.store(on ? std::uint8_t(detail) : 0, std::memory_order_relaxed);
}

TimingScope timing_scope_begin(std::string_view name, std::optional<Span> span) {
  TimingScope scope{name, span, thread_number()};
  record(TimingEvent::Phase::Start, scope);
  return scope;
}

void timing_scope_end(const TimingScope& scope) { record(TimingEvent::Phase::End, scope); }

std::vector<TimingEvent> timing_events() {
  std::lock_guard lock(g_logs_mutex);
  std::vector<std::unique_lock<std::mutex>> held;
  using Cursor = StableList<TimingEvent>::const_iterator;
  std::vector<std::pair<Cursor, Cursor>> next;
  std::size_t total = 0;
  for (const auto& log : g_logs) {
    held.emplace_back(log->mutex);
    const StableList<TimingEvent>& events = log->events;
    next.emplace_back(events.begin(), events.end());
    total += events.size();
  }
  // Merged by time, each thread's events in the order it recorded them.
  std::vector<TimingEvent> all;
  all.reserve(total);
  while (all.size() < total) {
    std::size_t best = next.size();
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (next[i].first == next[i].second) continue;
      if (best == next.size() || next[i].first->time < next[best].first->time) best = i;
    }
    all.push_back(*next[best].first);
    ++next[best].first;
  }
  return all;
}

void timing_clear() {
  std::lock_guard lock(g_logs_mutex);
  for (const auto& log : g_logs) {
    std::lock_guard own(log->mutex);
    log->events = {};
  }
}

}  // namespace setmark
