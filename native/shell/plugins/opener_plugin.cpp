// "opener": opens addresses and files in the desktop's default applications
// through gio, and shows files in the file manager. With
// PROSELANE_TEST_OPENER_LOG=FILE nothing is launched: each address or path is
// appended to FILE, one per line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>
#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include "plugins.h"
#include "support.h"

namespace hostkit::plugins {
namespace {

// True when the test hook took the line (or failed to).
std::optional<Result<void>> log_instead(const std::string& line) {
  const char* file = std::getenv("PROSELANE_TEST_OPENER_LOG");
  if (!file || !*file) return std::nullopt;
  int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Result<void>(std::unexpected(fmt::format("failed to open file at path: {} with error: {}", file, os_error_text(errno))));
  std::string text = line + "\n";
  ssize_t n = ::write(fd, text.data(), text.size());
  int err = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(text.size()))
    return Result<void>(std::unexpected(fmt::format("failed to write file at path: {} with error: {}", file, os_error_text(err))));
  return Result<void>{};
}

GObjectPtr<GAppLaunchContext> launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return GObjectPtr<GAppLaunchContext>(g_app_launch_context_new());
  return GObjectPtr<GAppLaunchContext>(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
}

void answer(const ReplyPtr& reply, const Result<void>& r) {
  if (r) reply->resolve(nullptr);
  else reply->reject(r.error());
}

struct Launch {
  ReplyPtr reply;
  std::string what;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Launch> ctx(static_cast<Launch*>(data));
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &raw)) return ctx->reply->resolve(nullptr);
  GErrorPtr err(raw);
  ctx->reply->reject(fmt::format("failed to open {}: {}", ctx->what, err ? err->message : "unknown error"));
}

void launch_default(const std::string& uri, const std::string& what, ReplyPtr reply) {
  auto ctx = launch_context();
  g_app_info_launch_default_for_uri_async(uri.c_str(), ctx.get(), nullptr, on_launched, new Launch{std::move(reply), what});
}

// An application named by its desktop id ("org.gnome.Epiphany" or with ".desktop").
GObjectPtr<GAppInfo> application(const std::string& id) {
  GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
  if (!info) info = g_desktop_app_info_new((id + ".desktop").c_str());
  return GObjectPtr<GAppInfo>(info ? G_APP_INFO(info) : nullptr);
}

void open_url(const std::string& url, const std::optional<std::string>& with, ReplyPtr reply) {
  if (!with) return launch_default(url, url, std::move(reply));
  auto app = application(*with);
  if (!app) return reply->reject(fmt::format("failed to open {} with {}: no such application", url, *with));
  auto ctx = launch_context();
  GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
  GError* raw = nullptr;
  if (!g_app_info_launch_uris(app.get(), &uris, ctx.get(), &raw)) {
    GErrorPtr err(raw);
    return reply->reject(fmt::format("failed to open {} with {}: {}", url, *with, err ? err->message : "unknown error"));
  }
  reply->resolve(nullptr);
}

struct Reveal {
  ReplyPtr reply;
  std::string path;
};

void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> ctx(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
  GErrorPtr err(raw);
  if (value) {
    g_variant_unref(value);
    return ctx->reply->resolve(nullptr);
  }
  // No file manager answers: open the folder that holds the item.
  GCharPtr parent(g_path_get_dirname(ctx->path.c_str()));
  GCharPtr uri(g_filename_to_uri(parent.get(), nullptr, nullptr));
  if (!uri) return ctx->reply->reject(fmt::format("failed to reveal {}", ctx->path));
  launch_default(uri.get(), parent.get(), std::move(ctx->reply));
}

void reveal(const std::string& path, ReplyPtr reply) {
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr err(raw);
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return reply->reject(fmt::format("failed to reveal {}", path));
  auto* ctx = new Reveal{std::move(reply), path};
  if (!bus) {
    GCharPtr parent(g_path_get_dirname(path.c_str()));
    GCharPtr parent_uri(g_filename_to_uri(parent.get(), nullptr, nullptr));
    std::unique_ptr<Reveal> owned(ctx);
    if (!parent_uri) return owned->reply->reject(fmt::format("failed to reveal {}", path));
    return launch_default(parent_uri.get(), parent.get(), std::move(owned->reply));
  }
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri.get());
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_shown, ctx);
}

class OpenerPlugin final : public Plugin {
 public:
  std::string name() const override { return "opener"; }

  void handle(PluginCall call) override {
    const std::string& c = call.command;
    if (c == "open_url") {
      auto url = string_arg(call, "url");
      if (!url) return call.reply->reject(url.error());
      auto with = optional_string_arg(call, "with");
      if (!with) return call.reply->reject(with.error());
      if (!call.scopes || !call.scopes->allows_url(*url)) return call.reply->reject("Not allowed to open url " + *url);
      if (auto logged = log_instead(*url)) return answer(call.reply, *logged);
      run_on_main([url = *url, with = *with, reply = call.reply] { open_url(url, with, reply); });
      return;
    }
    if (c == "reveal_item_in_dir") {
      auto raw = string_arg(call, "path");
      if (!raw) return call.reply->reject(raw.error());
      if (raw->empty() || raw->front() != '/' || raw->find('\0') != std::string::npos)
        return call.reply->reject(fmt::format("failed to reveal {}: not an absolute path", *raw));
      std::string path = normalize_path(*raw);
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0)
        return call.reply->reject(fmt::format("failed to reveal item at path: {} with error: {}", path, os_error_text(errno)));
      if (auto logged = log_instead(path)) return answer(call.reply, *logged);
      run_on_main([path, reply = call.reply] { reveal(path, reply); });
      return;
    }
    reject_unknown(call, name());
  }
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

std::expected<void, std::string> open_path_with_default_app(const std::string& path) {
  if (auto logged = log_instead(path)) return *logged;
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return std::unexpected(fmt::format("failed to open {}: not an absolute path", path));
  auto ctx = launch_context();
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.get(), ctx.get(), &raw)) {
    GErrorPtr err(raw);
    return std::unexpected(fmt::format("failed to open {}: {}", path, err ? err->message : "unknown error"));
  }
  return {};
}

}  // namespace hostkit::plugins
