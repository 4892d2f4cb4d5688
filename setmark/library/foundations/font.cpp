/*
 * Loads font faces through FreeType and answers queries from a FontData that copies of a Font
 * share. Font::load opens the face over the given bytes and reads its entry and metrics once; raw
 * tables are copied out on first request and kept. Two locks divide the work: the library's covers
 * opening and closing faces, and each FontData's covers use of its open face. sfnt_table and
 * face_name_by_id take no lock, so their caller must already have the face to itself.
 */
#include "library/foundations/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
#include <mutex>

#include "utils/cow_string.hpp"
#include "utils/hash_cell.hpp"

namespace setmark {

// Builds the alternating runs in one pass over sorted, distinct codepoints. {3, 4, 5, 9} gives [3,
// 3, 3, 1]: skip 3, cover 3, skip 3, cover 1. An empty list gives no runs.
CoverageRuns coverage_from_codepoints(std::vector<std::uint32_t> codepoints) {
  // A face's character maps list their codepoints in order already.
  if (!std::is_sorted(codepoints.begin(), codepoints.end())) std::sort(codepoints.begin(), codepoints.end());
  // A repeat would be smaller than `next`, and the gap `c - next` below would wrap round to a huge
  // run.
  codepoints.erase(std::unique(codepoints.begin(), codepoints.end()), codepoints.end());
  CoverageRuns out;
  // The codepoint after the last one covered, in 64 bits so that the largest 32-bit value plus one
  // does not wrap to 0.
  std::uint64_t next = 0;
  for (std::uint32_t c : codepoints) {
    // With codepoint 0 first, `c == next` holds before any run exists; the empty check sends it to
    // the other branch, which writes the required "not covered" run with length 0.
    if (c == next && !out.runs.empty()) {
      ++out.runs.back();
    } else {
      out.runs.push_back(std::uint32_t(c - next));
      out.runs.push_back(1);
    }
    next = std::uint64_t(c) + 1;
  }
  return out;
}

// Walks the runs, adding up their lengths; odd positions are the covered ones. With [3, 3, 3, 1],
// 4 falls in the run 3..5 and is found, while 7 falls in the gap 6..8 and ends the search.
bool coverage_contains(const CoverageRuns& coverage, std::uint32_t c) {
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < coverage.runs.size(); ++i) {
    std::uint64_t end = start + coverage.runs[i];
    if (i % 2 == 1 && c >= start && c < end) return true;
    if (c < end) return false;
    start = end;
  }
  return false;
}

namespace {

// One FreeType library for the process; making and freeing faces goes through its lock.
struct FtLibrary {
  FT_Library lib = nullptr;
  std::mutex lock;
  // If initialisation fails `lib` stays null, and open_face then refuses every font.
  FtLibrary() { FT_Init_FreeType(&lib); }
  ~FtLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

FtLibrary& ft_library() {
  static FtLibrary* l = new FtLibrary();  // outlives every static Font
  return *l;
}

FT_Face open_face(const Bytes& data, long index) {
  FtLibrary& l = ft_library();
  if (!l.lib || data.size() == 0) return nullptr;
  std::lock_guard g(l.lock);
  FT_Face face = nullptr;
  auto* p = reinterpret_cast<const FT_Byte*>(data.view().data());
  // FreeType does not copy this memory, so the bytes must stay alive and in place until the face
  // is closed.
  if (FT_New_Memory_Face(l.lib, p, FT_Long(data.size()), index, &face) != 0) return nullptr;
  return face;
}

void close_face(FT_Face face) {
  if (!face) return;
  std::lock_guard g(ft_library().lock);
  FT_Done_Face(face);
}

// Decodes big-endian UTF-16 to UTF-8. An odd length or an unpaired surrogate rejects the whole
// string, so a caller never gets a partial name.
std::optional<std::string> decode_utf16be(const unsigned char* p, std::size_t n) {
  if (n % 2) return std::nullopt;
  CowString out;
  for (std::size_t i = 0; i < n; i += 2) {
    char32_t u = char32_t((p[i] << 8) | p[i + 1]);
    if (u >= 0xD800 && u < 0xDC00) {
      if (i + 3 >= n) return std::nullopt;
      char32_t lo = char32_t((p[i + 2] << 8) | p[i + 3]);
      if (lo < 0xDC00 || lo >= 0xE000) return std::nullopt;
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of 2 skips the low half.
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u < 0xE000) {
      return std::nullopt;
    }
    out.push_char(u);
  }
  return std::string(out.view());
}

constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};


// A face of bitmaps only (colour emoji) is not scalable, and FreeType gives it no units per
// em; its head table has them.
std::uint16_t units_per_em_of(FT_Face face, std::string_view head) {
  if (face->units_per_EM) return face->units_per_EM;
  if (head.size() >= 20)
    if (std::uint16_t u = table_u16(head, 18)) return u;
  // Never 0, because read_metrics divides by this value.
  return 1000;
}

// Starts from the defaults of FontMetrics and replaces those the face supplies, scaled to em: 1638
// units at 2048 per em become about 0.8. A missing or short OS/2 table leaves the script and
// strikeout defaults standing.
FontMetrics read_metrics(FT_Face face, std::string_view os2, std::string_view head) {
  FontMetrics m;
  m.units_per_em = units_per_em_of(face, head);
  double upem = double(m.units_per_em);
  auto em = [&](double v) { return v / upem; };
  auto s16 = [&](std::size_t at) { return double(std::int16_t(table_u16(os2, at))); };
  if (FT_IS_SCALABLE(face)) {
    m.ascender = em(face->ascender);
    m.descender = em(face->descender);
    if (face->underline_thickness > 0) {
      m.underline_position = em(face->underline_position);
      m.underline_thickness = em(face->underline_thickness);
    }
  }
  m.overline_position = m.ascender;
  // The last field read in this block is the two bytes at 28, hence 30; table_u16 does no bounds
  // check itself.
  if (os2.size() >= 30) {
    if (s16(12) > 0) m.subscript_size = em(s16(12));
    m.subscript_shift = em(s16(16));
    if (s16(20) > 0) m.superscript_size = em(s16(20));
    m.superscript_shift = em(s16(24));
    if (s16(26) > 0) {
      m.strikeout_thickness = em(s16(26));
      m.strikeout_position = em(s16(28));
    }
  }
  m.strikeout_thickness = m.strikeout_thickness > 0 ? m.strikeout_thickness : m.underline_thickness;
  // The x-height and cap height exist only from version 2 of the table. Otherwise they are
  // estimated from the ascender; the default ascender 0.8 gives 0.7 and 0.5, the same as the
  // struct's defaults.
  if (os2.size() >= 90 && table_u16(os2, 0) >= 2) {
    if (s16(86) > 0) m.x_height = em(s16(86));
    if (s16(88) > 0) m.cap_height = em(s16(88));
  } else {
    m.cap_height = m.ascender * 0.875;
    m.x_height = m.ascender * 0.625;
  }
  return m;
}

}  // namespace

void decode_mac_roman(std::span<const std::uint8_t> bytes, std::string& out) {
  CowString text;
  for (std::uint8_t b : bytes) text.push_char(b < 0x80 ? char32_t(b) : char32_t(kMacRoman[b - 0x80]));
  out += text.view();
}

// The shared state behind Font. The destructor body runs before the members are destroyed, so the
// face is closed while the bytes it reads from still exist.
struct FontData {
  Bytes bytes;
  std::uint32_t index = 0;
  FT_Face face = nullptr;
  FaceEntry entry;
  FontMetrics metrics;
  mutable HashCell hash;    // of the bytes' hash and the index, 0 until first asked
  mutable std::mutex lock;  // use of the face
  mutable std::map<std::uint32_t, std::string> tables;
  ~FontData() { close_face(face); }
};

std::optional<Font> Font::load(Bytes data, std::uint32_t index) {
  FT_Face face = open_face(data, long(index));
  if (!face) return std::nullopt;
  auto d = std::make_shared<FontData>();
  d->bytes = std::move(data);
  d->index = index;
  d->face = face;
  std::optional<FaceEntry> entry = face_entry_from_face(face);
  // Returning here releases `d`, whose destructor closes the face. No face lock is needed during
  // loading, since no other thread can see `d` yet.
  if (!entry) return std::nullopt;
  d->entry = std::move(*entry);
  d->metrics = read_metrics(face, sfnt_table(face, sfnt_tag("OS/2")), sfnt_table(face, sfnt_tag("head")));
  return Font(std::move(d));
}

std::uint32_t Font::face_count(const Bytes& data) {
  // A negative index asks FreeType only to recognise the file and report its face count; the face
  // it returns must still be closed.
  FT_Face face = open_face(data, -1);
  if (!face) return 0;
  auto n = std::uint32_t(face->num_faces);
  close_face(face);
  return n;
}

const Bytes& Font::data() const { return d_->bytes; }
std::uint32_t Font::index() const { return d_->index; }

// Computed once per face: every glyph run of a frame hash feeds it. The face's bytes and
// index never change after loading, so the cell is never cleared.
u128 Font::hash128() const {
  return d_->hash.get_or_compute([&] {
    Hasher128 h;
    h.write_u128(d_->bytes.content_hash());
    h.write_u32(d_->index);
    return h.finish();
  });
}

const FaceEntry& Font::info() const { return d_->entry; }
const FontMetrics& Font::metrics() const { return d_->metrics; }

// Copies a table on first request and serves later ones from the map. Entries are never erased and
// map nodes do not move, so the returned view stays valid while any copy of this Font lives. An
// absent table is remembered as an empty string.
std::string_view Font::table(std::string_view tag) const {
  std::uint32_t t = sfnt_tag(tag);
  std::lock_guard g(d_->lock);
  auto it = d_->tables.find(t);
  if (it == d_->tables.end()) it = d_->tables.emplace(t, sfnt_table(d_->face, t)).first;
  return it->second;
}

std::optional<std::string> Font::name(std::uint16_t name_id) const {
  std::lock_guard g(d_->lock);
  return face_name_by_id(d_->face, name_id);
}

std::uint32_t Font::glyph_index(char32_t c) const {
  std::lock_guard g(d_->lock);
  return FT_Get_Char_Index(d_->face, FT_ULong(c));
}

// The lock is not recursive and is held while `f` runs, so `f` must not call table, has_table,
// name or glyph_index on this Font or a copy of it: that would deadlock. The face pointer must not
// be used after `f` returns.
void Font::with_face(const std::function<void(FT_FaceRec_*)>& f) const {
  std::lock_guard g(d_->lock);
  f(d_->face);
}

// Pads short tags with spaces, as sfnt tags require ("cvt" becomes "cvt "), and ignores characters
// past the fourth.
std::uint32_t sfnt_tag(std::string_view tag) {
  char t[4] = {' ', ' ', ' ', ' '};
  for (std::size_t i = 0; i < 4 && i < tag.size(); ++i) t[i] = tag[i];
  return FT_MAKE_TAG(t[0], t[1], t[2], t[3]);
}

std::string sfnt_table(FT_FaceRec_* face, std::uint32_t tag) {
  FT_ULong len = 0;
  // With no buffer and a length of 0, FreeType reports the table's full size, which the second
  // call then fills. A failure in either call looks the same as an absent table.
  if (!face || !FT_IS_SFNT(face) || FT_Load_Sfnt_Table(face, tag, 0, nullptr, &len) != 0 || len == 0) return {};
  std::string out(len, '\0');
  if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(out.data()), &len) != 0) return {};
  out.resize(len);
  return out;
}

// Copies of one Font match by pointer at once. Separately loaded ones compare the cheap index
// first, then content hashes rather than the bytes themselves.
bool operator==(const Font& a, const Font& b) {
  if (a.d_ == b.d_) return true;
  return a.d_->index == b.d_->index && a.d_->bytes.content_hash() == b.d_->bytes.content_hash();
}

std::optional<std::string> face_name_by_id(FT_FaceRec_* face, std::uint16_t name_id) {
  if (!face || !FT_IS_SFNT(face)) return std::nullopt;
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName rec;
    if (FT_Get_Sfnt_Name(face, i, &rec) != 0 || rec.name_id != name_id) continue;
    bool unicode = rec.platform_id == TT_PLATFORM_APPLE_UNICODE ||
                   (rec.platform_id == TT_PLATFORM_MICROSOFT &&
                    (rec.encoding_id == 0 || rec.encoding_id == 1));
    if (unicode) {
      // A record that does not decode is passed over, and the search goes on to later records with
      // the same id.
      if (auto s = decode_utf16be(rec.string, rec.string_len)) return s;
    } else if (rec.platform_id == TT_PLATFORM_MACINTOSH && rec.encoding_id == 0) {
      std::string out;
      decode_mac_roman(std::span<const std::uint8_t>(rec.string, rec.string_len), out);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace setmark
