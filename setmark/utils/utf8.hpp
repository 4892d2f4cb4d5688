// UTF-8 helpers that tolerate malformed input: a byte that does not start a valid
// sequence decodes as U+FFFD of length 1, so every byte belongs to one character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace setmark::utf8 {

struct Decoded {
  char32_t ch;
  std::uint32_t len;
};

inline constexpr char32_t kReplacement = 0xFFFD;

inline Decoded decode(std::string_view s, std::size_t i) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  unsigned char b0 = p[i];
  if (b0 < 0x80) return {b0, 1};
  auto cont = [&](std::size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (cont(1)) return {char32_t(((b0 & 0x1F) << 6) | (p[i + 1] & 0x3F)), 2};
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (cont(1) && cont(2)) {
      char32_t c = ((b0 & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (cont(1) && cont(2) && cont(3)) {
      char32_t c = ((b0 & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                   (p[i + 3] & 0x3F);
      if (c >= 0x10000 && c <= 0x10FFFF) return {c, 4};
    }
  }
  return {kReplacement, 1};
}

// The character that ends right before byte i (i > 0).
inline Decoded decode_prev(std::string_view s, std::size_t i) noexcept {
  for (std::size_t k = 2; k <= 4 && k <= i; ++k) {
    Decoded d = decode(s, i - k);
    if (d.len == k) return d;
  }
  return decode(s, i - 1).len == 1 ? decode(s, i - 1) : Decoded{kReplacement, 1};
}

// Moves i back to the start of the character that contains it.
inline std::size_t floor_boundary(std::string_view s, std::size_t i) noexcept {
  if (i >= s.size()) return s.size();
  for (std::size_t k = 1; k <= 3 && k <= i; ++k) {
    auto b = static_cast<unsigned char>(s[i - k + 1]);
    if ((b & 0xC0) != 0x80) break;
    Decoded d = decode(s, i - k);
    if (d.len > k) return i - k;
  }
  return i;
}

inline std::size_t encoded_len(char32_t c) noexcept {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

inline bool is_scalar(std::uint64_t v) noexcept {
  return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

// Whether every byte belongs to a well-formed sequence (an encoded U+FFFD is valid).
inline bool is_valid(std::string_view s) noexcept {
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decode(s, i);
    if (d.ch == kReplacement && !(d.len == 3 && s.substr(i, 3) == "\xEF\xBF\xBD")) return false;
    i += d.len;
  }
  return true;
}

// The text with every byte that starts no valid sequence replaced by U+FFFD.
inline std::string lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decode(s, i);
    bool bad = d.ch == kReplacement && d.len == 1;
    out += bad ? std::string_view("\xEF\xBF\xBD") : s.substr(i, d.len);
    i += d.len;
  }
  return out;
}

}  // namespace setmark::utf8
