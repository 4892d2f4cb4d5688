#include <gio/gio.h>

#include "testing/fake_app.h"
#include "plugins/plugins.h"

namespace plugin_tests {
namespace {

// True when a Secret Service owns its bus name on the session bus.
bool secret_service_running() {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus) {
    g_clear_error(&err);
    return false;
  }
  GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
  bool running = false;
  if (owned) {
    gboolean has = FALSE;
    g_variant_get(owned, "(b)", &has);
    running = has;
    g_variant_unref(owned);
  }
  g_clear_error(&err);
  g_object_unref(bus);
  return running;
}

class Credentials : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!secret_service_running())
      GTEST_FAIL() << "no Secret Service on the session bus: the test needs dbus-run-session and gnome-keyring-daemon "
                      "(Debian packages dbus and gnome-keyring)";
  }
  Answer run(const std::string& command, Json args) { return call(*credentials, app, command, std::move(args)); }
  FakeApp app;
  std::unique_ptr<hostkit::Plugin> credentials = hostkit::plugins::make_credentials_plugin();
};

TEST_F(Credentials, SetGetDelete) {
  Json who = {{"service", "proselane-ai-anthropic"}, {"account", "default"}};
  Json other = {{"service", "proselane-ai-openai"}, {"account", "default"}};
  EXPECT_EQ(run("get", who).value, nullptr);

  Json with_secret = who;
  with_secret["secret"] = "sk-ant-ünïcode-123";
  auto set = run("set", with_secret);
  ASSERT_TRUE(set.ok) << set.value;
  EXPECT_EQ(run("get", who).value, "sk-ant-ünïcode-123");
  EXPECT_EQ(run("get", other).value, nullptr) << "entries are kept apart by service";

  with_secret["secret"] = "sk-ant-replaced";
  ASSERT_TRUE(run("set", with_secret).ok);
  EXPECT_EQ(run("get", who).value, "sk-ant-replaced");

  EXPECT_EQ(run("delete", who).value, true);
  EXPECT_EQ(run("get", who).value, nullptr);
  EXPECT_EQ(run("delete", who).value, false);
}

TEST_F(Credentials, ErrorsNeverCarryTheSecret) {
  auto wrong_type = run("set", {{"service", "s"}, {"account", "a"}, {"secret", 918273645}});
  EXPECT_FALSE(wrong_type.ok);
  EXPECT_EQ(wrong_type.value.get<std::string>().find("918273645"), std::string::npos) << wrong_type.value;
  auto no_service = run("set", {{"service", ""}, {"account", "a"}, {"secret", "hunter2-secret"}});
  EXPECT_FALSE(no_service.ok);
  EXPECT_EQ(no_service.value.get<std::string>().find("hunter2"), std::string::npos) << no_service.value;
}

}  // namespace
}  // namespace plugin_tests
