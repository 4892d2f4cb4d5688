// Memory input and error capture for libpng and libjpeg-turbo, shared by the header
// reader and the decoder. Both libraries report errors by a long jump back to the
// caller's setjmp, so only plain data may live between the two.
#pragma once
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>
#include <string_view>

#include <jpeglib.h>
#include <png.h>

namespace setmark::raster_io {

// The message of an image that cannot be decoded, with the reason.
std::unexpected<std::string> decode_failed(std::string_view why);

struct PngReader {
  const std::uint8_t* data;
  std::size_t size, pos;
  char message[128];
};
// Creates the read struct over `reader` with its callbacks installed; null on failure.
png_structp png_open(PngReader& reader);
void png_read_memory(png_structp png, png_bytep out, png_size_t n);

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};
// Installs the error manager whose failures jump to `err.jump` with the message kept.
void jpeg_catch(jpeg_decompress_struct& cinfo, JpegError& err);

}  // namespace setmark::raster_io
