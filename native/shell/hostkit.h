// Hostkit: our thin desktop shell over GTK 3 and WebKitGTK.
// One process, windows with a web view each, a command channel between the page
// and native code, plug-ins that give the page reach into the machine.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit {

// Keys keep their insertion order on the wire.
using Json = nlohmann::ordered_json;

class App;
class Window;

// Runs fn on the main thread (the event loop's); from the main thread it is queued too.
void run_on_main(std::function<void()> fn);
// Runs work on the shell's worker pool (file, dialog and network work of plug-ins). Its threads,
// "hostkit worker", run this much nicer than the thread that first used the pool.
void run_async(std::function<void()> work);
inline constexpr int kWorkerNicenessAbove = 10;
// Keeps the calling thread, and the threads and processes started from it afterwards (the web
// view's own), off the real-time scheduling policies: WebKit makes some of its threads round-robin
// where it may, and one of those spinning on a lock the main loop holds takes a core from it until
// the kernel's share for ordinary threads (50 ms a second) comes round. Call on the main thread
// before GTK and WebKit start.
void forbid_realtime_scheduling();

// The page's pending call. Exactly one of resolve/reject is honoured; later calls are ignored.
// May be answered from any thread; the answer reaches the page on the main thread.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(Json value) = 0;
  virtual void reject(Json error) = 0;
};
using ReplyPtr = std::shared_ptr<Reply>;

// Where the calling page came from.
struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  bool local = false;       // served by the shell from the embedded assets
  std::string url;          // the page's address
};

// One page command for the program's own dispatcher (names without "plugin:").
class Invocation {
 public:
  Invocation(App& app, std::string name, Json args, bool bytes_payload, CallOrigin origin, ReplyPtr reply);

  App& app() const { return *app_; }
  const std::string& name() const { return name_; }
  const Json& args() const { return args_; }
  bool bytes_payload() const { return bytes_payload_; }
  const CallOrigin& origin() const { return origin_; }

  void resolve(Json value);
  void reject(Json error);
  // Runs work on a worker thread and replies with its outcome on the main thread.
  // Later program commands wait until this one has replied, so the page sees
  // replies in the order of its calls while the window stays responsive.
  struct Outcome {
    bool ok = true;
    Json value;
  };
  void defer(std::function<Outcome()> work);
  bool deferred() const { return deferred_; }
  const std::function<Outcome()>& work() const { return work_; }

 private:
  App* app_;
  std::string name_;
  Json args_;
  bool bytes_payload_;
  CallOrigin origin_;
  ReplyPtr reply_;
  bool deferred_ = false;
  std::function<Outcome()> work_;
};

// Returns true when it handled (and so answered or deferred) the invocation.
using CommandHandler = std::function<bool(Invocation&)>;

// The scopes that bound one plug-in call's paths and addresses.
class CallScopes {
 public:
  virtual ~CallScopes() = default;
  // The path is normalised first, so ".." cannot leave a scope.
  virtual bool allows_path(const std::string& path) const = 0;
  virtual bool allows_url(const std::string& url) const = 0;
};

// One call of a plug-in command that passed the permission check.
struct PluginCall {
  App& app;
  std::string command;         // the part after "|"
  Json args;
  CallOrigin origin;
  std::shared_ptr<const CallScopes> scopes;
  ReplyPtr reply;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Before any window exists; the application's configuration is known.
  virtual void setup(App&) {}
  // Script run in every page before its own scripts.
  virtual std::string init_script(App&) const { return {}; }
  // A new page started loading in a window.
  virtual void page_started(App&, const std::string& /*window_label*/) {}
  // Must answer call.reply exactly once, now or later.
  virtual void handle(PluginCall call) = 0;
};

// Menus, as data. The shell builds the widgets.
enum class StandardItem { Undo, Redo, Cut, Copy, Paste, SelectAll, Minimize, Maximize, CloseWindow,
                          Hide, HideOthers, ShowAll, Quit, FullScreen };
struct MenuItemSpec {
  std::string id;
  std::string label;
  std::string accelerator;     // "CmdOrCtrl+Shift+E"; empty for none
  bool enabled = true;
  // The shortcut goes to the page first, behind the keys typed before it; the item acts when the
  // page leaves the key unhandled (or the page does not have the focus, or a menu is open).
  bool page_first = false;
};
struct SeparatorSpec {};
using MenuEntry = std::variant<MenuItemSpec, StandardItem, SeparatorSpec>;
struct MenuSpec {
  std::string title;
  std::vector<MenuEntry> entries;
};

// A built menu item whose state can change later.
class MenuItemHandle {
 public:
  virtual ~MenuItemHandle() = default;
  virtual std::string id() const = 0;
  virtual std::expected<void, std::string> set_enabled(bool enabled) = 0;
  virtual bool is_enabled() const = 0;
  // Acts as a click on the item (when it is enabled).
  virtual void activate() = 0;
};
using MenuItemPtr = std::shared_ptr<MenuItemHandle>;

struct Monitor {
  int work_width_px = 0;       // physical pixels
  int work_height_px = 0;
  double scale = 1.0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual std::expected<void, std::string> set_focus() = 0;
  virtual std::expected<void, std::string> unminimize() = 0;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual void toggle_fullscreen() = 0;
  virtual void request_close() = 0;   // the close request the page may intercept
  virtual void destroy() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_focused() const = 0;
  virtual std::string title() const = 0;
  virtual std::optional<Monitor> current_monitor() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual double scale_factor() const = 0;
  virtual std::pair<int, int> inner_size() const = 0;   // logical pixels
  virtual std::expected<void, std::string> set_size(double width, double height) = 0;
  virtual std::expected<void, std::string> center() = 0;
  // Runs a script in the window's page without waiting; failures are dropped.
  virtual void eval(const std::string& script) = 0;
  // Runs an editing command (cut, copy, paste, undo, …) in the page.
  virtual void editing_command(const std::string& command) = 0;
};

class App {
 public:
  virtual ~App() = default;
  virtual Window* window(const std::string& label) = 0;
  virtual std::vector<Window*> windows() = 0;
  // Emits an event to every page that listens to it.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  virtual bool page_listens(const std::string& window_label, const std::string& event) const = 0;
  // Delivers a message to a page channel created with window.hostkit.channel.
  virtual void send_to_channel(const std::string& window_label, long long channel, const Json& message) = 0;
  virtual void set_menu(const std::vector<MenuSpec>& menus, std::map<std::string, MenuItemPtr>& built) = 0;
  virtual void on_menu_event(std::function<void(App&, const std::string& id)> handler) = 0;
  virtual void exit(int code) = 0;
  virtual Plugin* plugin(const std::string& name) = 0;
  virtual const std::vector<std::string>& args() const = 0;
  // Well-known directories: "home", "document", "desktop", "download", "temp",
  // "appData", "appLocalData", "appConfig", "resource". Empty when unknown.
  virtual std::string directory(const std::string& kind) const = 0;
  virtual std::string identifier() const = 0;
  virtual std::string version() const = 0;
  virtual std::string product_name() const = 0;

  // Values registered once, looked up by type.
  template <class T>
  void manage(std::shared_ptr<T> value) { managed_[std::type_index(typeid(T))] = std::move(value); }
  template <class T>
  std::shared_ptr<T> state() const {
    auto it = managed_.find(std::type_index(typeid(T)));
    if (it == managed_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> managed_;
};

}  // namespace hostkit
