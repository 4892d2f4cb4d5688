// Header facts of raster data: codec, pixel size and resolution from small real files,
// and the failures of cut or foreign data.
#include "library/visualize/raster_info.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "library/visualize/image_format.hpp"

namespace setmark {
namespace {

#include "raster_fixtures.inc"

template <std::size_t N>
std::span<const std::uint8_t> span_of(const unsigned char (&a)[N]) {
  return {a, N};
}

TEST(RasterInfo, HeaderFactsOfEachCodec) {
  struct Case {
    std::span<const std::uint8_t> data;
    RasterCodec codec;
    std::uint32_t width, height;
    double dpi;  // 0: none given
  };
  const Case cases[] = {
      {span_of(t_png), RasterCodec::Png, 3, 2, 143.99},  // 5669 per metre
      {span_of(t_jpg), RasterCodec::Jpeg, 5, 4, 300},
      {span_of(t_gif), RasterCodec::Gif, 7, 1, 0},
      {span_of(t_webp), RasterCodec::Webp, 2, 9, 0},
  };
  for (const Case& c : cases) {
    auto info = raster_info(c.data);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->codec, c.codec);
    EXPECT_EQ(info->width, c.width);
    EXPECT_EQ(info->height, c.height);
    if (c.dpi == 0) {
      EXPECT_FALSE(info->dpi);
    } else {
      ASSERT_TRUE(info->dpi);
      EXPECT_NEAR(*info->dpi, c.dpi, 0.01);
    }
  }
}

TEST(RasterInfo, BrokenDataFailsWithTheCodecsReason) {
  // Cut inside the header chunk; a wrong checksum; a JPEG that ends after its start.
  std::vector<std::uint8_t> cut(t_png, t_png + 20);
  std::vector<std::uint8_t> bad_crc(t_png, t_png + sizeof t_png);
  bad_crc[29] ^= 0xff;
  std::vector<std::uint8_t> jpeg_start(t_jpg, t_jpg + 4);
  std::vector<std::uint8_t> short_gif(t_gif, t_gif + 8);
  for (const auto& data : {cut, bad_crc, jpeg_start, short_gif}) {
    auto info = raster_info(data);
    ASSERT_FALSE(info);
    EXPECT_TRUE(info.error().starts_with("failed to decode image (")) << info.error();
  }
  EXPECT_EQ(raster_info(std::vector<std::uint8_t>{'B', 'M'}).error(), "failed to decode image (unknown format)");
}

TEST(RasterInfo, WebPIsNoLanguageFormat) {
  // The codec knows WebP; format detection still answers none for it.
  EXPECT_EQ(raster_codec_guess(span_of(t_webp)), RasterCodec::Webp);
  EXPECT_FALSE(image_format_detect(span_of(t_webp)));
  EXPECT_TRUE(image_format_detect(span_of(t_jpg)));
}

}  // namespace
}  // namespace setmark
