#include "menus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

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
        // insert reports false for an id already in the set. Clicks are told apart by id alone, so
        // two items with one id could not be distinguished.
        EXPECT_TRUE(ids.insert(item->id).second) << "duplicate id " << item->id;
        if (!item->enabled) disabled.push_back(item->id);
        // Labels end in the single character "…", not three dots; the PDF test below cuts labels
        // at that character.
        EXPECT_EQ(item->label.find("..."), std::string::npos) << item->label;
      } else if (std::holds_alternative<hostkit::StandardItem>(e)) {
        ++standard;
      }
    }
  // By menu: 2 in Proselane, 10 in File, 3 in Edit, 4 in View, none in Window and 8 in Help. The
  // 14 standard items are 4, 0, 6, 1, 3 and 0.
  EXPECT_EQ(own, 27);
  EXPECT_EQ(standard, 14);
  // A vector comparison, so the order counts too: File comes before Edit in the table.
  EXPECT_EQ(disabled, (std::vector<std::string>{"duplicate_project", "find", "find_and_replace"}));
  EXPECT_TRUE(ids.count("exit"));
}

TEST(Menus, OnlyQuitGoesToThePageFirst) {
  std::vector<std::string> first;
  for (auto& m : app_menus())
    for (auto& e : m.entries)
      if (auto* item = std::get_if<hostkit::MenuItemSpec>(&e); item && item->page_first) first.push_back(item->id);
  EXPECT_EQ(first, (std::vector<std::string>{"exit"}));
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
  // Ctrl+I is the editor's italic; the import has a key no editing key uses.
  EXPECT_EQ(accel["import_manuscript"], "CmdOrCtrl+Shift+I");
}

TEST(Menus, NoTwoItemsShareAKey) {
  std::map<std::string, std::string> owner;
  for (auto& m : app_menus())
    for (auto& e : m.entries)
      if (auto* item = std::get_if<hostkit::MenuItemSpec>(&e); item && !item->accelerator.empty()) {
        // emplace leaves the first owner in place when the key is taken, so the failure message
        // can name both items.
        EXPECT_TRUE(owner.emplace(item->accelerator, item->id).second)
            << item->accelerator << " of " << item->id << " is also " << owner[item->accelerator] << "'s";
      }
  for (const char* editing : {"CmdOrCtrl+B", "CmdOrCtrl+I", "CmdOrCtrl+U", "CmdOrCtrl+Z", "CmdOrCtrl+Shift+Z"})
    EXPECT_FALSE(owner.count(editing)) << editing << " belongs to the editor, not to " << owner[editing];
}

// The shortcuts PDF in resources/ lists each item's key as the menu has it.
TEST(Menus, ShortcutsPdfSaysWhatTheMenusSay) {
  std::ifstream in(PROSELANE_RESOURCES_DIR "/Proselane Keyboard Shortcuts.pdf", std::ios::binary);
  ASSERT_TRUE(in) << "no shortcuts PDF in " PROSELANE_RESOURCES_DIR;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string pdf = bytes.str();
  std::vector<std::string> texts;
  // Matches a PDF string in parentheses followed by the Tj operator, which shows text. It searches
  // the raw bytes, so the PDF's page content must be stored uncompressed. Backslash escapes stay
  // in the capture and are undone in the loop below.
  static const std::regex shown(R"(\((([^()\\]|\\.)*)\) Tj)");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), shown); it != std::sregex_iterator(); ++it)
    texts.push_back(std::regex_replace((*it)[1].str(), std::regex(R"(\\(.))"), "$1"));
  std::map<std::string, std::string> listed;
  // A text followed by a key is taken as that key's label: "Save" then "Ctrl+S" gives
  // listed["Save"] = "Ctrl+S". Writing i + 1 < size, not i < size - 1, keeps an empty list from
  // wrapping round.
  for (size_t i = 0; i + 1 < texts.size(); ++i)
    if (texts[i + 1].rfind("Ctrl+", 0) == 0 || texts[i + 1] == "F11") listed[texts[i]] = texts[i + 1];

  int checked = 0;
  for (auto& m : app_menus())
    for (auto& e : m.entries) {
      auto* item = std::get_if<hostkit::MenuItemSpec>(&e);
      if (!item || item->accelerator.empty()) continue;
      std::string label = item->label;
      if (auto dots = label.find("\u2026"); dots != std::string::npos) label.erase(dots);
      std::string keys = item->accelerator;
      // "CmdOrCtrl+Shift+O" becomes "Ctrl+Shift+O". This relies on every accelerator in the table
      // starting with "CmdOrCtrl".
      keys.replace(0, std::string("CmdOrCtrl").size(), "Ctrl");
      // A label the PDF lacks yields an empty string here, which fails the comparison.
      EXPECT_EQ(listed[label], keys) << label;
      ++checked;
    }
  // 1 item with a key in Proselane, 9 in File, 3 in Edit and 2 in View. The count guards against a
  // loop that silently skips items.
  EXPECT_EQ(checked, 15);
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
#include "testing/fake_window.h"

namespace proselane {
namespace {

// A main window that records what the menu handler asks of it.
class RecordingWindow : public plugin_tests::StubWindow {
 public:
  int close_requests = 0;
  // Counted apart from close_requests, because a destroy would bypass the page's close guard.
  int destroys = 0;
  std::vector<std::string> scripts;

  void request_close() override { ++close_requests; }
  void destroy() override { ++destroys; }
  void eval(const std::string& script) override { scripts.push_back(script); }
};

class AppWithWindow : public plugin_tests::FakeApp {
 public:
  RecordingWindow main;
  // Only "main" is answered, so a handler asking for another label would get no window and the
  // tests would fail.
  hostkit::Window* window(const std::string& label) override { return label == "main" ? &main : nullptr; }
};

TEST(Menus, ExitAsksTheMainWindowToClose) {
  // "exit" and its shortcut go through the page's close guard, which saves before the window goes.
  AppWithWindow app;
  handle_menu_event(app, "exit");
  EXPECT_EQ(app.main.close_requests, 1);
  EXPECT_EQ(app.main.destroys, 0);
  EXPECT_FALSE(app.exit_code.has_value());
  EXPECT_TRUE(app.main.scripts.empty());
}

TEST(Menus, ExitWithoutAWindowEndsTheProgram) {
  plugin_tests::FakeApp app;
  handle_menu_event(app, "exit");
  EXPECT_EQ(app.exit_code, 0);
  plugin_tests::FakeApp other;
  handle_menu_event(other, "exit_now");   // no main window here: dropped, but never an exit
  EXPECT_FALSE(other.exit_code.has_value());
}

TEST(Menus, OtherItemsReachThePageAndNeverClose) {
  AppWithWindow app;
  handle_menu_event(app, "save");
  ASSERT_EQ(app.main.scripts.size(), 1u);
  // Built with the same function the handler uses; the DispatchScript test pins the exact text.
  EXPECT_EQ(app.main.scripts[0], menu_dispatch_script("save"));
  EXPECT_EQ(app.main.close_requests, 0);
  EXPECT_FALSE(app.exit_code.has_value());
}

}  // namespace
}  // namespace proselane
