// The engine's timing record: named scopes with start and end events, kept only while the
// process-wide switch is on. Off by default; then nothing is recorded and nothing is paid.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "utils/span.hpp"

namespace setmark {

struct TimingEvent {
  enum class Phase { Start, End };
  Phase phase;
  std::string_view name;   // a static text: "parse", "create source", …
  std::uint64_t time;      // system time in 100-nanosecond units since the epoch
  std::optional<Span> span;
  std::uint64_t thread;    // 1 for the first thread that opened a scope, then 2, …
};

struct TimingScope {
  std::string_view name;
  std::optional<Span> span;
  std::uint64_t thread;
};

void set_timing_enabled(bool on);
inline std::atomic<bool> g_timing_enabled{false};
inline bool timing_enabled() { return g_timing_enabled.load(std::memory_order_relaxed); }

TimingScope timing_scope_begin(std::string_view name, std::optional<Span> span);
void timing_scope_end(const TimingScope& scope);

// Everything recorded so far, in order, and a way to start afresh.
std::vector<TimingEvent> timing_events();
void timing_clear();

// Begins a scope when timing is on and ends it on every path out of the enclosing block.
class TimedScope {
 public:
  explicit TimedScope(std::string_view name, std::optional<Span> span = std::nullopt) {
    if (timing_enabled()) scope_ = timing_scope_begin(name, span);
  }
  ~TimedScope() {
    if (scope_) timing_scope_end(*scope_);
  }
  TimedScope(const TimedScope&) = delete;
  TimedScope& operator=(const TimedScope&) = delete;

 private:
  std::optional<TimingScope> scope_;
};

}  // namespace setmark
