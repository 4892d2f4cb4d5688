// The permission check of the page's commands, built once from the tables.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/acl/path_scope.h"
#include "proselane/permission_tables.h"

namespace hostkit::acl {

// Where the calling page came from: served from the embedded assets (local),
// or some other address.
struct PageOrigin {
  bool local = true;
  std::string url;  // the page's address when remote
};

// The scopes that bound the paths and addresses of one plug-in call.
class ScopeSet {
 public:
  ScopeSet() = default;
  ScopeSet(std::vector<proselane::ScopeRules> rules, BaseDirResolver resolver, GrantLookup granted = {})
      : rules_(std::move(rules)), resolver_(std::move(resolver)), granted_(std::move(granted)) {}

  const std::vector<proselane::ScopeRules>& rules() const { return rules_; }
  bool allows_path(std::string_view path) const { return path_allowed(rules_, path, resolver_, granted_); }
  bool allows_url(std::string_view url) const;

 private:
  std::vector<proselane::ScopeRules> rules_;
  BaseDirResolver resolver_;
  GrantLookup granted_;
};

// A call that passed the check.
struct AllowedCall {
  bool app_command = false;  // the program's own command: no table was consulted
  std::string plugin;        // "fs" for "plugin:fs|read_file"
  std::string command;       // "read_file"
  std::vector<proselane::CommandGrant> grants;  // the matching grants, in stored order
  // The numbered scopes of those grants, then the plug-in's own scope.
  std::vector<proselane::ScopeRules> scopes;
};

class PermissionAuthority {
 public:
  explicit PermissionAuthority(proselane::PermissionTables tables);

  // Checks one call by its name as the page sent it. A refusal is the text
  // "Command <name> not allowed by ACL".
  std::expected<AllowedCall, std::string> check(std::string_view command,
                                                std::string_view window_label,
                                                std::string_view webview_label,
                                                const PageOrigin& origin) const;

  const proselane::PermissionTables& tables() const { return tables_; }

 private:
  proselane::PermissionTables tables_;
};

}  // namespace hostkit::acl
