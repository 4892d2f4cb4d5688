/*
 * Runs one blocking HTTP GET through libcurl and hands the body to the caller in chunks.
 * http_fetch sets up the handle and a Transfer on its own stack; during the transfer, on_write
 * announces the start, enforces the size limit and forwards the data. Afterwards the outcome is
 * turned into success or an error text, so a caller may already have received chunks when an error
 * comes back.
 */
#include "shell/update/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace hostkit::update {
namespace {

struct CurlEasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// libcurl's global setup has to come before the first handle; call_once also covers first calls
// that arrive on several threads together.
void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared with on_write for a single transfer. The pointers are borrowed from http_fetch,
// which outlives the transfer.
struct Transfer {
  CURL* curl;
  const FetchLimits* limits;
  const FetchCallbacks* callbacks;
  bool started = false;
  bool too_large = false;
  std::size_t received = 0;

  // Runs on the first chunk because the length is known only once the headers are in. libcurl
  // reports -1 for an unknown length, which becomes an empty optional; an announced 0 stays 0.
  void start() {
    if (started) return;
    started = true;
    std::optional<std::uint64_t> length;
    curl_off_t announced = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0)
      length = static_cast<std::uint64_t>(announced);
    if (callbacks->on_start) callbacks->on_start(length);
  }
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  transfer->start();
  // Counted before the check, so the chunk that crosses the limit isn't delivered: with a limit of
  // 100 and 90 received, a chunk of 20 stops the transfer, while one of 10 passes.
  transfer->received += n;
  if (transfer->limits->max_bytes != 0 && transfer->received > transfer->limits->max_bytes) {
    transfer->too_large = true;
    return 0;  // stops the transfer
  }
  if (transfer->callbacks->on_chunk) transfer->callbacks->on_chunk(std::string_view(data, n));
  return n;
}

}  // namespace

std::expected<void, std::string> http_fetch(const std::string& url, std::string_view what, const FetchLimits& limits,
                                            const FetchCallbacks& callbacks) {
  ensure_curl_initialised();
  std::unique_ptr<CURL, CurlEasyCleanup> handle(curl_easy_init());
  if (!handle) return std::unexpected(fmt::format("network error while fetching {}: cannot start a transfer", what));
  CURL* curl = handle.get();

  Transfer transfer{curl, &limits, &callbacks};
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Set separately so that a redirect can't lead to another scheme either.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Makes a status of 400 or above fail the transfer, so an error page isn't passed to on_chunk as
  // content.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for time-outs, which isn't safe in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "proselane-updater");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.total_timeout.count()));
  // Together with the next option: less than 1 byte per second for the whole stall time-out
  // aborts. A slow but moving download can go on even without a total time-out.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(curl);
  // Comes before the check of code, because the deliberate stop reaches libcurl as a mere write
  // error.
  if (transfer.too_large) return std::unexpected(fmt::format("{} is larger than {} bytes", what, limits.max_bytes));
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return std::unexpected(fmt::format("the server answered HTTP {} for {}", status, what));
  }
  if (code != CURLE_OK) {
    return std::unexpected(
        fmt::format("network error while fetching {}: {}", what, error[0] ? error : curl_easy_strerror(code)));
  }
  // An empty body never reaches on_write, so on_start is called here; after a body with data this
  // does nothing.
  transfer.start();
  return {};
}

}  // namespace hostkit::update
