// Offsets the page counts in UTF-16 units, found in UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace hostkit {

inline constexpr std::size_t kNoByte = std::string::npos;

// The text's length in UTF-16 units: one a character, two for one past U+FFFF.
inline std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  return units;
}

// The byte `units` UTF-16 units after byte `from`; kNoByte past the end or inside a character.
inline std::size_t byte_after(std::string_view text, std::size_t from, std::size_t units) {
  std::size_t i = from;
  while (units > 0) {
    // Eight ASCII bytes at a time.
    if (units >= 8 && i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        units -= 8;
        continue;
      }
    }
    if (i >= text.size()) return kNoByte;
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t bytes = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    const std::size_t width = bytes == 4 ? 2 : 1;
    if (width > units || i + bytes > text.size()) return kNoByte;
    units -= width;
    i += bytes;
  }
  return i;
}

// `text` of `units` UTF-16 units with `removed` units at `at` replaced by `insert`; false, and
// `text` as it was, when the stretch is past the end or cuts a character, or when the result
// would not be `length` units long. `units` becomes the new length.
inline bool splice_utf16(std::string& text, std::size_t& units, std::size_t at, std::size_t removed,
                         std::string_view insert, std::size_t length) {
  if (at > units || removed > units - at || units - removed + utf16_units(insert) != length) return false;
  const std::size_t from = byte_after(text, 0, at);
  const std::size_t to = from == kNoByte ? kNoByte : byte_after(text, from, removed);
  if (to == kNoByte) return false;
  text.replace(from, to - from, insert);
  units = length;
  return true;
}

}  // namespace hostkit
