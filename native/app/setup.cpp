#include "setup.h"

#include "menus.h"
#include "app/sizing/window_size.h"
#include "instance/deep_link.h"

namespace proselane {

std::expected<void, std::string> setup_app(hostkit::App& app) {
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
