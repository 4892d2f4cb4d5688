// The image record that image layout puts into frames: the encoded data with its format,
// pixel size and resolution, shared by every placement of the same data.
#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "library/foundations/value.hpp"
#include "library/layout/drawn_image.hpp"
#include "library/visualize/image_format.hpp"

namespace setmark {

class LayoutImage final : public DrawnImage {
 public:
  enum class Kind : std::uint8_t { Raster = 0, Vector = 1 };
  Kind kind = Kind::Raster;
  ImageFormat format = RasterFormat(ExchangeFormat::Png);
  Bytes data;
  std::optional<Bytes> icc;
  std::optional<Str> alt;
  std::optional<ImageScalingMode> scaling;
  double width = 0, height = 0;  // pixels, or SVG user units
  std::optional<double> dpi_x, dpi_y;
  // A vector image's drawing, with the faces its text was set in.
  std::shared_ptr<const Frame> drawing_frame;
  // The SVG embeds an image of no kind we know.
  bool unknown_embedded_image = false;

  std::string debug_text() const override;
  // Image { format: Raster(Exchange(Png)), width: 300, height: 150, alt: None, scaling: Auto }
  std::string record_debug() const override;
  u128 hash128() const override;
  std::optional<std::string> alt_text() const override;
  bool smooth_scaling() const override { return scaling == ImageScalingMode::Smooth; }
  const Frame* drawing() const override { return drawing_frame.get(); }
  std::optional<std::string> drawing_failure() const override;
  // The decoded pixels of a raster image, decoded on first use through the process-wide
  // raster cache; none for a vector image or data that fails to decode. Thread-safe.
  const RasterPixels* raster() const override;
  // Why the pixels of a raster image do not decode, if they do not; decodes them once
  // for raster() too. Thread-safe.
  std::optional<std::string> decode_error() const;

 private:
  // Copies of a record start undecoded.
  struct LazyPixels {
    std::once_flag once;
    std::shared_ptr<const std::expected<RasterPixels, std::string>> result;
    LazyPixels() = default;
    LazyPixels(const LazyPixels&) {}
    LazyPixels& operator=(const LazyPixels&) { return *this; }
  };
  mutable LazyPixels lazy_;
  const std::expected<RasterPixels, std::string>* decoded() const;
};

// The decoded pixels of raster data in a format with an optional given ICC profile, or
// the decoder's message. Decoded once per distinct (data, format, profile) while any
// holder keeps the result; threads that miss at once may both decode.
std::shared_ptr<const std::expected<RasterPixels, std::string>> decoded_raster_pixels(
    const Bytes& data, const RasterFormat& format, const std::optional<Bytes>& icc);

}  // namespace setmark
