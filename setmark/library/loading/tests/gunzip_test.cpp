#include "library/loading/gunzip.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace setmark {
namespace {

std::string gzip(std::string_view data) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(data.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(Gunzip, InflatesUpToTheCapAndTellsTooLargeFromCorrupt) {
  std::string text(200000, 'x');
  std::string packed = gzip(text);
  EXPECT_TRUE(is_gzip(packed));
  EXPECT_FALSE(is_gzip("<svg/>"));
  EXPECT_EQ(gunzip_bounded(packed, text.size()), text);
  struct Case {
    std::string data;
    std::size_t limit;
    GunzipError error;
  };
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
