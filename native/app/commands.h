// The program's own commands of the page's command channel.
#pragma once

#include <atomic>
#include <expected>
#include <string>

#include "hostkit.h"
#include "menus.h"

namespace proselane {

// False at start; the native crash-report filter drops every event while it is false.
// (Defined with the crash-report filter.)

// Runs one of the six commands and answers it; false for any other name.
// With PROSELANE_TEST_HOOKS set, also "test_activate_menu_item" {id}: clicks a menu item.
bool dispatch_command(hostkit::Invocation& invocation);
bool test_hooks_enabled();

std::expected<void, std::string> set_find_enabled(MenuState& state, bool enabled);
std::expected<void, std::string> set_duplicate_enabled(MenuState& state, bool enabled);
// Opens "resources/Proselane Keyboard Shortcuts.pdf" of the resource folder.
std::expected<void, std::string> open_keyboard_shortcuts(const std::string& resource_dir);

}  // namespace proselane
