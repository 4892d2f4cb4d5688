// A small EXIF reader: the orientation and resolution fields of the primary image,
// found in a JPEG's APP1 segment or a PNG's eXIf chunk.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace setmark {

struct ExifFacts {
  // Tag 0x112, when its value is a byte, short or long.
  std::optional<std::uint32_t> orientation;
  // Tags 0x11A and 0x11B, when their value is a rational (numerator / denominator).
  std::optional<double> x_resolution, y_resolution;
};

// The facts of a TIFF-structured EXIF block ("II*\0" or "MM\0*" first); none when the
// block is unreadable.
std::optional<ExifFacts> parse_exif_block(std::span<const std::uint8_t> tiff);
// The EXIF block of a JPEG or PNG file, parsed; none when there is none or it is broken.
std::optional<ExifFacts> read_exif(std::span<const std::uint8_t> data);

}  // namespace setmark
