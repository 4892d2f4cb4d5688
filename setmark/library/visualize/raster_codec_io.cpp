/*
 * Feeds libpng from a block of memory and turns the fatal errors of libpng and libjpeg into a
 * stored message followed by a long jump, with warnings dropped. A caller must have run setjmp on
 * the matching buffer before it makes a library call that can fail.
 */
#include "library/visualize/raster_codec_io.hpp"

#include <cstring>

namespace setmark::raster_io {

std::unexpected<std::string> decode_failed(std::string_view why) {
  return std::unexpected(std::string("failed to decode image (").append(why).append(")"));
}

namespace {

void png_fail(png_structp png, png_const_charp msg) {
  auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(r->message, sizeof r->message, "%s", msg);
  png_longjmp(png, 1);
}
void png_quiet(png_structp, png_const_charp) {}

void jpeg_fail(j_common_ptr cinfo) {
  // The cast works because `mgr` is the first member of JpegError, so cinfo->err is also the
  // address of the whole struct.
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}
void jpeg_quiet(j_common_ptr, int) {}

}  // namespace

void png_read_memory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  // pos never passes size, so this subtraction cannot wrap, whereas pos + n could.
  if (n > r->size - r->pos) png_error(png, "unexpected end of data");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

png_structp png_open(PngReader& reader) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, png_fail, png_quiet);
  if (!png) return nullptr;
  png_set_read_fn(png, &reader, png_read_memory);
  // No limit on the sides: the byte limit of the decoded image decides.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  return png;
}

void jpeg_catch(jpeg_decompress_struct& cinfo, JpegError& err) {
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
}

}  // namespace setmark::raster_io
