/*
 * Turns PNG, JPEG, GIF, WebP or raw pixel input into 8-bit interleaved samples. decode_raster
 * sends each exchange format to its decoder, then applies the EXIF orientation and adds the
 * resolution; raw pixels skip that step, and decode_webp is an entry of its own. The size is
 * checked against the byte limit before the samples are allocated. The failing PNG and JPEG calls
 * sit in small functions with their own setjmp, so a long jump lands in a frame without C++
 * objects to destroy, and the caller that owns the library structs frees them through its Guard.
 */
#include "library/visualize/raster_decode.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <webp/decode.h>

#include "library/visualize/raster_codec_io.hpp"
#include "library/visualize/raster_info.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

using Decoded = std::expected<DecodedRaster, std::string>;

std::unexpected<std::string> too_large() { return std::unexpected(std::string("file is too large")); }

// The product is taken in 64 bits: even two sides of 0x7fffffff with 4 channels stay just under
// 2^64, so it does not wrap for the sizes the decoders pass. A zero side passes the check.
bool within_limit(std::uint64_t width, std::uint64_t height, std::uint64_t channels) {
  return width * height * channels <= kRasterByteLimit;
}

// --- PNG: expanded to 8 bits a channel (palettes to RGB, transparency to alpha).

struct PngShape {
  std::uint32_t width = 0, height = 0, channels = 0;
  std::size_t row_bytes = 0;
};

bool png_prepare(png_structp png, png_infop info, PngShape& shape) {
  // An error in one of the calls below returns here a second time. The shape may then be half
  // filled, so it counts only after a true result.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // The transforms must be requested before png_read_update_info, which recomputes the channels
  // and row bytes fetched below. A palette image with a transparency chunk therefore reports 4
  // channels, not 1.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  shape.width = png_get_image_width(png, info);
  shape.height = png_get_image_height(png, info);
  shape.channels = png_get_channels(png, info);
  shape.row_bytes = png_get_rowbytes(png, info);
  return true;
}

bool png_rows(png_structp png, png_bytepp rows) {
  // The jump target has to be set again: the one from png_prepare became invalid when that
  // function returned.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

Decoded decode_png(std::span<const std::uint8_t> data, std::optional<std::string_view> given_icc) {
  raster_io::PngReader reader{data.data(), data.size(), 0, "unreadable data"};
  png_structp png = raster_io::png_open(reader);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    if (png) png_destroy_read_struct(&png, nullptr, nullptr);
    return raster_io::decode_failed("out of memory");
  }
  // Refers to the two pointers and frees both structs on every return below, including those after
  // a libpng error, which has by then come back as a plain false.
  struct Guard {
    png_structp& png;
    png_infop& info;
    ~Guard() { png_destroy_read_struct(&png, &info, nullptr); }
  } guard{png, info};
  PngShape shape;
  if (!png_prepare(png, info, shape)) return raster_io::decode_failed(reader.message);
  if (!within_limit(shape.width, shape.height, shape.channels)) return too_large();
  // The samples are packed at one byte a channel without padding, so a row of 10 RGB pixels must
  // take exactly 30 bytes.
  if (shape.row_bytes != std::size_t(shape.width) * shape.channels)
    return raster_io::decode_failed("unexpected row size");
  DecodedRaster out;
  out.width = shape.width, out.height = shape.height, out.channels = std::uint8_t(shape.channels);
  out.samples.assign(shape.row_bytes * shape.height, '\0');
  // The vector stays out of png_rows so that no C++ object lives in the frame of its setjmp. The
  // pointers aim into out.samples, which must not be resized until the rows are read.
  std::vector<png_bytep> rows(shape.height);
  for (std::uint32_t y = 0; y < shape.height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(out.samples.data()) + std::size_t(y) * shape.row_bytes;
  if (!png_rows(png, rows.data())) return raster_io::decode_failed(reader.message);
  if (given_icc) {
    out.icc = std::string(*given_icc);
  } else {
    png_charp name = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 len = 0;
    int compression = 0;
    // The profile bytes belong to the info struct, so they are copied before the guard frees it.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &len) && len > 0)
      out.icc = std::string(reinterpret_cast<const char*>(profile), len);
  }
  return out;
}

// --- JPEG: gray stays gray, colour becomes RGB; CMYK is converted to RGB here.

struct JpegShape {
  std::uint32_t width = 0, height = 0, channels = 0;
  bool cmyk = false;
  JOCTET* icc = nullptr;
  unsigned int icc_size = 0;
};

bool jpeg_prepare(std::span<const std::uint8_t> data, jpeg_decompress_struct& cinfo, raster_io::JpegError& err,
                  JpegShape& shape) {
  // On an error the reason is in err.message; the destruction of cinfo is left to the caller's
  // Guard.
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  // ICC profiles travel in APP2 segments, which the library discards unless saving is requested
  // before the header is read.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  // libjpeg can turn YCCK into CMYK but neither of them into RGB, so both come out as four ink
  // channels and cmyk_to_rgb does the rest.
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    cinfo.out_color_space = JCS_CMYK;
    shape.cmyk = true;
  } else {
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  }
  shape.width = cinfo.image_width, shape.height = cinfo.image_height;
  shape.channels = shape.cmyk ? 4 : cinfo.num_components == 1 ? 1 : 3;
  // Returns before jpeg_start_decompress, which can allocate buffers for the whole image. True is
  // not a success here: the caller repeats the check and reports the size.
  if (!within_limit(shape.width, shape.height, shape.channels)) return true;
  // A profile that cannot be put together from its segments counts as none. Otherwise the library
  // allocates the buffer with malloc and the caller's Guard frees it.
  if (!jpeg_read_icc_profile(&cinfo, &shape.icc, &shape.icc_size)) shape.icc = nullptr;
  jpeg_start_decompress(&cinfo);
  return true;
}

bool jpeg_rows(jpeg_decompress_struct& cinfo, raster_io::JpegError& err, std::uint8_t* samples, std::size_t row_bytes) {
  if (setjmp(err.jump)) return false;
  while (cinfo.output_scanline < cinfo.output_height) {
    // The library moves output_scanline on after each read, so the row address follows from it and
    // no separate counter is needed.
    JSAMPROW row = samples + std::size_t(cinfo.output_scanline) * row_bytes;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

// Adobe's CMYK JPEGs store the inks inverted.
std::string cmyk_to_rgb(const std::string& cmyk, bool inverted) {
  std::string rgb(cmyk.size() / 4 * 3, '\0');
  for (std::size_t i = 0, j = 0; i + 4 <= cmyk.size(); i += 4, j += 3) {
    // Despite its name, ink holds the light each ink lets through: 255 is no ink and 0 is solid.
    // Inverted files already store it that way; others are flipped here.
    unsigned ink[4];
    for (int c = 0; c < 4; ++c) {
      unsigned v = static_cast<unsigned char>(cmyk[i + c]);
      ink[c] = inverted ? v : 255 - v;
    }
    // Each channel is its own light times that of black, rounded: 200 with black at 128 gives
    // (25600 + 127) / 255 = 100.
    for (int c = 0; c < 3; ++c) rgb[j + c] = char((ink[c] * ink[3] + 127) / 255);
  }
  return rgb;
}

Decoded decode_jpeg(std::span<const std::uint8_t> data, std::optional<std::string_view> given_icc) {
  raster_io::JpegError err{};
  // Zeroed so that the Guard's destroy call finds no memory manager, and does nothing, if
  // jpeg_create_decompress fails at its start.
  jpeg_decompress_struct cinfo{};
  raster_io::jpeg_catch(cinfo, err);
  // The shape lives inside the guard because jpeg_prepare may already hold the ICC buffer when
  // jpeg_start_decompress fails; the buffer is then still freed.
  struct Guard {
    jpeg_decompress_struct& cinfo;
    JpegShape shape;
    ~Guard() {
      jpeg_destroy_decompress(&cinfo);
      std::free(shape.icc);
    }
  } guard{cinfo, {}};
  JpegShape& shape = guard.shape;
  if (!jpeg_prepare(data, cinfo, err, shape)) return raster_io::decode_failed(err.message);
  if (!within_limit(shape.width, shape.height, shape.channels)) return too_large();
  // The buffer below is sized from the shape while the library writes rows by its own output size,
  // so the two must agree or the rows would run past their place.
  if (cinfo.output_width != shape.width || cinfo.output_height != shape.height ||
      std::uint32_t(cinfo.output_components) != shape.channels)
    return raster_io::decode_failed("unexpected output size");
  DecodedRaster out;
  out.width = shape.width, out.height = shape.height;
  std::size_t row_bytes = std::size_t(shape.width) * shape.channels;
  out.samples.assign(row_bytes * shape.height, '\0');
  if (!jpeg_rows(cinfo, err, reinterpret_cast<std::uint8_t*>(out.samples.data()), row_bytes))
    return raster_io::decode_failed(err.message);
  if (given_icc) out.icc = std::string(*given_icc);
  else if (shape.icc && shape.icc_size > 0) out.icc = std::string(reinterpret_cast<const char*>(shape.icc), shape.icc_size);
  if (shape.cmyk) {
    // The pixels are RGB now: a CMYK profile no longer describes them.
    out.samples = cmyk_to_rgb(out.samples, cinfo.saw_Adobe_marker);
    out.channels = 3;
    out.icc.reset();
  } else {
    out.channels = std::uint8_t(shape.channels);
    // Only gray and RGB files keep their bytes; the samples of a CMYK file have been converted and
    // no longer match it.
    out.jpeg = std::string(reinterpret_cast<const char*>(data.data()), data.size());
  }
  return out;
}

// --- GIF: the first frame, composed as RGBA onto the transparent logical screen.

struct GifInput {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
};

// Near the end it returns fewer bytes than asked, down to 0, which giflib reports as a failed
// read. A negative count is treated as 0.
int gif_read(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  std::size_t k = std::min<std::size_t>(std::size_t(std::max(n, 0)), in->data.size() - in->pos);
  std::memcpy(out, in->data.data() + in->pos, k);
  in->pos += k;
  return int(k);
}

Decoded decode_gif(std::span<const std::uint8_t> data, std::optional<std::string_view> given_icc) {
  GifInput input{data};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, gif_read, &error);
  if (!gif) return raster_io::decode_failed(GifErrorString(error) ? GifErrorString(error) : "unreadable data");
  struct Guard {
    GifFileType* gif;
    ~Guard() {
      int e = 0;
      DGifCloseFile(gif, &e);
    }
  } guard{gif};
  auto gif_failed = [&] {
    return raster_io::decode_failed(GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "unreadable data");
  };
  DecodedRaster out;
  out.width = std::uint32_t(std::max(gif->SWidth, 0));
  out.height = std::uint32_t(std::max(gif->SHeight, 0));
  out.channels = 4;
  if (!within_limit(out.width, out.height, 4)) return too_large();
  // All zeros is transparent black, so whatever the frame does not cover stays clear.
  out.samples.assign(std::size_t(out.width) * out.height * 4, '\0');
  if (given_icc) out.icc = std::string(*given_icc);
  int transparent = NO_TRANSPARENT_COLOR;
  // Walks the records up to the first image, picking up the transparent index from a graphics
  // control extension on the way. Meeting the end record first is a failure.
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return gif_failed();
    if (type == TERMINATE_RECORD_TYPE) return raster_io::decode_failed("no image in the file");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return gif_failed();
      // ext[0] is the length of the sub-block and its bytes start at ext + 1.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The sub-blocks must be read until none is left; otherwise the next record type would be
      // taken from the middle of this extension.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return gif_failed();
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) return gif_failed();
    const GifImageDesc& desc = gif->Image;
    // The frame's own colour table goes before the one of the whole file.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) return raster_io::decode_failed("no colour table");
    // An empty frame is not an error: the result is the clear screen.
    if (desc.Width <= 0 || desc.Height <= 0) return out;
    // The frame may be larger than the screen checked above, and its size drives the line buffer
    // and the loops.
    if (!within_limit(std::uint32_t(desc.Width), std::uint32_t(desc.Height), 1)) return too_large();
    std::vector<GifPixelType> line(std::size_t(desc.Width));
    // Interlaced frames come in four passes of rows.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    // A frame of 10 interlaced rows arrives as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9; a
    // plain one takes a single pass with step 1.
    int passes = desc.Interlace ? 4 : 1;
    for (int p = 0; p < passes; ++p) {
      int start = desc.Interlace ? kStart[p] : 0, step = desc.Interlace ? kStep[p] : 1;
      for (int y = start; y < desc.Height; y += step) {
        // Rows that fall off the screen are read too, since the lines form one compressed stream
        // and cannot be skipped.
        if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) return gif_failed();
        long sy = long(desc.Top) + y;
        if (sy < 0 || sy >= long(out.height)) continue;
        for (int x = 0; x < desc.Width; ++x) {
          long sx = long(desc.Left) + x;
          int index = line[std::size_t(x)];
          // With no transparent index set, the value is -1 and matches no pixel. An index beyond
          // the colour table leaves the pixel clear.
          if (sx < 0 || sx >= long(out.width) || index == transparent || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          char* px = out.samples.data() + (std::size_t(sy) * out.width + std::size_t(sx)) * 4;
          px[0] = char(c.Red), px[1] = char(c.Green), px[2] = char(c.Blue), px[3] = char(0xFF);
        }
      }
    }
    return out;
  }
}

}  // namespace

std::uint8_t pixel_encoding_channels(PixelEncoding encoding) {
  switch (encoding) {
    case PixelEncoding::Rgb8: return 3;
    case PixelEncoding::Rgba8: return 4;
    case PixelEncoding::Luma8: return 1;
    case PixelEncoding::Lumaa8: return 2;
  }
  return 3;
}

// An RGBA image of 2 by 2 needs exactly 16 bytes. The product of two 32-bit sides fits 64 bits;
// the one with the channels might not, but then the pixel count alone already exceeds its bound.
std::optional<std::string> raw_pixels_error(std::size_t size, const PixelFormat& format) {
  if (format.width == 0 || format.height == 0) return "zero-sized images are not allowed";
  std::uint64_t pixels = std::uint64_t(format.width) * format.height;
  std::uint64_t bytes = pixels * pixel_encoding_channels(format.encoding);
  if (pixels > 0xFFFFFFFFu || bytes > 0xFFFFFFFFu) return "pixel dimensions are too large";
  if (bytes != size) return "pixel dimensions and pixel data do not match";
  return std::nullopt;
}

std::expected<DecodedRaster, std::string> decode_webp(std::span<const std::uint8_t> data) {
  int w = 0, h = 0;
  if (!WebPGetInfo(data.data(), data.size(), &w, &h) || w <= 0 || h <= 0)
    return raster_io::decode_failed("invalid WebP data");
  if (!within_limit(std::uint64_t(w), std::uint64_t(h), 4)) return too_large();
  DecodedRaster out;
  out.width = std::uint32_t(w), out.height = std::uint32_t(h), out.channels = 4;
  out.samples.resize(std::size_t(w) * std::size_t(h) * 4);
  // A WebP side is at most 16383 pixels, so the row stride w * 4 fits an int.
  if (!WebPDecodeRGBAInto(data.data(), data.size(), reinterpret_cast<std::uint8_t*>(out.samples.data()),
                          out.samples.size(), w * 4))
    return raster_io::decode_failed("invalid WebP data");
  return out;
}

std::expected<DecodedRaster, std::string> decode_raster(std::span<const std::uint8_t> data, const RasterFormat& format,
                                                        std::optional<std::string_view> icc) {
  TimedScope timing("load raster image");
  if (const auto* pixels = std::get_if<PixelFormat>(&format)) {
    // This must come first: it bounds the pixel count, so the product in within_limit cannot wrap,
    // and it makes the data size match the format.
    if (auto why = raw_pixels_error(data.size(), *pixels)) return std::unexpected(std::move(*why));
    if (!within_limit(pixels->width, pixels->height, pixel_encoding_channels(pixels->encoding))) return too_large();
    DecodedRaster out;
    out.width = pixels->width, out.height = pixels->height, out.channels = pixel_encoding_channels(pixels->encoding);
    out.samples.assign(reinterpret_cast<const char*>(data.data()), data.size());
    if (icc) out.icc = std::string(*icc);
    return out;
  }
  // Stays in place only for a value outside the enumeration; each case overwrites it.
  Decoded out = raster_io::decode_failed("unknown format");
  switch (std::get<ExchangeFormat>(format)) {
    case ExchangeFormat::Png: out = decode_png(data, icc); break;
    case ExchangeFormat::Jpg: out = decode_jpeg(data, icc); break;
    case ExchangeFormat::Gif: out = decode_gif(data, icc); break;
  }
  if (!out) return out;
  std::optional<ExifFacts> exif = read_exif(data);
  // Orientation 1 is already upright and values outside 1 to 8 have no meaning, so these leave the
  // pixels and the kept JPEG bytes alone.
  if (exif && exif->orientation && *exif->orientation >= 2 && *exif->orientation <= 8) {
    apply_exif_orientation(*out, *exif->orientation);
    out->jpeg.reset();  // the file's pixels are not these
  }
  out->dpi = raster_dpi(data, exif);
  return out;
}

}  // namespace setmark
