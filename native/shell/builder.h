// Building and running a hostkit application.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostkit.h"

namespace hostkit {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  int width = 800, height = 450;
  int min_width = 0, min_height = 0;
  bool center = true;
  bool visible = true;
  bool resizable = true;
  bool decorations = true;
  bool drag_drop = true;
  std::string icon;   // an image file; empty for none
};

// One answer of the page server.
struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

using PageSource = std::function<PageResponse(const std::string& path)>;
using PermissionCheck =
    std::function<std::expected<std::shared_ptr<const CallScopes>, std::string>(const std::string& command,
                                                                                const CallOrigin& origin)>;
using SetupHook = std::function<std::expected<void, std::string>(App&)>;

// The page's own origin; pages served from it count as local.
inline constexpr const char* kAppScheme = "hostkit";
inline constexpr const char* kAppOrigin = "hostkit://localhost";
// Local files for the page, by absolute path: asset://localhost/<percent-encoded path>.
inline constexpr const char* kAssetScheme = "asset";

class Builder {
 public:
  Builder& identity(std::string identifier, std::string product_name, std::string version);
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  Builder& pages(PageSource source);
  Builder& permissions(PermissionCheck check);
  Builder& window(WindowConfig config);
  // A script every page runs before its own, after the bridge.
  Builder& init_script(std::string script);
  // The web driver may take over the main web view.
  Builder& automation(bool enabled);

  // Builds the application; an error text when the platform can't be set up.
  std::expected<std::unique_ptr<class Runner>, std::string> build(int argc, char** argv);

 // Read by the shell's implementation.
  std::string identifier_, product_name_, version_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  SetupHook setup_;
  PageSource pages_;
  PermissionCheck permissions_;
  std::vector<WindowConfig> windows_;
  bool automation_ = false;
  std::vector<std::string> init_scripts_;
};

class Runner {
 public:
  virtual ~Runner() = default;
  // Runs the event loop until the application exits; returns the exit code.
  virtual int run() = 0;
  virtual App& app() = 0;
};

}  // namespace hostkit
