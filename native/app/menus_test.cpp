#include "menus.h"

#include <gtest/gtest.h>

#include <set>

namespace proselane {
namespace {

TEST(Menus, SixMenusWithTheProgramsItems) {
  auto menus = app_menus();
  std::vector<std::string> titles;
  for (auto& m : menus) titles.push_back(m.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Proselane", "File", "Edit", "View", "Window", "Help"}));

  std::set<std::string> ids;
  std::vector<std::string> disabled;
  int own = 0, standard = 0;
  for (auto& m : menus)
    for (auto& e : m.entries) {
      if (auto* item = std::get_if<hostkit::MenuItemSpec>(&e)) {
        ++own;
        EXPECT_TRUE(ids.insert(item->id).second) << "duplicate id " << item->id;
        if (!item->enabled) disabled.push_back(item->id);
        EXPECT_EQ(item->label.find("..."), std::string::npos) << item->label;
      } else if (std::holds_alternative<hostkit::StandardItem>(e)) {
        ++standard;
      }
    }
  EXPECT_EQ(own, 27);
  EXPECT_EQ(standard, 14);
  EXPECT_EQ(disabled, (std::vector<std::string>{"duplicate_project", "find", "find_and_replace"}));
  EXPECT_TRUE(ids.count("exit"));
}

TEST(Menus, AcceleratorsOfNote) {
  std::map<std::string, std::string> accel;
  for (auto& m : app_menus())
    for (auto& e : m.entries)
      if (auto* item = std::get_if<hostkit::MenuItemSpec>(&e)) accel[item->id] = item->accelerator;
  EXPECT_EQ(accel["find_and_replace"], "CmdOrCtrl+H");
  EXPECT_EQ(accel["quick_open"], "CmdOrCtrl+P");
  EXPECT_EQ(accel["settings"], "CmdOrCtrl+,");
  EXPECT_EQ(accel["publish"], "CmdOrCtrl+Shift+E");
  EXPECT_EQ(accel["help_about"], "");
}

TEST(Menus, DispatchScript) {
  EXPECT_EQ(menu_dispatch_script("go_back"),
            "window.dispatchEvent(new CustomEvent('hostkit-menu', { detail: 'go_back' }))");
  // Nothing in an id can end the quoted string.
  EXPECT_EQ(menu_dispatch_script("a'b\\c"),
            "window.dispatchEvent(new CustomEvent('hostkit-menu', { detail: 'a\\'b\\\\c' }))");
  EXPECT_EQ(menu_dispatch_script("x\n<"),
            "window.dispatchEvent(new CustomEvent('hostkit-menu', { detail: 'x\\x0a\\x3c' }))");
}

}  // namespace
}  // namespace proselane

#include "testing/fake_app.h"

namespace proselane {
namespace {

TEST(Menus, ExitEndsTheProgramAndOnlyExit) {
  plugin_tests::FakeApp app;
  handle_menu_event(app, "exit");
  EXPECT_EQ(app.exit_code, 0);
  plugin_tests::FakeApp other;
  handle_menu_event(other, "exit_now");   // no main window here: dropped, but never an exit
  EXPECT_FALSE(other.exit_code.has_value());
}

}  // namespace
}  // namespace proselane
