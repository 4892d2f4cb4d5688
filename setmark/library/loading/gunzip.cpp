/*
 * Recognises gzip data by its first two bytes and inflates it through zlib in 64 KiB pieces,
 * checking the caller's limit before each piece is appended.
 */
#include "library/loading/gunzip.hpp"

#include <zlib.h>

#include <algorithm>

namespace setmark {

bool is_gzip(std::string_view data) {
  return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1F && static_cast<unsigned char>(data[1]) == 0x8B;
}

std::expected<std::string, GunzipError> gunzip_bounded(std::string_view data, std::size_t limit) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib accept only a gzip wrapper, so zlib-wrapped or raw
  // data fails as Corrupt.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::unexpected(GunzipError::Corrupt);
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  std::size_t left = data.size();
  int rc = Z_OK;
  char buf[1 << 16];
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && left > 0) {
      // Fed in pieces that fit zlib's 32-bit counter.
      uInt piece = uInt(std::min<std::size_t>(left, 1u << 30));
      z.avail_in = piece;
      left -= piece;
    }
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    std::size_t got = sizeof buf - z.avail_out;
    // Subtracting the clamped size cannot wrap: with limit 100000 and 65536 bytes held, a piece of
    // 34465 is refused and 34464 fits.
    if (got > limit - std::min(limit, out.size())) {
      inflateEnd(&z);
      return std::unexpected(GunzipError::TooLarge);
    }
    out.append(buf, got);
    if (rc == Z_OK && z.avail_in == 0 && left == 0 && z.avail_out != 0) break;  // truncated
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::unexpected(GunzipError::Corrupt);
  return out;
}

}  // namespace setmark
