// Header facts of encoded raster data: the codec, the pixel size and the resolution,
// read without decoding the pixels (PNG through libpng, JPEG through libjpeg-turbo,
// WebP through libwebp; a GIF's logical screen is read from its fixed header).
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace setmark {

enum class RasterCodec : std::uint8_t { Png, Jpeg, Gif, Webp };

struct RasterInfo {
  RasterCodec codec = RasterCodec::Png;
  std::uint32_t width = 0, height = 0;
  // Pixels per inch on each axis, when the data says.
  std::optional<double> dpi_x, dpi_y;
};

// The codec of the leading bytes, by signature.
std::optional<RasterCodec> raster_codec_guess(std::span<const std::uint8_t> data);
// The facts of the header, or the codec's complaint ("failed to decode image (...)").
std::expected<RasterInfo, std::string> raster_info(std::span<const std::uint8_t> data);

}  // namespace setmark
