/*
 * Finds the EXIF block of a JPEG or PNG file and reads the orientation and resolution from its
 * first directory. read_exif chooses the search by the file's signature; the search returns a view
 * into the input, not a copy, and parse_exif_block reads it in the byte order the block declares.
 */
#include "library/visualize/raster_exif.hpp"

#include <cstring>

namespace setmark {

namespace {

struct TiffReader {
  std::span<const std::uint8_t> d;
  bool big = false;
  // Must be asked before u16 and u32, which do not check bounds themselves. Comparing n with the
  // bytes left avoids the wrap that at + n could have.
  bool has(std::size_t at, std::size_t n) const { return at <= d.size() && n <= d.size() - at; }
  std::uint32_t u16(std::size_t at) const {
    return big ? (std::uint32_t(d[at]) << 8) | d[at + 1] : (std::uint32_t(d[at + 1]) << 8) | d[at];
  }
  std::uint32_t u32(std::size_t at) const {
    return big ? (u16(at) << 16) | u16(at + 2) : (u16(at + 2) << 16) | u16(at);
  }
};

constexpr std::uint32_t kByte = 1, kShort = 3, kLong = 4, kRational = 5;

std::optional<std::span<const std::uint8_t>> jpeg_exif(std::span<const std::uint8_t> d) {
  std::size_t i = 2;
  while (i + 4 <= d.size()) {
    if (d[i] != 0xFF) return std::nullopt;
    std::uint8_t m = d[i + 1];
    // A marker may be preceded by extra 0xFF fill bytes, so only one byte is skipped.
    if (m == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone, with no length field after them.
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      i += 2;
      continue;
    }
    if (m == 0xDA || m == 0xD9) return std::nullopt;
    std::size_t len = (std::size_t(d[i + 2]) << 8) | d[i + 3];
    if (len < 2 || i + 2 + len > d.size()) return std::nullopt;
    // The length counts its own two bytes and the six of the identifier, so a length of 100 leaves
    // 92 bytes of TIFF data.
    if (m == 0xE1 && len >= 8 && std::memcmp(d.data() + i + 4, "Exif\0\0", 6) == 0)
      return d.subspan(i + 10, len - 8);
    i += 2 + len;
  }
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> png_exif(std::span<const std::uint8_t> d) {
  std::size_t i = 8;
  while (i + 12 <= d.size()) {
    std::size_t len = (std::size_t(d[i]) << 24) | (std::size_t(d[i + 1]) << 16) | (std::size_t(d[i + 2]) << 8) | d[i + 3];
    // Twelve bytes are the length, type and checksum around the data; the loop condition keeps
    // this subtraction from wrapping.
    if (len > d.size() - i - 12) return std::nullopt;
    const std::uint8_t* type = d.data() + i + 4;
    if (std::memcmp(type, "eXIf", 4) == 0) return d.subspan(i + 8, len);
    if (std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
    i += 12 + len;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ExifFacts> parse_exif_block(std::span<const std::uint8_t> tiff) {
  TiffReader r{tiff};
  if (!r.has(0, 8)) return std::nullopt;
  if (std::memcmp(tiff.data(), "MM\0*", 4) == 0) r.big = true;
  else if (std::memcmp(tiff.data(), "II*\0", 4) != 0) return std::nullopt;
  std::size_t ifd = r.u32(4);
  if (!r.has(ifd, 2)) return std::nullopt;
  std::size_t count = r.u16(ifd);
  if (!r.has(ifd + 2, count * 12)) return std::nullopt;
  ExifFacts facts;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t e = ifd + 2 + k * 12;
    std::uint32_t tag = r.u16(e), type = r.u16(e + 2), n = r.u32(e + 4);
    if (n == 0) continue;
    if (tag == 0x112 && (type == kByte || type == kShort || type == kLong)) {
      // The first value sits in the entry itself: every type here is at most four bytes.
      facts.orientation = type == kByte ? r.d[e + 8] : type == kShort ? r.u16(e + 8) : r.u32(e + 8);
    } else if ((tag == 0x11A || tag == 0x11B) && type == kRational) {
      // A rational takes eight bytes and does not fit the entry, which holds its offset from the
      // start of the block instead.
      std::size_t at = r.u32(e + 8);
      if (!r.has(at, 8)) continue;
      std::uint32_t num = r.u32(at), den = r.u32(at + 4);
      // A zero denominator is no resolution, not an infinite one.
      double v = den == 0 ? 0.0 : double(num) / double(den);
      (tag == 0x11A ? facts.x_resolution : facts.y_resolution) = v;
    }
  }
  return facts;
}

std::optional<ExifFacts> read_exif(std::span<const std::uint8_t> data) {
  std::optional<std::span<const std::uint8_t>> block;
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) block = jpeg_exif(data);
  else if (data.size() >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0) block = png_exif(data);
  if (!block) return std::nullopt;
  return parse_exif_block(*block);
}

}  // namespace setmark
