/*
 * Decides whether a URL may be opened by testing it against the "url" entries of a list of scopes.
 * check_open_url wraps url_allowed and turns a refusal into an error text that quotes the URL.
 */
#include "hostkit/acl/url_scope.h"

#include "hostkit/acl/glob.h"

namespace hostkit::acl {
namespace {

bool any_url_entry(const std::vector<nlohmann::json>& entries, std::string_view url) {
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    auto it = entry.find("url");
    if (it != entry.end() && it->is_string() &&
        url_pattern_match(it->get_ref<const std::string&>(), url)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool url_allowed(std::span<const proselane::ScopeRules> scopes, std::string_view url) {
  bool allowed = false;
  for (const auto& scope : scopes) {
    // A deny hit returns at once, even when an earlier scope already allowed the URL, so the order
    // of the scopes doesn't matter. An empty list allows nothing.
    if (any_url_entry(scope.deny, url)) return false;
    allowed = allowed || any_url_entry(scope.allow, url);
  }
  return allowed;
}

std::expected<void, std::string> check_open_url(std::span<const proselane::ScopeRules> scopes,
                                                std::string_view url) {
  if (url_allowed(scopes, url)) return {};
  return std::unexpected("Not allowed to open url " + std::string(url));
}

}  // namespace hostkit::acl
