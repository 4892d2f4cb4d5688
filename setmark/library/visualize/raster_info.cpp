#include "library/visualize/raster_info.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

namespace setmark {

namespace {

bool starts_with(std::span<const std::uint8_t> data, const char* sig, std::size_t n) {
  return data.size() >= n && std::memcmp(data.data(), sig, n) == 0;
}

std::unexpected<std::string> failed(const char* why) {
  return std::unexpected(std::string("failed to decode image (") + why + ")");
}

// --- PNG: libpng reads from memory; its errors jump back to `read_png`.

struct PngReader {
  const std::uint8_t* data;
  std::size_t size, pos;
  char message[128];
};

void png_read_memory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  if (n > r->size - r->pos) png_error(png, "unexpected end of data");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}
void png_fail(png_structp png, png_const_charp msg) {
  auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(r->message, sizeof r->message, "%s", msg);
  png_longjmp(png, 1);
}
void png_quiet(png_structp, png_const_charp) {}

// Only plain data lives between setjmp and the jumps.
bool read_png(PngReader& reader, png_uint_32& w, png_uint_32& h, png_uint_32& ppm_x, png_uint_32& ppm_y, int& unit) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, png_fail, png_quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, png_read_memory);
  png_read_info(png, info);
  w = png_get_image_width(png, info);
  h = png_get_image_height(png, info);
  if (!png_get_pHYs(png, info, &ppm_x, &ppm_y, &unit)) unit = -1;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::expected<RasterInfo, std::string> png_info(std::span<const std::uint8_t> data) {
  PngReader reader{data.data(), data.size(), 0, "unreadable data"};
  png_uint_32 w = 0, h = 0, px = 0, py = 0;
  int unit = -1;
  if (!read_png(reader, w, h, px, py, unit)) return failed(reader.message);
  RasterInfo info{RasterCodec::Png, w, h, std::nullopt, std::nullopt};
  if (unit == PNG_RESOLUTION_METER && px > 0 && py > 0) {
    info.dpi_x = px * 0.0254;
    info.dpi_y = py * 0.0254;
  }
  return info;
}

// --- JPEG: libjpeg-turbo's header reader; its errors jump back to `read_jpeg`.

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}
void jpeg_quiet(j_common_ptr, int) {}

bool read_jpeg(std::span<const std::uint8_t> data, JpegError& err, jpeg_decompress_struct& cinfo) {
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  return true;
}

std::expected<RasterInfo, std::string> jpeg_info(std::span<const std::uint8_t> data) {
  JpegError err{};
  jpeg_decompress_struct cinfo{};
  if (!read_jpeg(data, err, cinfo)) return failed(err.message);
  RasterInfo info{RasterCodec::Jpeg, cinfo.image_width, cinfo.image_height, std::nullopt, std::nullopt};
  double per_inch = cinfo.density_unit == 1 ? 1.0 : cinfo.density_unit == 2 ? 2.54 : 0.0;
  if (per_inch > 0 && cinfo.X_density > 0 && cinfo.Y_density > 0) {
    info.dpi_x = cinfo.X_density * per_inch;
    info.dpi_y = cinfo.Y_density * per_inch;
  }
  jpeg_destroy_decompress(&cinfo);
  return info;
}

// --- GIF: the logical screen size follows the six-byte signature, little-endian.
std::expected<RasterInfo, std::string> gif_info(std::span<const std::uint8_t> data) {
  if (data.size() < 10) return failed("unexpected end of data");
  auto u16 = [&](std::size_t i) { return std::uint32_t(data[i]) | (std::uint32_t(data[i + 1]) << 8); };
  return RasterInfo{RasterCodec::Gif, u16(6), u16(8), std::nullopt, std::nullopt};
}

std::expected<RasterInfo, std::string> webp_info(std::span<const std::uint8_t> data) {
  int w = 0, h = 0;
  if (!WebPGetInfo(data.data(), data.size(), &w, &h)) return failed("invalid WebP data");
  return RasterInfo{RasterCodec::Webp, std::uint32_t(w), std::uint32_t(h), std::nullopt, std::nullopt};
}

}  // namespace

std::optional<RasterCodec> raster_codec_guess(std::span<const std::uint8_t> data) {
  if (starts_with(data, "\x89PNG\r\n\x1a\n", 8)) return RasterCodec::Png;
  if (starts_with(data, "\xff\xd8\xff", 3)) return RasterCodec::Jpeg;
  if (starts_with(data, "GIF87a", 6) || starts_with(data, "GIF89a", 6)) return RasterCodec::Gif;
  if (data.size() >= 12 && starts_with(data, "RIFF", 4) && std::memcmp(data.data() + 8, "WEBP", 4) == 0)
    return RasterCodec::Webp;
  return std::nullopt;
}

std::expected<RasterInfo, std::string> raster_info(std::span<const std::uint8_t> data) {
  auto codec = raster_codec_guess(data);
  if (!codec) return failed("unknown format");
  switch (*codec) {
    case RasterCodec::Png: return png_info(data);
    case RasterCodec::Jpeg: return jpeg_info(data);
    case RasterCodec::Gif: return gif_info(data);
    case RasterCodec::Webp: return webp_info(data);
  }
  return failed("unknown format");
}

}  // namespace setmark
