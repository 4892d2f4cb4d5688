// One running instance per user: a later launch hands its arguments to the first and exits 0.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hostkit.h"

namespace hostkit {

using SecondInstanceCallback =
    std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceCallback callback) : callback_(std::move(callback)) {}
  ~SingleInstancePlugin() override;
  std::string name() const override { return "single-instance"; }
  // Takes the lock, or forwards this launch to the running instance and ends the process.
  void setup(App& app) override;
  void handle(PluginCall call) override { call.reply->reject("single-instance has no commands"); }

 private:
  SecondInstanceCallback callback_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::string socket_path_;
};

// The lock and socket folder of an application: <runtime dir>/<identifier>.
std::string instance_dir(const std::string& runtime_dir, const std::string& identifier);

}  // namespace hostkit
