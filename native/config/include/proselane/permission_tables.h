// The tables that decide which plug-in commands the page may call and the
// scopes that bound their paths and addresses. Fixed at build time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace proselane {

// Where the calling page came from: served by the shell from the embedded
// assets (local), or a remote page whose URL matches urlPattern.
struct GrantOrigin {
  bool local = true;
  std::string urlPattern;  // only for remote grants

  static GrantOrigin local_page() { return {}; }
  static GrantOrigin remote_page(std::string pattern) { return {false, std::move(pattern)}; }
  friend bool operator==(const GrantOrigin&, const GrantOrigin&) = default;
};

struct CommandGrant {
  std::vector<std::string> windowPatterns;   // glob patterns over window labels
  std::vector<std::string> webviewPatterns;  // glob patterns over webview labels
  GrantOrigin origin;
  std::optional<std::uint64_t> scopeNumber;  // key into numberedScopes
  friend bool operator==(const CommandGrant&, const CommandGrant&) = default;
};

// Allow and deny entries in stored order. The fs plug-in reads {"path": …}
// objects, the opener {"url": …} objects.
struct ScopeRules {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
  friend bool operator==(const ScopeRules&, const ScopeRules&) = default;
};

struct PermissionTables {
  // "plugin:<plug-in>|<command>" → the grants allowing it (exact, case-sensitive keys).
  std::map<std::string, std::vector<CommandGrant>, std::less<>> grants;
  // Same shape; a key here is refused whatever grants says.
  std::map<std::string, std::vector<CommandGrant>, std::less<>> refusals;
  std::map<std::uint64_t, ScopeRules> numberedScopes;
  // Plug-in name → rules that apply to every command of that plug-in.
  std::map<std::string, ScopeRules, std::less<>> pluginScopes;
  // When false the application's own commands bypass the tables.
  bool appCommandsChecked = false;
};

// The program's tables: every plug-in command the main window's own page may
// call, the four numbered file-system scopes and the "fs" and "opener" scopes.
// The file-system scopes allow "$GRANTED" only: the program's own folders and
// the folders and files the user granted.
PermissionTables permission_tables();

}  // namespace proselane
