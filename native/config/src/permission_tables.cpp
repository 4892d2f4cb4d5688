/*
 * Builds the permission tables from constant lists of plug-in commands. permission_tables walks
 * kGranted, turns each plug-in and command pair into a key and stores under it a grant for the
 * main window's local page, asking scope_number_of whether a numbered scope applies. It then adds
 * the scopes those numbers refer to, and the plug-in-wide ones for fs and opener. A command left
 * out of kGranted gets no key, so granting or withdrawing one is an edit to that list.
 */
#include "proselane/permission_tables.h"

#include "proselane/config.h"

#include <initializer_list>
#include <string_view>

namespace proselane {
namespace {

// One row of the grant list. Command names are bare here; permission_tables puts the plug-in's
// name in front when it makes the key.
struct PluginGrants {
  std::string_view plugin;
  std::initializer_list<std::string_view> commands;
};

// Commands the main window's page may call, by plug-in.
const std::initializer_list<PluginGrants> kGranted = {
    {"app",
     {"bundle_type", "hostkit_version", "identifier", "name", "register_listener",
      "remove_listener", "version"}},
    {"credentials", {"delete", "get", "set"}},
    {"deep-link", {"get_current"}},
    {"dialog", {"ask", "confirm", "message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     {"exists", "lock_project", "mkdir", "open", "read", "read_dir", "read_file", "read_picture", "read_text_file",
      "read_text_file_lines", "read_text_file_lines_next", "remove", "rename", "unlock_project",
      "write", "write_file", "write_file_atomic", "write_text_file", "write_text_file_atomic"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"os", {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"process", {"exit", "restart"}},
    {"resources", {"close"}},
    {"store",
     {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload",
      "reset", "save", "set", "values"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"available_monitors", "close", "current_monitor", "cursor_position", "destroy",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "set_focus", "show", "theme", "title", "unminimize"}},
};

// fs commands bound by a numbered scope; the others have none.
const std::initializer_list<std::pair<std::string_view, std::uint64_t>> kFsScopeNumbers = {
    {"mkdir", 1},
    {"exists", 2},
    {"read_dir", 2},
    {"read_file", 2},
    {"read_text_file", 2},
    {"read_text_file_lines", 2},
    {"read_text_file_lines_next", 2},
    {"read", 3},
    {"write", 4},
};

// The page reaches the program's own folders and what the user chose through a dialog or
// dropped on the window ("$GRANTED", kept by the shell), not every path the user can.
ScopeRules file_system_rules() {
  // The nested braces make one JSON object, {"path": "$GRANTED"}. The deny list stays empty.
  ScopeRules rules;
  rules.allow.push_back({{"path", "$GRANTED"}});
  return rules;
}

// Gives each URL pattern its own allow entry. Other schemes, such as file:, have no entry.
ScopeRules opener_rules() {
  ScopeRules rules;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    rules.allow.push_back({{"url", pattern}});
  }
  return rules;
}

// Compares whole names, so for fs "read" gives 3 and "read_file" gives 2, while "rename" isn't
// listed and gives nothing. The plug-in is tested first because the list holds bare names, and a
// command of the same name elsewhere must not pick up an fs number.
std::optional<std::uint64_t> scope_number_of(std::string_view plugin, std::string_view command) {
  if (plugin != "fs") return std::nullopt;
  for (const auto& [name, number] : kFsScopeNumbers) {
    if (name == command) return number;
  }
  return std::nullopt;
}

}  // namespace

// Builds fresh tables on each call and returns them by value, so a caller may change its copy
// freely.
PermissionTables permission_tables() {
  PermissionTables tables;
  for (const auto& [plugin, commands] : kGranted) {
    for (std::string_view command : commands) {
      CommandGrant grant{
          .windowPatterns = {std::string(config::kMainWindow.label)},
          .webviewPatterns = {},
          .origin = GrantOrigin::local_page(),
          .scopeNumber = scope_number_of(plugin, command),
      };
      // For plug-in "fs" and command "read" the key is "plugin:fs|read". Lookups need this exact
      // spelling, including case.
      std::string key = "plugin:";
      key.append(plugin).append("|").append(command);
      // The first use of a key creates its list. No pair occurs twice in kGranted, so each list
      // ends with one grant; a repeated name would append a second one rather than replace the
      // first.
      tables.grants[std::move(key)].push_back(std::move(grant));
    }
  }
  // The upper bound is the highest number in kFsScopeNumbers. A new number there needs a higher
  // bound here, or its grant would refer to a scope that doesn't exist. All four scopes hold the
  // same rules at present.
  for (std::uint64_t number = 1; number <= 4; ++number) {
    tables.numberedScopes.emplace(number, file_system_rules());
  }
  tables.pluginScopes.emplace("fs", file_system_rules());
  tables.pluginScopes.emplace("opener", opener_rules());
  tables.appCommandsChecked = false;
  return tables;
}

}  // namespace proselane
