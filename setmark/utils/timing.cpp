#include "utils/timing.hpp"

#include <functional>
#include <mutex>
#include <thread>

namespace setmark {
namespace {

std::mutex g_mutex;
std::vector<TimingEvent> g_events;

std::uint64_t thread_number() {
  return std::hash<std::thread::id>{}(std::this_thread::get_id());
}

void record(TimingEvent::Phase phase, const TimingScope& scope) {
  TimingEvent ev{phase, scope.name, std::chrono::steady_clock::now(), scope.span, scope.thread};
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
  return g_events;
}

void timing_clear() {
  std::lock_guard lock(g_mutex);
  g_events.clear();
}

}  // namespace setmark
