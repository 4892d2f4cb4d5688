// Raster decoding: images written here with libpng, libjpeg and giflib, decoded back
// with their orientation, resolution, channels and frames; raw-pixel complaints.
#include "library/visualize/raster_decode.hpp"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "library/visualize/raster_info.hpp"

namespace setmark {
namespace {

using Data = std::vector<std::uint8_t>;

// An EXIF block (little-endian TIFF) with an orientation and optional resolutions.
std::string exif_block(std::uint16_t orientation, std::optional<std::pair<std::uint32_t, std::uint32_t>> res = {}) {
  // The TIFF header: the byte-order mark for little-endian, the number 42, and the offset 8 of the
  // first directory, which follows directly. The explicit length keeps the zero bytes.
  std::string t("II*\0\x08\0\0\0", 8);
  // Both helpers write the low part first, as the byte-order mark promises; u32 is the low half
  // followed by the high half.
  auto u16 = [&](std::uint32_t v) { t += char(v & 0xff), t += char(v >> 8); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
  int n = 1 + (res ? 2 : 0);
  u16(n);
  // Values too long for an entry go behind the directory: 8 bytes of header, 2 for the entry
  // count, 12 for each entry and 4 for the next-directory offset. With resolutions n is 3, so they
  // start at 8 + 2 + 36 + 4 = 50, the second at 58.
  std::uint32_t data_at = 8 + 2 + 12 * n + 4;
  // An entry is tag, type, count and a four-byte value field. Type 3 is a 16-bit integer, which
  // sits in the first two bytes of the field; the last zero fills the rest. TIFF wants entries in
  // ascending tag order, so the orientation comes before the resolutions.
  u16(0x112), u16(3), u32(1), u16(orientation), u16(0);
  if (res) {
    // Type 5 is a fraction of two 32-bit integers. Its eight bytes do not fit the value field, so
    // the field holds their offset.
    u16(0x11A), u16(5), u32(1), u32(data_at);
    u16(0x11B), u16(5), u32(1), u32(data_at + 8);
  }
  // A next-directory offset of zero ends the chain.
  u32(0);
  // Each resolution is written over a denominator of 1. No unit entry is present, for which TIFF
  // assumes the inch, so 300 means 300 dpi.
  if (res) u32(res->first), u32(1), u32(res->second), u32(1);
  return t;
}

// The density unit follows JFIF: 0 gives no unit, 1 is per inch and 2 per centimetre.
struct JpegSpec {
  std::uint32_t width = 16, height = 8;
  std::uint8_t density_unit = 0;
  std::uint16_t x_density = 1, y_density = 1;
  std::string exif = {};  // the TIFF block; empty: none
};

// Left half red, right half blue.
Data write_jpeg(const JpegSpec& spec) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // With a null buffer libjpeg allocates and grows the memory itself, and the caller has to
  // release it with free.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = spec.width, c.image_height = spec.height, c.input_components = 3, c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before this call. The densities
  // are set after it, because the call resets them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  c.density_unit = spec.density_unit, c.X_density = spec.x_density, c.Y_density = spec.y_density;
  jpeg_start_compress(&c, TRUE);
  if (!spec.exif.empty()) {
    // The six bytes in front mark an APP1 segment as EXIF. The marker has to be written after the
    // start of compression and before the first scanline.
    std::string app1 = std::string("Exif\0\0", 6) + spec.exif;
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()), unsigned(app1.size()));
  }
  std::vector<std::uint8_t> row(spec.width * 3);
  // One row serves for every scanline. At the default width of 16, columns 0 to 7 are red and 8 to
  // 15 blue.
  for (std::uint32_t x = 0; x < spec.width; ++x) {
    bool left = x < spec.width / 2;
    row[x * 3] = left ? 255 : 0, row[x * 3 + 1] = 0, row[x * 3 + 2] = left ? 0 : 255;
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // The pointer and the size are final only after jpeg_finish_compress, and the bytes must be
  // copied before the buffer is freed.
  Data d(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return d;
}

struct PngSpec {
  int color_type = PNG_COLOR_TYPE_RGB;
  std::uint32_t width = 2, height = 2;
  std::uint32_t ppm = 0;  // pHYs per metre; 0: no chunk
  int unit = PNG_RESOLUTION_METER;
};

// Called by libpng for each piece of output; the io pointer is the byte vector that write_png
// handed over.
void png_append(png_structp png, png_bytep d, png_size_t n) {
  auto* out = static_cast<Data*>(png_get_io_ptr(png));
  out->insert(out->end(), d, d + n);
}

// Samples count up from 1, one byte per channel.
Data write_png(const PngSpec& spec) {
  Data out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, 8, spec.color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The resolution has to be set before png_write_info, which writes the chunks that precede the
  // pixels.
  if (spec.ppm) png_set_pHYs(png, info, spec.ppm, spec.ppm, spec.unit);
  png_write_info(png, info);
  int ch = png_get_channels(png, info);
  std::vector<png_byte> row(spec.width * ch);
  for (std::uint32_t y = 0; y < spec.height; ++y) {
    // Counting goes on across rows: a 2 x 2 RGB image has the rows 1 to 6 and 7 to 12, so its
    // first pixel is 1, 2, 3.
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = png_byte(1 + y * row.size() + i);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

int gif_append(GifFileType* gif, const GifByteType* d, int n) {
  auto* out = static_cast<Data*>(gif->UserData);
  out->insert(out->end(), d, d + n);
  // The library compares the returned count with the one it asked for, so anything but n would
  // count as a write error.
  return n;
}

// A 3 x 2 animation: every frame is one colour of the palette (red, green, blue).
Data write_gif(std::vector<int> frame_colours) {
  Data out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, gif_append, &err);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Selects the 89a signature. It must come before the screen descriptor, since the signature is
  // written along with it.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 3, 2, 2, 0, map);
  for (int colour : frame_colours) {
    // Every frame fills the whole 3 x 2 screen and has no palette of its own, so its indices refer
    // to the global one.
    EGifPutImageDesc(gif, 0, 0, 3, 2, false, nullptr);
    GifPixelType line[3] = {GifPixelType(colour), GifPixelType(colour), GifPixelType(colour)};
    for (int y = 0; y < 2; ++y) EGifPutLine(gif, line, 3);
  }
  // Closing writes the trailer and releases the handle, which completes the data. The palette is
  // freed separately because the handle works on its own copy.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// Takes integers so that zero bytes can be given, at which a string literal would end.
std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += char(b);
  return s;
}

// A filled error means that decoding must fail with just this message, and the facts after it are
// ignored. An empty one means success, and all facts count except an empty first_pixel.
struct Case {
  std::string_view name;
  Data data;
  RasterFormat format;
  // Expected: either the message, or the image facts.
  std::string error;
  std::uint32_t width = 0, height = 0;
  std::uint8_t channels = 0;
  double dpi = 0;  // 0: none
  bool keeps_jpeg = false;
  std::string first_pixel = {};  // empty: not checked
};

TEST(RasterDecode, CasesOfEachSource) {
  // The raw rows check sizes: 2 x 2 rgb8 needs exactly 12 bytes. Empty data would match 0 x 5
  // pixels, so the zero size needs its own refusal. 40000 x 40000 is 1.6 billion pixels and fits
  // 32 bits, but three bytes for each make 4.8 billion, which does not.
  auto raw = [](PixelEncoding e, std::uint32_t w, std::uint32_t h) { return RasterFormat(PixelFormat{e, w, h}); };
  const RasterFormat png(ExchangeFormat::Png), jpg(ExchangeFormat::Jpg), gif(ExchangeFormat::Gif);
  // Expected resolutions are converted to inches, taking the larger axis: 118 per centimetre times
  // 2.54 is 299.72, and 2835 per metre times 0.0254 is 72.009. The turned photograph does not keep
  // its JPEG data, since the stored file still has the old orientation. The GIF starts with
  // palette index 1, hence the opaque green pixel.
  const Case cases[] = {
      {"EXIF orientation 6 turns a 16 x 8 photograph a quarter clockwise", write_jpeg({.exif = exif_block(6)}), jpg, "",
       8, 16, 3, 0, false},
      {"EXIF orientation 1 keeps the file for embedding", write_jpeg({.exif = exif_block(1)}), jpg, "", 16, 8, 3, 0, true},
      {"EXIF resolution 300 over 72: the larger", write_jpeg({.exif = exif_block(1, {{300, 72}})}), jpg, "", 16, 8, 3, 300,
       true},
      {"EXIF resolution 0 wins over JFIF's 72",
       write_jpeg({.density_unit = 1, .x_density = 72, .y_density = 72, .exif = exif_block(1, {{0, 0}})}), jpg, "", 16, 8, 3,
       0, true},
      {"JFIF dots per centimetre 118 and 100", write_jpeg({.density_unit = 2, .x_density = 118, .y_density = 100}), jpg,
       "", 16, 8, 3, 299.72, true},
      {"JFIF without units", write_jpeg({.density_unit = 0, .x_density = 118, .y_density = 100}), jpg, "", 16, 8, 3, 0,
       true},
      {"pHYs 2835 per metre", write_png({.ppm = 2835}), png, "", 2, 2, 3, 72.009, false, bytes({1, 2, 3})},
      {"pHYs of unknown unit", write_png({.ppm = 2835, .unit = PNG_RESOLUTION_UNKNOWN}), png, "", 2, 2, 3, 0},
      {"a PNG with alpha has four channels", write_png({.color_type = PNG_COLOR_TYPE_RGBA}), png, "", 2, 2, 4, 0, false,
       bytes({1, 2, 3, 4})},
      {"a gray PNG has one", write_png({.color_type = PNG_COLOR_TYPE_GRAY}), png, "", 2, 2, 1, 0, false, bytes({1})},
      {"an animated GIF gives its first frame", write_gif({1, 2, 0}), gif, "", 3, 2, 4, 0, false,
       bytes({0, 255, 0, 255})},
      {"PNG bytes declared as JPEG", write_png({}), jpg, "failed to decode image (Not a JPEG file: starts with 0x89 0x50)"},
      {"rgb8 2 x 2 in 12 bytes", Data(12, 7), raw(PixelEncoding::Rgb8, 2, 2), "", 2, 2, 3, 0, false, bytes({7, 7, 7})},
      {"rgb8 2 x 2 in 11 bytes", Data(11), raw(PixelEncoding::Rgb8, 2, 2), "pixel dimensions and pixel data do not match"},
      {"rgb8 2 x 2 in 13 bytes", Data(13), raw(PixelEncoding::Rgb8, 2, 2), "pixel dimensions and pixel data do not match"},
      {"rgba8 2 x 2 in 16 bytes", Data(16, 9), raw(PixelEncoding::Rgba8, 2, 2), "", 2, 2, 4},
      {"zero width before the size check", Data(), raw(PixelEncoding::Luma8, 0, 5), "zero-sized images are not allowed"},
      {"2^32 luma pixels", Data(), raw(PixelEncoding::Luma8, 65536, 65536), "pixel dimensions are too large"},
      {"40000 x 40000 rgb8 bytes overflow", Data(), raw(PixelEncoding::Rgb8, 40000, 40000),
       "pixel dimensions are too large"},
  };
  for (const Case& c : cases) {
    auto d = decode_raster(c.data, c.format, std::nullopt);
    if (!c.error.empty()) {
      ASSERT_FALSE(d) << c.name;
      EXPECT_EQ(d.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(d) << c.name << ": " << d.error();
    EXPECT_EQ(d->width, c.width) << c.name;
    EXPECT_EQ(d->height, c.height) << c.name;
    EXPECT_EQ(d->channels, c.channels) << c.name;
    // Samples are packed without row padding, one byte per channel: the turned photograph has 8 x
    // 16 x 3 = 384.
    EXPECT_EQ(d->samples.size(), std::size_t(c.width) * c.height * c.channels) << c.name;
    // A missing resolution reads as 0 in the second branch, so it fails the comparison instead of
    // reading an empty optional.
    if (c.dpi == 0) EXPECT_FALSE(d->dpi) << c.name << ": " << d->dpi.value_or(0);
    else EXPECT_NEAR(d->dpi.value_or(0), c.dpi, 0.001) << c.name;
    EXPECT_EQ(d->jpeg.has_value(), c.keeps_jpeg) << c.name;
    if (!c.first_pixel.empty()) {
      EXPECT_EQ(d->samples.substr(0, c.first_pixel.size()), c.first_pixel) << c.name;
    }
    // The header reader agrees on the displayed size and the resolution.
    if (std::holds_alternative<ExchangeFormat>(c.format)) {
      // Raw pixels have no header to read, hence the check for a named format. For orientation 6
      // the header reader must swap the sides too and report 8 x 16.
      auto info = raster_info(c.data);
      ASSERT_TRUE(info) << c.name;
      EXPECT_EQ(info->width, c.width) << c.name;
      EXPECT_EQ(info->height, c.height) << c.name;
      EXPECT_EQ(info->dpi.has_value(), c.dpi != 0) << c.name;
    }
  }
}

// Red on the left of the stored photograph is on top once turned clockwise.
TEST(RasterDecode, QuarterTurnMovesThePixels) {
  auto d = decode_raster(write_jpeg({.exif = exif_block(6)}), RasterFormat(ExchangeFormat::Jpg), std::nullopt);
  ASSERT_TRUE(d);
  // Finds the first of three channel bytes in the turned image, which is 8 wide: pixel (4, 13)
  // starts at (13 x 8 + 4) x 3 = 324.
  auto px = [&](std::uint32_t x, std::uint32_t y) { return d->samples.data() + (std::size_t(y) * d->width + x) * 3; };
  // Rows 2 and 13 lie well inside the red half (0 to 7) and the blue half (8 to 15). The bounds
  // 200 and 60 leave room for the loss of JPEG compression.
  EXPECT_GT(std::uint8_t(px(4, 2)[0]), 200);
  EXPECT_LT(std::uint8_t(px(4, 2)[2]), 60);
  EXPECT_LT(std::uint8_t(px(4, 13)[0]), 60);
  EXPECT_GT(std::uint8_t(px(4, 13)[2]), 200);
}

TEST(RasterDecode, EveryOrientationMapsCornersAsExifSays) {
  // A 3 x 2 gray image 0 1 2 / 3 4 5; each orientation's top row and size.
  struct Turn {
    std::uint32_t orientation, width, height;
    std::string top_row;
  };
  // Orientations 5 to 8 swap width and height. For 6, a clockwise quarter turn, the left column 0,
  // 3 read from the bottom becomes the top row 3, 0. The value 9 lies outside the defined 1 to 8
  // and leaves the image as it is.
  const Turn turns[] = {{1, 3, 2, bytes({0, 1, 2})}, {2, 3, 2, bytes({2, 1, 0})}, {3, 3, 2, bytes({5, 4, 3})},
                        {4, 3, 2, bytes({3, 4, 5})}, {5, 2, 3, bytes({0, 3})},    {6, 2, 3, bytes({3, 0})},
                        {7, 2, 3, bytes({5, 2})},    {8, 2, 3, bytes({2, 5})},    {9, 3, 2, bytes({0, 1, 2})}};
  for (const Turn& t : turns) {
    // The image is built anew for each turn because the call changes it in place.
    DecodedRaster img{3, 2, 1, bytes({0, 1, 2, 3, 4, 5}), {}, {}, {}};
    apply_exif_orientation(img, t.orientation);
    EXPECT_EQ(img.width, t.width) << t.orientation;
    EXPECT_EQ(img.height, t.height) << t.orientation;
    EXPECT_EQ(img.samples.substr(0, t.width), t.top_row) << t.orientation;
  }
}

TEST(RasterDecode, GivenProfileWinsAndOversizeIsRefused) {
  auto d = decode_raster(write_png({}), RasterFormat(ExchangeFormat::Png), std::string_view("given"));
  ASSERT_TRUE(d);
  // The given text comes back unchanged; it does not have to be a real profile.
  EXPECT_EQ(d->icc, "given");
  // A GIF screen of 65535 x 65535 RGBA pixels (17 GB): refused before decoding.
  Data big = write_gif({0});
  // Bytes 6 to 9, right after the six-byte signature, hold the screen width and height. The frame
  // stays 3 x 2, so the refusal rests on the screen size alone.
  big[6] = big[7] = big[8] = big[9] = 0xff;
  EXPECT_EQ(decode_raster(big, RasterFormat(ExchangeFormat::Gif), std::nullopt).error(), "file is too large");
  EXPECT_EQ(raster_info(big).error(), "file is too large");
}

}  // namespace
}  // namespace setmark

#include <webp/encode.h>

namespace setmark {
namespace {

// WebP occurs only inside SVG documents: decoded to RGBA under the same limit.
TEST(RasterDecodeWebp, LosslessPixelsComeBackAsRgba) {
  // Four pixels in two rows; the stride of 8 passed below is two pixels of four bytes.
  const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0};
  std::uint8_t* out = nullptr;
  std::size_t size = WebPEncodeLosslessRGBA(rgba, 2, 2, 8, &out);
  ASSERT_GT(size, 0u);
  std::string data(reinterpret_cast<const char*>(out), size);
  // The buffer belongs to libwebp and is released with its own function, after the copy above.
  WebPFree(out);
  auto img = decode_webp({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->width, 2u);
  EXPECT_EQ(img->height, 2u);
  EXPECT_EQ(img->channels, 4);
  // Only the top row is compared. The last pixel is fully transparent, and the encoder is free to
  // change the colour of such pixels. The half-transparent green must come back as 0, 255, 0, 128,
  // so colours are not multiplied by alpha.
  EXPECT_EQ(img->samples.substr(0, 8), std::string(reinterpret_cast<const char*>(rgba), 8));
  // Twenty bytes are the 12 of the RIFF header and the 8 of the chunk header, which leaves no
  // image data.
  std::string broken = data.substr(0, 20);
  auto bad = decode_webp({reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "failed to decode image (invalid WebP data)");
}

}  // namespace
}  // namespace setmark
