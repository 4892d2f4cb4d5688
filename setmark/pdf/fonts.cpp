// Fonts as composite CID fonts: subset programs, widths, descriptors and ToUnicode maps.
#include <cmath>
#include <algorithm>
#include <mutex>

#include "pdf/export_parts.hpp"
#include "realize/memo.hpp"
#include "pdf/subset.hpp"
#include "utils/timing.hpp"
#include "utils/utf8.hpp"

namespace setmark::pdf {

namespace {

// Takes the lowest digits * 4 bits of v, high digit first and zero-padded, so 0x1F with four
// digits becomes "001F". Bits above that are dropped, so the caller must pick enough digits for
// the value.
void hex4(std::string& o, std::uint32_t v, int digits) {
  static const char* hex = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) o += hex[(v >> (4 * i)) & 15];
}

// ToUnicode targets are UTF-16BE, so a code point past the basic plane needs a surrogate pair.
// U+1F600 leaves 0xF600 after the subtraction: the top ten bits give D83D, the low ten DE00, and
// the text reads "D83DDE00".
std::string utf16_hex(std::string_view text) {
  std::string o;
  std::size_t i = 0;
  while (i < text.size()) {
    auto d = utf8::decode(text, i);
    i += d.len;
    char32_t c = d.ch;
    if (c >= 0x10000) {
      c -= 0x10000;
      hex4(o, 0xD800 + (c >> 10), 4);
      hex4(o, 0xDC00 + (c & 0x3FF), 4);
    } else {
      hex4(o, c, 4);
    }
  }
  return o;
}

// Reads n bytes as a big-endian unsigned number without a bounds check, so callers test the table
// size first. Signed fields need a cast to the matching width afterwards.
std::uint32_t be(std::string_view t, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | (unsigned char)t[at + std::size_t(i)];
  return v;
}

}  // namespace

std::string unicode_cmap(const std::vector<std::pair<std::uint32_t, std::string>>& entries, int code_bytes) {
  std::string o =
      "%!PS-Adobe-3.0 Resource-CMap\n%%DocumentNeededResources: procset CIDInit\n%%IncludeResource: procset "
      "CIDInit\n%%BeginResource: CMap Custom\n%%Title: (Custom Adobe Identity 0)\n%%Version: 1\n%%EndComments\n"
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo 3 dict dup begin\n"
      "    /Registry (Adobe) def\n    /Ordering (Identity) def\n    /Supplement 0 def\nend def\n"
      "/CMapName /Custom def\n/CMapVersion 1 def\n/CMapType 0 def\n/WMode 0 def\n1 begincodespacerange\n";
  // The codespace width has to agree with the digits written for each code below, or a reader
  // would split the shown strings differently.
  o += code_bytes == 2 ? "<0000> <FFFF>\n" : "<00> <FF>\n";
  o += "endcodespacerange\n";
  std::string pending;
  std::size_t count = 0;
  auto flush = [&] {
    if (!count) return;
    o += std::to_string(count) + " beginbfchar\n" + pending + "endbfchar\n";
    pending.clear();
    count = 0;
  };
  for (auto& [code, text] : entries) {
    // A code without text gets no mapping and does not count towards the block.
    if (text.empty()) continue;
    pending += '<';
    hex4(pending, code, code_bytes * 2);
    pending += "> <" + utf16_hex(text) + ">\n";
    // A bfchar block may hold at most 100 entries and must state its count up front, so entries
    // gather in pending until a block is full. 250 entries give blocks of 100, 100 and 50, the
    // last from the flush after the loop.
    if (++count == 100) flush();
  }
  flush();
  o += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n%%EndResource\n%%EOF";
  return o;
}

namespace {
// Six letters from the hash, "+", and the PostScript name.
std::string tag_and_name(u128 v, std::string_view ps) {
  // The letters are base-26 digits of the hash, lowest first, so equal hashes give equal tags. The
  // name is cut at 109 bytes because 6 letters, the plus sign, 109 bytes and the 11 of
  // "-Identity-H" make 127, the classic length limit of a PDF name.
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += char('A' + int(v % 26));
    v /= 26;
  }
  return tag + "+" + std::string(ps.substr(0, 109));
}
}  // namespace

namespace {
// The glyph texts of a font: the count of glyphs shown, then per glyph its id and first
// text, in ascending glyph id; then, when some glyph stood for more texts, their count and
// per CID its number, glyph and text.
void hash_glyph_texts(Hasher128& h, const FontUse& use) {
  std::uint64_t shown = 0;
  for (auto c : use.cid_by_glyph) shown += c != FontUse::kNoCid;
  h.write_u64(shown);
  bool others = false;
  use.for_each_text([&](std::uint16_t g, std::uint16_t cid, const std::string& t) {
    // The first text whose CID differs from the glyph's own CID switches to the longer form for
    // the rest of the walk. Fonts where each glyph has a single text thus hash without any CIDs.
    if (!others && use.cid_by_glyph[g] != cid) {
      others = true;
      h.write_u64(use.other_cids.size());
    }
    if (others) h.write_u16(cid);
    h.write_u16(g);
    h.write_bytes(t.data(), t.size());
    // 0xFF never occurs in UTF-8, so it marks the end of a text unambiguously and neighbouring
    // texts cannot run together in the hash.
    h.write_u8(0xFF);
  });
}
}  // namespace

// The glyph texts go into the hash beside the name, so two uses of one font with different glyphs
// or texts get different tags.
std::string tagged_font_name(const FontUse& use) {
  std::string ps = use.font.name(6).value_or("unknown");
  Hasher128 h;
  h.write_bytes(ps.data(), ps.size());
  h.write_u8(0xFF);
  hash_glyph_texts(h, use);
  return tag_and_name(h.finish(), ps);
}

// Takes the glyphs by value and sorts that copy, so the tag depends on which glyphs are used and
// not on their order of first use.
std::string tagged_type3_name(const Font& font, std::vector<std::uint16_t> glyphs) {
  std::string ps = font.name(6).value_or("unknown");
  std::sort(glyphs.begin(), glyphs.end());
  Hasher128 h;
  h.write_bytes(ps.data(), ps.size());
  h.write_u8(0xFF);
  h.write_u64(glyphs.size());
  for (auto g : glyphs) h.write_u16(g);
  return tag_and_name(h.finish(), ps);
}

namespace {

// Subset programs, process-wide by font and glyph list.
using SubsetResult = std::shared_ptr<const std::expected<std::string, SubsetError>>;
// The order of cids is part of the key, because a glyph's position in the list is its CID. A
// failed subset is stored like a good one, so the same font and list report the same error again
// without another attempt.
SubsetResult cached_font_subset(const Font& font, const std::vector<std::uint16_t>& cids) {
  static auto* cache = new KeyedMemoCache<SubsetResult>();
  Hasher128 h;
  h.write_u128(font.hash128());
  h.write_u64(cids.size());
  for (auto c : cids) h.write_u16(c);
  u128 key = h.finish();
  if (auto hit = cache->lookup(key)) return *hit;
  std::expected<std::string, SubsetError> out;
  std::string_view cff = font.table("CFF ");
  if (!cff.empty()) {
    out = subset_cff(cff, cids);
  } else if (font.has_table("CFF2")) {
    out = std::unexpected(SubsetError::Unsupported);
  } else {
    out = subset_truetype(font.data().view(), font.index(), cids);
  }
  // Only a successful program is compressed; the stream object that receives it must therefore
  // declare FlateDecode.
  if (out) out = deflate_bytes(*out);
  return cache->insert(key, std::make_shared<const std::expected<std::string, SubsetError>>(std::move(out)));
}

// The deflated ToUnicode program of a font's glyph texts under its CIDs, process-wide.
std::shared_ptr<const std::string> cached_cid_tounicode(const FontUse& use) {
  static auto* cache = new KeyedMemoCache<std::shared_ptr<const std::string>>();
  Hasher128 h;
  hash_glyph_texts(h, use);
  // The glyph texts alone do not always carry CIDs, so the glyph list is hashed too: it fixes
  // which CID each glyph has in the program.
  h.write_u64(use.cids.size());
  for (auto c : use.cids) h.write_u16(c);
  u128 key = h.finish();
  if (auto hit = cache->lookup(key)) return *hit;
  std::vector<std::pair<std::uint32_t, std::string>> entries;
  use.for_each_text([&](std::uint16_t, std::uint16_t cid, const std::string& t) { entries.emplace_back(cid, t); });
  return cache->insert(key, std::make_shared<const std::string>(deflate_bytes(unicode_cmap(entries, 2))));
}

// Turns a fraction of the em into the thousandths that PDF font metrics use, so 1024 / 2048
// becomes 500. NaN, such as 0 / 0 from a font with no em size, becomes 0.
float em1000(double v) {
  if (v != v) v = 0;
  return float(v) * 1000.0f;
}

}  // namespace

// hmtx holds n four-byte records that start with the advance, where n is the last field of hhea.
// Glyphs past the end share the last record: with n = 3, glyph 10 reads record 2 at byte 8 and
// hmtx needs at least 10 bytes. Missing or short tables give nullopt.
std::optional<std::uint16_t> font_advance_units(const Font& font, std::uint16_t glyph) {
  std::string_view hhea = font.table("hhea"), hmtx = font.table("hmtx");
  std::size_t n = hhea.size() >= 36 ? table_u16(hhea, 34) : 0;
  if (n == 0) return std::nullopt;
  std::size_t m = std::min<std::size_t>(glyph, n - 1);
  if (4 * m + 2 > hmtx.size()) return std::nullopt;
  return table_u16(hmtx, 4 * m);
}

void write_font_descriptor_entries(Dict& d, const Font& font) {
  std::int64_t flags = 4 + 131072;
  std::string_view post = font.table("post"), os2 = font.table("OS/2"), head = font.table("head");
  if (post.size() >= 16 && be(post, 12, 4) != 0) flags += 1;
  if (auto ps = font.name(6); ps && ps->find("Serif") != std::string::npos) flags += 2;
  if (os2.size() >= 64 && (be(os2, 62, 2) & 1)) flags += 64;
  d.integer("Flags", flags);
  std::vector<float> bbox(4, 0.0f);
  if (head.size() >= 44) {
    double upem = font.metrics().units_per_em;
    // The four head bounds are signed 16-bit values, and the cast restores the sign that be drops;
    // without it a descent of -200 would read as 65336.
    for (int i = 0; i < 4; ++i) bbox[std::size_t(i)] = em1000(double(std::int16_t(be(head, 36 + 2 * std::size_t(i), 2))) / upem);
  }
  d.reals("FontBBox", bbox);
  float italic = 0;
  // The angle is a signed 16.16 number, so 0xFFF40000 becomes -12 degrees.
  if (post.size() >= 8) italic = float(double(std::int32_t(be(post, 4, 4))) / 65536.0);
  d.real("ItalicAngle", italic);
  const auto& m = font.metrics();
  d.real("Ascent", em1000(m.ascender)).real("Descent", em1000(m.descender)).real("CapHeight", em1000(m.cap_height));
  float weight = os2.empty() ? 400.0f : os2.size() < 6 ? 0.0f : float(be(os2, 4, 2));
  // Estimates the stem width from the weight class, as the font does not state one here: 400 gives
  // 95.4 and 700 gives 168.6.
  d.real("StemV", 10.0f + 0.244f * (weight - 50.0f));
}

// Fills the two process-wide caches ahead of emit_cid_fonts, which asks for the same keys. The
// results are ignored here; a subset error stays in the cache and is reported when the font is
// written.
void prepare_font_programs(const FontUse& use) {
  {
    TimedScope s("subset font");
    cached_font_subset(use.font, use.cids);
  }
  TimedScope s("create cmap");
  cached_cid_tounicode(use);
}

// Writes five linked objects per font: the Type0 font, its CID font, the descriptor, the ToUnicode
// map and the program. An error in any font ends the call without a chunk.
Result<ObjectChunk> emit_cid_fonts(ExportRun& run) {
  TimedScope scope("write fonts");
  ObjectChunk c;
  for (auto& use : run.resources.font_table->fonts) {
    const Font& font = use.font;
    // Fonts are written once per run, keyed by their hash, and font_refs hands the Type0 reference
    // to later users.
    if (run.font_refs.count(font.hash128())) continue;
    // All references are taken before anything is written, since the dictionaries point at objects
    // that follow them.
    ObjectRef type0 = c.alloc(), cidfont = c.alloc(), descriptor = c.alloc(), tounicode = c.alloc(),
              program = c.alloc();
    run.font_refs.emplace(font.hash128(), type0);
    bool is_cff = font.has_table("CFF ") || font.has_table("CFF2");
    std::string base = tagged_font_name(use);
    // For CFF outlines the Type0 name is the CID font's name plus the encoding name; TrueType
    // fonts use the same name for both.
    std::string type0_name = is_cff ? base + "-Identity-H" : base;

    SubsetResult found;
    {
      TimedScope s("subset font");
      found = cached_font_subset(font, use.cids);
    }
    const auto& subset = *found;
    if (!subset) {
      std::string name = font.name(6).value_or(font.info().family);
      DiagnosticList l;
      l.push_back(SourceDiagnostic::error(
          Span::detached(), "failed to process font " + name + ": " + std::string(subset_error_text(subset.error()))));
      return std::unexpected(std::move(l));
    }

    {
      Dict d = begin_dict_object(c, type0);
      d.name("Type", "Font").name("Subtype", "Type0").name("BaseFont", type0_name).name("Encoding", "Identity-H");
      d.refs("DescendantFonts", {cidfont}).ref("ToUnicode", tounicode);
      end_dict_object(d);
    }
    {
      Dict d = begin_dict_object(c, cidfont);
      d.name("Type", "Font").name("Subtype", is_cff ? "CIDFontType0" : "CIDFontType2").name("BaseFont", base);
      {
        Dict info = d.sub("CIDSystemInfo");
        info.bytes("Registry", "Adobe").bytes("Ordering", "Identity").integer("Supplement", 0);
        info.close();
      }
      d.ref("FontDescriptor", descriptor).integer("DW", 0);
      // CIDs are used directly as glyph indices of the subset program, which only the TrueType
      // kind of CID font has to state.
      if (!is_cff) d.name("CIDToGIDMap", "Identity");
      // Widths in runs of equal values; zero runs are left to DW.
      std::vector<float> widths;
      double upem = font.metrics().units_per_em;
      // The index in widths is the CID, while the advance is looked up by the glyph id of the full
      // font. A glyph without an advance counts as 0.
      for (auto g : use.cids) widths.push_back(em1000(double(font_advance_units(font, g).value_or(0)) / upem));
      std::string w = "[";
      bool first = true;
      // Each run is written as first CID, last CID and width. Widths 500, 500, 0, 600 give the
      // runs 0 1 500 and 3 3 600; CID 2 is left out and falls back to DW, which must stay 0 for
      // this to hold.
      for (std::size_t i = 0; i < widths.size();) {
        std::size_t j = i;
        while (j + 1 < widths.size() && widths[j + 1] == widths[i]) ++j;
        if (widths[i] != 0) {
          if (!first) w += ' ';
          first = false;
          put_int(w, std::int64_t(i));
          w += ' ';
          put_int(w, std::int64_t(j));
          w += ' ';
          put_real(w, widths[i]);
        }
        i = j + 1;
      }
      w += ']';
      d.raw("W", w);
      end_dict_object(d);
    }
    {
      std::shared_ptr<const std::string> cmap;
      {
        TimedScope s("create cmap");
        cmap = cached_cid_tounicode(use);
      }
      Dict d = begin_dict_object(c, tounicode);
      d.name("Type", "CMap").integer("WMode", 0).name("Filter", "FlateDecode");
      end_stream_object(d, *cmap);
    }
    {
      Dict d = begin_dict_object(c, program);
      d.name("Filter", "FlateDecode");
      if (is_cff) d.name("Subtype", "CIDFontType0C");
      end_stream_object(d, *subset);
    }
    {
      Dict d = begin_dict_object(c, descriptor);
      d.name("Type", "FontDescriptor").name("FontName", base);
      write_font_descriptor_entries(d, font);
      // The key has to match the kind of program: FontFile3 takes its format from the stream's
      // Subtype, FontFile2 means TrueType.
      d.ref(is_cff ? "FontFile3" : "FontFile2", program);
      end_dict_object(d);
    }
  }
  return c;
}

}  // namespace setmark::pdf
