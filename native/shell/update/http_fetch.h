// HTTP GET with libcurl for the updater: bounded size, time-outs, http and https only.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hostkit::update {

struct FetchLimits {
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds total_timeout{0};  // 0: none
  std::chrono::seconds stall_timeout{60};
  std::size_t max_bytes = 0;              // 0: none
};

struct FetchCallbacks {
  // Once, before the first chunk (or at the end for an empty body): the announced length.
  std::function<void(std::optional<std::uint64_t>)> on_start;
  std::function<void(std::string_view)> on_chunk;
};

// An error text naming what failed ("network error while …", "… answered HTTP 404").
std::expected<void, std::string> http_fetch(const std::string& url, std::string_view what, const FetchLimits& limits,
                                            const FetchCallbacks& callbacks);

}  // namespace hostkit::update
