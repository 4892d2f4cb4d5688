// The argument readers of the plug-ins: no coercion, and one text naming the argument
// and the expected type for every wrong value.
#include <gtest/gtest.h>

#include <functional>

#include "plugins/plugins.h"
#include "plugins/support.h"
#include "testing/fake_app.h"

namespace hostkit::plugins {
namespace {

using plugin_tests::FakeApp;

// One row of the table: a reader by the name that read() knows, the complete args of the call, and
// the text that must come back. The argument under test is "k" throughout.
struct Case {
  const char* reader;
  Json args;
  std::string expected;  // the value read as JSON text, or the error text
};

// Runs the named reader and flattens its Result to one string, so that values of different types
// and errors can share a table. A failure becomes "error: " followed by the reader's text.
std::string read(const char* reader, const PluginCall& call) {
  auto text = [](const auto& r, auto show) -> std::string { return r ? show(*r) : "error: " + r.error(); };
  auto json = [](const auto& v) { return Json(v).dump(); };
  // A null pointer or an empty optional shows as "none", which keeps "nothing given" apart from a
  // JSON null, printed as "null".
  auto ptr = [](const Json* v) { return v ? v->dump() : std::string("none"); };
  auto opt = [](const auto& v) { return v ? Json(*v).dump() : std::string("none"); };
  std::string r = reader;
  if (r == "string") return text(string_arg(call, "k"), json);
  if (r == "optional_string") return text(optional_string_arg(call, "k"), opt);
  if (r == "bool") return text(bool_arg(call, "k", false), json);
  // Without a fallback the integer is required; "int_or_3" runs the same reader with a default, so
  // the pair covers both ways an absent key can end.
  if (r == "int") return text(int_arg(call, "k", std::nullopt), json);
  if (r == "int_or_3") return text(int_arg(call, "k", 3), json);
  if (r == "value") return text(value_arg(call, "k"), json);
  if (r == "string_list") return text(string_list_arg(call, "k"), json);
  if (r == "object") return text(object_arg(call, "k"), ptr);
  if (r == "optional_object") return text(optional_object_arg(call, "k"), ptr);
  if (r == "array") return text(array_arg(call, "k"), ptr);
  if (r == "optional_array") return text(optional_array_arg(call, "k"), ptr);
  // A misspelt reader name in a row ends up here and fails the comparison instead of passing
  // unnoticed.
  return "no reader " + r;
}

TEST(Args, ReadersTakeOnlyTheirTypeAndNameTheArgument) {
  const std::string pre = "error: invalid args `k` for command `cmd`: ";
  const std::string missing = pre + "command cmd missing required key k";
  // The rows pin down where absent and null part ways: "value" accepts null but not an absent key,
  // "string" calls null a wrong type, and "int" reports both as missing. Args that are a sequence
  // instead of a map also read as a missing key. The largest unsigned 64-bit number is an integer
  // but does not fit i64, so it is an invalid value and not an invalid type.
  const std::vector<Case> cases = {
      {"string", {{"k", "a"}}, "\"a\""},
      {"string", {{"k", ""}}, "\"\""},
      {"string", Json::object(), missing},
      {"string", {{"k", nullptr}}, pre + "invalid type: null, expected a string"},
      {"string", {{"k", 5}}, pre + "invalid type: integer `5`, expected a string"},
      {"string", {{"k", Json::array()}}, pre + "invalid type: sequence, expected a string"},
      {"string", Json::array({"k"}), missing},
      {"optional_string", {{"k", nullptr}}, "none"},
      {"optional_string", Json::object(), "none"},
      {"optional_string", {{"k", true}}, pre + "invalid type: boolean `true`, expected a string"},
      {"bool", Json::object(), "false"},
      {"bool", {{"k", true}}, "true"},
      {"bool", {{"k", "true"}}, pre + "invalid type: string \"true\", expected a boolean"},
      {"bool", {{"k", 1}}, pre + "invalid type: integer `1`, expected a boolean"},
      {"int", {{"k", -4}}, "-4"},
      {"int", Json::object(), missing},
      {"int", {{"k", nullptr}}, missing},
      {"int_or_3", Json::object(), "3"},
      {"int", {{"k", 1.5}}, pre + "invalid type: floating point `1.5`, expected an integer"},
      {"int", {{"k", "7"}}, pre + "invalid type: string \"7\", expected an integer"},
      {"int", {{"k", std::numeric_limits<std::uint64_t>::max()}},
       pre + "invalid value: integer `18446744073709551615`, expected i64"},
      {"value", {{"k", nullptr}}, "null"},
      {"value", Json::object(), missing},
      {"string_list", {{"k", {"a", "b"}}}, "[\"a\",\"b\"]"},
      {"string_list", {{"k", {"a", 2}}}, pre + "invalid type: integer `2`, expected a string"},
      {"string_list", {{"k", "a"}}, pre + "invalid type: string \"a\", expected a sequence of strings"},
      {"object", {{"k", {{"a", 1}}}}, "{\"a\":1}"},
      {"object", {{"k", Json::array()}}, pre + "invalid type: sequence, expected a map"},
      {"object", Json::object(), missing},
      {"optional_object", {{"k", nullptr}}, "none"},
      {"optional_object", {{"k", 3}}, pre + "invalid type: integer `3`, expected a map"},
      {"array", {{"k", Json::array({1})}}, "[1]"},
      {"array", {{"k", Json::object()}}, pre + "invalid type: map, expected a sequence"},
      {"optional_array", Json::object(), "none"},
      {"optional_array", {{"k", "x"}}, pre + "invalid type: string \"x\", expected a sequence"},
  };
  FakeApp app;
  for (const auto& c : cases) {
    // The last two members can stay null because the readers look only at the args and the command
    // name, and hand errors back instead of replying.
    PluginCall call{app, "cmd", c.args, {}, nullptr, nullptr};
    EXPECT_EQ(read(c.reader, call), c.expected) << c.reader << " " << c.args.dump();
  }
}

// Wrong types never reach the credential store (no keyring is needed to show it),
// and the secret never shows in an error.
TEST(Args, CredentialsRefuseWrongTypesBeforeTheStore) {
  FakeApp app;
  auto plugin = make_credentials_plugin();
  // Unlike in Case, the error text has no "error: " prefix here, since success is checked
  // separately through ok.
  struct Row {
    const char* command;
    Json args;
    std::string error;
  };
  // For "secret" the expected text stops at "expected a string" and leaves out the usual "integer
  // `1234`", which would repeat the value. The last row has a well-typed secret and fails on the
  // empty account, again without showing the secret.
  const std::vector<Row> rows = {
      {"get", {{"service", 5}, {"account", "a"}},
       "invalid args `service` for command `get`: invalid type: integer `5`, expected a string"},
      {"delete", {{"service", "s"}}, "invalid args `account` for command `delete`: command delete missing required key account"},
      {"set", {{"service", "s"}, {"account", "a"}, {"secret", 1234}},
       "invalid args `secret` for command `set`: expected a string"},
      {"set", {{"service", "s"}, {"account", ""}, {"secret", "hunter2"}},
       "invalid args `account` for command `set`: must not be empty"},
  };
  for (const auto& r : rows) {
    auto a = plugin_tests::call(*plugin, app, r.command, r.args);
    EXPECT_FALSE(a.ok) << r.args.dump();
    EXPECT_EQ(a.value, r.error);
  }
}

TEST(Args, StoreAndPathPluginsAnswerWrongTypes) {
  plugin_tests::TempDir dir;
  FakeApp app;
  // Points appData into the temporary folder, so whatever is resolved against it stays out of the
  // user's files.
  app.dirs["appData"] = dir.path();
  auto store = make_store_plugin();
  auto path = make_path_plugin();
  // The app gets a plain pointer while the unique_ptr keeps ownership, so store has to stay in
  // scope until after flush_stores at the end.
  app.plugins["store"] = store.get();
  struct Row {
    Plugin* plugin;
    const char* command;
    Json args;
    std::string error;
  };
  // A list can fail in two ways: "join" gets a sequence with one bad element and the error names
  // that element's type, while "resolve" gets no sequence at all and the error names the expected
  // sequence. autoSave takes two types, and its text lists both.
  const std::vector<Row> rows = {
      {store.get(), "load", {{"path", "s.json"}, {"autoSave", "yes"}},
       "invalid args `autoSave` for command `load`: invalid type: string \"yes\", expected a boolean or a number"},
      {store.get(), "get", {{"rid", "1"}, {"key", "k"}},
       "invalid args `rid` for command `get`: invalid type: string \"1\", expected an integer"},
      {store.get(), "load", {{"path", Json::object()}},
       "invalid args `path` for command `load`: invalid type: map, expected a string"},
      {path.get(), "join", {{"paths", {"a", nullptr}}},
       "invalid args `paths` for command `join`: invalid type: null, expected a string"},
      {path.get(), "resolve", {{"paths", 3}},
       "invalid args `paths` for command `resolve`: invalid type: integer `3`, expected a sequence of strings"},
  };
  for (const auto& r : rows) {
    auto a = plugin_tests::call(*r.plugin, app, r.command, r.args);
    EXPECT_FALSE(a.ok) << r.command << " " << r.args.dump();
    EXPECT_EQ(a.value, r.error);
  }
  // Runs while the temporary folder still exists: dir is declared first and is therefore destroyed
  // last.
  flush_stores(app);
}

}  // namespace
}  // namespace hostkit::plugins
