// Image formats: the raster formats by name or as raw pixels, and SVG.
#pragma once
#include <cstdint>
#include <variant>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

enum class ExchangeFormat : std::uint8_t { Png, Jpg, Gif };
enum class PixelEncoding : std::uint8_t { Rgb8, Rgba8, Luma8, Lumaa8 };
struct PixelFormat {
  PixelEncoding encoding = PixelEncoding::Rgb8;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};
using RasterFormat = std::variant<ExchangeFormat, PixelFormat>;
struct VectorFormat {  // SVG, the only one
  friend bool operator==(VectorFormat, VectorFormat) = default;
};

// "png", "jpg", "gif", or a raw-pixel dictionary (encoding, width, height).
CastResult<RasterFormat> cast_raster_format(const ScriptValue& v);
// Exactly "svg".
CastResult<VectorFormat> cast_vector_format(const ScriptValue& v);
// The three format names with their documentation.
AcceptedInput raster_format_input();
// The name as a str, or the raw-pixel dictionary that the cast reads back.
ScriptValue image_format_to_value(const RasterFormat& format);

// The format of an image: a raster format (name or raw-pixel dictionary) or "svg".
using ImageFormat = std::variant<RasterFormat, VectorFormat>;
CastResult<AutoOrValue<ImageFormat>> cast_auto_or_image_format(ScriptValue v);

}  // namespace setmark
