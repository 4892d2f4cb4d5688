// Offsets the page counts in UTF-16 units, found in UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// One replaced stretch of a text, in UTF-16 units of the text before any change.
struct Utf16Change {
  std::size_t at = 0;
  std::size_t removed = 0;
  std::string text;
};

// `text` of `units` UTF-16 units with each change made, the changes in order and apart; false
// when one is out of order, past the end or cuts a character, or the result is not `length`
// units long. On success `text` and `units` are the result's.
inline bool splice_utf16(std::string& text, std::size_t& units, const std::vector<Utf16Change>& changes,
                         std::size_t length) {
  std::string out;
  out.reserve(text.size());
  std::size_t unit = 0, byte = 0, made = units;
  for (const auto& change : changes) {
    if (change.at < unit || change.at > units || change.removed > units - change.at) return false;
    const std::size_t from = byte_after(text, byte, change.at - unit);
    const std::size_t to = from == kNoByte ? kNoByte : byte_after(text, from, change.removed);
    if (to == kNoByte) return false;
    out.append(text, byte, from - byte).append(change.text);
    made = made - change.removed + utf16_units(change.text);
    unit = change.at + change.removed;
    byte = to;
  }
  if (made != length) return false;
  out.append(text, byte, std::string::npos);
  text = std::move(out);
  units = length;
  return true;
}

// The same for one change.
inline bool splice_utf16(std::string& text, std::size_t& units, std::size_t at, std::size_t removed,
                         std::string_view insert, std::size_t length) {
  return splice_utf16(text, units, {Utf16Change{at, removed, std::string(insert)}}, length);
}

}  // namespace hostkit
