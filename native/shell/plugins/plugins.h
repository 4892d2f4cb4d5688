// The shell's plug-ins. Each factory makes one plug-in for the application
// builder; its name() is the one that prefixes its page commands ("plugin:fs|…").
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "hostkit.h"

namespace hostkit::plugins {

std::unique_ptr<Plugin> make_fs_plugin();           // "fs"
std::unique_ptr<Plugin> make_dialog_plugin();       // "dialog"
std::unique_ptr<Plugin> make_store_plugin();        // "store"
std::unique_ptr<Plugin> make_opener_plugin();       // "opener"
std::unique_ptr<Plugin> make_process_plugin();      // "process"
std::unique_ptr<Plugin> make_os_plugin();           // "os"
std::unique_ptr<Plugin> make_path_plugin();         // "path"
std::unique_ptr<Plugin> make_credentials_plugin();  // "credentials"

// Opens a file with the desktop's default application (gio). When
// PROSELANE_TEST_OPENER_LOG names a file, appends the path to it instead.
// Main thread.
std::expected<void, std::string> open_path_with_default_app(const std::string& path);

// A file's bytes, read as the fs plug-in reads them: under a granted folder (or a granted file),
// following no link below the grant, capped by the file's kind. The asset scheme serves these.
std::expected<std::string, std::string> read_granted_file(App& app, const std::string& path);

// Waits until every queued store operation (saves included) has finished.
// Call before the process ends; a no-op when the app has no store plug-in.
void flush_stores(App& app);

}  // namespace hostkit::plugins
