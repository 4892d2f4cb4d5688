/*
 * Describes the menu bar as data and turns a click on one of the program's own items into an
 * action. An item's id ties the two halves together: app_menus puts it in the table, and
 * handle_menu_event gets it back when the item is clicked. "exit" is dealt with in native code;
 * the other ids go through menu_dispatch_script into the main window as a page event. Renaming an
 * id therefore also changes what the page must listen for.
 */
#include "menus.h"

#include <fmt/format.h>

namespace proselane {

using hostkit::MenuItemSpec;
using hostkit::MenuSpec;
using hostkit::SeparatorSpec;
using hostkit::StandardItem;

std::vector<MenuSpec> app_menus() {
  const SeparatorSpec sep;
  // Without further arguments an item has no shortcut and starts enabled. The three given false
  // are those MenuState keeps a pointer to, so that the page can switch them on later.
  auto item = [](const char* id, const char* label, const char* accel = "", bool enabled = true) {
    return MenuItemSpec{id, label, accel, enabled};
  };
  // Ctrl+Q reaches the page behind the keys typed before it, so the close guard sees them.
  MenuItemSpec quit_item = item("exit", "Exit", "CmdOrCtrl+Q");
  quit_item.page_first = true;
  return {
      {"Proselane",
       {item("settings", "Preferences…", "CmdOrCtrl+,"), sep, item("sign_out", "Sign Out"), sep,
        StandardItem::Hide, StandardItem::HideOthers, StandardItem::ShowAll, sep, StandardItem::Quit}},
      {"File",
       {item("new_project", "New Project", "CmdOrCtrl+N"), item("open_project", "Open Project…", "CmdOrCtrl+O"),
        item("restore_from_archive", "Restore from Archive…", "CmdOrCtrl+Shift+O"),
        item("cloud_projects", "Cloud Projects…"), sep,
        item("duplicate_project", "Duplicate Project…", "CmdOrCtrl+D", false), sep,
        item("import_manuscript", "Import Manuscript…", "CmdOrCtrl+Shift+I"), sep, item("save", "Save", "CmdOrCtrl+S"),
        sep, item("publish", "Export Book…", "CmdOrCtrl+Shift+E"), sep,
        item("close_project", "Close Project", "CmdOrCtrl+W"), sep, quit_item}},
      {"Edit",
       {StandardItem::Undo, StandardItem::Redo, sep, StandardItem::Cut, StandardItem::Copy, StandardItem::Paste,
        StandardItem::SelectAll, sep, item("find", "Find…", "CmdOrCtrl+F", false),
        item("find_and_replace", "Find and Replace…", "CmdOrCtrl+H", false), sep,
        item("quick_open", "Go to…", "CmdOrCtrl+P")}},
      {"View",
       {item("go_back", "Go Back", "CmdOrCtrl+["), item("go_forward", "Go Forward", "CmdOrCtrl+]"), sep,
        item("toggle_focus_mode", "Toggle Focus Mode"), item("toggle_preview", "Toggle Preview"), sep,
        StandardItem::FullScreen}},
      {"Window", {StandardItem::Minimize, StandardItem::Maximize, sep, StandardItem::CloseWindow}},
      {"Help",
       {item("help_documentation", "Documentation"), item("help_faq", "FAQ"),
        item("help_contact_support", "Contact Support"), item("help_send_feedback", "Send Feedback…"), sep,
        item("help_keyboard_shortcuts", "Keyboard Shortcuts"), sep,
        item("help_check_for_updates", "Check for Updates…"), sep, item("help_release_notes", "Release Notes"),
        item("help_about", "About Proselane")}},
  };
}

std::string menu_dispatch_script(const std::string& id) {
  // The ids are lower-case letters and underscores; anything else is escaped for the quoted string.
  std::string quoted;
  // The byte is unsigned so that UTF-8 bytes from 0x80 up do not count as below 0x20; they pass
  // unchanged. A quote or backslash gets a backslash in front, and a newline, 0x0a, becomes the
  // four characters \x0a.
  for (unsigned char c : id) {
    if (c == '\\' || c == '\'')
      quoted += fmt::format("\\{}", char(c));
    else if (c < 0x20 || c == 0x7f || c == '<' || c == '>')
      quoted += fmt::format("\\x{:02x}", c);
    else
      quoted += char(c);
  }
  return "window.dispatchEvent(new CustomEvent('hostkit-menu', { detail: '" + quoted + "' }))";
}

void handle_menu_event(hostkit::App& app, const std::string& id) {
  hostkit::Window* main = app.window("main");
  // Tested before the check for a missing window, since "exit" must also work when there is none.
  if (id == "exit") {
    // The page's close guard decides (it saves first); a window without a listening page closes
    // at once, and the program ends with its last window.
    if (main)
      main->request_close();
    else
      app.exit(0);
    return;
  }
  // With no main window there is no page to hear the event, so the click is dropped.
  if (!main) return;
  main->eval(menu_dispatch_script(id));
}

}  // namespace proselane
