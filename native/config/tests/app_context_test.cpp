/*
 * Pins the values the app context and configuration are built with, and checks the version and
 * development URL validators on good and bad text. The configuration tests each ask app_config or
 * build_app_context for the values afresh and share no state, so they can run in any order.
 * base64_decode serves only the updater key test, which unwraps two layers of encoding. A
 * deliberate change to a pinned setting needs the matching expectation changed too.
 */
#include "proselane/app_context.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>

namespace proselane {
namespace {

// Decoded data is never longer than its base64 text, so a buffer of the text's size is enough and
// is cut to the real length afterwards. Bad input gives an empty string, which the callers' size
// checks then catch.
std::string base64_decode(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  // With no ignore list and no end pointer, libsodium fails on any stray character, line feeds
  // included, instead of stopping early. This variant also expects the "=" padding.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return {};
  }
  out.resize(length);
  return out;
}

TEST(AppContext, CarriesIdentityPackageAssetsAndPermissions) {
  AssetTable assets;
  AppContext context = build_app_context(assets);
  // Compares addresses: the context points at the caller's table and doesn't copy it, so the table
  // must outlive the context.
  EXPECT_EQ(context.assets, &assets);
  EXPECT_EQ(context.config.product_name, "Proselane");
  EXPECT_EQ(context.config.identifier, "com.proselane.app");
  EXPECT_EQ(context.package.name, "Proselane");
  EXPECT_EQ(context.package.package_name, "proselane");
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(context.package.version, (SemVer{0, 3, 15, "", ""}));
  EXPECT_EQ(context.package.description,
            "A novel-aware writing environment for long-form fiction writers");
  EXPECT_FALSE(context.permissions.grants.empty());
}

TEST(AppContext, MainWindowStartsHiddenCentredAtItsMinimumSize) {
  const auto& w = app_config().main_window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Proselane");
  EXPECT_EQ(std::pair(w.width, w.height), std::pair(800u, 450u));
  EXPECT_EQ(std::pair(w.minWidth, w.minHeight), std::pair(800u, 450u));
  EXPECT_TRUE(w.create && w.center && w.resizable && w.decorations && w.dragDropEnabled);
  EXPECT_FALSE(w.visible || w.fullscreen || w.useHttpsScheme || w.javascriptDisabled);
}

TEST(AppContext, PluginSettings) {
  auto config = app_config();
  EXPECT_EQ(config.plugins["deep-link"]["desktop"]["schemes"], nlohmann::json::array({"proselane"}));
  const auto& endpoints = config.plugins["updater"]["endpoints"];
  // A missing key would have been inserted as null, whose size is 0, so this assertion stops the
  // test before endpoints[0] is read.
  ASSERT_EQ(endpoints.size(), 1u);
  EXPECT_TRUE(endpoints[0].get<std::string>().starts_with("https://"));
  EXPECT_TRUE(endpoints[0].get<std::string>().ends_with("/latest.json"));
}

TEST(AppContext, UpdaterKeyIsAMinisignPublicKeyFile) {
  std::string pubkey = app_config().plugins["updater"]["pubkey"];
  // 152 characters are 38 groups of four, worth up to 114 bytes; one padding character brings that
  // to the 113 expected below.
  ASSERT_EQ(pubkey.size(), 152u);
  std::string file = base64_decode(pubkey);
  // A comment line and a key line of 56 characters, each ended by a line feed.
  ASSERT_EQ(file.size(), 113u);
  // Bytes 0 to 54 are the comment, 55 its line feed, 56 to 111 the key text and 112 the last line
  // feed.
  EXPECT_EQ(file.find('\n'), 55u);
  EXPECT_EQ(file[112], '\n');
  EXPECT_TRUE(file.starts_with("untrusted comment: "));
  // The key line is base64 again: 56 characters without padding give 42 bytes, which are the
  // two-letter algorithm mark, an 8-byte key id and a 32-byte Ed25519 key.
  std::string key = base64_decode(file.substr(56, 56));
  ASSERT_EQ(key.size(), 42u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
}

TEST(AppContext, PageMayReachTheServiceAndProviders) {
  auto hosts = app_config().connect_hosts;
  for (const char* host : {"https://api.proselane.com", "api.anthropic.com", "api.openai.com",
                           "generativelanguage.googleapis.com", "api.mistral.ai", "api.groq.com",
                           "openrouter.ai", "api.together.xyz", "api.elevenlabs.io",
                           "huggingface.co", "cdn-lfs.huggingface.co", "cas-bridge.xethub.hf.co"}) {
    // The match is on the whole entry, so it matters that the first one carries its scheme and the
    // others are bare host names. Further hosts in the list don't fail the test.
    EXPECT_NE(std::find(hosts.begin(), hosts.end(), host), hosts.end()) << host;
  }
  EXPECT_TRUE(app_config().crash_report_dsn.empty());
  EXPECT_EQ(app_config().model_hub_url, "https://huggingface.co");
}

TEST(SemVer, ParsesOnlyValidVersions) {
  EXPECT_EQ(parse_semver("1.2.3-beta.1+build.5"), (SemVer{1, 2, 3, "beta.1", "build.5"}));
  // Two cases are easy to get wrong: a hyphen may appear inside a pre-release identifier, and
  // build metadata may have leading zeros.
  for (const char* good : {"0.3.15", "0.0.0", "10.20.30", "1.0.0-rc-1", "1.0.0+001"}) {
    EXPECT_TRUE(is_semver(good)) << good;
  }
  // Leading zeros are refused in the three numbers and in a numeric pre-release part, as are empty
  // identifiers. The last case exceeds 64 bits, so the parser has to notice overflow and not wrap.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.03", "1.2.3-", "1.2.3+",
                          "1.2.3-01", "1.2.3-a..b", "v1.2.3", "1.2.3 ", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(is_semver(bad)) << bad;
  }
}

TEST(DevUrl, AcceptsLoopbackHttpAddresses) {
  // Any host name will do, as the second case shows; the port and path are optional.
  for (const char* good : {"http://localhost:3000", "https://dev.example:8443/app", "http://127.0.0.1"}) {
    EXPECT_TRUE(is_valid_dev_url(good)) << good;
  }
  // These lack an http or https scheme, have no host, or give a port that isn't a number from 1 to
  // 65535.
  for (const char* bad : {"localhost:3000", "ftp://h", "http://", "http://:3000", "http://h:0",
                          "http://h:70000", "http://h:abc"}) {
    EXPECT_FALSE(is_valid_dev_url(bad)) << bad;
  }
}

}  // namespace
}  // namespace proselane
