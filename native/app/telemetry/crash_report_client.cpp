#include "app/telemetry/crash_report_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "app/telemetry/crash_event.h"

namespace proselane::telemetry {
namespace {

constexpr std::size_t kMaxQueuedEvents = 64;

struct CurlEasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

int abort_when_asked(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

void set_if_absent(nlohmann::json& event, const char* key, nlohmann::json value) {
  if (!event.contains(key)) event[key] = std::move(value);
}

}  // namespace

CrashReportClient::CrashReportClient(CrashReportOptions options)
    : options_(std::move(options)), client_name_("proselane.native/" + options_.release) {
  if (!options_.dsn) return;
  ensure_curl_initialised();
  store_url_ = options_.dsn->store_url();
  auth_header_ = options_.dsn->auth_header(client_name_);
  worker_ = std::thread([this] { run_worker(); });
}

CrashReportClient::~CrashReportClient() { close(options_.shutdown_timeout); }

void CrashReportClient::add_breadcrumb(Breadcrumb breadcrumb) {
  nlohmann::json crumb = {{"timestamp", current_timestamp()}, {"type", std::move(breadcrumb.type)},
                          {"level", std::move(breadcrumb.level)}};
  if (!breadcrumb.category.empty()) crumb["category"] = std::move(breadcrumb.category);
  if (!breadcrumb.message.empty()) crumb["message"] = std::move(breadcrumb.message);
  if (!breadcrumb.data.empty()) crumb["data"] = std::move(breadcrumb.data);

  std::lock_guard lock(breadcrumbs_mutex_);
  if (options_.max_breadcrumbs == 0) return;
  while (breadcrumbs_.size() >= options_.max_breadcrumbs) breadcrumbs_.pop_front();
  breadcrumbs_.push_back(std::move(crumb));
}

nlohmann::json CrashReportClient::breadcrumbs_snapshot() {
  std::lock_guard lock(breadcrumbs_mutex_);
  return nlohmann::json(breadcrumbs_);
}

std::optional<std::string> CrashReportClient::capture_event(nlohmann::json event) {
  {
    std::lock_guard lock(queue_mutex_);
    if (closed_) return std::nullopt;
  }
  if (!event.is_object()) return std::nullopt;
  set_if_absent(event, "event_id", new_event_id());
  set_if_absent(event, "timestamp", current_timestamp());
  set_if_absent(event, "platform", "native");
  set_if_absent(event, "level", "error");
  set_if_absent(event, "release", options_.release);
  set_if_absent(event, "environment", options_.environment);
  set_if_absent(event, "sdk", {{"name", "proselane.native"}, {"version", options_.release}});
  nlohmann::json& contexts = event["contexts"];
  if (!contexts.is_object()) contexts = nlohmann::json::object();
  nlohmann::json machine = machine_contexts();
  for (auto& [name, context] : machine.items())
    if (!contexts.contains(name)) contexts[name] = std::move(context);
  if (!event.contains("breadcrumbs")) {
    nlohmann::json crumbs = breadcrumbs_snapshot();
    if (!crumbs.empty()) event["breadcrumbs"] = {{"values", std::move(crumbs)}};
  }

  if (options_.before_send) {
    std::optional<nlohmann::json> kept = options_.before_send(std::move(event));
    if (!kept) return std::nullopt;
    event = std::move(*kept);
  }
  const nlohmann::json* id = event.is_object() && event.contains("event_id") ? &event["event_id"] : nullptr;
  std::string event_id = id && id->is_string() ? id->get<std::string>() : std::string();

  if (!options_.dsn) return event_id;
  std::string body = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  {
    std::lock_guard lock(queue_mutex_);
    if (closed_ || queue_.size() >= kMaxQueuedEvents) return std::nullopt;
    queue_.push_back(std::move(body));
  }
  queue_changed_.notify_all();
  return event_id;
}

std::optional<std::string> CrashReportClient::capture_message(std::string_view message, std::string_view level) {
  return capture_event({{"message", message}, {"level", level}});
}

bool CrashReportClient::flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(queue_mutex_);
  return queue_changed_.wait_for(lock, timeout, [&] { return queue_.empty() && !sending_; });
}

bool CrashReportClient::close(std::chrono::milliseconds timeout) {
  std::lock_guard closing(close_mutex_);
  bool delivered;
  {
    std::unique_lock lock(queue_mutex_);
    if (closed_ && !worker_.joinable()) return queue_.empty();
    closed_ = true;
    delivered = queue_changed_.wait_for(lock, timeout, [&] { return queue_.empty() && !sending_; });
    if (!delivered) abort_delivery_ = true;
  }
  queue_changed_.notify_all();
  if (worker_.joinable()) {
    if (worker_.get_id() == std::this_thread::get_id())
      worker_.detach();
    else
      worker_.join();
  }
  return delivered;
}

void CrashReportClient::run_worker() {
  std::unique_lock lock(queue_mutex_);
  for (;;) {
    queue_changed_.wait(lock, [&] { return !queue_.empty() || abort_delivery_ || (closed_ && !sending_); });
    if (abort_delivery_ || queue_.empty()) return;
    std::string body = std::move(queue_.front());
    queue_.pop_front();
    sending_ = true;
    lock.unlock();
    try {
      deliver(body);
    } catch (...) {
      // A failed delivery loses the event, never the process.
    }
    lock.lock();
    sending_ = false;
    queue_changed_.notify_all();
  }
}

void CrashReportClient::deliver(const std::string& body) {
  std::unique_ptr<CURL, CurlEasyCleanup> curl(curl_easy_init());
  if (!curl) return;
  std::unique_ptr<curl_slist, CurlSlistFree> headers;
  for (const std::string& header : {std::string("Content-Type: application/json"), "X-Sentry-Auth: " + auth_header_}) {
    curl_slist* extended = curl_slist_append(headers.get(), header.c_str());
    if (!extended) return;
    headers.release();
    headers.reset(extended);
  }
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, store_url_.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_USERAGENT, client_name_.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard_body);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, abort_when_asked);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &abort_delivery_);
  curl_easy_perform(h);  // the service's answer changes nothing here
}

}  // namespace proselane::telemetry
