// The set-up routine the shell runs once its event loop is ready.
#pragma once

#include <expected>
#include <string>

#include "hostkit.h"

namespace proselane {

// Menu bar, menu state, main-window size and the menu-event handler.
std::expected<void, std::string> setup_app(hostkit::App& app);

// The second-launch hand-over in the running instance.
void on_second_instance(hostkit::App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace proselane
