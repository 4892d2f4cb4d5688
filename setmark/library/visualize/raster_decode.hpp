// Raster decoding: PNG, JPEG and GIF data (the GIF's first frame) or raw pixels into
// 8-bit pixels, turned by the EXIF orientation, with the ICC profile and resolution.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "library/visualize/image_format.hpp"

namespace setmark {

struct DecodedRaster {
  std::uint32_t width = 0, height = 0;
  std::uint8_t channels = 3;  // 1 gray, 2 gray and alpha, 3 RGB, 4 RGBA
  std::string samples;        // rows from the top, channels interleaved
  std::optional<std::string> icc;
  // A JPEG's file bytes, when they show these very pixels (gray or RGB, not turned).
  std::optional<std::string> jpeg;
  std::optional<double> dpi;
};

// The decoded image, or the message: "failed to decode image (...)", "file is too large"
// or one of the raw-pixel complaints. A given profile wins over an embedded one.
std::expected<DecodedRaster, std::string> decode_raster(std::span<const std::uint8_t> data, const RasterFormat& format,
                                                        std::optional<std::string_view> icc);
// WebP data (it occurs only inside SVG documents) as 8-bit RGBA, under the same byte
// limit; the same messages.
std::expected<DecodedRaster, std::string> decode_webp(std::span<const std::uint8_t> data);
// Why raw pixels of `size` bytes do not make an image of `format`, if they do not.
std::optional<std::string> raw_pixels_error(std::size_t size, const PixelFormat& format);
// The channels of a raw-pixel encoding: 3, 4, 1, 2.
std::uint8_t pixel_encoding_channels(PixelEncoding encoding);
// Mirrors or turns the pixels as the EXIF orientation (2 to 8) asks.
void apply_exif_orientation(DecodedRaster& image, std::uint32_t orientation);

}  // namespace setmark
