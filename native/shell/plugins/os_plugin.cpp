// "os": facts about the operating system, placed into every page as
// window.__HOSTKIT_OS__ and answered by the plug-in's commands.
#include <sys/utsname.h>

#include <cstdlib>

#include <fmt/format.h>

#include "plugins.h"
#include "support.h"

namespace hostkit::plugins {
namespace {

// "de_DE.UTF-8@euro" -> "de-DE"; "C", "POSIX" and unset -> "en-US".
std::string bcp47_locale(const char* lang) {
  std::string s = lang ? lang : "";
  s = s.substr(0, s.find_first_of(".@"));
  if (s.empty() || s == "C" || s == "POSIX") return "en-US";
  for (char& c : s)
    if (c == '_') c = '-';
  return s;
}

const char* architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#elif defined(__powerpc64__)
  return "powerpc64";
#else
  return "unknown";
#endif
}

Json os_facts() {
  struct utsname u {};
  std::string release = ::uname(&u) == 0 ? u.release : "";
  return {{"platform", "linux"},       {"family", "unix"},   {"osType", "linux"},
          {"version", release},        {"arch", architecture()}, {"exeExtension", ""},
          {"locale", bcp47_locale(std::getenv("LANG"))}};
}

class OsPlugin final : public Plugin {
 public:
  std::string name() const override { return "os"; }

  std::string init_script(App&) const override {
    return fmt::format("window.__HOSTKIT_OS__ = {};", os_facts().dump());
  }

  void handle(PluginCall call) override {
    static const std::pair<const char*, const char*> kCommands[] = {
        {"platform", "platform"}, {"family", "family"}, {"os_type", "osType"},           {"version", "version"},
        {"arch", "arch"},         {"locale", "locale"}, {"exe_extension", "exeExtension"}};
    for (auto [command, key] : kCommands)
      if (call.command == command) return call.reply->resolve(os_facts()[key]);
    reject_unknown(call, name());
  }
};

}  // namespace

std::unique_ptr<Plugin> make_os_plugin() { return std::make_unique<OsPlugin>(); }

}  // namespace hostkit::plugins
