#include "app/telemetry/dsn.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace proselane::telemetry {
namespace {

bool all_of(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_host_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}

}  // namespace

std::string Dsn::store_url() const {
  return port ? fmt::format("{}://{}:{}/api/{}/store/", scheme, host, *port, project_id)
              : fmt::format("{}://{}/api/{}/store/", scheme, host, project_id);
}

std::string Dsn::auth_header(std::string_view client) const {
  return fmt::format("Sentry sentry_version=7, sentry_client={}, sentry_key={}", client, public_key);
}

std::expected<Dsn, std::string> parse_dsn(std::string_view text) {
  const auto fail = [&](std::string_view why) {
    return std::unexpected(fmt::format("invalid crash-report DSN \"{}\": {}", text, why));
  };
  Dsn dsn;

  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return fail("no scheme");
  dsn.scheme = text.substr(0, scheme_end);
  if (dsn.scheme != "https" && dsn.scheme != "http") return fail("the scheme must be https or http");
  std::string_view rest = text.substr(scheme_end + 3);

  const std::size_t at = rest.find('@');
  if (at == std::string_view::npos) return fail("no public key");
  std::string_view user = rest.substr(0, at);
  if (const std::size_t colon = user.find(':'); colon != std::string_view::npos) user = user.substr(0, colon);
  if (user.size() != 32 || !all_of(user, is_hex)) return fail("the public key must be 32 hexadecimal digits");
  dsn.public_key = user;
  rest = rest.substr(at + 1);

  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return fail("no project id");
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = rest.substr(slash + 1);

  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port_text = authority.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    if (port_text.empty() || ec != std::errc{} || end != port_text.data() + port_text.size() || value == 0 ||
        value > 65535) {
      return fail("bad port");
    }
    dsn.port = static_cast<std::uint16_t>(value);
    authority = authority.substr(0, colon);
  }
  if (authority.empty() || !all_of(authority, is_host_char)) return fail("bad host");
  dsn.host = authority;

  if (path.ends_with('/')) path.remove_suffix(1);
  if (path.empty() || !all_of(path, is_digit)) return fail("the project id must be a number");
  dsn.project_id = path;
  return dsn;
}

}  // namespace proselane::telemetry
