// The engine's timing record: named scopes with start and end events, kept only while the
// process-wide switch is on. Off by default; then nothing is recorded and nothing is paid.
// A record of the stages alone does not pay for the many small scopes of a full one.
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

// How much a record holds: the stages only (compile, passes, layout, export, …), or
// every scope besides them (each function call and loop of markup code).
enum class TimingDetail : std::uint8_t { Stages = 1, Full = 2 };

// Turns the record on (at the detail given) or off.
void set_timing_enabled(bool on, TimingDetail detail = TimingDetail::Full);
inline std::atomic<std::uint8_t> g_timing_level{0};  // 0 off, else the TimingDetail
inline bool timing_enabled(TimingDetail detail = TimingDetail::Stages) {
  return g_timing_level.load(std::memory_order_relaxed) >= std::uint8_t(detail);
}

TimingScope timing_scope_begin(std::string_view name, std::optional<Span> span);
void timing_scope_end(const TimingScope& scope);

// Everything recorded so far, in order, and a way to start afresh.
std::vector<TimingEvent> timing_events();
void timing_clear();

// Begins a scope when timing is on at its detail and ends it on every path out of the
// enclosing block.
class TimedScope {
 public:
  explicit TimedScope(std::string_view name, std::optional<Span> span = std::nullopt,
                      TimingDetail detail = TimingDetail::Stages) {
    if (timing_enabled(detail)) scope_ = timing_scope_begin(name, span);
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
