// "path": well-known folders and lexical path operations for the page.
#include <unistd.h>

#include <fmt/format.h>
#include <glib.h>

#include "plugins.h"
#include "support.h"

namespace hostkit::plugins {
namespace {

std::string strip_trailing_separators(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (p.front() == '/' || out.empty()) out = p;
    else out += (out.back() == '/' ? "" : "/") + p;
  }
  return normalize_path(out);
}

std::string basename(const std::string& path) {
  std::string p = strip_trailing_separators(path);
  if (p == "/" || p.empty()) return "";
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string dirname(const std::string& path) {
  std::string p = strip_trailing_separators(path);
  GCharPtr dir(g_path_get_dirname(p.empty() ? "." : p.c_str()));
  return dir.get();
}

std::string extname(const std::string& path) {
  std::string base = basename(path);
  auto dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot + 1);
}

Result<std::vector<std::string>> path_or_paths(const PluginCall& call) {
  if (args_of(call).has("paths")) return string_list_arg(call, "paths");
  auto path = string_arg(call, "path");
  if (!path) return std::unexpected(path.error());
  return std::vector<std::string>{*path};
}

Result<Json> run_path_command(const PluginCall& call) {
  const std::string& c = call.command;
  if (c == "resolve_directory") {
    auto kind = string_arg(call, "directory");
    if (!kind) return std::unexpected(kind.error());
    std::string dir = call.app.directory(*kind);
    if (dir.empty()) return std::unexpected(fmt::format("unknown or unavailable directory: {}", *kind));
    return Json(dir);
  }
  if (c == "join") {
    auto paths = string_list_arg(call, "paths");
    if (!paths) return std::unexpected(paths.error());
    return Json(join(*paths));
  }
  if (c == "resolve") {
    auto paths = path_or_paths(call);
    if (!paths) return std::unexpected(paths.error());
    GCharPtr cwd(g_get_current_dir());
    paths->insert(paths->begin(), cwd.get());
    return Json(join(*paths));
  }
  auto path = string_arg(call, "path");
  if (!path) return std::unexpected(path.error());
  if (c == "normalize") return Json(normalize_path(*path));
  if (c == "dirname") return Json(dirname(*path));
  if (c == "basename") return Json(basename(*path));
  if (c == "extname") return Json(extname(*path));
  if (c == "is_absolute") return Json(!path->empty() && path->front() == '/');
  return std::unexpected(fmt::format("Command plugin:path|{} not found", c));
}

class PathPlugin final : public Plugin {
 public:
  std::string name() const override { return "path"; }
  void handle(PluginCall call) override {
    auto result = run_path_command(call);
    if (result) call.reply->resolve(std::move(*result));
    else call.reply->reject(result.error());
  }
};

}  // namespace

std::unique_ptr<Plugin> make_path_plugin() { return std::make_unique<PathPlugin>(); }

}  // namespace hostkit::plugins
