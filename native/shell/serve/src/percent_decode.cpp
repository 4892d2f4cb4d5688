/*
 * Turns %XX escapes into raw bytes and then repairs the whole result as UTF-8; an incomplete or
 * non-hex escape is kept as literal text.
 */
#include "hostkit/serve/percent_decode.h"

#include "text/utf8_text.h"

namespace hostkit::serve {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      bytes.push_back(char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  // Repair waits until here because one character can span several escapes: %C3%A9 is two bytes
  // but a single é.
  return proselane::text::utf8_lossy(bytes);
}

}  // namespace hostkit::serve
