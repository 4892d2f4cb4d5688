// What the shell takes from the application context: the window, the page server, the permission check.
#pragma once

#include <memory>

#include "builder.h"
#include "proselane/app_context.h"

namespace proselane {

hostkit::WindowConfig main_window_config(const config::WindowConfig& window);

// Pages from the embedded asset table, with the content-security policy of the configuration.
hostkit::PageSource page_source(const AppContext& context);

// The permission tables' check of plug-in commands. Base folders ("$HOME", …) are resolved
// through the application once `app` has been set.
hostkit::PermissionCheck permission_check(const AppContext& context, std::shared_ptr<hostkit::App*> app);

}  // namespace proselane
