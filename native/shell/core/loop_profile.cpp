// The main loop's profile: turns over 8 ms and the key presses, on stderr.
#include "core/loop_profile.h"

#include <gtk/gtk.h>

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace hostkit {
namespace {

constexpr std::int64_t kReportOverUs = 8000;

bool g_on = false;
GPollFunc g_poll = nullptr;
std::atomic<std::int64_t> g_turn_start{0};  // monotonic µs; 0 while polling and before the first poll
std::atomic<std::int64_t> g_turn{0};         // counts the turns
// A turn this long gets the main thread's stack written, and again at each such step.
constexpr std::int64_t kStackEveryUs = 250000;
pthread_t g_loop_pthread;
char g_stack_header[128];
std::atomic<int> g_stack_header_size{0};
std::vector<LoopPart> g_parts;
// The time of the notes open inside the innermost open note, taken off its own.
std::vector<std::int64_t> g_inner;

double wall_ms() { return double(g_get_real_time()) / 1000.0; }

void add_part(std::string_view what, std::int64_t us) {
  for (auto& p : g_parts)
    if (p.what == what) {
      p.us += us;
      ++p.count;
      return;
    }
  g_parts.push_back(LoopPart{std::string(what), us, 1});
}

// The thread that runs the main loop; another thread that iterates the default context is not timed.
GThread* g_loop_thread = nullptr;

// On the main thread, in a long turn: where it is, on stderr.
void write_stack(int) {
  void* frames[64];
  int n = backtrace(frames, 64);
  ssize_t ignored = ::write(2, g_stack_header, std::size_t(g_stack_header_size.load()));
  (void)ignored;
  backtrace_symbols_fd(frames, n, 2);
  ignored = ::write(2, "[loop] stack end\n", 17);
}

// Looks at the main loop's turn every 10 ms; a long one's stack is written at each step of its length.
void watch_turns() {
  std::int64_t turn = -1;
  std::int64_t steps = 0;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::int64_t start = g_turn_start.load();
    std::int64_t now = g_get_monotonic_time();
    if (start == 0) continue;
    if (g_turn.load() != turn) turn = g_turn.load(), steps = 0;
    if ((now - start) / kStackEveryUs <= steps) continue;
    steps = (now - start) / kStackEveryUs;
    std::string head = fmt::format("[loop] stack at {:.1f} of a turn {} ms long:\n", wall_ms(), (now - start) / 1000);
    head.resize(std::min(head.size(), sizeof g_stack_header));
    std::memcpy(g_stack_header, head.data(), head.size());
    g_stack_header_size.store(int(head.size()));
    pthread_kill(g_loop_pthread, SIGPROF);
  }
}

gint timed_poll(GPollFD* fds, guint nfds, gint timeout) {
  if (g_thread_self() != g_loop_thread) {
    std::string line = fmt::format("[loop] at {:.1f} the default context polled by another thread\n", wall_ms());
    std::fwrite(line.data(), 1, line.size(), stderr);
    return g_poll(fds, nfds, timeout);
  }
  std::int64_t now = g_get_monotonic_time();
  std::int64_t start = g_turn_start.exchange(0);
  if (start != 0 && now - start > kReportOverUs) {
    double at = wall_ms() - double(now - start) / 1000.0;
    std::string line = loop_turn_report(at, now - start, g_parts);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  g_parts.clear();
  gint r = g_poll(fds, nfds, timeout);
  ++g_turn;
  g_turn_start = g_get_monotonic_time();
  return r;
}

const char* event_name(GdkEventType type) {
  switch (type) {
    case GDK_KEY_PRESS: return "GDK key press";
    case GDK_KEY_RELEASE: return "GDK key release";
    case GDK_MOTION_NOTIFY: return "GDK motion";
    case GDK_BUTTON_PRESS: case GDK_BUTTON_RELEASE: return "GDK button";
    case GDK_CONFIGURE: return "GDK configure";
    case GDK_EXPOSE: return "GDK expose";
    case GDK_FOCUS_CHANGE: return "GDK focus";
    case GDK_PROPERTY_NOTIFY: return "GDK property";
    default: return "GDK other event";
  }
}

// When the web view's own key handler was reached in the key press being handled (monotonic µs).
std::int64_t g_key_to_view = 0;

void on_event(GdkEvent* event, gpointer) {
  if (event->type != GDK_KEY_PRESS) {
    LoopNote note(event_name(event->type));
    gtk_main_do_event(event);
    return;
  }
  double at = wall_ms();
  std::int64_t start = g_get_monotonic_time();
  g_key_to_view = 0;
  {
    LoopNote note(event_name(event->type));
    gtk_main_do_event(event);
  }
  std::int64_t end = g_get_monotonic_time();
  const char* name = gdk_keyval_name(event->key.keyval);
  std::string line = key_press_report(at, name ? name : "?", event->key.time,
                                      g_key_to_view == 0 ? -1 : g_key_to_view - start, end - start);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string loop_turn_report(double at_ms, std::int64_t turn_us, const std::vector<LoopPart>& parts) {
  std::vector<LoopPart> sorted = parts;
  std::stable_sort(sorted.begin(), sorted.end(), [](const LoopPart& a, const LoopPart& b) { return a.us > b.us; });
  std::int64_t named = 0;
  std::string out = fmt::format("[loop] at {:.1f} turn {:.1f} ms:", at_ms, double(turn_us) / 1000.0);
  for (const auto& p : sorted) {
    named += p.us;
    out += fmt::format(" {} x{} {:.1f} ms,", p.what, p.count, double(p.us) / 1000.0);
  }
  out += fmt::format(" the rest {:.1f} ms\n", double(std::max<std::int64_t>(0, turn_us - named)) / 1000.0);
  return out;
}

std::string key_press_report(double at_ms, std::string_view key, std::uint32_t x_time, std::int64_t to_view_us,
                             std::int64_t handled_us) {
  std::string view = to_view_us < 0 ? std::string("not handed to the web view")
                                    : fmt::format("to the web view at +{:.1f} ms", double(to_view_us) / 1000.0);
  return fmt::format("[loop] at {:.1f} key press {} (X time {}): {}, handled in {:.1f} ms\n", at_ms, key, x_time, view,
                     double(handled_us) / 1000.0);
}

void loop_profile_watch_keys(GtkWidget* view) {
  if (!g_on) return;
  // Before the web view's own handler, which hands the key to WebKit's queue for the page.
  g_signal_connect(view, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey*, gpointer) -> gboolean {
                     if (g_key_to_view == 0) g_key_to_view = g_get_monotonic_time();
                     return FALSE;
                   }),
                   nullptr);
}

void loop_profile_start() {
  const char* v = std::getenv("PROSELANE_PROFILE_LOOP");
  if (g_on || !v || std::strcmp(v, "1") != 0) return;
  g_on = true;
  g_loop_thread = g_thread_self();
  g_loop_pthread = pthread_self();
  // Loaded now, not first in the signal handler.
  void* warm[4];
  backtrace(warm, 4);
  struct sigaction action {};
  action.sa_handler = write_stack;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPROF, &action, nullptr);
  std::thread(watch_turns).detach();
  GMainContext* ctx = g_main_context_default();
  g_poll = g_main_context_get_poll_func(ctx);
  g_main_context_set_poll_func(ctx, timed_poll);
  gdk_event_handler_set(on_event, nullptr, nullptr);
}

bool loop_profile_on() { return g_on; }

void loop_profile_add(std::string_view what, std::int64_t us) {
  if (!g_on) return;
  if (!g_inner.empty()) g_inner.back() += us;
  add_part(what, us);
}

LoopNote::LoopNote(std::string_view what) {
  if (!g_on) return;
  start_ = g_get_monotonic_time();
  what_ = what;
  g_inner.push_back(0);
}

// A note's part is its own time, without the notes inside it.
LoopNote::~LoopNote() {
  if (!g_on || start_ == 0) return;
  std::int64_t all = g_get_monotonic_time() - start_;
  std::int64_t inner = g_inner.back();
  g_inner.pop_back();
  if (!g_inner.empty()) g_inner.back() += all;
  add_part(what_, all - inner);
}

}  // namespace hostkit
