// Deep links: launch arguments that are URLs of the program's own schemes become page events.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostkit.h"

namespace hostkit {

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

// The URL when args is exactly [program, url] and url's scheme (lower-cased) is one of schemes.
std::optional<std::string> accepted_deep_link(const std::vector<std::string>& args,
                                              const std::vector<std::string>& schemes);

class DeepLinkPlugin final : public Plugin {
 public:
  explicit DeepLinkPlugin(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}
  std::string name() const override { return "deep-link"; }
  void setup(App& app) override { handle_args(app, app.args()); }
  void handle(PluginCall call) override;
  // Records an accepted link and emits it to the page; ignores anything else.
  void handle_args(App& app, const std::vector<std::string>& args);

 private:
  std::vector<std::string> schemes_;
  std::mutex mu_;
  std::optional<std::string> current_;
};

}  // namespace hostkit
