/*
 * Checks what a loaded font face reports about itself, using real DejaVu files from the system
 * font directory. A missing file makes the tests that need it fail, not skip. Tests that need an
 * unusual face edit a copy of the bytes in memory and load that, so the installed files stay
 * untouched. The remaining tests call plain helpers on small inputs: shortening family names,
 * packing code points into runs and decoding Mac Roman bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "library/foundations/font.hpp"

using namespace setmark;

namespace {

// The trailing slash is needed, since file names are appended directly.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

Bytes read_file(const std::string& path) {
  // Binary mode keeps the bytes exact. A file that cannot be opened gives empty bytes and no
  // error, so callers have to check the size.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return Bytes(s.str());
}

Font load(const std::string& name) {
  Bytes data = read_file(std::string(kDejaVu) + name);
  // Recording a failure does not stop the function; it only names the package to install. The
  // throw below then ends the test, because empty bytes give no font.
  if (data.size() == 0) ADD_FAILURE() << "missing " << name << " (package fonts-dejavu)";
  auto f = Font::load(data, 0);
  if (!f) throw std::runtime_error("not a font: " + name);
  return *f;
}

TEST(Font, NotAFontYieldsNothing) {
  EXPECT_FALSE(Font::load(Bytes(std::string("not a font at all")), 0));
  EXPECT_FALSE(Font::load(Bytes(), 0));
  EXPECT_EQ(Font::face_count(Bytes(std::string("xx"))), 0u);
}

TEST(Font, EntriesReadFromTheFace) {
  // Condensed and regular serif share the family name and differ only in stretch, 875 against
  // 1000, just as bold differs from regular only in weight.
  struct Case {
    const char* file;
    const char* family;
    FontStyle style;
    std::uint16_t weight;
    std::uint16_t stretch;
    std::uint32_t flags;
  } cases[] = {
      {"DejaVuSans.ttf", "DejaVu Sans", FontStyle::Normal, 400, 1000, 0},
      {"DejaVuSans-Bold.ttf", "DejaVu Sans", FontStyle::Normal, 700, 1000, 0},
      {"DejaVuSans-Oblique.ttf", "DejaVu Sans", FontStyle::Italic, 400, 1000, 0},  // fsSelection ITALIC
      {"DejaVuSansMono.ttf", "DejaVu Sans Mono", FontStyle::Normal, 400, 1000, kFaceMonospace},
      {"DejaVuSerif.ttf", "DejaVu Serif", FontStyle::Normal, 400, 1000, kFaceSerif},
      {"DejaVuSerifCondensed.ttf", "DejaVu Serif", FontStyle::Normal, 400, 875, kFaceSerif},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Font f = load(c.file);
    EXPECT_EQ(f.info().family, c.family);
    EXPECT_EQ(f.info().variant.style, c.style);
    EXPECT_EQ(f.info().variant.weight, c.weight);
    EXPECT_EQ(f.info().variant.stretch, c.stretch);
    EXPECT_EQ(f.info().flags, c.flags);
  }
}

TEST(Font, CoverageNamesAndTables) {
  Font f = load("DejaVuSans.ttf");
  EXPECT_TRUE(coverage_contains(f.info().coverage, 'A'));
  EXPECT_TRUE(coverage_contains(f.info().coverage, 0x00E9));
  EXPECT_FALSE(coverage_contains(f.info().coverage, 0x4E00));  // no CJK
  EXPECT_EQ(f.name(6).value_or(""), "DejaVuSans");
  EXPECT_FALSE(f.name(999));
  EXPECT_FALSE(f.table("OS/2").empty());
  // A table the face lacks comes back empty, not as an error.
  EXPECT_TRUE(f.table("COLR").empty());
  EXPECT_NE(f.glyph_index('A'), 0u);
  // Index 0 means that the face has no glyph for the character, in line with the coverage check
  // above.
  EXPECT_EQ(f.glyph_index(0x4E00), 0u);
  EXPECT_EQ(f.metrics().units_per_em, 2048);
  EXPECT_GT(f.metrics().ascender, 0.5);
  // The descender is negative, so a line's height is the ascender minus the descender.
  EXPECT_LT(f.metrics().descender, 0);
}

TEST(Font, IdentityIsBytesThenIndex) {
  Bytes data = read_file(std::string(kDejaVu) + "DejaVuSans.ttf");
  // A second buffer with the same contents, so equality cannot come from sharing memory.
  Bytes copy(std::string(data.view()));
  auto a = Font::load(data, 0), b = Font::load(copy, 0);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(*a == *b);
  EXPECT_EQ(a->hash128(), b->hash128());
  Font other = load("DejaVuSans-Bold.ttf");
  EXPECT_FALSE(*a == other);
  EXPECT_NE(a->hash128(), other.hash128());
  EXPECT_EQ(a->index(), 0u);
  EXPECT_EQ(a->data().size(), data.size());
}

// The identity is kept in the face after its first use: it stays the digest of the bytes'
// hash and the index, is shared by copies, and a face of other bytes or another index has
// its own.
TEST(Font, KeptIdentityIsTheDigestOfBytesAndIndex) {
  // Order and width of the two writes are part of the identity: first the 128-bit content hash,
  // then the index as 32 bits.
  auto digest = [](const Bytes& data, std::uint32_t index) {
    Hasher128 h;
    h.write_u128(data.content_hash());
    h.write_u32(index);
    return h.finish();
  };
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSerif.ttf"}) {
    SCOPED_TRACE(name);
    Font f = load(name);
    // Copied before any identity is asked for. The first call on f computes it, the second must
    // return the same value, and the copy must agree with both.
    Font copy = f;
    EXPECT_EQ(f.hash128(), digest(f.data(), 0));
    EXPECT_EQ(f.hash128(), digest(f.data(), 0));
    EXPECT_EQ(copy.hash128(), f.hash128());
    EXPECT_NE(f.hash128(), digest(f.data(), 1));
  }
  // A face loaded again from changed bytes is a new face with a new identity.
  Bytes data = read_file(std::string(kDejaVu) + "DejaVuSans.ttf");
  std::string changed(data.view());
  auto a = Font::load(data, 0);
  ASSERT_TRUE(a);
  u128 before = a->hash128();
  // Flipping one bit always changes the byte, so the contents are sure to differ.
  changed[changed.size() - 1] ^= 0x01;  // the last byte lies in a table FreeType does not check
  auto b = Font::load(Bytes(changed), 0);
  ASSERT_TRUE(b);
  EXPECT_NE(b->hash128(), before);
  EXPECT_EQ(b->hash128(), digest(b->data(), 0));
  EXPECT_EQ(a->hash128(), before);
}

// The face's bytes with the records of `name_id` on platform `from` moved to another
// platform and encoding in its naming table (the names' bytes stay as they are).
std::string with_name_records_moved(std::string font, std::uint16_t name_id, std::uint16_t from,
                                    std::uint16_t platform, std::uint16_t encoding) {
  // Font files are big-endian. The cast to an unsigned byte comes first because char may be
  // signed, and a byte such as 0xFF would otherwise spread its sign bit over the high half.
  auto u16 = [&](std::size_t at) { return std::uint16_t(std::uint8_t(font[at]) << 8 | std::uint8_t(font[at + 1])); };
  auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) << 16 | u16(at + 2); };
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    font[at] = char(v >> 8);
    font[at + 1] = char(v & 0xFF);
  };
  // The table count sits at byte 4 and the 16-byte directory entries start at byte 12, so the
  // third one (t = 2) is at 44. An entry holds its table's offset 8 bytes in.
  for (std::size_t t = 0; t < u16(4); ++t) {
    std::size_t entry = 12 + 16 * t;
    if (font.compare(entry, 4, "name") != 0) continue;
    std::size_t table = u32(entry + 8);
    for (std::size_t r = 0; r < u16(table + 2); ++r) {
      // A 6-byte header precedes the 12-byte records, so record 3 starts 42 bytes into the table.
      // Platform is at 0, encoding at 2 and name id at 6.
      std::size_t rec = table + 6 + 12 * r;
      if (u16(rec + 6) != name_id || u16(rec) != from) continue;
      // Only these four bytes change and lengths stay, so no offset needs adjusting. Checksums are
      // left as they were, and the tests rely on the face still loading.
      put16(rec, platform);
      put16(rec + 2, encoding);
    }
  }
  return font;
}

// A name is read from a Unicode record (platform 0, or platform 3 with encoding 0 or 1)
// or a Macintosh Roman one; records of other platforms and encodings are passed over.
TEST(Font, NamesComeFromUnicodeAndMacRomanRecordsOnly) {
  std::string dejavu(read_file(std::string(kDejaVu) + "DejaVuSans.ttf").view());
  // The PostScript name is left only in the Windows record (ISO is read by nothing).
  std::string windows_only = with_name_records_moved(dejavu, 6, 1, 2, 0);
  struct Case {
    std::uint16_t platform;
    std::uint16_t encoding;
    const char* name;
  } cases[] = {
      {3, 1, "DejaVuSans"}, {3, 0, "DejaVuSans"}, {0, 3, "DejaVuSans"}, {0, 4, "DejaVuSans"},
      {3, 10, nullptr},     {3, 3, nullptr},      {2, 1, nullptr},      {1, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.platform << "/" << c.encoding);
    // Starts from the bytes without a readable Macintosh record, so the name can come only from
    // the record moved here. A null name in the table means that nothing may be found.
    auto f = Font::load(Bytes(with_name_records_moved(windows_only, 6, 3, c.platform, c.encoding)), 0);
    ASSERT_TRUE(f);
    std::optional<std::string> name = f->name(6);
    if (c.name) EXPECT_EQ(name.value_or("(none)"), c.name);
    else EXPECT_FALSE(name) << *name;
  }
  // The Macintosh Roman record alone.
  auto mac = Font::load(Bytes(with_name_records_moved(dejavu, 6, 3, 3, 10)), 0);
  // With the Windows record moved to 3/10, which the cases above show is passed over, only the
  // Macintosh one is left to answer.
  ASSERT_TRUE(mac);
  EXPECT_EQ(mac->name(6).value_or("(none)"), "DejaVuSans");
}

TEST(Font, StyleWordsLeaveTheFamily) {
  // A style word goes only when a separator stands before it: "NotoSansBold" and "Bold" stay
  // whole, while "-Bold" leaves an empty name. "Extra Bold" loses "Bold" but keeps "Extra", which
  // has nothing before it.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Noto Sans Bold", "Noto Sans"}, {"Sans ExtraBold", "Sans"},   {"Sans Extra Bold", "Sans"},
      {"Sans Condensed Bold", "Sans"}, {"NotoSansBold", "NotoSansBold"}, {"Bold", "Bold"},
      {"Extra Bold", "Extra"},         {"-Bold", ""},                {"Open Sans SemiBold", "Open Sans"},
      {"Fira Sans Light Italic", "Fira Sans"}, {"Garamond", "Garamond"},
  };
  for (const Case& c : cases) EXPECT_EQ(family_without_style_words(c.in), c.out) << c.in;
}

TEST(Font, CoverageRuns) {
  // Runs alternate between code points skipped and covered, starting from 0: skip 65 (0 to 64),
  // cover 3 (65 to 67), skip 29 (68 to 96), cover 1 (97). The input is unsorted and holds 66
  // twice, and neither may affect the result.
  EXPECT_EQ(coverage_from_codepoints({97, 65, 66, 67, 66}).runs, (std::vector<std::uint32_t>{65, 3, 29, 1}));
  CoverageRuns c = coverage_from_codepoints({65, 66, 67, 97});
  // These probes sit on both sides of each run's edge, where an off-by-one would show.
  EXPECT_FALSE(coverage_contains(c, 64));
  EXPECT_TRUE(coverage_contains(c, 67));
  EXPECT_FALSE(coverage_contains(c, 68));
  EXPECT_TRUE(coverage_contains(c, 97));
  EXPECT_FALSE(coverage_contains(c, 98));
}

}  // namespace

namespace {

TEST(Font, MacRomanNamesDecodeByteByByte) {
  using B = std::vector<std::uint8_t>;
  struct Case {
    const char* what;
    std::string before;
    B bytes;
    std::string after;
  } cases[] = {
      {"nothing appends nothing", "x", {}, "x"},
      {"ASCII, then a two- and a three-byte character", "", {0x41, 0x80, 0xA5}, "A\xC3\x84\xE2\x80\xA2"},
      {"the private-use apple", "", {0xF0}, "\xEF\xA3\xBF"},
      {"no-break space, euro, fl ligature", "", {0xCA, 0xDB, 0xDF}, "\u00A0\u20AC\uFB02"},
      {"the last byte", "", {0xFF}, "\u02C7"},
      {"after what the text holds", "Ab", {0x8A}, "Ab\u00E4"},
  };
  for (const Case& c : cases) {
    std::string out = c.before;
    // Decoding appends and does not clear the string. One input byte may grow to one, two or three
    // bytes of UTF-8, so the second row turns 3 bytes into 6.
    decode_mac_roman(c.bytes, out);
    EXPECT_EQ(out, c.after) << c.what;
  }
}

}  // namespace
