/*
 * Decides whether a page may run a command and collects the scopes that bound it. The name is
 * split into plug-in and command, explicit refusals are tested, and then the grants are filtered
 * by page origin and label. The caller gets the matching grants with their scopes, or a refusal
 * text. The tables are not changed after construction.
 */
#include "hostkit/acl/permission_authority.h"

#include <algorithm>

#include "hostkit/acl/glob.h"
#include "hostkit/acl/url_scope.h"

namespace hostkit::acl {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool any_match(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return glob_match(p, label); });
}

// The origin must agree, and for a remote page its address too; after that a match on either label
// is enough. An empty pattern list matches no label.
bool grant_matches(const proselane::CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const PageOrigin& origin) {
  if (grant.origin.local != origin.local) return false;
  if (!origin.local && !url_pattern_match(grant.origin.urlPattern, origin.url)) return false;
  return any_match(grant.webviewPatterns, webview_label) ||
         any_match(grant.windowPatterns, window_label);
}

std::string refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace

bool ScopeSet::allows_url(std::string_view url) const { return url_allowed(rules_, url); }

PermissionAuthority::PermissionAuthority(proselane::PermissionTables tables)
    : tables_(std::move(tables)) {}

std::expected<AllowedCall, std::string> PermissionAuthority::check(
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    const PageOrigin& origin) const {
  AllowedCall call;
  bool plugin_command = command.size() >= kPluginPrefix.size() && command.starts_with(kPluginPrefix);
  if (plugin_command) {
    std::string_view rest = command.substr(kPluginPrefix.size());
    std::size_t bar = rest.find('|');
    // Without a bar the whole rest is the plug-in name and the command stays empty.
    call.plugin = rest.substr(0, bar);
    if (bar != std::string_view::npos) call.command = rest.substr(bar + 1);
  } else {
    call.command = command;
    // This returns before refusals and grants are read, so the call carries no scopes.
    if (!tables_.appCommandsChecked) {
      call.app_command = true;
      return call;
    }
  }

  // Refusals and grants are looked up by the full name as sent, prefix included. A refusal wins
  // over any grant.
  if (tables_.refusals.contains(command)) return std::unexpected(refusal(command));
  auto granted = tables_.grants.find(command);
  if (granted != tables_.grants.end()) {
    for (const auto& grant : granted->second) {
      if (grant_matches(grant, window_label, webview_label, origin)) call.grants.push_back(grant);
    }
  }
  if (call.grants.empty()) return std::unexpected(refusal(command));

  std::vector<std::uint64_t> numbers;
  for (const auto& grant : call.grants) {
    if (!grant.scopeNumber) continue;
    // Grants may share a scope number: 3, 3, 5 adds scope 3 once, then scope 5.
    if (std::find(numbers.begin(), numbers.end(), *grant.scopeNumber) != numbers.end()) continue;
    numbers.push_back(*grant.scopeNumber);
    auto scope = tables_.numberedScopes.find(*grant.scopeNumber);
    if (scope != tables_.numberedScopes.end()) call.scopes.push_back(scope->second);
  }
  if (plugin_command) {
    auto scope = tables_.pluginScopes.find(call.plugin);
    if (scope != tables_.pluginScopes.end()) call.scopes.push_back(scope->second);
  }
  return call;
}

}  // namespace hostkit::acl
