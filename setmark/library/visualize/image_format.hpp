// Image formats: the raster formats by name or as raw pixels, and SVG.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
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
// A raster format or "svg"; the error lists "png", "jpg", "gif", dictionary, "svg".
CastResult<ImageFormat> value_into_image_format(ScriptValue v);
// Whether the value casts into a format: every dictionary, and the four names.
bool is_image_format_value(const ScriptValue& v);
// "png", "jpg", "gif", dictionary, "svg" (with their documentation), then auto.
AcceptedInput auto_or_image_format_input();
ScriptValue image_format_to_value(const ImageFormat& format);
// Same exchange format, same pixel format in all three parts, or both SVG.
bool eq_image_format(const ImageFormat& a, const ImageFormat& b);

// The format of image data from its leading bytes: PNG, JPEG and GIF by their
// signatures; SVG when gzip-compressed or when the SVG namespace occurs in the first
// 2048 bytes; otherwise none. Never the raw-pixel kind.
std::optional<ImageFormat> image_format_detect(std::span<const std::uint8_t> data);
// The encoded raster format that a signature names (PNG, JPEG, GIF), or none.
std::optional<ExchangeFormat> raster_format_guess(std::span<const std::uint8_t> data);

// How an image fills its area, and the scaling hint for viewers.
enum class ImageFitMode : std::uint8_t { Cover, Contain, Stretch };
enum class ImageScalingMode : std::uint8_t { Smooth, Pixelated };
CastResult<ImageFitMode> value_into_image_fit(const ScriptValue& v);
CastResult<ImageScalingMode> value_into_image_scaling(const ScriptValue& v);
CastResult<AutoOrValue<ImageScalingMode>> cast_auto_or_image_scaling(ScriptValue v);
AcceptedInput image_fit_input();
AcceptedInput auto_or_image_scaling_input();
std::string_view image_fit_name(ImageFitMode mode);
std::string_view image_scaling_name(ImageScalingMode mode);
// Debug names: "Cover", "Contain", "Stretch"; "Smooth", "Pixelated".
std::string_view image_fit_debug_name(ImageFitMode mode);
std::string_view image_scaling_debug_name(ImageScalingMode mode);

// Element-field casts: the value checked by the casts above and stored as given.
CastResult<ScriptValue> field_image_format(ScriptValue v);
CastResult<ScriptValue> field_image_fit(ScriptValue v);
CastResult<ScriptValue> field_image_scaling(ScriptValue v);

}  // namespace setmark
