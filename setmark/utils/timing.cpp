#include "utils/timing.hpp"

#include <chrono>
#include <mutex>

#include "utils/stable_list.hpp"

namespace setmark {
namespace {

std::mutex g_mutex;
// Chunks that never move: a long trace grows without copying what it holds.
StableList<TimingEvent> g_events;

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
  std::lock_guard lock(g_mutex);
  g_events.push_back(ev);
}

}  // namespace

void set_timing_enabled(bool on) { g_timing_enabled.store(on, std::memory_order_relaxed); }

TimingScope timing_scope_begin(std::string_view name, std::optional<Span> span) {
  TimingScope scope{name, span, thread_number()};
  record(TimingEvent::Phase::Start, scope);
  return scope;
}

void timing_scope_end(const TimingScope& scope) { record(TimingEvent::Phase::End, scope); }

std::vector<TimingEvent> timing_events() {
  std::lock_guard lock(g_mutex);
  std::vector<TimingEvent> out;
  out.reserve(g_events.size());
  for (const TimingEvent& e : g_events) out.push_back(e);
  return out;
}

void timing_clear() {
  std::lock_guard lock(g_mutex);
  g_events = {};
}

}  // namespace setmark
