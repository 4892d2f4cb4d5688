/*
 * Builds the policy as one string: the lists for scripts and connections are gathered first, then
 * a small lambda appends each directive in a fixed order. Origin, hashes and hosts pass a
 * character check before they are added, and an entry that fails is skipped without an error.
 */
#include "hostkit/serve/content_security_policy.h"

#include <algorithm>

namespace hostkit::serve {
namespace {

// A source expression that can't break out of its directive.
bool is_plain_source(std::string_view s) {
  // Where char is signed, c <= ' ' also matches bytes from 0x80 up, so a host with non-ASCII
  // letters is left out there.
  return !s.empty() && std::none_of(s.begin(), s.end(), [](char c) {
    return c <= ' ' || c == ';' || c == ',' || c == '\'' || c == '"' || c == 0x7F;
  });
}

// A hash needs its single quotes, which is_plain_source refuses, so it has a check of its own.
bool is_hash_source(std::string_view s) {
  if (s.size() < 3 || s.front() != '\'' || s.back() != '\'') return false;
  std::string_view body = s.substr(1, s.size() - 2);
  if (!(body.starts_with("sha256-") || body.starts_with("sha384-") || body.starts_with("sha512-"))) {
    return false;
  }
  // All three prefixes are 7 characters long.
  std::string_view digest = body.substr(7);
  return !digest.empty() && std::all_of(digest.begin(), digest.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '/' || c == '=' || c == '-' || c == '_';
  });
}

}  // namespace

std::string content_security_policy(std::string_view origin,
                                    std::span<const std::string> script_hashes,
                                    std::span<const std::string> connect_hosts) {
  std::string self = "'self'";
  if (is_plain_source(origin)) {
    self += ' ';
    self += origin;
  }
  std::string scripts = self + " 'wasm-unsafe-eval'";
  for (const auto& hash : script_hashes) {
    if (is_hash_source(hash)) scripts += ' ' + hash;
  }
  std::string connect = self;
  for (const auto& host : connect_hosts) {
    if (!is_plain_source(host)) continue;
    connect += host.find("://") == std::string::npos ? " https://" + host : ' ' + host;
  }
  connect += " http://127.0.0.1:* http://localhost:* ws://127.0.0.1:*";

  std::string policy;
  auto directive = [&](std::string_view name, const std::string& sources) {
    // The separator goes before each directive but the first, so none trails at the end.
    if (!policy.empty()) policy += "; ";
    policy += name;
    policy += ' ';
    policy += sources;
  };
  directive("default-src", self);
  directive("script-src", scripts);
  directive("style-src", self + " 'unsafe-inline'");
  directive("img-src", self + " asset: data: blob:");
  directive("font-src", self + " asset: data: blob:");
  directive("media-src", self + " asset: data: blob:");
  directive("worker-src", self + " blob:");
  directive("connect-src", connect);
  directive("object-src", "'none'");
  // base-uri does not fall back to default-src, so without this line the page's base element would
  // be unrestricted.
  directive("base-uri", "'self'");
  return policy;
}

}  // namespace hostkit::serve
