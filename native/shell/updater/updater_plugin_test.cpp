#include "updater/updater_plugin.h"

#include <gtest/gtest.h>

#include "fakes/http_fake.h"
#include "shell/update/test_signer.h"
#include "testing/fake_app.h"

namespace hostkit {
namespace {

using proselane::fakes::HttpFake;
using proselane::fakes::HttpResponse;

std::string feed(const HttpFake& server, const std::string& version, const std::string& signature) {
  return Json{{"version", version},
              {"notes", "Fixes"},
              {"pub_date", "2026-12-01T00:00:00Z"},
              {"platforms", {{"linux-x86_64", {{"url", server.url("/proselane")}, {"signature", signature}}}}}}
      .dump();
}

TEST(UpdaterPlugin, CheckOffersOnlyANewerRelease) {
  HttpFake server;
  update::testing::TestSigner signer;
  plugin_tests::FakeApp app;
  auto plugin = make_updater_plugin(server.url("/latest.json"), signer.public_key_config(), "0.3.15");

  server.respond("/latest.json", HttpResponse{200, {}, feed(server, "0.3.15", "x")});
  auto same = plugin_tests::call(*plugin, app, "check", Json::object());
  EXPECT_TRUE(same.ok);
  EXPECT_EQ(same.value, nullptr);

  server.respond("/latest.json", HttpResponse{200, {}, feed(server, "0.4.0", "x")});
  auto newer = plugin_tests::call(*plugin, app, "check", Json::object());
  ASSERT_TRUE(newer.ok) << newer.value;
  EXPECT_EQ(newer.value["version"], "0.4.0");
  EXPECT_EQ(newer.value["currentVersion"], "0.3.15");
  EXPECT_EQ(newer.value["body"], "Fixes");
  EXPECT_TRUE(newer.value["rid"].is_number_integer());
}

TEST(UpdaterPlugin, ABadSignatureIsRefusedBeforeInstalling) {
  HttpFake server;
  update::testing::TestSigner signer, other;
  plugin_tests::FakeApp app;
  auto plugin = make_updater_plugin(server.url("/latest.json"), signer.public_key_config(), "0.3.15");
  const std::string package = "new program";
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package.data()), package.size());
  server.respond("/latest.json", HttpResponse{200, {}, feed(server, "0.4.0", other.sign(bytes))});
  server.respond("/proselane", HttpResponse{200, {}, package});

  auto offered = plugin_tests::call(*plugin, app, "check", Json::object());
  ASSERT_TRUE(offered.ok);
  auto refused = plugin_tests::call(*plugin, app, "download_and_install", {{"rid", offered.value["rid"]}});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.value.get<std::string>().find("signature"), std::string::npos) << refused.value;

  auto unknown = plugin_tests::call(*plugin, app, "download_and_install", {{"rid", 999}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "the update handle is no longer valid");
}

}  // namespace
}  // namespace hostkit
