#include "setup.h"

#include <fstream>
#include <iterator>

#include "menus.h"
#include "app/sizing/window_size.h"
#include "core/asset_files.h"
#include "core/drop.h"
#include "hostkit/acl/granted_paths.h"
#include "instance/deep_link.h"
#include "pdf/engine_environment.h"
#include "plugins/plugins.h"

namespace proselane {
namespace {

// What the page reaches through the file-system plug-in: the program's own data folder, the
// default folder of automatic backups, and what the user chose through a dialog or dropped on
// the window. Chosen folders are remembered in the configuration folder, which the page
// itself cannot reach.
void install_granted_paths(hostkit::App& app) {
  const std::string config = app.directory("appConfig");
  auto grants = std::make_shared<hostkit::acl::GrantedPaths>(config.empty() ? "" : config + "/granted-folders.json");
  for (const char* kind : {"appData", "appLocalData"}) grants->add_own_folder(app.directory(kind));
  if (const std::string documents = app.directory("document"); !documents.empty())
    grants->add_own_folder(documents + "/Proselane Backups");
  // On the first start that remembers grants, the recent projects of an earlier version still open.
  if (grants->first_start()) {
    std::ifstream settings(app.directory("appData") + "/proselane-settings.json", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    (void)grants->grant_folders(hostkit::acl::recent_project_folders(text));
  }
  app.manage(grants);
  app.manage(std::make_shared<hostkit::DropGrants>(hostkit::DropGrants{[grants](const std::vector<std::string>& paths) {
    for (const auto& path : paths) grants->grant_dropped(path);
  }}));
  // The page's pictures are served from the same places its file reads reach, and no others.
  app.manage(std::make_shared<hostkit::AssetFiles>(hostkit::AssetFiles{[&app](const std::string& path) {
    return hostkit::plugins::read_granted_file(app, path);
  }}));
}

}  // namespace

std::expected<void, std::string> setup_app(hostkit::App& app) {
  install_granted_paths(app);
  std::map<std::string, hostkit::MenuItemPtr> built;
  app.set_menu(app_menus(), built);
  auto state = std::make_shared<MenuState>();
  state->duplicate_project = built["duplicate_project"];
  state->find = built["find"];
  state->find_and_replace = built["find_and_replace"];
  if (!state->duplicate_project || !state->find || !state->find_and_replace)
    return std::unexpected("the menu bar lacks an item whose state the page controls");
  app.manage(state);
  auto items = std::make_shared<MenuItems>();
  items->insert(built.begin(), built.end());
  app.manage(items);

  if (hostkit::Window* main = app.window("main")) {
    auto monitor = main->current_monitor();
    if (!monitor) monitor = main->primary_monitor();
    if (monitor) {
      if (auto size = sizing::choose_main_window_size(std::uint32_t(monitor->work_width_px),
                                                      std::uint32_t(monitor->work_height_px), monitor->scale)) {
        (void)main->set_size(size->width, size->height);
        (void)main->center();
      }
    }
  }
  app.on_menu_event(handle_menu_event);
  // The book fonts are scanned while the window opens, not on the first PDF export.
  pdf::start_book_font_warm_up();
  return {};
}

void on_second_instance(hostkit::App& app, const std::vector<std::string>& args, const std::string&) {
  if (auto* deep_link = dynamic_cast<hostkit::DeepLinkPlugin*>(app.plugin("deep-link")))
    deep_link->handle_args(app, args);
  hostkit::Window* main = app.window("main");
  if (!main) return;
  (void)main->unminimize();
  (void)main->set_focus();
}

}  // namespace proselane
