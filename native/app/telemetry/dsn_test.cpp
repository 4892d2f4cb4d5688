#include "app/telemetry/dsn.h"

#include <gtest/gtest.h>

namespace proselane::telemetry {
namespace {

TEST(ParseDsn, AcceptsServiceEndpoints) {
  struct Case {
    std::string_view text;
    std::string_view store_url;
  };
  const Case cases[] = {
      {"https://0123456789abcdef0123456789abcdef@o1.ingest.example.com/4506",
       "https://o1.ingest.example.com/api/4506/store/"},
      {"http://0123456789ABCDEF0123456789ABCDEF@127.0.0.1:8123/7", "http://127.0.0.1:8123/api/7/store/"},
      {"https://0123456789abcdef0123456789abcdef:secret@host/42/", "https://host/api/42/store/"},
  };
  for (const auto& c : cases) {
    auto dsn = parse_dsn(c.text);
    ASSERT_TRUE(dsn) << c.text << ": " << dsn.error();
    EXPECT_EQ(dsn->store_url(), c.store_url);
  }
  auto dsn = parse_dsn("https://0123456789abcdef0123456789abcdef@host/42");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->auth_header("proselane.native/0.3.15"),
            "Sentry sentry_version=7, sentry_client=proselane.native/0.3.15, "
            "sentry_key=0123456789abcdef0123456789abcdef");
}

TEST(ParseDsn, RefusesMalformedEndpoints) {
  for (std::string_view text : {
           "",
           "0123456789abcdef0123456789abcdef@host/42",
           "ftp://0123456789abcdef0123456789abcdef@host/42",
           "https://host/42",
           "https://0123456789abcdef0123456789abcde@host/42",    // 31 digits
           "https://0123456789abcdef0123456789abcdeg@host/42",   // not hex
           "https://0123456789abcdef0123456789abcdef@/42",
           "https://0123456789abcdef0123456789abcdef@host",
           "https://0123456789abcdef0123456789abcdef@host/",
           "https://0123456789abcdef0123456789abcdef@host/abc",
           "https://0123456789abcdef0123456789abcdef@host/prefix/42",
           "https://0123456789abcdef0123456789abcdef@host:0/42",
           "https://0123456789abcdef0123456789abcdef@host:99999/42",
           "https://0123456789abcdef0123456789abcdef@host:x/42",
           "https://0123456789abcdef0123456789abcdef@ho st/42",
       }) {
    auto dsn = parse_dsn(text);
    EXPECT_FALSE(dsn) << text;
    if (!dsn) {
      EXPECT_TRUE(dsn.error().starts_with("invalid crash-report DSN")) << dsn.error();
    }
  }
}

}  // namespace
}  // namespace proselane::telemetry
