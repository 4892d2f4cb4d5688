/*
 * Reads the size, orientation and resolution of an image from its headers, without decoding
 * pixels. raster_info guesses the codec from the signature unless one is given, gets the stored
 * size from that codec's header reader, refuses images over the byte limit, and then applies the
 * EXIF facts. The width and height it returns are those after the turn. The decoder calls
 * raster_dpi too, so both derive the resolution by the same rules.
 */
#include "library/visualize/raster_info.hpp"

#include <algorithm>
#include <cstring>

#include <webp/decode.h>

#include "library/visualize/raster_codec_io.hpp"

namespace setmark {

namespace {

bool starts_with(std::span<const std::uint8_t> data, const char* sig, std::size_t n) {
  return data.size() >= n && std::memcmp(data.data(), sig, n) == 0;
}

// The header's size and the bytes a pixel takes once decoded by the codec.
struct RasterHeader {
  std::uint32_t width = 0, height = 0, pixel_bytes = 0;
};

bool read_png(raster_io::PngReader& reader, RasterHeader& h) {
  png_structp png = raster_io::png_open(reader);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Both pointers are set before setjmp and not changed after it, so they still hold their values
  // when a libpng error jumps back here to free them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_read_info(png, info);
  h.width = png_get_image_width(png, info);
  h.height = png_get_image_height(png, info);
  int type = png_get_color_type(png, info);
  // Transparency adds a channel whether it is stored as alpha or as a tRNS chunk: a palette image
  // with tRNS counts 4 bytes a pixel, a 16-bit gray one without it 2.
  std::uint32_t channels = (type & PNG_COLOR_MASK_PALETTE) ? 3 : (type & PNG_COLOR_MASK_COLOR) ? 3 : 1;
  if ((type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS)) ++channels;
  h.pixel_bytes = channels * (png_get_bit_depth(png, info) == 16 ? 2 : 1);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::expected<RasterHeader, std::string> png_header(std::span<const std::uint8_t> data) {
  raster_io::PngReader reader{data.data(), data.size(), 0, "unreadable data"};
  RasterHeader h;
  if (!read_png(reader, h)) return raster_io::decode_failed(reader.message);
  return h;
}

// On failure cinfo is already destroyed. On success it stays open, and the caller must destroy it
// after taking the header fields.
bool read_jpeg(std::span<const std::uint8_t> data, raster_io::JpegError& err, jpeg_decompress_struct& cinfo) {
  raster_io::jpeg_catch(cinfo, err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  return true;
}

std::expected<RasterHeader, std::string> jpeg_header(std::span<const std::uint8_t> data) {
  raster_io::JpegError err{};
  jpeg_decompress_struct cinfo{};
  if (!read_jpeg(data, err, cinfo)) return raster_io::decode_failed(err.message);
  RasterHeader h{cinfo.image_width, cinfo.image_height, std::uint32_t(cinfo.num_components)};
  jpeg_destroy_decompress(&cinfo);
  return h;
}

// The logical screen size follows the six-byte signature, little-endian; the decoder
// gives RGBA of that size.
std::expected<RasterHeader, std::string> gif_header(std::span<const std::uint8_t> data) {
  if (!starts_with(data, "GIF87a", 6) && !starts_with(data, "GIF89a", 6))
    return raster_io::decode_failed("not a GIF file");
  if (data.size() < 10) return raster_io::decode_failed("unexpected end of data");
  // The low byte comes first: 0x40 0x01 reads as 320.
  auto u16 = [&](std::size_t i) { return std::uint32_t(data[i]) | (std::uint32_t(data[i + 1]) << 8); };
  return RasterHeader{u16(6), u16(8), 4};
}

std::expected<RasterHeader, std::string> webp_header(std::span<const std::uint8_t> data) {
  int w = 0, h = 0;
  if (!WebPGetInfo(data.data(), data.size(), &w, &h)) return raster_io::decode_failed("invalid WebP data");
  return RasterHeader{std::uint32_t(w), std::uint32_t(h), 4};
}

std::uint32_t be16(std::span<const std::uint8_t> d, std::size_t i) { return (std::uint32_t(d[i]) << 8) | d[i + 1]; }
std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t i) { return (be16(d, i) << 16) | be16(d, i + 2); }

std::optional<double> positive(double v) { return v > 0 ? std::optional<double>(v) : std::nullopt; }

// A JFIF APP0 segment at the very start: the larger density, per inch.
std::optional<std::optional<double>> jfif_dpi(std::span<const std::uint8_t> d) {
  // The outer optional tells whether a usable JFIF segment was found. An empty inner value means
  // that its unit is known but its density is zero, and raster_dpi then answers none. The minimum
  // length of 16 covers the fixed fields of the segment.
  if (d.size() < 18 || !starts_with(d, "\xff\xd8\xff\xe0", 4) || d[4] != 0 || std::memcmp(d.data() + 6, "JFIF\0", 5) != 0 ||
      d[11] != 1 || be16(d, 4) < 16)
    return std::nullopt;
  double v = std::max(be16(d, 14), be16(d, 16));
  if (d[13] == 1) return positive(v);
  // Unit 2 is dots per centimetre, so 118 becomes 299.72 per inch. Unit 0, which falls through,
  // gives only the pixel's aspect ratio.
  if (d[13] == 2) return positive(v * 2.54);
  return std::nullopt;
}

// A pHYs chunk before the first IDAT: the larger count per metre, per inch.
std::optional<double> phys_dpi(std::span<const std::uint8_t> d) {
  if (!starts_with(d, "\x89PNG\r\n\x1a\n", 8)) return std::nullopt;
  std::size_t i = 8;
  while (i + 12 <= d.size()) {
    std::size_t len = be32(d, i);
    if (len > d.size() - i - 12) return std::nullopt;
    const std::uint8_t* type = d.data() + i + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
    if (std::memcmp(type, "pHYs", 4) == 0) {
      // Nine bytes hold the two counts and the unit, so this check also covers the read of d[i +
      // 16].
      if (len < 9) return std::nullopt;
      // An inch is 0.0254 metres: 11811 per metre gives about 300 per inch. A unit other than 1
      // states only a ratio, hence no resolution.
      double v = std::max(be32(d, i + 8), be32(d, i + 12)) * 0.0254;
      return d[i + 16] == 1 ? positive(v) : std::nullopt;
    }
    i += 12 + len;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> raster_dpi(std::span<const std::uint8_t> data, const std::optional<ExifFacts>& exif) {
  // An EXIF resolution settles the answer even when it is zero: the result is then none, with no
  // fallback to JFIF or pHYs.
  if (exif && (exif->x_resolution || exif->y_resolution))
    return positive(std::max(exif->x_resolution.value_or(0), exif->y_resolution.value_or(0)));
  if (auto jfif = jfif_dpi(data)) return *jfif;
  return phys_dpi(data);
}

// Orientations 5 to 8 include a quarter turn, so a stored 400 by 300 image shows as 300 by 400; 2
// to 4 keep the sides.
bool orientation_swaps_axes(std::uint32_t orientation) { return orientation >= 5 && orientation <= 8; }

std::optional<RasterCodec> raster_codec_guess(std::span<const std::uint8_t> data) {
  if (starts_with(data, "\x89PNG\r\n\x1a\n", 8)) return RasterCodec::Png;
  if (starts_with(data, "\xff\xd8\xff", 3)) return RasterCodec::Jpeg;
  if (starts_with(data, "GIF87a", 6) || starts_with(data, "GIF89a", 6)) return RasterCodec::Gif;
  // Bytes 4 to 7 hold the RIFF size and are not compared.
  if (data.size() >= 12 && starts_with(data, "RIFF", 4) && std::memcmp(data.data() + 8, "WEBP", 4) == 0)
    return RasterCodec::Webp;
  return std::nullopt;
}

std::expected<RasterInfo, std::string> raster_info(std::span<const std::uint8_t> data) {
  auto codec = raster_codec_guess(data);
  if (!codec) return raster_io::decode_failed("unknown format");
  return raster_info(data, *codec);
}

std::expected<RasterInfo, std::string> raster_info(std::span<const std::uint8_t> data, RasterCodec codec) {
  std::expected<RasterHeader, std::string> h = raster_io::decode_failed("unknown format");
  switch (codec) {
    case RasterCodec::Png: h = png_header(data); break;
    case RasterCodec::Jpeg: h = jpeg_header(data); break;
    case RasterCodec::Gif: h = gif_header(data); break;
    case RasterCodec::Webp: h = webp_header(data); break;
  }
  if (!h) return std::unexpected(std::move(h.error()));
  if (std::uint64_t(h->width) * h->height * h->pixel_bytes > kRasterByteLimit)
    return std::unexpected(std::string("file is too large"));
  RasterInfo info{codec, h->width, h->height, std::nullopt, 1};
  // WebP leaves with orientation 1 and no resolution, as read_exif and raster_dpi know only JPEG
  // and PNG data. A GIF goes through them and finds nothing.
  if (codec == RasterCodec::Webp) return info;
  std::optional<ExifFacts> exif = read_exif(data);
  if (exif && exif->orientation) info.orientation = *exif->orientation;
  // The swap comes after the limit check, which does not depend on the order of the sides.
  if (orientation_swaps_axes(info.orientation)) std::swap(info.width, info.height);
  info.dpi = raster_dpi(data, exif);
  return info;
}

}  // namespace setmark
