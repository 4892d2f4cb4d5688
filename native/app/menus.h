// The program's menu bar and the menu items whose state the page controls.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hostkit.h"

namespace proselane {

// Six menus, 27 items of the program's own, standard items and separators.
std::vector<hostkit::MenuSpec> app_menus();

// Items the page enables and disables. Lock `mutex` around any use.
struct MenuState {
  std::mutex mutex;
  bool poisoned = false;   // an earlier holder failed while holding the lock
  hostkit::MenuItemPtr duplicate_project;
  hostkit::MenuItemPtr find;
  hostkit::MenuItemPtr find_and_replace;
};

// Every built item of the program's own, by id.
struct MenuItems : std::map<std::string, hostkit::MenuItemPtr> {};

// The script that hands a menu click to the page as the "hostkit-menu" event.
std::string menu_dispatch_script(const std::string& id);

// What a click on one of the program's own items does.
void handle_menu_event(hostkit::App& app, const std::string& id);

}  // namespace proselane
