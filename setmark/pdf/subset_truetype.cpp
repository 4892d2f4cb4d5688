// TrueType subsetting: glyf, loca, hmtx, maxp, head and hhea rebuilt for the listed
// glyphs (composite parts appended and renumbered); hinting tables kept as they are.
#include <algorithm>
#include <map>

#include "pdf/subset.hpp"

namespace setmark::pdf {

namespace {

// Builds a new TrueType file around a chosen list of glyphs. The table directory is read first,
// then glyph outlines are gathered in a list that grows while it is walked, as composite glyphs
// pull in their parts. From the final order come the outlines, their offsets and the metrics, and
// the counts in the headers are patched to match. The tables are then written in tag order, and
// the checksum of the whole file goes in last.
struct MalformedTrueType {};

// A big-endian number of up to 4 bytes; a read past the end throws.
std::uint32_t rd(std::string_view d, std::size_t at, int bytes) {
  if (at + std::size_t(bytes) > d.size()) throw MalformedTrueType{};
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | (unsigned char)d[at + std::size_t(i)];
  return v;
}
void wr(std::string& o, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) o += char((v >> (8 * i)) & 0xFF);
}
// Overwrites in place without a range check, so the caller must know that the bytes exist.
void patch(std::string& o, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) o[at + std::size_t(i)] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
}

// Sums big-endian 32-bit words, wrapping on overflow, with a short last word filled up by zeros.
// The bytes 0 0 0 1 2 give 1 + 0x02000000.
std::uint32_t checksum(std::string_view t) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < t.size(); i += 4) {
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < t.size() ? (unsigned char)t[i + k] : 0u);
    sum += w;
  }
  return sum;
}

}  // namespace

std::expected<std::string, SubsetError> subset_truetype(std::string_view file, std::uint32_t face_index,
                                                        const std::vector<std::uint16_t>& glyphs) {
  try {
    std::size_t base = 0;
    // A collection lists its faces' offsets from byte 12, so face 2 is found at byte 20. For a
    // single font face_index is not looked at.
    if (file.substr(0, 4) == "ttcf") {
      if (face_index >= rd(file, 8, 4)) return std::unexpected(SubsetError::Malformed);
      base = rd(file, 12 + 4 * face_index, 4);
    }
    std::map<std::string, std::string_view> tables;
    std::size_t count = rd(file, base + 4, 2);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t rec = base + 12 + 16 * i;
      std::string tag(file.substr(rec, 4));
      std::size_t off = rd(file, rec + 8, 4), len = rd(file, rec + 12, 4);
      if (off + len > file.size()) throw MalformedTrueType{};
      // Table offsets count from the start of the file, even inside a collection, so `base` is not
      // added.
      tables[tag] = file.substr(off, len);
    }
    for (auto t : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"})
      if (!tables.count(t)) return std::unexpected(SubsetError::UnknownKind);
    std::string_view head = tables["head"], hhea = tables["hhea"], hmtx = tables["hmtx"], maxp = tables["maxp"];
    std::string_view loca = tables["loca"], glyf = tables["glyf"];
    bool long_loca = rd(head, 50, 2) == 1;
    std::size_t num_glyphs = rd(maxp, 4, 2);
    std::size_t num_hmetrics = rd(hhea, 34, 2);
    // Glyph g lies between loca entries g and g + 1. The short form stores halves: 10 and 25 mean
    // bytes 20 to 50. Equal entries are a glyph without an outline.
    auto glyph_data = [&](std::size_t g) -> std::string_view {
      if (g >= num_glyphs) throw MalformedTrueType{};
      std::size_t a = long_loca ? rd(loca, 4 * g, 4) : 2 * rd(loca, 2 * g, 2);
      std::size_t b = long_loca ? rd(loca, 4 * g + 4, 4) : 2 * rd(loca, 2 * g + 2, 2);
      if (b < a || b > glyf.size()) throw MalformedTrueType{};
      return glyf.substr(a, b - a);
    };
    // The glyph order: the list, then composite parts in order of discovery.
    std::vector<std::uint16_t> order = glyphs;
    std::map<std::uint16_t, std::uint16_t> new_id;
    // For a glyph listed twice the first position wins, and composites refer to that one; both
    // positions still get an outline.
    for (std::size_t i = 0; i < order.size(); ++i) new_id.emplace(order[i], std::uint16_t(i));
    std::vector<std::string> bodies;
    // The size is read again each round, so appended parts are visited too, including parts of
    // parts. A known glyph is not appended again, so the walk ends.
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order.size() > 0xFFFF) return std::unexpected(SubsetError::Overflow);
      std::string body(glyph_data(order[i]));
      // A negative contour count marks a composite, whose part records start after the 10-byte
      // header.
      if (body.size() >= 10 && std::int16_t(rd(body, 0, 2)) < 0) {
        std::size_t p = 10;
        for (;;) {
          std::uint32_t flags = rd(body, p, 2);
          std::uint16_t part = std::uint16_t(rd(body, p + 2, 2));
          auto [it, fresh] = new_id.emplace(part, std::uint16_t(order.size()));
          if (fresh) order.push_back(part);
          // The new number has the same width, so the rest of the body keeps its place.
          patch(body, p + 2, it->second, 2);
          // Bit 1 makes the two arguments words instead of bytes, and the scale bits add 2, 4 or 8
          // bytes. Flags 0x21 advance by 8 and, through 0x20, announce another part.
          p += 4 + ((flags & 1) ? 4 : 2);
          if (flags & 8) p += 2;
          else if (flags & 0x40) p += 4;
          else if (flags & 0x80) p += 8;
          if (!(flags & 0x20)) break;
        }
      }
      while (body.size() % 4) body += '\0';
      bodies.push_back(std::move(body));
    }
    std::size_t n = order.size();
    std::string new_glyf, new_loca, new_hmtx;
    for (std::size_t i = 0; i < n; ++i) {
      wr(new_loca, std::uint32_t(new_glyf.size()), 4);
      new_glyf += bodies[i];
      std::size_t g = order[i];
      // Glyphs beyond the full metrics share the last advance and store just a side bearing. With
      // 3 full metrics, glyph 5 takes its advance from byte 8 and its bearing from byte 16.
      std::size_t m = std::min(g, num_hmetrics - 1);
      wr(new_hmtx, rd(hmtx, 4 * m, 2), 2);
      std::size_t lsb_at = g < num_hmetrics ? 4 * g + 2 : 4 * num_hmetrics + 2 * (g - num_hmetrics);
      wr(new_hmtx, lsb_at + 2 <= hmtx.size() ? rd(hmtx, lsb_at, 2) : 0, 2);
    }
    // One entry more than there are glyphs, so that the last one has an end.
    wr(new_loca, std::uint32_t(new_glyf.size()), 4);
    std::string new_head(head), new_hhea(hhea), new_maxp(maxp);
    // The file's checksum has to be taken with this field at zero; the last patch fills it.
    patch(new_head, 8, 0, 4);
    // The offsets above were written in the long form, whichever form the source had.
    patch(new_head, 50, 1, 2);
    // Each glyph now has a full metric, so this count equals the glyph count.
    patch(new_hhea, 34, std::uint32_t(n), 2);
    patch(new_maxp, 4, std::uint32_t(n), 2);

    // The map sorts by tag, the order a table directory must have.
    std::map<std::string, std::string> out_tables;
    out_tables["head"] = new_head;
    out_tables["hhea"] = new_hhea;
    out_tables["maxp"] = new_maxp;
    out_tables["hmtx"] = new_hmtx;
    out_tables["loca"] = new_loca;
    out_tables["glyf"] = new_glyf;
    for (auto t : {"cvt ", "fpgm", "prep", "OS/2", "post"})
      if (tables.count(t)) out_tables[t] = std::string(tables[t]);
    if (out_tables.count("post") && out_tables["post"].size() >= 32) {
      // Version 3: no glyph names.
      out_tables["post"].resize(32);
      patch(out_tables["post"], 0, 0x00030000, 4);
    }

    std::string out;
    std::size_t nt = out_tables.size();
    // The largest power of two within the table count, for the directory's search fields. Nine
    // tables give 8 and 3, so the fields are 128, 3 and 16.
    std::size_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= nt) {
      pow2 *= 2;
      ++log2;
    }
    wr(out, 0x00010000, 4);
    wr(out, std::uint32_t(nt), 2);
    wr(out, std::uint32_t(pow2 * 16), 2);
    wr(out, std::uint32_t(log2), 2);
    wr(out, std::uint32_t(nt * 16 - pow2 * 16), 2);
    std::size_t offset = 12 + 16 * nt;
    std::string data;
    for (auto& [tag, t] : out_tables) {
      out += tag;
      wr(out, checksum(t), 4);
      // Taken before the table is appended. Padding keeps the next offset a multiple of 4, while
      // the recorded length leaves it out.
      wr(out, std::uint32_t(offset + data.size()), 4);
      wr(out, std::uint32_t(t.size()), 4);
      data += t;
      while (data.size() % 4) data += '\0';
    }
    out += data;
    std::size_t head_at = offset;
    // Repeats the padding of the loop above to find where head landed.
    for (auto& [tag, t] : out_tables) {
      if (tag == "head") break;
      head_at += (t.size() + 3) / 4 * 4;
    }
    patch(out, head_at + 8, 0xB1B0AFBAu - checksum(out), 4);
    return out;
  } catch (const MalformedTrueType&) {
    return std::unexpected(SubsetError::Malformed);
  }
}

}  // namespace setmark::pdf
