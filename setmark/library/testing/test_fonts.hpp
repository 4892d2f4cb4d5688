// Fonts built by tests: an installed font with tables added or replaced, and the small
// colour tables (CPAL palettes, COLR layers) that the colour-glyph tests draw with.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/foundations/font.hpp"

namespace setmark::testing {

inline constexpr std::string_view kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Big-endian numbers appended to font data.
inline void put_u8(std::string& o, unsigned v) { o += char(v & 0xFF); }
inline void put_u16(std::string& o, unsigned v) {
  o += char((v >> 8) & 0xFF);
  o += char(v & 0xFF);
}
inline void put_u24(std::string& o, std::uint32_t v) {
  put_u8(o, v >> 16);
  put_u16(o, v & 0xFFFF);
}
inline void put_u32(std::string& o, std::uint32_t v) {
  put_u16(o, v >> 16);
  put_u16(o, v & 0xFFFF);
}

// (tag, data) of each table.
using FontTables = std::vector<std::pair<std::string, std::string>>;

inline std::string read_font_file(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.size() < 12) throw std::runtime_error(std::string(path) + " is not installed");
  return bytes;
}

// The tables of an sfnt file in directory order.
inline FontTables sfnt_tables(std::string_view file) {
  auto u16 = [&](std::size_t at) { return unsigned((unsigned char)file[at]) << 8 | (unsigned char)file[at + 1]; };
  auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) << 16 | u16(at + 2); };
  FontTables tables;
  for (unsigned i = 0, n = u16(4); i < n; ++i) {
    std::size_t rec = 12 + 16 * i;
    tables.emplace_back(std::string(file.substr(rec, 4)), std::string(file.substr(u32(rec + 8), u32(rec + 12))));
  }
  return tables;
}

// The sfnt checksum of a table: the sum of its big-endian 32-bit words, zero-padded.
inline std::uint32_t sfnt_table_checksum(std::string_view data) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < data.size(); at += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (at + k < data.size() ? (unsigned char)data[at + k] : 0u);
    sum += word;
  }
  return sum;
}

// An sfnt file of the tables (sorted by tag, each padded to four bytes) with their checksums;
// head's whole-file adjustment is left as it was.
inline std::string sfnt_file(std::string_view version, FontTables tables) {
  std::sort(tables.begin(), tables.end());
  std::string out(version.substr(0, 4));
  put_u16(out, unsigned(tables.size()));
  put_u16(out, 0);
  put_u16(out, 0);
  put_u16(out, 0);
  std::size_t at = 12 + 16 * tables.size();
  std::string body;
  for (auto& [tag, data] : tables) {
    out += tag;
    put_u32(out, sfnt_table_checksum(data));
    put_u32(out, std::uint32_t(at + body.size()));
    put_u32(out, std::uint32_t(data.size()));
    body += data;
    while (body.size() % 4) body += '\0';
  }
  return out + body;
}

// The font file with the tables added or replaced; `patch` may change its own tables first.
inline Font font_with_tables(std::string_view path, FontTables extra,
                             const std::function<void(FontTables&)>& patch = {}) {
  std::string src = read_font_file(path);
  FontTables tables = sfnt_tables(src);
  if (patch) patch(tables);
  for (auto& t : extra) {
    std::erase_if(tables, [&](const auto& x) { return x.first == t.first; });
    tables.push_back(std::move(t));
  }
  std::optional<Font> f = Font::load(Bytes(sfnt_file(src, std::move(tables))), 0);
  if (!f) throw std::runtime_error("the built font does not load");
  return *f;
}

inline Font dejavu_with_tables(FontTables extra, const std::function<void(FontTables&)>& patch = {}) {
  return font_with_tables(kDejaVuSansPath, std::move(extra), patch);
}

// A CPAL table with one palette of the colours, each red, green, blue, alpha.
inline std::string cpal_table(const std::vector<std::array<std::uint8_t, 4>>& colours) {
  std::string cpal;
  put_u16(cpal, 0);                     // version
  put_u16(cpal, unsigned(colours.size()));  // entries per palette
  put_u16(cpal, 1);                     // palettes
  put_u16(cpal, unsigned(colours.size()));  // colour records
  put_u32(cpal, 14);                    // records right after the one palette index
  put_u16(cpal, 0);
  for (auto [r, g, b, a] : colours) {
    put_u8(cpal, b);
    put_u8(cpal, g);
    put_u8(cpal, r);
    put_u8(cpal, a);
  }
  return cpal;
}

// A version-0 COLR table: one base glyph drawn as layers of (glyph, palette index), bottom first.
inline std::string colr_v0_table(std::uint16_t base, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& layers) {
  std::string colr;
  put_u16(colr, 0);   // version
  put_u16(colr, 1);   // base glyphs
  put_u32(colr, 14);  // base glyph records
  put_u32(colr, 20);  // layer records
  put_u16(colr, unsigned(layers.size()));
  put_u16(colr, base);
  put_u16(colr, 0);  // first layer
  put_u16(colr, unsigned(layers.size()));
  for (auto [glyph, colour] : layers) {
    put_u16(colr, glyph);
    put_u16(colr, colour);
  }
  return colr;
}

// An SVG table with one document for the glyph.
inline std::string svg_table(std::uint16_t glyph, std::string_view document) {
  std::string svg;
  put_u16(svg, 0);   // version
  put_u32(svg, 10);  // document index
  put_u32(svg, 0);
  put_u16(svg, 1);
  put_u16(svg, glyph);
  put_u16(svg, glyph);
  put_u32(svg, 14);  // from the index
  put_u32(svg, std::uint32_t(document.size()));
  svg += document;
  return svg;
}

// DejaVu Sans whose "A" is drawn as an "O" in blue under the "A" in red (version-0 layers).
inline Font dejavu_red_a_over_blue_o() {
  std::string src = read_font_file(kDejaVuSansPath);
  std::optional<Font> plain = Font::load(Bytes(std::string(src)), 0);
  if (!plain) throw std::runtime_error("DejaVu Sans does not load");
  auto a = std::uint16_t(plain->glyph_index(U'A')), o = std::uint16_t(plain->glyph_index(U'O'));
  return dejavu_with_tables({{"COLR", colr_v0_table(a, {{o, 1}, {a, 0}})},
                             {"CPAL", cpal_table({{255, 0, 0, 255}, {0, 0, 255, 255}})}});
}

}  // namespace setmark::testing
