/*
 * Drives the store plugin through its commands and compares the answers with the JSON files it
 * leaves in a temporary app data folder. A load gives a numeric id, the rid, which later commands
 * pass to name the store. A set changes memory only, and save, or the autoSave option, brings the
 * change to disk.
 */
#include "testing/fake_app.h"
#include "plugins/plugins.h"

namespace plugin_tests {
namespace {

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is not created here. Tests that write a file before the first save make it
    // themselves; in the others the plugin has to.
    app.dirs["appData"] = dir / "data/com.proselane.app";
    // The map gets a raw pointer while the store member keeps ownership. flush_stores is handed
    // only the app, so this entry is its visible link to the plugin.
    app.plugins["store"] = store.get();
  }
  Answer run(const std::string& command, Json args) { return call(*store, app, command, std::move(args)); }
  std::string file(const std::string& name) { return app.dirs["appData"] + "/" + name; }
  // Uses EXPECT because the ASSERT macros return without a value and can't be used in a function
  // with a result. A failed load gives -1.
  std::int64_t load(const std::string& name) {
    auto a = run("load", {{"path", name}});
    EXPECT_TRUE(a.ok) << a.value;
    return a.ok ? a.value.get<std::int64_t>() : -1;
  }
  std::vector<std::string> folder_names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(app.dirs["appData"]))
      names.push_back(e.path().filename().string());
    // directory_iterator gives no particular order, so the names are sorted to make comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
  }

  FakeApp app;
  std::unique_ptr<hostkit::Plugin> store = hostkit::plugins::make_store_plugin();
  TempDir dir;
};

TEST_F(Store, SetSaveReloadRoundTrip) {
  auto rid = load("proselane-settings.json");
  // The answer is a pair of value and presence, which keeps a missing key apart from a key that
  // holds null.
  EXPECT_EQ(run("get", {{"rid", rid}, {"key", "theme"}}).value, Json::array({nullptr, false}));
  ASSERT_TRUE(run("set", {{"rid", rid}, {"key", "theme"}, {"value", "light"}}).ok);
  // The extra braces make the value an array with one object, hence the [0] when it is read back
  // below.
  ASSERT_TRUE(run("set", {{"rid", rid}, {"key", "recentProjects"}, {"value", {{{"path", "/p"}, {"lastOpened", 1}}}}}).ok);
  EXPECT_FALSE(std::filesystem::exists(file("proselane-settings.json"))) << "set alone must not write";
  ASSERT_TRUE(run("save", {{"rid", rid}}).ok);

  auto saved = Json::parse(read_file(file("proselane-settings.json")));
  EXPECT_EQ(saved["theme"], "light");
  EXPECT_EQ(saved["recentProjects"][0]["path"], "/p");

  // The file changes behind the store's back; reload picks it up.
  write_file(file("proselane-settings.json"), R"({"theme":"dark","editorWidth":"wide"})");
  ASSERT_TRUE(run("reload", {{"rid", rid}}).ok);
  EXPECT_EQ(run("get", {{"rid", rid}, {"key", "theme"}}).value, Json::array({"dark", true}));
  // Reload replaces the contents and does not merge: recentProjects was in memory but not in the
  // new file, so it is gone, and the length is 2 for theme and editorWidth.
  EXPECT_EQ(run("has", {{"rid", rid}, {"key", "recentProjects"}}).value, false);
  EXPECT_EQ(run("length", {{"rid", rid}}).value, 2);
  EXPECT_EQ(run("delete", {{"rid", rid}, {"key", "theme"}}).value, true);
  // Delete tells whether the key was there, so repeating it is no error but answers false.
  EXPECT_EQ(run("delete", {{"rid", rid}, {"key", "theme"}}).value, false);
}

TEST_F(Store, LoadingTwiceSharesOneStore) {
  auto first = load("proselane-settings.json");
  // Asking for a store that has not been loaded answers null and is not a failure.
  EXPECT_EQ(run("get_store", {{"path", "proselane-auth.json"}}).value, nullptr);
  ASSERT_TRUE(run("set", {{"rid", first}, {"key", "theme"}, {"value", "light"}}).ok);
  auto second = load("proselane-settings.json");
  EXPECT_EQ(second, first);
  EXPECT_EQ(run("get_store", {{"path", "proselane-settings.json"}}).value, first);
  // One value was set after each load and the save goes through the first id, so finding both in
  // the file shows that the second load neither made a copy nor reset the contents.
  ASSERT_TRUE(run("set", {{"rid", second}, {"key", "editorWidth"}, {"value", "wide"}}).ok);
  ASSERT_TRUE(run("save", {{"rid", first}}).ok);
  auto saved = Json::parse(read_file(file("proselane-settings.json")));
  EXPECT_EQ(saved, Json({{"theme", "light"}, {"editorWidth", "wide"}}));
}

TEST_F(Store, KeysKeepInsertionOrder) {
  std::filesystem::create_directories(app.dirs["appData"]);
  write_file(file("s.json"), R"({"zeta":1,"alpha":2})");
  auto rid = load("s.json");
  ASSERT_TRUE(run("set", {{"rid", rid}, {"key", "mid"}, {"value", 3}}).ok);
  ASSERT_TRUE(run("set", {{"rid", rid}, {"key", "zeta"}, {"value", 9}}).ok);  // keeps its place
  EXPECT_EQ(run("keys", {{"rid", rid}}).value, Json::array({"zeta", "alpha", "mid"}));
  EXPECT_EQ(run("values", {{"rid", rid}}).value, Json::array({9, 2, 3}));
  EXPECT_EQ(run("entries", {{"rid", rid}}).value, Json::parse(R"([["zeta",9],["alpha",2],["mid",3]])"));
  ASSERT_TRUE(run("save", {{"rid", rid}}).ok);
  std::string text = read_file(file("s.json"));
  // Positions in the raw text show the order on disk: zeta stays first although it was set last.
  EXPECT_LT(text.find("zeta"), text.find("alpha"));
  EXPECT_LT(text.find("alpha"), text.find("mid"));
}

TEST_F(Store, SaveReplacesTheFileAndLeavesNoTemporary) {
  auto rid = load("proselane-settings.json");
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(run("set", {{"rid", rid}, {"key", "n"}, {"value", i}}).ok);
    ASSERT_TRUE(run("save", {{"rid", rid}}).ok);
  }
  // The whole folder is compared, so a leftover file of whatever name fails the test.
  EXPECT_EQ(folder_names(), std::vector<std::string>{"proselane-settings.json"});
  EXPECT_EQ(Json::parse(read_file(file("proselane-settings.json")))["n"], 4);
}

TEST_F(Store, AutoSaveWritesEachChange) {
  auto a = run("load", {{"path", "auto.json"}, {"autoSave", true}});
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(run("set", {{"rid", a.value}, {"key", "k"}, {"value", "v"}}).ok);
  EXPECT_EQ(Json::parse(read_file(file("auto.json"))), Json({{"k", "v"}}));
  // Clearing counts as a change too: the file stays and holds an empty object.
  ASSERT_TRUE(run("clear", {{"rid", a.value}}).ok);
  EXPECT_EQ(Json::parse(read_file(file("auto.json"))), Json::object());
}

TEST_F(Store, OnlyPlainFileNamesAreStores) {
  for (const char* bad : {"../escape.json", "/etc/passwd", "sub/dir.json", "..", ".", "", "back\\slash.json"}) {
    auto a = run("load", {{"path", bad}});
    EXPECT_FALSE(a.ok) << bad;
    EXPECT_TRUE(a.value.get<std::string>().starts_with("invalid store path")) << a.value;
  }
  // From data/com.proselane.app, "../escape.json" would have landed here.
  EXPECT_FALSE(std::filesystem::exists(dir / "data/escape.json"));
}

TEST_F(Store, DamagedFileIsKeptUntilSomethingIsSet) {
  std::filesystem::create_directories(app.dirs["appData"]);
  // The text stops inside the second key, so it can't be parsed although theme looks complete.
  const std::string damaged = R"({"theme": "light", "recentProj)";
  write_file(file("proselane-settings.json"), damaged);
  auto first = run("load", {{"path", "proselane-settings.json"}});
  EXPECT_FALSE(first.ok);
  EXPECT_NE(first.value.get<std::string>().find("not valid JSON"), std::string::npos) << first.value;

  // Later loads get an empty store; saving it leaves the file alone.
  auto rid = load("proselane-settings.json");
  EXPECT_EQ(run("length", {{"rid", rid}}).value, 0);
  // Save answers ok but writes nothing, because the empty store has not been changed since the
  // failed load. Writing here would destroy text that might still be recovered by hand.
  ASSERT_TRUE(run("save", {{"rid", rid}}).ok);
  EXPECT_EQ(read_file(file("proselane-settings.json")), damaged);

  // The set is what lets the next save replace the file; nothing of the damaged text is carried
  // over.
  ASSERT_TRUE(run("set", {{"rid", rid}, {"key", "theme"}, {"value", "dark"}}).ok);
  ASSERT_TRUE(run("save", {{"rid", rid}}).ok);
  EXPECT_EQ(Json::parse(read_file(file("proselane-settings.json"))), Json({{"theme", "dark"}}));
}

TEST_F(Store, UnknownRidIsAnError) {
  auto a = run("get", {{"rid", 4242}, {"key", "k"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "store resource id 4242 not found");
}

TEST_F(Store, FlushWaitsForQueuedWork) {
  auto rid = load("q.json");
  // Queue without waiting for the answers, then flush.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<std::shared_ptr<RecordingReply>> replies;
  for (int i = 0; i < 20; ++i) {
    for (auto [cmd, args] : {std::pair<const char*, Json>{"set", {{"rid", rid}, {"key", "n"}, {"value", i}}},
                             std::pair<const char*, Json>{"save", {{"rid", rid}}}}) {
      replies.push_back(std::make_shared<RecordingReply>(loop));
      store->handle(hostkit::PluginCall{app, cmd, args, {}, std::make_shared<FakeScopes>(), replies.back()});
    }
  }
  // The loop is not run between queueing and this call, so all 40 replies must be answered by the
  // time flush returns.
  hostkit::plugins::flush_stores(app);
  for (auto& r : replies) EXPECT_TRUE(r->answered());
  EXPECT_EQ(Json::parse(read_file(file("q.json")))["n"], 19) << "saves ran in the order of the calls";
  // Runs what is still pending on the default context before the loop given to the replies is
  // released. FALSE means it does not block, so this ends when nothing is ready.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  g_main_loop_unref(loop);
}

}  // namespace
}  // namespace plugin_tests
