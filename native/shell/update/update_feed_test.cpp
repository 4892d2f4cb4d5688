/*
 * Checks version ordering and feed parsing on literal texts, with no network or files. The feed
 * tests tell apart three outcomes: an offer, a success without an offer, and an error. The running
 * version is 0.3.15 throughout, except in the last check, where it is not a version at all.
 */
#include "shell/update/update_feed.h"

#include <gtest/gtest.h>

#include "shell/update/semver.h"

namespace hostkit::update {
namespace {

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each version is lower than the next.
  const char* const ascending[] = {"0.3.9",        "0.3.15-alpha",   "0.3.15-alpha.1", "0.3.15-alpha.beta",
                                   "0.3.15-beta",  "0.3.15-beta.2",  "0.3.15-beta.11", "0.3.15-rc.1",
                                   "0.3.15",       "0.3.16",         "0.10.0",         "1.0.0"};
  // Only neighbours are compared, and several pairs would fail if versions were compared as plain
  // text: 0.3.15-beta.2 is below 0.3.15-beta.11, and 0.3.16 is below 0.10.0.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto a = parse_semantic_version(ascending[i]), b = parse_semantic_version(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(*a, *b) << ascending[i] << " < " << ascending[i + 1];
  }
  // Equality goes through the ordering, so the leading "v" and the build metadata make no
  // difference.
  EXPECT_EQ(*parse_semantic_version("v0.3.15+build.7"), *parse_semantic_version("0.3.15"));
  // "1.2.3-" and "1.2.3+" leave one empty identifier after the mark, and "1.2.3-a..b" has one in
  // the middle. "01.2.3" and "1.2.3-01" fail on the leading zero.
  for (const char* bad : {"", "0.3", "0.3.15.1", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", "1.2.3-01", "1.2.3+"})
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

TEST(UpdateFeed, OffersOnlyANewerPackageForTheTarget) {
  // A fragment without outer braces, spliced into the feeds below. The urls and signatures differ
  // by target, so a wrong pick shows.
  const std::string platforms = R"("platforms": {
      "windows-x86_64": {"url": "https://x/win.exe", "signature": "W"},
      "linux-x86_64": {"url": "https://x/proselane", "signature": "L"}})";
  struct Case {
    std::string feed;
    std::optional<std::string> url;  // of the offered package; nothing: no offer
  };
  const Case cases[] = {
      {R"({"version": "0.3.16", "notes": "n", "pub_date": "2024-05-01T00:00:00Z", )" + platforms + "}",
       "https://x/proselane"},
      {R"({"version": "0.3.15", )" + platforms + "}", std::nullopt},
      {R"({"version": "0.3.14", )" + platforms + "}", std::nullopt},
      {R"({"version": "0.3.15-rc.1", )" + platforms + "}", std::nullopt},
      {R"({"version": "v1.0.0", "url": "https://x/top", "signature": "T"})", "https://x/top"},
      {R"({"version": "1.0.0", "url": "https://x/top", "signature": "T",
           "platforms": {"darwin-aarch64": {"url": "https://x/mac", "signature": "M"}}})",
       "https://x/top"},
      // Not newer: no package needed, so a missing one is no error.
      {R"({"version": "0.1.0"})", std::nullopt},
  };
  for (const auto& c : cases) {
    // The target is left to its default, linux-x86_64, so the feed that lists only darwin-aarch64
    // falls back to its top-level package.
    auto result = parse_update_feed(c.feed, "0.3.15");
    // No offer is still a success, so the result must hold a value in every row.
    ASSERT_TRUE(result) << c.feed << ": " << result.error();
    ASSERT_EQ(result->has_value(), c.url.has_value()) << c.feed;
    if (*result) {
      EXPECT_EQ((*result)->url, *c.url);
    }
  }

  auto offered = parse_update_feed(R"({"version": "v0.4.0", "notes": "Fixes", "pub_date": "2024-05-01T00:00:00Z", )" +
                                       platforms + "}",
                                   "0.3.15");
  ASSERT_TRUE(offered && *offered);
  EXPECT_EQ((*offered)->version, "0.4.0");
  EXPECT_EQ((*offered)->notes, "Fixes");
  EXPECT_EQ((*offered)->pub_date, "2024-05-01T00:00:00Z");
  // "L" shows that the signature was taken from the same entry as the url.
  EXPECT_EQ((*offered)->signature, "L");
}

TEST(UpdateFeed, RefusesFeedsThatAreNotReleaseRecords) {
  // The last four feeds have a newer version, so they get as far as the package lookup and fail
  // there: no package, a missing signature at either level, and an entry that is not an object.
  for (const char* feed : {
           "not json",
           "[]",
           R"({"notes": "no version"})",
           R"({"version": 3})",
           R"({"version": "soon"})",
           R"({"version": "1.0.0"})",
           R"({"version": "1.0.0", "url": "https://x/top"})",
           R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://x/l"}}})",
           R"({"version": "1.0.0", "platforms": {"linux-x86_64": "https://x/l"}})",
       }) {
    EXPECT_FALSE(parse_update_feed(feed, "0.3.15")) << feed;
  }
  // The running version is parsed first, so "dev" is refused before the feed is read.
  EXPECT_FALSE(parse_update_feed(R"({"version": "1.0.0"})", "dev"));
}

}  // namespace
}  // namespace hostkit::update
