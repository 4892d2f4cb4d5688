// The GTK and WebKitGTK side of hostkit: windows, web views, URI schemes, the channel.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "builder.h"
#include "core/asset_files.h"
#include "core/bridge_script.h"
#include "core/channel_message.h"
#include "core/drop.h"
#include "core/loop_profile.h"
#include "core/web_memory.h"
#include "core/menu.h"
#include "core/modules.h"
#include "core/rendering.h"
#include "core/uri.h"

namespace hostkit {
namespace {

namespace fs = std::filesystem;

template <class T>
struct GObjectRef {
  T* p = nullptr;
  GObjectRef() = default;
  explicit GObjectRef(T* v) : p(v) {}
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() {
    if (p) g_object_unref(p);
  }
  T* get() const { return p; }
};

// A variable set to the empty string counts as unset, so an empty XDG_DATA_HOME still gives the
// folder under the home directory.
std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

std::string home_dir() { return env_or("HOME", g_get_home_dir()); }

std::string xdg_dir(const char* var, const char* under_home) {
  return env_or(var, (fs::path(home_dir()) / under_home).string());
}

// The /proc link names the running binary whatever argv[0] or the working directory say. An
// unreadable link gives an empty string.
std::string executable_dir() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

std::string json_text_for_script(const Json& j) {
  // JSON is valid JavaScript; "</script>" can't end anything here since we don't embed in HTML,
  // but U+2028/2029 must be escaped for older engines.
  std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // In UTF-8 the two separators are E2 80 A8 and E2 80 A9. The three bytes become one escape of
    // six characters, and i then skips the two extra bytes. The size test keeps the look ahead
    // inside the string.
    if (i + 2 < s.size() && (unsigned char)s[i] == 0xE2 && (unsigned char)s[i + 1] == 0x80 &&
        ((unsigned char)s[i + 2] == 0xA8 || (unsigned char)s[i + 2] == 0xA9)) {
      out += (unsigned char)s[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

class GtkApp;

// A reply travelling back to the page's pending promise.
class ChannelReply final : public Reply, public std::enable_shared_from_this<ChannelReply> {
 public:
  // Takes its own references, because WebKit lends the reply and the context for the length of the
  // signal handler while the answer may come much later. The LongReplies of the window is held
  // weakly, so a slow command does not keep it alive after the window has gone.
  ChannelReply(WebKitScriptMessageReply* reply, JSCContext* ctx, std::weak_ptr<LongReplies> long_replies)
      : reply_(webkit_script_message_reply_ref(reply)),
        ctx_(JSC_CONTEXT(g_object_ref(ctx))),
        long_replies_(std::move(long_replies)) {}
  ~ChannelReply() override {
    // An unanswered call must not leave the page waiting forever.
    if (!answered_.exchange(true)) {
      // The lambda gets copies of the pointers and not `this`: the object is being destroyed, and
      // shared_from_this() no longer works in a destructor. The two references pass to the lambda,
      // which drops them after sending.
      auto* r = reply_;
      auto* c = ctx_;
      run_on_main([r, c] {
        send_text(r, c, R"({"ok":false,"error":"the command ended without an answer"})");
        webkit_script_message_reply_unref(r);
        g_object_unref(c);
      });
      return;
    }
    // With the answer given, only the references are left to drop, and that too is done on the
    // main thread.
    auto* r = reply_;
    auto* c = ctx_;
    run_on_main([r, c] {
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    });
  }
  // The page receives one JSON text, such as {"ok":true,"value":5} for a result or
  // {"ok":false,"error":"no"} for a failure.
  void resolve(Json value) override { answer(Json{{"ok", true}, {"value", std::move(value)}}); }
  void reject(Json error) override { answer(Json{{"ok", false}, {"error", std::move(error)}}); }
  // Answers with a text made already (a piece of a long answer); on the main thread.
  void answer_text(const std::string& text) {
    if (!answered_.exchange(true)) send_text(reply_, ctx_, text);
  }

 private:
  void answer(Json message) {
    // The first answer wins. The atomic exchange lets one caller through even when two threads
    // answer at the same moment.
    if (answered_.exchange(true)) return;
    // Keeps the object, and with it reply_ and ctx_, alive until the lambda has run. This needs
    // the object to be owned by a shared_ptr, as on_message does.
    auto self = shared_from_this();
    std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    run_on_main([self, text = std::move(text)]() mutable {
      // A long answer goes in pieces the page asks for, one turn of the loop each.
      auto replies = self->long_replies_.lock();
      // first() takes over the text and gives back what to send now; on_message serves the later
      // pieces. Once the window has gone, lock() gives null and the text is sent as it is.
      send_text(self->reply_, self->ctx_, replies ? replies->first(std::move(text)) : text);
    });
  }
  // Static, so that the destructor's lambda can call it when no object is left.
  static void send_text(WebKitScriptMessageReply* reply, JSCContext* ctx, const std::string& text) {
    std::optional<LoopNote> note;
    // The label is built only while profiling is on. From 65536 bytes up it names the size, so
    // 200000 bytes show as 195 KB.
    if (loop_profile_on())
      note.emplace(text.size() < 65536 ? std::string("reply to the page")
                                       : fmt::format("reply of {} KB to the page", text.size() >> 10));
    // This call reads up to the first NUL. A text made by dump() contains none, since a NUL inside
    // a value is written as an escape.
    JSCValue* v = jsc_value_new_string(ctx, text.c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
  }
  WebKitScriptMessageReply* reply_;
  JSCContext* ctx_;
  std::weak_ptr<LongReplies> long_replies_;
  std::atomic<bool> answered_{false};
};

// One top-level window with a vertical box that holds the menu bar and the web view, together with
// the state that belongs to the page shown in it. GTK owns the widgets behind the raw pointers.
// When the window widget is destroyed, window_ is cleared and GtkApp then deletes this object.
class WebWindow final : public Window {
 public:
  WebWindow(GtkApp& app, const WindowConfig& config, WebKitWebContext* ctx, bool automation);
  ~WebWindow() override = default;

  std::string label() const override { return config_.label; }
  void show() override {
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
  }
  void hide() override { gtk_widget_hide(window_); }
  std::expected<void, std::string> set_focus() override {
    // Focus never shows a hidden window; the page shows it after its first paint.
    if (gtk_widget_get_visible(window_)) gtk_window_present(GTK_WINDOW(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
  }
  std::expected<void, std::string> unminimize() override {
    gtk_window_deiconify(GTK_WINDOW(window_));
    return {};
  }
  void minimize() override { gtk_window_iconify(GTK_WINDOW(window_)); }
  void toggle_maximize() override {
    if (is_maximized())
      gtk_window_unmaximize(GTK_WINDOW(window_));
    else
      gtk_window_maximize(GTK_WINDOW(window_));
  }
  void toggle_fullscreen() override {
    // GTK 3 has no getter for the full screen state, so it is read from the GdkWindow. A window
    // without one counts as not full screen.
    GdkWindow* w = gtk_widget_get_window(window_);
    if (w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_FULLSCREEN))
      gtk_window_unfullscreen(GTK_WINDOW(window_));
    else
      gtk_window_fullscreen(GTK_WINDOW(window_));
  }
  void request_close() override;
  void destroy() override {
    // window_ is null once the destroy signal has run, so a second call does nothing. The call
    // ends in GtkApp::on_window_destroyed, which deletes this object.
    if (window_) gtk_widget_destroy(window_);
  }
  bool is_visible() const override { return gtk_widget_get_visible(window_); }
  bool is_minimized() const override {
    GdkWindow* w = gtk_widget_get_window(window_);
    return w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED);
  }
  bool is_maximized() const override { return gtk_window_is_maximized(GTK_WINDOW(window_)); }
  bool is_focused() const override { return gtk_window_is_active(GTK_WINDOW(window_)); }
  std::string title() const override {
    const char* t = gtk_window_get_title(GTK_WINDOW(window_));
    return t ? t : "";
  }
  std::optional<Monitor> current_monitor() const override {
    GdkDisplay* d = gtk_widget_get_display(window_);
    GdkWindow* w = gtk_widget_get_window(window_);
    if (!d || !w) return std::nullopt;
    return monitor_info(gdk_display_get_monitor_at_window(d, w));
  }
  std::optional<Monitor> primary_monitor() const override {
    GdkDisplay* d = gtk_widget_get_display(window_);
    if (!d) return std::nullopt;
    // GDK gives null when the display has no primary monitor, and monitor_info turns that into
    // nullopt.
    return monitor_info(gdk_display_get_primary_monitor(d));
  }
  double scale_factor() const override { return gtk_widget_get_scale_factor(window_); }
  std::pair<int, int> inner_size() const override {
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
    return {w, h};
  }
  std::expected<void, std::string> set_size(double width, double height) override {
    // Adding 0.5 before the cast rounds to the nearest pixel, so 799.6 becomes 800. GTK wants at
    // least 1, so zero and negative sizes are raised to it.
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, int(width + 0.5)), std::max(1, int(height + 0.5)));
    return {};
  }
  std::expected<void, std::string> center() override;
  void eval(const std::string& script) override {
    // The script is run asynchronously. No callback is given, so its result and any exception it
    // throws are dropped.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  void editing_command(const std::string& command) override {
    webkit_web_view_execute_editing_command(view_, command.c_str());
  }

  GtkWidget* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  GtkBox* box() const { return box_; }
  GtkAccelGroup* accel_group() const { return accel_; }
  void load();

  // Events the current page listens to, by name, with their listener ids.
  std::multimap<std::string, long long> listened;
  // Shortcuts of menu items that go to the page first.
  std::vector<PageFirstKey> page_first_keys;
  // The page's messages, in the order it sent them.
  InboundChannel inbound;
  // The page's long answers, while it takes their pieces.
  std::shared_ptr<LongReplies> long_replies = std::make_shared<LongReplies>();
  gboolean on_key_press(GdkEventKey* event);

 private:
  // Sizes go out in device pixels: a work area of 1280 by 720 at scale 2 is reported as 2560 by
  // 1440. Null is accepted, so that callers can pass on what GDK gave them.
  static std::optional<Monitor> monitor_info(GdkMonitor* m) {
    if (!m) return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_workarea(m, &area);
    int scale = gdk_monitor_get_scale_factor(m);
    // GDK reports the work area in logical pixels.
    return Monitor{area.width * scale, area.height * scale, double(scale)};
  }
  GtkApp& app_;
  WindowConfig config_;
  GtkWidget* window_ = nullptr;
  GtkBox* box_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkAccelGroup* accel_ = nullptr;
  // The last shortcut handed to the page, to know it when the page hands it back unhandled.
  struct Forwarded {
    guint32 time = 0;
    guint key = 0;
  };
  std::optional<Forwarded> forwarded_;
  void connect_file_drops();
  void emit_drop(const char* type, const std::vector<std::string>& paths);
  // Set by connect_file_drops(). Its signal hooks are static functions that can capture nothing,
  // so they reach the test through this pointer.
  bool (*external_files_)(GdkDragContext*) = nullptr;
  // Where the pointer was at the latest motion or drop, relative to the web view; emit_drop puts
  // it in the payload.
  std::pair<int, int> drop_pos_{0, 0};
  // True from the first motion of an outside drag until a leave, or until the dropped data has
  // arrived.
  bool drag_inside_ = false;
  // Tells the data handler which request the data answers: the one made on the drop, or the one
  // made on the first motion.
  bool dropping_ = false;
  friend class GtkApp;
};

// The application and its runner in one object. Builder::build() creates it and calls init(),
// which prepares GTK and the web context; run() then makes the windows and enters the main loop. A
// page message enters at on_message, passes through the window's inbound channel to route(), and a
// command meant for the program waits in pending_ until pump_commands() starts it.
class GtkApp final : public App, public Runner {
 public:
  // The Builder is kept by reference and read throughout the run, so it must outlive this object.
  // The arguments are copied.
  explicit GtkApp(Builder& b, int argc, char** argv) : b_(b) {
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
  }

  std::expected<void, std::string> init();
  int run() override;
  App& app() override { return *this; }

  // The pointer is good only while the window exists, since on_window_destroyed deletes the object
  // behind it.
  Window* window(const std::string& label) override {
    for (auto& w : windows_)
      if (w->label() == label) return w.get();
    return nullptr;
  }
  std::vector<Window*> windows() override {
    std::vector<Window*> out;
    for (auto& w : windows_) out.push_back(w.get());
    return out;
  }
  void emit(const std::string& event, const Json& payload) override {
    // The leading test makes the script do nothing in a page where the bridge is not defined. Name
    // and payload are written as JSON, so quotes in them cannot break out of the call.
    std::string script = fmt::format("window.__hostkit_emit && window.__hostkit_emit({}, {})",
                                     json_text_for_script(Json(event)), json_text_for_script(payload));
    for (auto& w : windows_) w->eval(script);
  }
  bool page_listens(const std::string& label, const std::string& event) const override {
    // The listeners are forgotten at each page load, so this is false until the new page has
    // registered its own.
    for (auto& w : windows_)
      if (w->label() == label) return w->listened.count(event) > 0;
    return false;
  }
  void send_to_channel(const std::string& label, long long channel, const Json& message) override {
    // A message for a window that no longer exists is dropped without an error.
    if (auto* w = window(label))
      w->eval(fmt::format("window.__hostkit_channel && window.__hostkit_channel({}, {})", channel,
                          json_text_for_script(message)));
  }
  void set_menu(const std::vector<MenuSpec>& menus, std::map<std::string, MenuItemPtr>& built) override {
    menus_ = menus;
    // Emptied before the bars are rebuilt, so that no item of the earlier menu can be found by
    // on_key_press.
    built_items_.clear();
    for (auto& w : windows_) install_menu(*w);
    built = built_items_;
  }
  void on_menu_event(std::function<void(App&, const std::string&)> handler) override {
    menu_handler_ = std::move(handler);
  }
  void exit(int code) override {
    exit_code_ = code;
    exiting_ = true;
    // With a main loop running, it is told to stop and run() returns the code. With none there is
    // nothing to quit, so the process ends here and the call does not return.
    if (gtk_main_level() > 0)
      gtk_main_quit();
    else
      std::exit(code);
  }
  Plugin* plugin(const std::string& name) override {
    // The Builder's plugins are searched first, so one of them hides a built-in module of the same
    // name.
    for (auto& p : b_.plugins_)
      if (p->name() == name) return p.get();
    for (auto& p : modules_)
      if (p->name() == name) return p.get();
    return nullptr;
  }
  const std::vector<std::string>& args() const override { return args_; }
  std::string directory(const std::string& kind) const override;
  std::string identifier() const override { return b_.identifier_; }
  std::string version() const override { return b_.version_; }
  std::string product_name() const override { return b_.product_name_; }

  // From the web views.
  void on_message(WebWindow& w, JSCValue* value, WebKitScriptMessageReply* reply);
  // A message of w's page, decoded, in the page's order.
  void route(WebWindow& w, std::expected<ChannelMessage, std::string> msg, CallOrigin origin, ReplyPtr reply) {
    std::optional<LoopNote> note;
    // This reads msg, so it has to stay above the call that moves it away.
    if (loop_profile_on()) note.emplace("bridge call " + (msg ? msg->cmd : std::string("(refused)")));
    // route_decoded gets the permission check, the listeners of this window and a callback. An
    // invocation given to the callback joins the queue, and starts at once unless another one is
    // still working. A message that failed to decode is passed on as well, as the error in msg.
    ChannelTargets to{*this, b_.permissions_, w.listened, [this](std::unique_ptr<Invocation> inv) {
                        pending_.push_back(std::move(inv));
                        pump_commands();
                      }};
    route_decoded(to, std::move(msg), std::move(origin), std::move(reply));
  }
  void on_page_started(WebWindow& w) {
    // The ids belong to the page that is going away. Were they kept, page_listens() would still
    // report a close listener, and the window would wait for a page that has none.
    w.listened.clear();
    w.inbound.page_started();
    w.long_replies->page_started();
    for (auto& p : b_.plugins_) p->page_started(*this, w.label());
  }
  void on_window_destroyed(WebWindow* w) {
    // Erasing the entry deletes w, so nothing may use it afterwards.
    std::erase_if(windows_, [w](auto& p) { return p.get() == w; });
    // The last window takes the program down with code 0. If an exit is already under way, its
    // code must not be overwritten.
    if (windows_.empty() && !exiting_) exit(0);
  }
  void on_menu_activate(const std::string& id) {
    if (menu_handler_) menu_handler_(*this, id);
  }
  void serve(WebKitURISchemeRequest* request);
  void serve_asset(WebKitURISchemeRequest* request);
  WebKitWebView* automation_view() {
    // Automation drives the window labelled "main". The cast holds because windows_ contains only
    // WebWindow objects.
    auto* w = static_cast<WebWindow*>(window("main"));
    return w ? w->view() : nullptr;
  }
  std::string init_scripts();

 private:
  void install_menu(WebWindow& w);
  void pump_commands();

  Builder& b_;
  std::vector<std::string> args_;
  std::vector<std::unique_ptr<WebWindow>> windows_;
  std::vector<std::unique_ptr<Plugin>> modules_;
  std::vector<MenuSpec> menus_;
  std::map<std::string, MenuItemPtr> built_items_;
  std::function<void(App&, const std::string&)> menu_handler_;
  WebKitWebContext* ctx_ = nullptr;
  int exit_code_ = 0;
  bool exiting_ = false;
  std::deque<std::unique_ptr<Invocation>> pending_;
  // True from the start of a command's deferred work until its answer has been given;
  // pump_commands starts nothing else meanwhile.
  bool command_busy_ = false;
  friend class WebWindow;
};

// A shortcut in page_first_keys can pass here twice. The first time it is forwarded to the web
// view; if the page leaves it unhandled, the same event comes back and the menu item runs. FALSE
// leaves other keys to GTK.
gboolean WebWindow::on_key_press(GdkEventKey* event) {
  // With Shift held the key value is a capital letter, so it is lowered before the comparison. The
  // mask drops Caps Lock and Num Lock, which would otherwise keep the modifiers from matching.
  guint key = gdk_keyval_to_lower(event->keyval);
  auto mods = GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
  auto hit = std::find_if(page_first_keys.begin(), page_first_keys.end(),
                          [&](const PageFirstKey& k) { return k.key == key && k.mods == mods; });
  if (hit == page_first_keys.end()) return FALSE;
  // An event that comes back keeps its time and key, which is how it is told from a new press. The
  // record serves for one comparison and is then cleared.
  bool returned = forwarded_ && forwarded_->time == event->time && forwarded_->key == key;
  forwarded_.reset();
  // Without focus in the web view there is no page to ask first, so the menu item runs straight
  // away.
  if (returned || !view_ || !gtk_widget_has_focus(GTK_WIDGET(view_))) {
    if (auto item = app_.built_items_.find(hit->id); item != app_.built_items_.end()) item->second->activate();
    return TRUE;
  }
  // Queued behind the keys the page has not had yet; the page acts on it or hands it back.
  forwarded_ = Forwarded{event->time, key};
  gtk_widget_event(GTK_WIDGET(view_), reinterpret_cast<GdkEvent*>(event));
  return TRUE;
}

void WebWindow::request_close() {
  // The page decides while it listens for close requests; otherwise the window closes.
  if (app_.page_listens(config_.label, "hostkit://close-requested")) {
    // Sent to this window's page alone, while GtkApp::emit reaches the pages of all windows.
    eval(fmt::format("window.__hostkit_emit && window.__hostkit_emit('hostkit://close-requested', {})",
                     json_text_for_script(Json{{"label", config_.label}})));
    return;
  }
  destroy();
}

std::expected<void, std::string> WebWindow::center() {
  auto m = current_monitor();
  if (!m) m = primary_monitor();
  GdkDisplay* d = gtk_widget_get_display(window_);
  GdkWindow* gw = gtk_widget_get_window(window_);
  GdkMonitor* mon = d && gw ? gdk_display_get_monitor_at_window(d, gw) : nullptr;
  if (!mon) mon = d ? gdk_display_get_primary_monitor(d) : nullptr;
  if (!mon) return std::unexpected("no monitor");
  GdkRectangle area{};
  gdk_monitor_get_workarea(mon, &area);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  // The offset starts at the work area's own origin, which is not 0,0 on a second monitor. In an
  // area of 1920 by 1040 at 0,0, a window of 1000 by 800 goes to 460,120. A window larger than the
  // area is placed at its top left corner, because negative margins are cut to 0.
  gtk_window_move(GTK_WINDOW(window_), area.x + std::max(0, (area.width - w) / 2),
                  area.y + std::max(0, (area.height - h) / 2));
  return {};
}

// Builds the window without showing it or loading a page; run() does both later. The user script
// and the message handler are put in the content manager first, so the view has them from its
// first page on.
WebWindow::WebWindow(GtkApp& app, const WindowConfig& config, WebKitWebContext* ctx, bool automation)
    : inbound([this](std::expected<ChannelMessage, std::string> msg, CallOrigin origin, ReplyPtr reply) {
        // app_ is initialised after inbound, so this callback must not run before the
        // constructor's initialisers are done.
        app_.route(*this, std::move(msg), std::move(origin), std::move(reply));
      }),
      app_(app),
      config_(config) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  if (config.min_width > 0 || config.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (!config.icon.empty()) {
    // The image is scaled to fit in 256 by 256. A file that cannot be read leaves the window
    // without this icon and is not an error.
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_file_at_size(config.icon.c_str(), 256, 256, nullptr)) {
      gtk_window_set_icon(GTK_WINDOW(window_), icon);
      g_object_unref(icon);
    }
  }
  gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
  if (config.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  accel_ = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window_), accel_);
  // The window took its own reference when the group was added, so accel_ stays usable for as long
  // as the window exists.
  g_object_unref(accel_);

  box_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(box_));

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  // These scripts run in the top frame at the start of each document, before the page's own
  // scripts, so the bridge is there when page code first runs. Inner frames do not get them.
  std::string scripts = app.init_scripts();
  WebKitUserScript* script =
      webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  // The page posts to the handler named "hostkit" and gets a promise back; the reply object given
  // to on_message settles it.
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "hostkit", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::hostkit",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     auto* w = static_cast<WebWindow*>(self);
                     w->app_.on_message(*w, value, reply);
                     // TRUE tells WebKit that the message is taken care of, so the answer may
                     // follow after the handler has returned.
                     return TRUE;
                   }),
                   this);

  // The context, the content manager and the automation flag can be set only while the view is
  // constructed, hence g_object_new with properties.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm,
                                       "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(ucm);
  loop_profile_watch_keys(GTK_WIDGET(view_));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // Only the presence of the variable counts, so setting it to 0 turns the tools on as well. The
  // console setting below works the same way.
  webkit_settings_set_enable_developer_extras(settings, std::getenv("PROSELANE_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings,
                                                              std::getenv("PROSELANE_CONSOLE") != nullptr);
  // Without a graphics device, GL runs on the processor (llvmpipe): compositing the page's layers
  // and their filters then costs a hundred milliseconds a frame and more, on the cores the page and
  // the typesetter need. The page is painted on the processor instead.
  if (!composite_layers(std::getenv("PROSELANE_COMPOSITING"),
                        hardware_rendering_available("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE"))))
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Packed from the end of the box, so that a menu bar packed from the start sits above it
  // whenever it is installed.
  gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);

  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer self) {
                     // A reload starts with this event too, so the state of the old page is
                     // dropped before the new one runs.
                     if (ev == WEBKIT_LOAD_STARTED) {
                       auto* w = static_cast<WebWindow*>(self);
                       w->app_.on_page_started(*w);
                     }
                   }),
                   this);
  g_signal_connect(view_, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) -> gboolean {
                     std::fprintf(stderr, "proselane: failed to load %s: %s\n", uri, error ? error->message : "");
                     // FALSE lets WebKit go on to show its own error page.
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason reason, gpointer) {
                     std::fprintf(stderr, "proselane: the page's process ended (%d); reloading\n", int(reason));
                     // The reload starts a new load, and through it on_page_started clears the
                     // listeners of the page that died.
                     webkit_web_view_reload(v);
                   }),
                   nullptr);
  // Pages of ours never navigate the window elsewhere; outside links go to the opener.
  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                         type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
                       return FALSE;
                     auto* nav = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(d));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
                     std::string u = uri ? uri : "";
                     // The slash after the origin matters: without it, an address that merely
                     // begins with the same characters would pass. FALSE leaves the decision to
                     // WebKit's default, and other addresses are ignored, for new windows as well
                     // as for this one.
                     if (u.rfind(std::string(kAppOrigin) + "/", 0) == 0 || u == "about:blank") return FALSE;
                     webkit_policy_decision_ignore(d);
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                     return static_cast<WebWindow*>(self)->on_key_press(event);
                   }),
                   this);
  if (loop_profile_on()) {
    // The first handler runs before the window draws its content and the second, connected after,
    // once that is done; FALSE from both lets the drawing go on. One static start time is enough,
    // as windows draw in turn on the main thread.
    static std::int64_t draw_start = 0;
    g_signal_connect(window_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                       draw_start = g_get_monotonic_time();
                       return FALSE;
                     }),
                     nullptr);
    g_signal_connect_after(window_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                             loop_profile_add("window draw", g_get_monotonic_time() - draw_start);
                             return FALSE;
                           }),
                           nullptr);
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* w = static_cast<WebWindow*>(self);
                     // Reached when the user or the window manager closes the window. TRUE keeps
                     // it open while the page decides. Without a listener FALSE lets GTK destroy
                     // it, since nobody else would.
                     if (w->app_.page_listens(w->config_.label, "hostkit://close-requested")) {
                       w->request_close();
                       return TRUE;
                     }
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* w = static_cast<WebWindow*>(self);
                     // Cleared at once because the widget is going away, which turns a later
                     // destroy() into a no-op. The call handed to run_on_main deletes w, so this
                     // handler does not touch w after it.
                     w->window_ = nullptr;
                     run_on_main([app = &w->app_, w] { app->on_window_destroyed(w); });
                   }),
                   this);
  if (config.drag_drop) connect_file_drops();
  // Only the content is marked as shown; the window itself waits for show(). Realizing it already
  // gives it a GdkWindow, which current_monitor() and the state queries read.
  gtk_widget_show_all(GTK_WIDGET(box_));
  gtk_widget_realize(window_);
}

// Files dragged in from outside go to the page as shell events, not to the web view's own drop
// handling; drags that start inside the page stay the web view's.
void WebWindow::connect_file_drops() {
  // GTK knows the source widget only for a drag that began in this process. For the others the
  // offered targets are searched for a URI list; each atom name is a fresh string and has to be
  // freed.
  auto external_files = [](GdkDragContext* ctx) {
    if (gtk_drag_get_source_widget(ctx)) return false;
    for (GList* t = gdk_drag_context_list_targets(ctx); t; t = t->next) {
      char* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
      bool uri_list = name && std::string(name) == "text/uri-list";
      g_free(name);
      if (uri_list) return true;
    }
    return false;
  };
  // Static functions, so that they can serve as C callbacks. The first motion asks for the data,
  // and received() reports "enter" when it arrives. Further motions report "over". A drop asks for
  // the data again, and received() then reports "drop".
  struct Hooks {
    static gboolean motion(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, guint time, gpointer self) {
      auto* win = static_cast<WebWindow*>(self);
      if (!win->external_files_(ctx)) return FALSE;
      win->drop_pos_ = {x, y};
      // The paths are not known yet on the first motion, so no event is sent here; "enter" waits
      // for the data.
      if (!win->drag_inside_) {
        win->drag_inside_ = true;
        win->dropping_ = false;
        gtk_drag_get_data(w, ctx, gdk_atom_intern_static_string("text/uri-list"), time);
      } else {
        win->emit_drop("over", {});
      }
      // GTK expects a status for each motion that is answered with TRUE. COPY tells the source
      // that its files will not be moved.
      gdk_drag_status(ctx, GDK_ACTION_COPY, time);
      return TRUE;
    }
    static void leave(GtkWidget* w, GdkDragContext* ctx, guint, gpointer self) {
      auto* win = static_cast<WebWindow*>(self);
      if (!win->external_files_(ctx)) return;
      // A handler without a return value cannot claim the event, so the emission is stopped by
      // name to keep it from the web view's own handling. motion() and drop() get the same effect
      // by returning TRUE.
      g_signal_stop_emission_by_name(w, "drag-leave");
      // A drop also ends in a leave; only a drag that went away without dropping is reported.
      if (win->drag_inside_ && !win->dropping_) win->emit_drop("leave", {});
      win->drag_inside_ = false;
    }
    static gboolean drop(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, guint time, gpointer self) {
      auto* win = static_cast<WebWindow*>(self);
      if (!win->external_files_(ctx)) return FALSE;
      win->drop_pos_ = {x, y};
      win->dropping_ = true;
      // Returning TRUE accepts the drop and obliges us to call gtk_drag_finish, which received()
      // does when this data arrives.
      gtk_drag_get_data(w, ctx, gdk_atom_intern_static_string("text/uri-list"), time);
      return TRUE;
    }
    static void received(GtkWidget* w, GdkDragContext* ctx, gint, gint, GtkSelectionData* data, guint,
                         guint time, gpointer self) {
      auto* win = static_cast<WebWindow*>(self);
      if (!win->external_files_(ctx)) return;
      g_signal_stop_emission_by_name(w, "drag-data-received");
      const guchar* raw = gtk_selection_data_get_data(data);
      gint len = gtk_selection_data_get_length(data);
      // A failed transfer has a negative length. It gives an empty list, and the page is still
      // told of the event.
      std::vector<std::string> paths =
          raw && len > 0 ? paths_of_uri_list(std::string(reinterpret_cast<const char*>(raw), size_t(len)))
                         : std::vector<std::string>{};
      if (win->dropping_) {
        // The grant comes first, because the page may ask for a path as soon as it hears of the
        // drop.
        grant_dropped_paths(win->app_, paths);
        win->emit_drop("drop", paths);
        // TRUE reports success, and FALSE tells the source not to delete its data.
        gtk_drag_finish(ctx, TRUE, FALSE, time);
        win->drag_inside_ = false;
        win->dropping_ = false;
      } else {
        win->emit_drop("enter", paths);
      }
    }
  };
  external_files_ = external_files;
  g_signal_connect(view_, "drag-motion", G_CALLBACK(Hooks::motion), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(Hooks::leave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(Hooks::drop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(Hooks::received), this);
}

void WebWindow::emit_drop(const char* type, const std::vector<std::string>& paths) {
  // An "over" event looks like {"type":"over","paths":[],"position":{"x":10,"y":20}}. A file name
  // that is not valid UTF-8 reaches the page with replacement characters, so that text no longer
  // names the file.
  Json payload{{"type", type}, {"paths", paths}, {"position", {{"x", drop_pos_.first}, {"y", drop_pos_.second}}}};
  eval(fmt::format("window.__hostkit_emit && window.__hostkit_emit({}, {})",
                   json_text_for_script(Json(kDragDropEvent)), json_text_for_script(payload)));
}

void WebWindow::load() {
  std::string url = config_.url;
  // An address without a scheme is taken as a path under the application's origin, so "index.html"
  // becomes the origin, a slash and "index.html".
  if (url.find("://") == std::string::npos) url = std::string(kAppOrigin) + "/" + url;
  webkit_web_view_load_uri(view_, url.c_str());
}

std::string GtkApp::init_scripts() {
  // The bridge comes first, so that the scripts after it can rely on it. Joining with a newline
  // keeps a script that ends in a line comment from swallowing the next one.
  std::string s = bridge_script();
  for (auto& extra : b_.init_scripts_) s += "\n" + extra;
  for (auto& p : b_.plugins_) {
    std::string extra = p->init_script(*this);
    if (!extra.empty()) s += "\n" + extra;
  }
  return s;
}

// Works out a path and creates nothing on disk. An unknown kind gives an empty string, so callers
// have to test for that.
std::string GtkApp::directory(const std::string& kind) const {
  std::string data = xdg_dir("XDG_DATA_HOME", ".local/share");
  std::string config = xdg_dir("XDG_CONFIG_HOME", ".config");
  auto user_dir = [](GUserDirectory d, const char* fallback) {
    // Null when the user has no such folder configured; the English folder name under the home
    // directory then stands in.
    const char* v = g_get_user_special_dir(d);
    return v ? std::string(v) : (fs::path(home_dir()) / fallback).string();
  };
  if (kind == "home") return home_dir();
  if (kind == "document") return user_dir(G_USER_DIRECTORY_DOCUMENTS, "Documents");
  if (kind == "desktop") return user_dir(G_USER_DIRECTORY_DESKTOP, "Desktop");
  if (kind == "download") return user_dir(G_USER_DIRECTORY_DOWNLOAD, "Downloads");
  if (kind == "temp") return env_or("TMPDIR", "/tmp");
  if (kind == "appData") return (fs::path(data) / b_.identifier_).string();
  if (kind == "appLocalData") return (fs::path(data) / b_.identifier_).string();
  if (kind == "appConfig") return (fs::path(config) / b_.identifier_).string();
  if (kind == "resource") return executable_dir();
  if (kind == "runtime") {
    // The user id in the fallback keeps two users of one machine apart, with a name such as the
    // identifier followed by -1000.
    std::string rt = env_or("XDG_RUNTIME_DIR", fmt::format("/tmp/{}-{}", b_.identifier_, getuid()));
    return rt;
  }
  return {};
}

void GtkApp::install_menu(WebWindow& w) {
  GtkWidget* bar = build_menu_bar(menus_, w.accel_group(), built_items_, w,
                                  [this](const std::string& id) { on_menu_activate(id); }, *this,
                                  &w.page_first_keys);
  // A menu bar this replaces is dropped.
  GList* children = gtk_container_get_children(GTK_CONTAINER(w.box()));
  // The new bar is not in the box yet, so only an earlier one is found. GTK returned a separate
  // list, so destroying a child does not disturb the loop, and g_list_free releases just the list.
  for (GList* c = children; c; c = c->next)
    if (GTK_IS_MENU_BAR(c->data)) gtk_widget_destroy(GTK_WIDGET(c->data));
  g_list_free(children);
  gtk_box_pack_start(GTK_BOX(w.box()), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
}

void GtkApp::on_message(WebWindow& w, JSCValue* value, WebKitScriptMessageReply* reply) {
  LoopNote note("bridge message");
  // Made before anything below can fail, so that each path has something to answer with. If none
  // of them answers, its destructor does.
  auto r = std::make_shared<ChannelReply>(reply, jsc_value_get_context(value), w.long_replies);
  try {
    if (!jsc_value_is_string(value)) {
      r->reject("invalid message on the command channel: the message is not a JSON text");
      return;
    }
    // Frees the C string on return. The message below is only a view into it, so whoever keeps
    // text past this call must copy it.
    std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value), &g_free);
    CallOrigin origin;
    origin.window_label = w.label();
    origin.webview_label = w.label();
    const char* uri = webkit_web_view_get_uri(w.view());
    origin.url = uri ? uri : "";
    // Judged by the address the view shows now, with the slash included for the same reason as in
    // the navigation check.
    origin.local = origin.url.rfind(std::string(kAppOrigin) + "/", 0) == 0;
    std::string_view message = text ? std::string_view(text.get()) : std::string_view();
    // A request for the next piece of a long answer is served here and does not enter the inbound
    // channel. An empty optional means an ordinary message; a filled one holds the piece or an
    // error.
    if (auto piece = w.long_replies->piece(message)) {
      if (*piece)
        r->answer_text(**piece);
      else
        r->reject(piece->error());
      return;
    }
    w.inbound.receive(message, std::move(origin), r);
  } catch (...) {
    // Nothing may reach GTK's main loop.
    r->reject(answer_for_exception("a command message"));
  }
}

// Program commands run one at a time, in the order the page sent them.
void GtkApp::pump_commands() {
  // Starts commands until one leaves deferred work behind. That one sets command_busy_, which ends
  // the loop, and its completion calls this method again.
  while (!command_busy_ && !pending_.empty()) {
    std::unique_ptr<Invocation> inv = std::move(pending_.front());
    pending_.pop_front();
    std::optional<LoopNote> note;
    if (loop_profile_on()) note.emplace("program command " + inv->name());
    // False means no deferred work is left, so the invocation is dropped here and the next command
    // gets its turn.
    if (!start_program_command(b_.handler_, *inv)) continue;
    command_busy_ = true;
    // Shared, because both the background lambda and the one that answers on the main thread hold
    // it. The app itself is captured as a bare pointer and must outlive the work.
    std::shared_ptr<Invocation> shared(inv.release());
    run_async([this, shared] {
      Invocation::Outcome out = run_deferred_work(*shared);
      run_on_main([this, shared, out = std::move(out)]() mutable {
        LoopNote note("program command answered");
        if (out.ok)
          shared->resolve(std::move(out.value));
        else
          shared->reject(std::move(out.value));
        // Cleared after the answer, so the next command cannot start ahead of this reply, and
        // before the call below, whose loop would otherwise stop at once.
        command_busy_ = false;
        pump_commands();
      });
    });
  }
}

PageResponse error_response(int status, std::string text) {
  return PageResponse{status, "text/plain", std::move(text), {}};
}

void finish(WebKitURISchemeRequest* request, const PageResponse& res) {
  // Copies the body, so res may go away before WebKit has read the stream.
  GBytes* bytes = g_bytes_new(res.body.data(), res.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(res.body.size()));
  webkit_uri_scheme_response_set_status(response, guint(res.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, res.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace what set_content_type gave, so they carry the type too.
  soup_message_headers_append(headers, "Content-Type", res.content_type.c_str());
  for (auto& [k, v] : res.headers) soup_message_headers_append(headers, k.c_str(), v.c_str());
  // The response takes over the headers, so they are not released below. The other three objects
  // are, since WebKit holds its own references.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void GtkApp::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string path = uri_path(uri ? uri : "");
  // The program's page source chooses the answer by path. Without a source each request gets a
  // 404.
  PageResponse res = b_.pages_ ? b_.pages_(path) : error_response(404, "no pages");
  finish(request, res);
}

void GtkApp::serve_asset(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string file = percent_decode(uri_path(uri ? uri : ""));
  PageResponse res;
  auto files = state<AssetFiles>();
  // A missing reader and a failed read look alike to the page: both become a 404, and the cause is
  // not passed on.
  auto bytes = files && files->read ? files->read(file) : std::unexpected(std::string("no asset files"));
  if (!bytes) {
    res = error_response(404, "not found");
  } else {
    res.body = std::move(*bytes);
    gboolean uncertain = FALSE;
    // The type is guessed from the name and at most the first 4096 bytes, with min() keeping the
    // length inside a shorter body. Both returned strings are ours to free, and an unknown type
    // falls back to plain bytes.
    char* type = g_content_type_guess(file.c_str(), reinterpret_cast<const guchar*>(res.body.data()),
                                      std::min<size_t>(res.body.size(), 4096), &uncertain);
    char* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    res.content_type = mime ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
  }
  // Assets come from another origin than the page, so without this header the browser engine would
  // refuse a fetch() of them. It is added to the 404 as well, which lets the page read the status.
  res.headers.emplace_back("Access-Control-Allow-Origin", kAppOrigin);
  finish(request, res);
}

std::expected<void, std::string> GtkApp::init() {
  // Before GTK and WebKit start their threads and the web view's processes.
  forbid_realtime_scheduling();
  // The checking variant returns false where gtk_init would end the process, so build() can report
  // the missing display as an error.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  loop_profile_start();

  // The page's own storage is data, not cache: a cache cleaner must never take it.
  std::string local = directory("appLocalData");
  std::string cache = (fs::path(xdg_dir("XDG_CACHE_HOME", ".cache")) / b_.identifier_ / "webview").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (fs::path(local) / "webview").c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitMemoryPressureSettings* memory = web_process_memory_settings();
  // Both settings can be given only at construction. The context keeps its own hold on them, so
  // ours are released right after.
  ctx_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                         "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  // This model turns WebKit's caching off to save memory.
  webkit_web_context_set_cache_model(ctx_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(ctx_);
  // Registered as secure, the schemes do not count as mixed content. Registered for CORS, they can
  // be requested from another origin, subject to the header that serve_asset adds.
  for (const char* scheme : {kAppScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(sec, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, scheme);
  }
  webkit_web_context_register_uri_scheme(
      ctx_, kAppScheme,
      +[](WebKitURISchemeRequest* req, gpointer self) { static_cast<GtkApp*>(self)->serve(req); }, this, nullptr);
  webkit_web_context_register_uri_scheme(
      ctx_, kAssetScheme,
      +[](WebKitURISchemeRequest* req, gpointer self) { static_cast<GtkApp*>(self)->serve_asset(req); }, this,
      nullptr);

  if (b_.automation_) {
    webkit_web_context_set_automation_allowed(ctx_, TRUE);
    g_signal_connect(ctx_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       auto* app = static_cast<GtkApp*>(self);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, app->b_.product_name_.c_str());
                       webkit_application_info_set_version(info, 0, 3, 15);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       // A client that asks for a web view is given the one of the existing "main"
                       // window; no new window is opened for it.
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                                          return static_cast<GtkApp*>(self)->automation_view();
                                        }),
                                        self);
                     }),
                     this);
  }

  for (auto& m : make_builtin_modules()) modules_.push_back(std::move(m));
  // Runs before any window exists, and so before the WebWindow constructor asks the same plugins
  // for their scripts.
  for (auto& p : b_.plugins_) p->setup(*this);
  return {};
}

// The windows are made before the setup hook, so the hook can find them by label, and loaded after
// it, so no page starts before setup is done. A failing hook ends the run with code 1 and nothing
// loaded.
int GtkApp::run() {
  for (auto& config : b_.windows_) windows_.push_back(std::make_unique<WebWindow>(*this, config, ctx_,
                                                                                   b_.automation_));
  if (b_.setup_) {
    auto r = b_.setup_(*this);
    if (!r) {
      std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", r.error().c_str());
      return 1;
    }
  }
  for (auto& w : windows_) {
    w->load();
    // The others stay hidden until something calls show(), though their page is loaded all the
    // same.
    if (w->config_.visible) w->show();
  }
  // If exit() was called from a nested main loop during setup, gtk_main_quit ended only that loop;
  // this test then keeps the main one from starting.
  if (!exiting_) gtk_main();
  return exit_code_;
}

}  // namespace

// Like the other setters, this only stores its argument and returns the Builder for chaining. The
// values take effect when build() and run() read them.
Builder& Builder::identity(std::string identifier, std::string product_name, std::string version) {
  identifier_ = std::move(identifier);
  product_name_ = std::move(product_name);
  version_ = std::move(version);
  return *this;
}
// Plugins are set up, searched by name and asked for scripts in the order they were added.
Builder& Builder::plugin(std::unique_ptr<Plugin> p) {
  plugins_.push_back(std::move(p));
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
Builder& Builder::pages(PageSource source) {
  pages_ = std::move(source);
  return *this;
}
Builder& Builder::permissions(PermissionCheck check) {
  permissions_ = std::move(check);
  return *this;
}
Builder& Builder::window(WindowConfig config) {
  windows_.push_back(std::move(config));
  return *this;
}
// These scripts run after the bridge and before those of the plugins, in the order added.
Builder& Builder::init_script(std::string script) {
  init_scripts_.push_back(std::move(script));
  return *this;
}
Builder& Builder::automation(bool enabled) {
  // Read twice: init() allows automation on the context, and each window marks its view as
  // controlled by it.
  automation_ = enabled;
  return *this;
}

// The runner refers back to this Builder, so the Builder must stay in place until run() has
// returned. If init() fails, the half-made application is destroyed and only its error text is
// returned.
std::expected<std::unique_ptr<Runner>, std::string> Builder::build(int argc, char** argv) {
  auto app = std::make_unique<GtkApp>(*this, argc, argv);
  if (auto r = app->init(); !r) return std::unexpected(r.error());
  return std::unique_ptr<Runner>(std::move(app));
}

}  // namespace hostkit
