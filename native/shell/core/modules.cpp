/*
 * Answers the commands that pages send to the built-in modules, by looking each one up by name in
 * a table of handlers. make_builtin_modules builds the modules, and handle then passes a call to
 * the handler found, which answers through the call's reply. Window commands first go through
 * target, which picks the window or rejects the call. The tables are filled before they move into
 * their TableModule and are not changed afterwards.
 */
#include "core/modules.h"

#include <functional>
#include <map>

#include <fmt/format.h>

#include "core/command_args.h"

namespace hostkit {
namespace {

using Handler = std::function<void(PluginCall&)>;

// A module answers each command from its table; a granted command without an entry
// answers that this desktop doesn't offer it.
class TableModule final : public Plugin {
 public:
  TableModule(std::string name, std::map<std::string, Handler> table)
      : name_(std::move(name)), table_(std::move(table)) {}
  std::string name() const override { return name_; }
  void handle(PluginCall call) override {
    auto it = table_.find(call.command);
    if (it == table_.end()) {
      call.reply->reject(fmt::format("{}.{} is not supported on this platform", name_, call.command));
      return;
    }
    // Handlers get a reference to this function's own copy of the call, which ends when handle
    // returns. One that answered later would have to keep what it needs itself.
    it->second(call);
  }

 private:
  std::string name_;
  std::map<std::string, Handler> table_;
};

// The window named by "label" (the main window when absent); answers the call when there is none.
Window* target(PluginCall& c) {
  // A null result means the call has already been rejected, so a caller just stops without
  // answering again.
  auto label = CommandArgs(c.args, c.command).optional_string("label");
  if (!label) {
    c.reply->reject(label.error());
    return nullptr;
  }
  std::string name = label->value_or("main");
  Window* w = c.app.window(name);
  if (!w) c.reply->reject(fmt::format("window not found: {}", name));
  return w;
}

// One window command: run f on the window and answer its value.
template <class F>
Handler on_window(F f) {
  // f is copied into the handler, because the handler stays in the table long after on_window has
  // returned.
  return [f](PluginCall& c) {
    if (Window* w = target(c)) c.reply->resolve(f(*w));
  };
}

Json result_of(std::expected<void, std::string> r, PluginCall& c) {
  if (!r) c.reply->reject(r.error());
  return nullptr;
}

std::unique_ptr<Plugin> window_module() {
  std::map<std::string, Handler> t;
  t["show"] = on_window([](Window& w) { w.show(); return Json(nullptr); });
  t["destroy"] = on_window([](Window& w) { w.destroy(); return Json(nullptr); });
  t["close"] = on_window([](Window& w) { w.request_close(); return Json(nullptr); });
  t["internal_toggle_maximize"] = on_window([](Window& w) { w.toggle_maximize(); return Json(nullptr); });
  t["is_visible"] = on_window([](Window& w) { return Json(w.is_visible()); });
  t["is_minimized"] = on_window([](Window& w) { return Json(w.is_minimized()); });
  t["is_maximized"] = on_window([](Window& w) { return Json(w.is_maximized()); });
  t["is_focused"] = on_window([](Window& w) { return Json(w.is_focused()); });
  t["is_fullscreen"] = on_window([](Window&) { return Json(false); });
  // These questions get a fixed yes, but still go through on_window, so a label that names no
  // window is rejected rather than answered with true.
  for (const char* always : {"is_closable", "is_decorated", "is_enabled", "is_maximizable", "is_minimizable",
                             "is_resizable"})
    t[always] = on_window([](Window&) { return Json(true); });
  t["is_always_on_top"] = on_window([](Window&) { return Json(false); });
  t["title"] = on_window([](Window& w) { return Json(w.title()); });
  t["scale_factor"] = on_window([](Window& w) { return Json(w.scale_factor()); });
  // Multiplies the window's size by its scale factor and drops the fraction: a width of 801 at
  // scale 1.5 gives 1201.5, answered as 1201.
  t["inner_size"] = on_window([](Window& w) {
    auto [width, height] = w.inner_size();
    double s = w.scale_factor();
    return Json{{"width", int(width * s)}, {"height", int(height * s)}};
  });
  // Copies the handler as it is now, so inner_size must be set first. Otherwise operator[] would
  // store an empty function here, and calling that throws std::bad_function_call.
  t["outer_size"] = t["inner_size"];
  auto monitor_json = [](std::optional<Monitor> m) -> Json {
    // No monitor is answered with JSON null, not with an error.
    if (!m) return nullptr;
    return Json{{"size", {{"width", m->work_width_px}, {"height", m->work_height_px}}},
                {"scaleFactor", m->scale}};
  };
  t["current_monitor"] = on_window([monitor_json](Window& w) { return monitor_json(w.current_monitor()); });
  t["primary_monitor"] = on_window([monitor_json](Window& w) { return monitor_json(w.primary_monitor()); });
  t["set_focus"] = [](PluginCall& c) {
    if (Window* w = target(c)) {
      Json v = result_of(w->set_focus(), c);
      c.reply->resolve(v);
    }
  };
  t["unminimize"] = [](PluginCall& c) {
    if (Window* w = target(c)) {
      Json v = result_of(w->unminimize(), c);
      c.reply->resolve(v);
    }
  };
  // Takes no label, so it skips target. Starting from Json::array() makes the answer an empty
  // list, not null, when there are no windows.
  t["get_all_windows"] = [](PluginCall& c) {
    Json labels = Json::array();
    for (Window* w : c.app.windows()) labels.push_back(w->label());
    c.reply->resolve(labels);
  };
  return std::make_unique<TableModule>("window", std::move(t));
}

std::unique_ptr<Plugin> app_module() {
  std::map<std::string, Handler> t;
  t["version"] = [](PluginCall& c) { c.reply->resolve(c.app.version()); };
  t["name"] = [](PluginCall& c) { c.reply->resolve(c.app.product_name()); };
  t["identifier"] = [](PluginCall& c) { c.reply->resolve(c.app.identifier()); };
  t["hostkit_version"] = [](PluginCall& c) { c.reply->resolve("1.0.0"); };
  t["bundle_type"] = [](PluginCall& c) { c.reply->resolve(nullptr); };
  t["register_listener"] = [](PluginCall& c) { c.reply->resolve(nullptr); };
  t["remove_listener"] = [](PluginCall& c) { c.reply->resolve(nullptr); };
  return std::make_unique<TableModule>("app", std::move(t));
}

std::unique_ptr<Plugin> event_module() {
  std::map<std::string, Handler> t;
  // listen and unlisten are kept by the channel itself, which knows the calling page.
  t["emit"] = [](PluginCall& c) {
    CommandArgs args(c.args, c.command);
    auto event = args.string("event");
    if (!event) return c.reply->reject(event.error());
    if (event->empty()) return c.reply->reject(args.error("event", "the event name must not be empty"));
    // A missing payload becomes a null pointer here, which the next line emits as JSON null. The
    // payload is otherwise reached by pointer, hence the double dereference.
    auto payload = args.has("payload") ? args.value("payload") : ArgResult<const Json*>(nullptr);
    c.app.emit(*event, *payload ? **payload : Json(nullptr));
    c.reply->resolve(nullptr);
  };
  t["emit_to"] = t["emit"];
  return std::make_unique<TableModule>("event", std::move(t));
}

}  // namespace

std::vector<std::unique_ptr<Plugin>> make_builtin_modules() {
  std::vector<std::unique_ptr<Plugin>> out;
  out.push_back(app_module());
  out.push_back(event_module());
  out.push_back(window_module());
  // With an empty table these modules still exist by name, and each command that reaches them is
  // rejected, for example with "tray.new is not supported on this platform".
  for (const char* name : {"image", "menu", "resources", "tray", "webview"})
    out.push_back(std::make_unique<TableModule>(name, std::map<std::string, Handler>{}));
  return out;
}

}  // namespace hostkit
