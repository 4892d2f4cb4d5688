// The crash-report endpoint: "<scheme>://<public key>@<host>[:<port>]/<project id>", with a
// public key of 32 hexadecimal digits and a numeric project id.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace proselane::telemetry {

struct Dsn {
  std::string scheme;  // "https", or "http" (loopback test servers)
  std::string public_key;
  std::string host;
  std::optional<std::uint16_t> port;
  std::string project_id;

  // "<scheme>://<host>[:<port>]/api/<project id>/store/"
  std::string store_url() const;
  // The X-Sentry-Auth header's value for a client named `client` ("name/version").
  std::string auth_header(std::string_view client) const;
};

// An error text when `text` is not such an endpoint.
std::expected<Dsn, std::string> parse_dsn(std::string_view text);

}  // namespace proselane::telemetry
