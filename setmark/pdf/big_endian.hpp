// Unsigned integers appended to binary data (font tables, ICC profiles, sampled functions)
// most significant byte first.
#pragma once
#include <cstdint>
#include <string>

namespace setmark::pdf {

inline void put_u16(std::string& out, std::uint16_t v) {
  out += char(v >> 8);
  out += char(v & 0xFF);
}

inline void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, std::uint16_t(v >> 16));
  put_u16(out, std::uint16_t(v & 0xFFFF));
}

}  // namespace setmark::pdf
