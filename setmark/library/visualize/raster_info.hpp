// Header facts of encoded raster data: the codec, the pixel size as displayed (after the
// EXIF orientation), the orientation and the resolution, read without decoding the
// pixels (PNG through libpng, JPEG through libjpeg-turbo, WebP through libwebp; a GIF's
// logical screen is read from its fixed header).
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "library/visualize/raster_exif.hpp"

namespace setmark {

enum class RasterCodec : std::uint8_t { Png, Jpeg, Gif, Webp };

// The most bytes a decoded image may take; larger ones fail with "file is too large".
inline constexpr std::uint64_t kRasterByteLimit = std::uint64_t(512) << 20;

struct RasterInfo {
  RasterCodec codec = RasterCodec::Png;
  std::uint32_t width = 0, height = 0;
  // Pixels per inch, when the data says.
  std::optional<double> dpi;
  // The EXIF orientation (1 to 8 turn or mirror the stored pixels; others do nothing).
  std::uint32_t orientation = 1;
};

// The codec of the leading bytes, by signature.
std::optional<RasterCodec> raster_codec_guess(std::span<const std::uint8_t> data);
// The facts of the header, or the complaint: "failed to decode image (...)" or, when the
// decoded pixels would exceed the byte limit, "file is too large". The first form reads
// the codec from the signature, the second takes the declared one.
std::expected<RasterInfo, std::string> raster_info(std::span<const std::uint8_t> data);
std::expected<RasterInfo, std::string> raster_info(std::span<const std::uint8_t> data, RasterCodec codec);

// The resolution: EXIF's larger of XResolution and YResolution when it has either, else
// a JFIF header's larger density, else a PNG pHYs chunk before the image data.
std::optional<double> raster_dpi(std::span<const std::uint8_t> data, const std::optional<ExifFacts>& exif);
// Whether the orientation exchanges width and height (5 to 8).
bool orientation_swaps_axes(std::uint32_t orientation);

}  // namespace setmark
