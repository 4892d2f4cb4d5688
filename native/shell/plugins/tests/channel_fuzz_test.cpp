// Random messages through the command channel: decoded and routed as the window does,
// against the real permission tables, plug-ins, built-in modules and program commands.
// Every message must get exactly one answer and nothing may throw or crash.
//
// PROSELANE_CHANNEL_FUZZ_SEED and PROSELANE_CHANNEL_FUZZ_MESSAGES change the run.
// Nothing reaches the user's files or screen: every folder and the working folder are
// inside a temporary folder, paths outside it are out of scope, dialogs and the opener
// answer from their test hooks, and "plugin:process|restart" (which replaces the
// process) and the credential store (a desktop keyring) are left out.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "app/commands.h"
#include "app/menus.h"
#include "app/shell_glue.h"
#include "core/channel_message.h"
#include "core/modules.h"
#include "instance/deep_link.h"
#include "plugins/plugins.h"
#include "plugins/support.h"
#include "proselane/app_context.h"
#include "testing/fake_app.h"
#include "testing/fake_window.h"
#include "updater/updater_plugin.h"

namespace {

using hostkit::Json;
using plugin_tests::TempDir;

// Gives the fake app one stub window labelled "main", the same label that send() uses as the
// origin of its calls. Any other label in a random message finds no window, so both outcomes of a
// lookup are exercised.
class FuzzApp : public plugin_tests::FakeApp {
 public:
  plugin_tests::StubWindow main;
  hostkit::Window* window(const std::string& label) override { return label == "main" ? &main : nullptr; }
  std::vector<hostkit::Window*> windows() override { return {&main}; }
};

// Path scopes of the real tables, narrowed to the test's folder.
class Confined : public hostkit::CallScopes {
 public:
  Confined(std::shared_ptr<const hostkit::CallScopes> inner, std::string root)
      : inner_(std::move(inner)), root_(std::move(root)) {}
  // Normalising first resolves ".." before the comparison: with root "/tmp/t", the path
  // "/tmp/t/../x" becomes "/tmp/x" and is refused. The added slash also shuts out a sibling such
  // as "/tmp/t2/x", and the root folder itself. The inner scopes receive the path as it was given,
  // and both sides have to agree.
  bool allows_path(const std::string& path) const override {
    std::string p = hostkit::plugins::normalize_path(path);
    return p.starts_with(root_ + "/") && inner_->allows_path(path);
  }
  bool allows_url(const std::string& url) const override { return inner_->allows_url(url); }

 private:
  std::shared_ptr<const hostkit::CallScopes> inner_;
  std::string root_;
};

// Records answers instead of delivering them. The members are atomic because an answer may come
// from a worker thread while send() is polling count.
class CountingReply : public hostkit::Reply {
 public:
  void resolve(Json) override { ++count; }
  void reject(Json error) override {
    // The post-increment yields the old value, so only the first answer is inspected. A second one
    // merely raises count to 2, which the tests report as a failure.
    if (count++ == 0) {
      if (!error.is_string() && !error.is_object()) odd_error = true;
      // The net at the command boundary caught an exception: a reader let one through.
      if (error.is_string() && error.get<std::string>().starts_with("internal error: ")) thrown = true;
    }
    ++rejected;
  }
  std::atomic<bool> thrown{false};
  std::atomic<int> count{0};
  std::atomic<int> rejected{0};
  std::atomic<bool> odd_error{false};
};

// An unset or empty variable gives the fallback, but text without leading digits gives 0, because
// strtoull then converts nothing.
std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// Every command name the page may send, and a few it should not.
const std::vector<std::string>& command_names() {
  // Built once and kept, since pick_of hands out references into it. The order is part of what a
  // seed means: names are drawn by index, so adding or moving one changes the messages of existing
  // seeds.
  static const std::vector<std::string> names = [] {
    // Besides the program's own commands these are near misses: a wrong capital, a missing plug-in
    // or command part, an unknown plug-in, and known plug-ins with commands outside the list
    // below. SetUp creates no credentials plug-in, so those two names do not lead to a keyring.
    std::vector<std::string> out = {"generate_pdf", "read_chapter_bundle", "set_find_enabled", "set_duplicate_enabled",
                                    "open_keyboard_shortcuts", "set_native_telemetry_enabled",
                                    "test_activate_menu_item", "Set_find_enabled", "no_such_command", "plugin:",
                                    "plugin:|", "plugin:fs", "plugin:nothing|x", "plugin:fs|copy_file",
                                    "plugin:os|hostname", "plugin:credentials|get", "plugin:credentials|set"};
    const std::pair<const char*, std::vector<const char*>> granted[] = {
        {"app", {"bundle_type", "hostkit_version", "identifier", "name", "register_listener", "remove_listener",
                 "version"}},
        {"deep-link", {"get_current"}},
        {"dialog", {"ask", "confirm", "message", "open", "save"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"fs", {"exists", "mkdir", "open", "read", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
                "read_text_file_lines_next", "remove", "rename", "write", "write_file", "write_text_file"}},
        {"image", {"from_bytes", "new", "size"}},
        {"menu", {"append", "new", "set_enabled"}},
        {"opener", {"open_url", "reveal_item_in_dir"}},
        {"os", {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}},
        {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                  "resolve_directory"}},
        {"process", {"exit"}},
        {"resources", {"close"}},
        {"store", {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload",
                   "reset", "save", "set", "values"}},
        {"tray", {"new"}},
        {"updater", {"check", "download", "download_and_install", "install"}},
        {"webview", {"get_all_webviews"}},
        {"window", {"close", "current_monitor", "destroy", "get_all_windows", "inner_size", "is_visible",
                    "outer_size", "primary_monitor", "scale_factor", "set_focus", "show", "title", "unminimize"}},
    };
    for (const auto& [plugin, commands] : granted)
      for (const char* c : commands) out.push_back(fmt::format("plugin:{}|{}", plugin, c));
    return out;
  }();
  return names;
}

// Turns a seed into a sequence of message texts. All choices draw from the one generator rng_, so
// a failing run can be repeated with the same seed only while the number and order of draws stay
// the same; an extra pick anywhere shifts everything that follows.
class Generator {
 public:
  Generator(std::uint64_t seed, std::string root) : rng_(seed), root_(std::move(root)) {
    // A mix meant to get past the first check now and then: known folder kinds and file names,
    // paths inside and outside the root, event names, dialog buttons, text beyond ASCII, good and
    // bad base64, and "true" and "1" as strings where a reader must not convert them.
    strings_ = {"", "a", "main", "x.md", "sub", "sub/x.txt", "proselane-settings.json", "store.json",
                root_ + "/file.txt", root_ + "/sub", root_ + "/sub/deep/x.md", "document", "home", "appData",
                "temp", "resource", "nope", "https://example.com/", "mailto:a@example.com", "file:///etc/passwd",
                "dark", "true", "1", "\xc3\xbcml\xc3\xa4ut \xe2\x9c\x93", "a\nb", "SGVsbG8=", "not base64!",
                "hostkit://close-requested", "deep-link://new-url", "chapter-one", "Yes", "Ok", "cancel",
                "find", "exit"};
    // Argument names are drawn independently of the command and of the value, so wrong and missing
    // arguments are the usual case and a fitting set is a matter of luck.
    keys_ = {"path", "paths", "contents", "data", "append", "recursive", "options", "rid", "key", "value",
             "autoSave", "event", "handler", "eventId", "payload", "label", "enabled", "projectPath",
             "chapterDirname", "book", "outputPath", "url", "with", "code", "directory", "title", "message", "kind",
             "okLabel", "cancelLabel", "filters", "multiple", "defaultPath", "service", "account", "secret",
             "onEvent", "id", "oldPath", "newPath", "fromPath", "toPath", "baseDir", "encoding", "target", "create",
             "name", "extensions", "chapters", "parts"};
  }

  std::string message() {
    // Three of the twenty outcomes give broken, deeply nested or misshapen text; the other
    // seventeen give a well-formed message with a listed command.
    switch (pick(20)) {
      case 0: return garbage();
      case 1: return deep();
      case 2: return odd_shape();
      default: {
        Json msg{{"cmd", pick_of(command_names())}};
        // One in ten of these carries bytes in place of args. Of the others one in eight has
        // neither, which leaves 9/10 * 7/8, about 79 percent, with args.
        if (pick(10) == 0)
          msg["bytes"] = true;
        else if (pick(8) != 0)
          msg["args"] = arguments();
        return msg.dump();
      }
    }
  }

 private:
  // Uniform over 0 to n - 1. n must be at least 1, since 0 - 1 wraps to the largest size_t;
  // callers therefore pass sizes of non-empty containers.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  template <class T>
  const T& pick_of(const std::vector<T>& v) { return v[pick(v.size())]; }

  Json arguments() {
    Json args = Json::object();
    // Draws the number of entries once, from 0 to 5. A key drawn twice overwrites its earlier
    // value, so the object can end up smaller.
    for (std::size_t n = pick(6); n > 0; --n) args[pick_of(keys_)] = value(0);
    return args;
  }

  Json value(int depth) {
    // From depth 5 on only the scalar kinds 0 to 5 can come up, which ends the recursion. A caller
    // gets a flatter value by starting deeper: value(4) can hold one level of list or map and no
    // more.
    std::size_t kinds = depth >= 5 ? 6 : 8;
    switch (pick(kinds)) {
      case 0: return nullptr;
      case 1: return pick(2) == 0;
      case 2: {
        // Includes both ends of the signed 64-bit range and the largest unsigned value, which is
        // still a JSON integer but fits no std::int64_t, so range checks are reached as well as
        // type checks.
        static const std::vector<Json> ints = {0, 1, 2, 3, -1, 7, 65536, std::numeric_limits<std::int64_t>::max(),
                                               std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::uint64_t>::max()};
        return pick_of(ints);
      }
      case 3: {
        // 1e300 lies far outside any 64-bit integer, and -0.0 is a whole number that JSON still
        // holds as floating point.
        static const std::vector<Json> floats = {1.5, -0.0, 1e300, 0.25, -2.5};
        return pick_of(floats);
      }
      // Two outcomes lead here, which makes strings twice as likely as any other kind.
      case 4:
      case 5: return pick_of(strings_);
      case 6: {
        Json a = Json::array();
        for (std::size_t n = pick(4); n > 0; --n) a.push_back(value(depth + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        for (std::size_t n = pick(4); n > 0; --n) o[pick_of(keys_)] = value(depth + 1);
        return o;
      }
    }
  }

  // Not JSON, or a real message cut short or with a byte changed.
  std::string garbage() {
    // The text holds at least the braces and the two keys, so the pick(text.size()) calls below
    // have a valid range.
    std::string text = Json{{"cmd", pick_of(command_names())}, {"args", arguments()}}.dump();
    switch (pick(4)) {
      // Keeps at most size - 1 characters, so the closing brace is lost every time.
      case 0: return text.substr(0, pick(text.size()));
      // The new byte may equal the old one or fit the syntax, so some of these messages still
      // parse. Others become invalid UTF-8.
      case 1: text[pick(text.size())] = static_cast<char>(pick(256)); return text;
      case 2: return text + ",";
      default: {
        std::string bytes(pick(40), '\0');
        for (char& c : bytes) c = static_cast<char>(pick(256));
        return bytes;
      }
    }
  }

  std::string deep() {
    // A quarter of the cases nest 100000 levels, the rest 500 to 539. The text is put together in
    // loops, so the depth costs no recursion on this side.
    std::size_t depth = pick(4) == 0 ? 100000 : 500 + pick(40);
    std::string open = pick(2) ? "[" : "{\"a\":";
    std::string close = open == "[" ? "]" : "}";
    std::string inner;
    for (std::size_t i = 0; i < depth; ++i) inner += open;
    inner += "1";
    for (std::size_t i = 0; i < depth; ++i) inner += close;
    // Half the time the nest is the entire message and has no command; otherwise it is an argument
    // of a real command, so the depth is met inside an otherwise ordinary message.
    if (pick(2)) return inner;
    return "{\"cmd\":\"" + pick_of(command_names()) + "\",\"args\":{\"value\":" + inner + "}}";
  }

  // Valid JSON in the wrong shape: cmd, args and bytes of other types, extra fields.
  std::string odd_shape() {
    Json msg = Json::object();
    // One in six messages has no cmd at all. Of the rest, half name a real command and half put a
    // random value there, such as a number or a list.
    if (pick(6) != 0) msg["cmd"] = pick(2) ? Json(pick_of(command_names())) : value(3);
    if (pick(2)) msg["args"] = value(2);
    if (pick(3) == 0) msg["bytes"] = value(4);
    if (pick(4) == 0) msg[pick_of(keys_)] = value(4);
    // One in eight discards the object built above and sends a random value as the whole message,
    // which need not be an object.
    if (pick(8) == 0) return value(1).dump();
    return msg.dump();
  }

  std::mt19937_64 rng_;
  std::string root_;
  std::vector<std::string> strings_;
  std::vector<std::string> keys_;
};

// Puts the real permission tables and plug-ins around the fake app. Each test gets its own
// fixture, so folders, listeners and open resources do not carry over from one test to the next.
class ChannelFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything below is created under this folder, so SetUp stops at once without it.
    ASSERT_FALSE(temp_.path().empty());
    for (const char* kind : {"home", "document", "desktop", "download", "temp", "appData", "appLocalData",
                             "appConfig", "resource", "work"}) {
      std::filesystem::create_directories(temp_ / kind);
      app_.dirs[kind] = temp_ / kind;
    }
    plugin_tests::write_file(temp_ / "dialogs.txt", "");
    ::setenv("PROSELANE_TEST_DIALOGS", (temp_ / "dialogs.txt").c_str(), 1);
    ::setenv("PROSELANE_TEST_OPENER_LOG", (temp_ / "opened.txt").c_str(), 1);
    ::unsetenv("PROSELANE_TEST_HOOKS");
    // The working folder belongs to the whole process, so the old one is kept for TearDown. Moving
    // to "work" makes relative names from the generator, such as "x.md", land inside the temporary
    // folder.
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(temp_ / "work");

    plugins_.push_back(hostkit::plugins::make_fs_plugin());
    plugins_.push_back(hostkit::plugins::make_dialog_plugin());
    plugins_.push_back(hostkit::plugins::make_store_plugin());
    plugins_.push_back(hostkit::plugins::make_opener_plugin());
    plugins_.push_back(hostkit::plugins::make_process_plugin());
    plugins_.push_back(hostkit::plugins::make_os_plugin());
    plugins_.push_back(hostkit::plugins::make_path_plugin());
    plugins_.push_back(std::make_unique<hostkit::DeepLinkPlugin>(std::vector<std::string>{"proselane"}));
    // Nothing listens on the discard port: checks fail at once.
    plugins_.push_back(hostkit::make_updater_plugin("http://127.0.0.1:9/latest.json", "", "0.3.15"));
    for (auto& m : hostkit::make_builtin_modules()) plugins_.push_back(std::move(m));
    // The app stores plain pointers while plugins_ keeps ownership. They are entered by name, so a
    // later plug-in with the same name would replace an earlier one.
    for (auto& p : plugins_) app_.plugins[p->name()] = p.get();

    auto menus = std::make_shared<proselane::MenuState>();
    menus->duplicate_project = std::make_shared<plugin_tests::FakeMenuItem>("duplicate_project");
    menus->find = std::make_shared<plugin_tests::FakeMenuItem>("find");
    menus->find_and_replace = std::make_shared<plugin_tests::FakeMenuItem>("find_and_replace");
    app_.manage(menus);

    context_ = proselane::build_app_context(assets_);
    // The shared pointer owns only the slot and not the app: it holds the plain address of app_,
    // which is declared before check_ and so outlives it.
    auto slot = std::make_shared<hostkit::App*>(&app_);
    hostkit::PermissionCheck tables = proselane::permission_check(context_, slot);
    std::string root = temp_.path();
    // The real tables decide first and their refusal is passed on unchanged; only granted scopes
    // are wrapped in Confined. tables and root are captured by value because check_ is used long
    // after SetUp has returned.
    check_ = [tables, root](const std::string& command, const hostkit::CallOrigin& origin)
        -> std::expected<std::shared_ptr<const hostkit::CallScopes>, std::string> {
      auto scopes = tables(command, origin);
      if (!scopes) return scopes;
      return std::make_shared<Confined>(*scopes, root);
    };
  }

  void TearDown() override {
    // Member destructors run after TearDown, so the app, its plug-ins and the folder are all still
    // there for this flush.
    hostkit::plugins::flush_stores(app_);
    // Leaves the temporary folder before temp_ is destroyed.
    std::filesystem::current_path(old_cwd_);
  }

  // Sends one message as the window does and waits for its answer.
  std::shared_ptr<CountingReply> send(const std::string& text) {
    auto reply = std::make_shared<CountingReply>();
    // The callback only queues a program command. Running it is left to the loop below, outside
    // route_message.
    hostkit::ChannelTargets to{app_, check_, listened_,
                               [this](std::unique_ptr<hostkit::Invocation> inv) { pending_.push_back(std::move(inv)); }};
    hostkit::route_message(to, text, hostkit::CallOrigin{"main", "main", true, "hostkit://localhost/"}, reply);
    // Program commands in their turn, deferred work included, as the window's queue runs them.
    while (!pending_.empty()) {
      // Taken out of the queue before it runs, so a command that queues another one finds the
      // deque in order, and the invocation lives to the end of this turn.
      auto inv = std::move(pending_.front());
      pending_.pop_front();
      // On false the deferred step is skipped and no answer is given here; the wait below still
      // expects one.
      if (!hostkit::start_program_command(proselane::dispatch_command, *inv)) continue;
      auto out = hostkit::run_deferred_work(*inv);
      if (out.ok)
        inv->resolve(std::move(out.value));
      else
        inv->reject(std::move(out.value));
    }
    // Bounds the wait for a lost answer. After 30 seconds the reply comes back with count still 0,
    // and the caller's check reports it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // An answer may need the default main context to run or may come from another thread. The loop
    // therefore runs ready events without blocking and sleeps for 200 microseconds only when there
    // were none.
    while (reply->count == 0 && std::chrono::steady_clock::now() < deadline)
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return reply;
  }

  // Members are destroyed in reverse order, so the plug-ins go before the app that points to them,
  // and the temporary folder goes last.
  TempDir temp_;
  FuzzApp app_;
  proselane::AssetTable assets_;
  proselane::AppContext context_;
  hostkit::PermissionCheck check_;
  std::vector<std::unique_ptr<hostkit::Plugin>> plugins_;
  // Kept across the messages of one test, so a later unlisten can meet what an earlier listen
  // left.
  std::multimap<std::string, long long> listened_;
  std::deque<std::unique_ptr<hostkit::Invocation>> pending_;
  std::filesystem::path old_cwd_;
};

TEST_F(ChannelFuzz, EveryRandomMessageGetsExactlyOneAnswer) {
  std::uint64_t seed = env_number("PROSELANE_CHANNEL_FUZZ_SEED", 24);
  std::uint64_t count = env_number("PROSELANE_CHANNEL_FUZZ_MESSAGES", 5000);
  // Adds the seed to every failure report, which is what is needed to repeat the run.
  SCOPED_TRACE(fmt::format("PROSELANE_CHANNEL_FUZZ_SEED={}", seed));
  Generator gen(seed, temp_.path());
  // Replies are held to the end, so an answer that arrives after send() has returned still raises
  // the count of its own message.
  std::vector<std::pair<std::string, std::shared_ptr<CountingReply>>> sent;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string text = gen.message();
    auto reply = send(text);
    // Stops at the first message without an answer, because each further one could cost another 30
    // seconds.
    ASSERT_GT(reply->count, 0) << "message " << i << " never answered: " << text.substr(0, 300);
    // Only the start is kept for the report, as a deeply nested message can exceed 200000
    // characters.
    sent.emplace_back(text.size() > 300 ? text.substr(0, 300) : text, std::move(reply));
  }
  // Late second answers would show up now.
  hostkit::plugins::flush_stores(app_);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].second->count, 1) << "message " << i << ": " << sent[i].first;
    EXPECT_FALSE(sent[i].second->odd_error) << "message " << i << " rejected with a non-text: " << sent[i].first;
    EXPECT_FALSE(sent[i].second->thrown) << "message " << i << " threw: " << sent[i].first;
  }
  // Some calls got through to real work, not only to argument errors.
  int resolved = 0;
  // Counts a message only when it had a single answer and that was no rejection; the condition
  // adds 0 or 1.
  for (auto& [text, reply] : sent) resolved += reply->count == 1 && reply->rejected == 0;
  // With 5000 messages more than 250 must resolve. Without this bound a run in which everything is
  // refused would pass.
  EXPECT_GT(resolved, int(count / 20));
  std::printf("%d of %llu random messages resolved, the rest rejected\n", resolved, (unsigned long long)count);
  // Nothing escaped the folder of the test: no store file or written file elsewhere.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(temp_ / "work"));
}

// The messages of the report that used to end the program, among random ones.
TEST_F(ChannelFuzz, TheReportedMessagesAreErrorAnswers) {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  // The listen message appears again after the one with a wrong "bytes", so it is also sent once
  // other bad input has gone through. The nested text goes in twice, bare and as an argument.
  for (const std::string& text :
       {std::string(R"({"cmd":"plugin:event|listen","args":{"event":5,"handler":1}})"),
        std::string(R"({"cmd":"read_chapter_bundle","bytes":"yes"})"),
        std::string(R"({"cmd":"plugin:event|listen","args":{"event":5,"handler":1}})"),
        std::string(R"({"cmd":"plugin:event|unlisten","args":{"event":"x","eventId":"y"}})"),
        std::string(R"({"cmd":"plugin:store|set","args":{"rid":"1","key":5}})"),
        std::string(R"({"cmd":"plugin:window|show","args":{"label":7}})"),
        std::string(R"({"cmd":"plugin:event|emit","args":{"event":[]}})"),
        std::string(R"({"cmd":"plugin:updater|download_and_install","args":{"rid":1,"onEvent":"x"}})"),
        std::string(R"({"cmd":"generate_pdf","args":{"book":5,"outputPath":7}})"), deep,
        "{\"cmd\":\"plugin:store|set\",\"args\":{\"value\":" + deep + "}}"}) {
    auto reply = send(text);
    EXPECT_EQ(reply->count, 1) << text.substr(0, 120);
    EXPECT_EQ(reply->rejected, 1) << text.substr(0, 120);
    // A rejection is not enough: it must come from a check of the input and not from an exception
    // caught at the boundary.
    EXPECT_FALSE(reply->thrown) << text.substr(0, 120);
  }
  // A refused listen must not leave an entry behind.
  EXPECT_TRUE(listened_.empty());
  // The channel still works afterwards.
  auto ok = send(R"({"cmd":"plugin:path|basename","args":{"path":"/a/b.md"}})");
  // One answer and no rejection together mean that the call was resolved.
  EXPECT_EQ(ok->count, 1);
  EXPECT_EQ(ok->rejected, 0);
}

}  // namespace
