// "process": the page ends the program or starts it afresh.
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "plugins.h"
#include "support.h"

namespace hostkit::plugins {
namespace {

class ProcessPlugin final : public Plugin {
 public:
  std::string name() const override { return "process"; }

  void handle(PluginCall call) override {
    if (call.command == "exit") {
      auto code = int_arg(call, "code", 0);
      if (!code) return call.reply->reject(code.error());
      if (*code < INT32_MIN || *code > INT32_MAX) return call.reply->reject(arg_error(call, "code", "out of range"));
      flush_stores(call.app);
      call.reply->resolve(nullptr);
      call.app.exit(static_cast<int>(*code));
      return;
    }
    if (call.command == "restart") {
      flush_stores(call.app);
      // The same executable with the arguments it was started with.
      std::vector<std::string> args = call.app.args();
      if (args.empty()) args.push_back("/proc/self/exe");
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv("/proc/self/exe", argv.data());
      return call.reply->reject(fmt::format("failed to restart the program: {}", os_error_text(errno)));
    }
    reject_unknown(call, name());
  }
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace hostkit::plugins
