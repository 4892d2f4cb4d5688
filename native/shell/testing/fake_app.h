// A minimal App, scopes and a recording reply for driving plug-ins in tests.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "hostkit.h"

namespace plugin_tests {

using hostkit::Json;

// Allows every path and URL until a test replaces path_ok or url_ok. Both must stay callable,
// since calling an empty std::function throws.
class FakeScopes : public hostkit::CallScopes {
 public:
  std::function<bool(const std::string&)> path_ok = [](const std::string&) { return true; };
  std::function<bool(const std::string&)> url_ok = [](const std::string&) { return true; };
  bool allows_path(const std::string& path) const override { return path_ok(path); }
  bool allows_url(const std::string& url) const override { return url_ok(url); }
};

// Tests set the public fields before a call and read them afterwards. There are no windows, and
// events, channel messages and menus are dropped, so a plug-in's effects show only in its reply,
// in exit_code or outside the app.
class FakeApp : public hostkit::App {
 public:
  std::map<std::string, std::string> dirs;
  std::vector<std::string> arguments;
  // Empty until exit is called, which tells "never exited" apart from exit code 0. The process
  // itself keeps running.
  std::optional<int> exit_code;
  // Not owned: a registered plug-in must outlive its use through this app.
  std::map<std::string, hostkit::Plugin*> plugins;

  hostkit::Window* window(const std::string&) override { return nullptr; }
  std::vector<hostkit::Window*> windows() override { return {}; }
  void emit(const std::string&, const Json&) override {}
  bool page_listens(const std::string&, const std::string&) const override { return false; }
  void send_to_channel(const std::string&, long long, const Json&) override {}
  void set_menu(const std::vector<hostkit::MenuSpec>&, std::map<std::string, hostkit::MenuItemPtr>&) override {}
  void on_menu_event(std::function<void(App&, const std::string&)>) override {}
  void exit(int code) override { exit_code = code; }
  hostkit::Plugin* plugin(const std::string& name) override {
    auto it = plugins.find(name);
    return it == plugins.end() ? nullptr : it->second;
  }
  const std::vector<std::string>& args() const override { return arguments; }
  std::string directory(const std::string& kind) const override {
    auto it = dirs.find(kind);
    // An unknown kind gives an empty string, not an error.
    return it == dirs.end() ? "" : it->second;
  }
  std::string identifier() const override { return "com.proselane.app"; }
  std::string version() const override { return "0.3.15"; }
  std::string product_name() const override { return "Proselane"; }
};

// With RecordingReply, ok and value come from the first reply, while replies counts later ones
// too.
struct Answer {
  bool ok = false;
  Json value;
  int replies = 0;  // how many times the plug-in answered
};

// A reply for handlers that answer at once: the last answer and how many came.
struct RecordedReply : hostkit::Reply {
  int count = 0;
  bool ok = false;
  Json value;
  void resolve(Json v) override { ++count, ok = true, value = std::move(v); }
  void reject(Json e) override { ++count, ok = false, value = std::move(e); }
};

// Keeps the first answer, unlike RecordedReply, and wakes the main loop that call is running. The
// mutex lets a plug-in answer from a worker thread while the test thread polls.
class RecordingReply : public hostkit::Reply {
 public:
  // Takes its own reference to the loop, so a plug-in that holds on to the reply can still answer
  // after call has dropped its reference.
  explicit RecordingReply(GMainLoop* loop) : loop_(g_main_loop_ref(loop)) {}
  ~RecordingReply() override { g_main_loop_unref(loop_); }
  void resolve(Json value) override { record(true, std::move(value)); }
  void reject(Json error) override { record(false, std::move(error)); }
  Answer answer() {
    std::lock_guard lock(mu_);
    return answer_;
  }
  bool answered() {
    std::lock_guard lock(mu_);
    return answer_.replies > 0;
  }

 private:
  void record(bool ok, Json value) {
    {
      std::lock_guard lock(mu_);
      // A second answer raises the count but leaves the first value in place, so call can report
      // the repeat.
      if (answer_.replies++ == 0) {
        answer_.ok = ok;
        answer_.value = std::move(value);
      }
    }
    // Answers reach the test on the main thread, as they reach the page.
    GMainLoop* loop = g_main_loop_ref(loop_);
    // The lambda captures a separately referenced loop and not this, because the reply may be
    // destroyed before the main thread gets to it.
    hostkit::run_on_main([loop] {
      g_main_loop_quit(loop);
      g_main_loop_unref(loop);
    });
  }
  std::mutex mu_;
  Answer answer_;
  GMainLoop* loop_;
};

// Calls one plug-in command and runs the main loop until it has answered.
inline Answer call(hostkit::Plugin& plugin, hostkit::App& app, const std::string& command, Json args,
                   std::shared_ptr<const hostkit::CallScopes> scopes = std::make_shared<FakeScopes>()) {
  // A null context means the default one, which the timeout below and the final drain also use.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto reply = std::make_shared<RecordingReply>(loop);
  // The handler may answer before it returns; the loop below therefore checks answered() before it
  // runs.
  plugin.handle(hostkit::PluginCall{app, command, std::move(args), hostkit::CallOrigin{"main", "main", true, ""},
                                    std::move(scopes), reply});
  // A guard against a plug-in that never answers, so the suite fails instead of hanging.
  struct Guard {
    GMainLoop* loop;
    bool fired = false;
  } guard{loop};
  // The callback gets a pointer to guard on this stack frame, so the source must be gone before
  // the function returns. Either it fires and removes itself, or it is removed by hand below.
  guint source = g_timeout_add_seconds(20, [](gpointer g) {
    auto* self = static_cast<Guard*>(g);
    self->fired = true;
    g_main_loop_quit(self->loop);
    return G_SOURCE_REMOVE;
  }, &guard);
  while (!reply->answered() && !guard.fired) g_main_loop_run(loop);
  // After firing, the source no longer exists, and removing it again would make GLib log a
  // critical warning.
  if (!guard.fired) g_source_remove(source);
  // Let a stray second answer show up.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  g_main_loop_unref(loop);
  // After a time-out this is the default Answer with zero replies, so the first check below fails
  // and names the command.
  Answer a = reply->answer();
  EXPECT_GT(a.replies, 0) << command << " never answered";
  EXPECT_LE(a.replies, 1) << command << " answered more than once";
  return a;
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and not a
    // literal.
    std::string tmpl = (std::filesystem::temp_directory_path() / "plugins-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : "";
  }
  ~TempDir() {
    // The error_code overload reports failures without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Returns the bytes unchanged; a file that can't be opened reads as an empty string.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any existing content. The parent folder must already exist, as it isn't created here.
inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace plugin_tests
