// Native crash reporting: the process-wide client, set up first thing at start, and the capture
// of fatal errors (uncaught exceptions through std::terminate, and fatal stops of start-up).
// Every event passes filter_crash_event, so nothing is sent before the user opts in.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/telemetry/crash_report_client.h"

namespace proselane::telemetry {

// The endpoint fixed at build time (the CMake cache setting PROSELANE_NATIVE_CRASH_REPORT_DSN);
// empty when the build has none.
extern const std::string_view kNativeCrashReportDsn;

// The slot that holds the process's client from its first setting until the process ends.
class CrashReportGuard {
 public:
  // False, and `client` is closed at once, when the slot already holds one.
  bool set(std::unique_ptr<CrashReportClient> client);
  CrashReportClient* get() const { return current_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::unique_ptr<CrashReportClient> client_;
  std::atomic<CrashReportClient*> current_{nullptr};
};

// Never destroyed: the client lives until the process ends and is never closed at exit.
CrashReportGuard& crash_report_guard();

// Builds the client (release `release`, environment "production", 50 breadcrumbs, 2-second
// shutdown time-out, filter_crash_event as the before-send hook), keeps it in
// crash_report_guard() and installs the std::terminate handler that reports uncaught exceptions.
// An empty DSN means events go nowhere; a DSN that does not parse is a broken build: the message
// goes to stderr and the process exits with status 101. A second call keeps the first client.
void init_crash_reporting(std::string_view release);
void init_crash_reporting(std::string_view release, std::string_view dsn);

// For a fatal stop with a message: reports it as a fatal event, then closes the client, which
// delivers within the shutdown time-out, and returns so that the caller can end the process.
void capture_fatal_stop(std::string_view message);

}  // namespace proselane::telemetry
