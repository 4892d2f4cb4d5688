// PROSELANE_PROFILE_LOOP=1: every turn of the main loop over 8 ms is written to stderr with the
// work that ran in it (bridge messages, main-thread callbacks, GDK events, frame paints) and each
// key press the loop handled, stamped on the wall clock (ms since the epoch).
// A turn of 250 ms or more also gets the main thread's stack written, at each 250 ms of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace hostkit {

// Installs the poll wrapper and the GDK event hook when the environment asks; after gtk_init.
void loop_profile_start();
bool loop_profile_on();
// Notes when a key press reaches the web view's own handler (the hand-off to WebKit).
void loop_profile_watch_keys(GtkWidget* view);

// Adds a part timed by hand (µs from g_get_monotonic_time) to the current turn.
void loop_profile_add(std::string_view what, std::int64_t us);

// Times its scope as a part of the current turn, without the notes inside it (nothing when the
// profile is off).
class LoopNote {
 public:
  explicit LoopNote(std::string_view what);
  LoopNote(const LoopNote&) = delete;
  LoopNote& operator=(const LoopNote&) = delete;
  ~LoopNote();

 private:
  std::int64_t start_ = 0;
  std::string what_;
};

// The report of one turn: its parts summed by name, largest first, and the unnamed rest.
struct LoopPart {
  std::string what;
  std::int64_t us = 0;
  int count = 0;
};
std::string loop_turn_report(double wall_ms, std::int64_t turn_us, const std::vector<LoopPart>& parts);
// The line of one key press: when the loop had it, when the web view's handler had it (-1: never)
// and how long the loop's handling of it took.
std::string key_press_report(double at_ms, std::string_view key, std::uint32_t x_time, std::int64_t to_view_us,
                             std::int64_t handled_us);

}  // namespace hostkit
