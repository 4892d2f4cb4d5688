// Our crash-report client: completes events, passes them through the before-send hook and
// delivers them from its own worker thread to the service's store endpoint over HTTP.
//
// An event as sent (the service's store format):
//   {"event_id": 32 hex digits, "timestamp": RFC 3339 UTC, "platform": "native",
//    "level": "error" | "fatal" | …, "release": …, "environment": "production",
//    "sdk": {"name", "version"}, "contexts": {"os", "device", "runtime"},
//    "exception": {"values": [{"type", "value", "mechanism": {"type", "handled"},
//                              "stacktrace": {"frames": [{"function", "instruction_addr",
//                                                         "package"}…]}}]},   (oldest frame first)
//    "message": text, "extra": {…}, "breadcrumbs": {"values": [breadcrumb…]}}
// No user, IP address or server name is added.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/telemetry/dsn.h"

namespace proselane::telemetry {

struct Breadcrumb {
  std::string category;
  std::string message;
  nlohmann::json data = nlohmann::json::object();
  std::string level = "info";
  std::string type = "default";
};

using BeforeSend = std::function<std::optional<nlohmann::json>(nlohmann::json)>;

struct CrashReportOptions {
  std::optional<Dsn> dsn;  // none: events are completed and filtered but sent nowhere
  std::string release;
  std::string environment = "production";
  std::size_t max_breadcrumbs = 50;
  std::chrono::milliseconds shutdown_timeout{2000};
  BeforeSend before_send;  // none: every event is sent
};

class CrashReportClient {
 public:
  explicit CrashReportClient(CrashReportOptions options);
  ~CrashReportClient();  // close(shutdown_timeout)
  CrashReportClient(const CrashReportClient&) = delete;
  CrashReportClient& operator=(const CrashReportClient&) = delete;

  const CrashReportOptions& options() const { return options_; }

  // Keeps the newest max_breadcrumbs; each event carries those recorded before it.
  void add_breadcrumb(Breadcrumb breadcrumb);

  // Completes `event` (fields it already has are kept), runs the before-send hook and queues what
  // it returns. The event id, or nothing when the hook dropped the event or the client is closed.
  std::optional<std::string> capture_event(nlohmann::json event);
  // A plain message event, without a stack trace.
  std::optional<std::string> capture_message(std::string_view message, std::string_view level = "info");

  // Waits until every queued event has been handed to the service (or failed); false on time-out.
  bool flush(std::chrono::milliseconds timeout);
  // Flushes within `timeout`, then stops the worker, aborting a delivery still under way; later
  // captures are dropped. False when events were left undelivered.
  bool close(std::chrono::milliseconds timeout);

 private:
  void run_worker();
  void deliver(const std::string& body);
  nlohmann::json breadcrumbs_snapshot();

  CrashReportOptions options_;
  std::string client_name_;
  std::string store_url_;
  std::string auth_header_;

  std::mutex breadcrumbs_mutex_;
  std::deque<nlohmann::json> breadcrumbs_;

  std::mutex close_mutex_;  // one close at a time: the worker is joined once
  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::string> queue_;
  bool sending_ = false;
  bool closed_ = false;
  std::atomic<bool> abort_delivery_{false};
  std::thread worker_;
};

}  // namespace proselane::telemetry
