// Menu bar widgets from the menu data of hostkit.h.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "hostkit.h"

namespace hostkit {

// "CmdOrCtrl+Shift+E" → a GTK accelerator ("<Control><Shift>e"); empty when it can't be read.
std::string gtk_accelerator(const std::string& accelerator);

// A shortcut of an item that goes to the page first (MenuItemSpec::page_first).
struct PageFirstKey {
  guint key = 0;  // lower case
  GdkModifierType mods{};
  std::string id;
};

GtkWidget* build_menu_bar(const std::vector<MenuSpec>& menus, GtkAccelGroup* accel,
                          std::map<std::string, MenuItemPtr>& built, Window& window,
                          std::function<void(const std::string&)> on_activate, App& app,
                          std::vector<PageFirstKey>* page_first = nullptr);

}  // namespace hostkit
