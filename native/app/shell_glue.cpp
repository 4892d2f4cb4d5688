/*
 * Turns the application context into the three things the shell takes: a window description, a
 * function that answers page requests and a function that decides on plug-in commands. The two
 * functions are closures that live on after the call that made them, so the lifetime of what they
 * capture matters. The permission check first asks the authority about the command, then hands
 * back scopes against which the command's paths and URLs can be tested.
 */
#include "shell_glue.h"

#include <filesystem>

#include "hostkit/acl/granted_paths.h"
#include "hostkit/acl/permission_authority.h"
#include "hostkit/serve/page_server.h"

namespace proselane {
namespace {

// Owns the scope set of one permitted command, so the answer stays usable after the check that
// made it has returned.
class GrantedScopes final : public hostkit::CallScopes {
 public:
  explicit GrantedScopes(hostkit::acl::ScopeSet set) : set_(std::move(set)) {}
  bool allows_path(const std::string& path) const override { return set_.allows_path(path); }
  bool allows_url(const std::string& url) const override { return set_.allows_url(url); }

 private:
  hostkit::acl::ScopeSet set_;
};

}  // namespace

hostkit::WindowConfig main_window_config(const config::WindowConfig& w) {
  hostkit::WindowConfig c;
  c.label = std::string(w.label);
  c.url = std::string(w.url);
  c.title = std::string(w.title);
  c.width = int(w.width);
  c.height = int(w.height);
  c.min_width = int(w.minWidth);
  c.min_height = int(w.minHeight);
  c.center = w.center;
  c.visible = w.visible;
  c.resizable = w.resizable;
  c.decorations = w.decorations;
  c.drag_drop = w.dragDropEnabled;
  // With an error code, a failed link read does not throw; the icon is then left unset. Going by
  // the executable's own path makes the icon independent of the working directory: /opt/p/app
  // gives /opt/p/resources/icons/proselane.svg.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) c.icon = (exe.parent_path() / "resources" / "icons" / "proselane.svg").string();
  return c;
}

hostkit::PageSource page_source(const AppContext& context) {
  hostkit::serve::PagePolicy policy{hostkit::kAppOrigin, context.config.connect_hosts};
  // The closure keeps this bare pointer, not the context, so the asset table has to outlive the
  // page source.
  const AssetTable* assets = context.assets;
  return [assets, policy](const std::string& path) {
    hostkit::serve::Response r = hostkit::serve::serve_request(*assets, path, policy);
    return hostkit::PageResponse{r.status, std::move(r.content_type), std::move(r.body), std::move(r.headers)};
  };
}

hostkit::PermissionCheck permission_check(const AppContext& context, std::shared_ptr<hostkit::App*> app) {
  auto authority = std::make_shared<hostkit::acl::PermissionAuthority>(context.permissions);
  hostkit::acl::BaseDirResolver resolver = [app](std::string_view name) -> std::optional<std::string> {
    // The slot is read anew at each call, which lets the check be built before the application
    // exists.
    if (!*app) return std::nullopt;
    if (name.starts_with("$")) name.remove_prefix(1);
    static const std::pair<std::string_view, const char*> kinds[] = {
        {"DOCUMENT", "document"}, {"HOME", "home"}, {"DESKTOP", "desktop"}, {"TEMP", "temp"},
        {"APPDATA", "appData"},   {"APPLOCALDATA", "appLocalData"}, {"DOWNLOAD", "download"}};
    for (auto [var, kind] : kinds)
      if (name == var) {
        // An empty folder counts as unresolved, so it cannot stand in as an empty path prefix.
        std::string dir = (*app)->directory(kind);
        if (!dir.empty()) return dir;
      }
    return std::nullopt;
  };
  // "$GRANTED": the program's own folders and what the user granted, kept by the set-up routine.
  hostkit::acl::GrantLookup granted = [app](std::string_view path) {
    // Looked up per call because set-up registers the grants later; until then no path counts as
    // granted.
    auto grants = *app ? (*app)->state<hostkit::acl::GrantedPaths>() : nullptr;
    return grants && grants->covers(path);
  };
  return [authority, resolver, granted](const std::string& command, const hostkit::CallOrigin& origin)
             -> std::expected<std::shared_ptr<const hostkit::CallScopes>, std::string> {
    auto allowed = authority->check(command, origin.window_label, origin.webview_label,
                                    hostkit::acl::PageOrigin{origin.local, origin.url});
    if (!allowed) return std::unexpected(allowed.error());
    return std::make_shared<GrantedScopes>(hostkit::acl::ScopeSet(std::move(allowed->scopes), resolver, granted));
  };
}

}  // namespace proselane
