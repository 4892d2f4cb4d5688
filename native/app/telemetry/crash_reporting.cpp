#include "app/telemetry/crash_reporting.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "app/telemetry/crash_event.h"
#include "app/telemetry/crash_event_filter.h"

#ifndef PROSELANE_NATIVE_CRASH_REPORT_DSN
#define PROSELANE_NATIVE_CRASH_REPORT_DSN ""
#endif

namespace proselane::telemetry {

const std::string_view kNativeCrashReportDsn = PROSELANE_NATIVE_CRASH_REPORT_DSN;

namespace {

std::terminate_handler previous_terminate_handler = nullptr;
std::atomic<bool> terminating{false};

std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// Frames left out of reported stacks besides the capturing function: the handler itself.
constexpr int kOwnFrames = 1;

[[gnu::noinline]] void report_and_close(nlohmann::json event) {
  CrashReportClient* client = crash_report_guard().get();
  if (!client) return;
  client->capture_event(std::move(event));
  client->close(client->options().shutdown_timeout);
}

[[noreturn, gnu::noinline]] void on_terminate() {
  if (!terminating.exchange(true)) {
    try {
      std::string type = "std::terminate";
      std::string value = "terminate called without an active exception";
      if (std::exception_ptr current = std::current_exception()) {
        if (const std::type_info* info = abi::__cxa_current_exception_type()) type = demangle(info->name());
        try {
          std::rethrow_exception(current);
        } catch (const std::exception& e) {
          value = e.what();
        } catch (...) {
          value = "uncaught exception of type " + type;
        }
      }
      nlohmann::json event = {{"level", "fatal"},
                              {"exception", exception_interface(std::move(type), std::move(value), "terminate",
                                                                capture_stack_frames(kOwnFrames))}};
      report_and_close(std::move(event));
    } catch (...) {
      // Reporting must not keep the process from ending.
    }
  }
  if (previous_terminate_handler) previous_terminate_handler();
  std::abort();
}

}  // namespace

bool CrashReportGuard::set(std::unique_ptr<CrashReportClient> client) {
  std::lock_guard lock(mutex_);
  if (client_) {
    client->close(client->options().shutdown_timeout);
    return false;
  }
  client_ = std::move(client);
  current_.store(client_.get(), std::memory_order_release);
  return true;
}

CrashReportGuard& crash_report_guard() {
  static CrashReportGuard& guard = *new CrashReportGuard;  // deliberately never destroyed
  return guard;
}

void init_crash_reporting(std::string_view release) { init_crash_reporting(release, kNativeCrashReportDsn); }

void init_crash_reporting(std::string_view release, std::string_view dsn) {
  CrashReportOptions options;
  options.release = std::string(release);
  options.environment = "production";
  options.max_breadcrumbs = 50;
  options.shutdown_timeout = std::chrono::seconds(2);
  options.before_send = filter_crash_event;
  if (!dsn.empty()) {
    auto parsed = parse_dsn(dsn);
    if (!parsed) {
      std::fprintf(stderr, "%s\n", parsed.error().c_str());
      std::exit(101);
    }
    options.dsn = std::move(*parsed);
  }
  if (crash_report_guard().set(std::make_unique<CrashReportClient>(std::move(options)))) {
    previous_terminate_handler = std::set_terminate(on_terminate);
  }
}

[[gnu::noinline]] void capture_fatal_stop(std::string_view message) {
  try {
    nlohmann::json event = {{"level", "fatal"},
                            {"exception", exception_interface("fatal error", std::string(message), "fatal_stop",
                                                              capture_stack_frames(kOwnFrames))}};
    report_and_close(std::move(event));
  } catch (...) {
    // The caller is about to stop the program either way.
  }
}

}  // namespace proselane::telemetry
