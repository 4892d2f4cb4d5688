/*
 * Packs 200000 bytes with gzip and checks that the inflater restores them and tells an exceeded
 * limit from damaged input.
 */
#include "library/testing/test_gzip.hpp"
#include "library/loading/gunzip.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace setmark {
namespace {

using testing::gzip;

TEST(Gunzip, InflatesUpToTheCapAndTellsTooLargeFromCorrupt) {
  std::string text(200000, 'x');
  std::string packed = gzip(text);
  EXPECT_TRUE(is_gzip(packed));
  EXPECT_FALSE(is_gzip("<svg/>"));
  // A limit equal to the inflated size still passes; one byte less fails below.
  EXPECT_EQ(gunzip_bounded(packed, text.size()), text);
  struct Case {
    std::string data;
    std::size_t limit;
    GunzipError error;
  };
  // The truncated case has room for the whole text, so its error comes from the missing end. The
  // fourth has the magic bytes but no valid header.
  const Case cases[] = {
      {packed, text.size() - 1, GunzipError::TooLarge},
      {packed, 10, GunzipError::TooLarge},
      {packed.substr(0, packed.size() / 2), text.size(), GunzipError::Corrupt},  // truncated
      {"\x1F\x8B not gzip", 1000, GunzipError::Corrupt},
      {"plain", 1000, GunzipError::Corrupt},
      {"", 1000, GunzipError::Corrupt},
  };
  for (const Case& c : cases) {
    auto r = gunzip_bounded(c.data, c.limit);
    ASSERT_FALSE(r) << c.limit;
    EXPECT_EQ(r.error(), c.error) << c.limit;
  }
}

}  // namespace
}  // namespace setmark
