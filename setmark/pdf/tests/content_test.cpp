/*
 * Checks the PDF export from the spelling of numbers and strings up to content streams, link
 * rectangles, per-font CIDs and page labels. The frame tests build a frame with frame_push and
 * hand it to write_frame_content, which records fonts and graphics states in a PageResourceSet,
 * returns links or errors, and delivers the stream's text through its last argument. Several tests
 * compare that text character for character, so a change in operator order or spacing breaks them.
 * Numbers in a resource set follow the order of use, so reordering calls inside a test changes
 * what it must expect.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pdf/export_parts.hpp"
#include "pdf/tests/pdf_test_support.hpp"

namespace setmark::pdf {
namespace {

using testing::dejavu;
using testing::garamond;
using testing::shaped_run;

// Pass res to inspect the resources after writing; otherwise a throwaway set takes them. The check
// inside is an EXPECT because a gtest ASSERT needs a void function, so a failed write is recorded
// and the text so far still comes back.
std::string stream_of(const Frame& frame, const std::optional<Paint>& fill = std::nullopt,
                      PageResourceSet* res = nullptr) {
  PdfExportSettings settings;
  PageResourceSet own;
  std::string plain;
  auto r = write_frame_content(settings, res ? *res : own, frame, fill, &plain);
  EXPECT_TRUE(r.has_value());
  return plain;
}

TEST(PdfNumbers, RealsAreIntegralOrShortestPositional) {
  // Digits are those of the float, not of its double: 0.2f gives "0.2". Integral values inside the
  // signed 32-bit range print bare, while 3000000000 lies beyond it and gets ".0". 1e12f is really
  // 999999995904, just under the limit, so it keeps its fraction; the next float up,
  // 1000000061440, drops it.
  struct Case {
    float v;
    const char* text;
  } cases[] = {{2.0f, "2"}, {-0.0f, "0"}, {0.5f, "0.5"}, {-12.25f, "-12.25"}, {3000000000.0f, "3000000000.0"},
               {1e-7f, "0.0000001"}, {0.2f, "0.2"}, {128.0f / 255.0f, "0.5019608"}, {95.4f, "95.4"},
               {-2147483648.0f, "-2147483648"}, {1e12f, "999999995904.0"},
               // From 1e12 on, integral reals have no fraction.
               {1000000061440.0f, "1000000061440"}, {-1e13f, "-9999999827968"},
               // Past the range of a real: the largest one, never "inf".
               {INFINITY, "340282346638528859811704183484516925440"},
               {-INFINITY, "-340282346638528859811704183484516925440"}};
  for (auto& c : cases) EXPECT_EQ(real_text(c.v), c.text) << c.text;
}

TEST(PdfStrings, ByteAndTextStringForms) {
  std::string s;
  put_byte_string(s, "a(b)c");
  EXPECT_EQ(s, "(a(b)c)");
  s.clear();
  // The counts match here, but the first parenthesis closes nothing, so both are escaped.
  put_byte_string(s, "a)b(");
  EXPECT_EQ(s, "(a\\)b\\()");
  s.clear();
  put_byte_string(s, "\xC3\xA9");
  EXPECT_EQ(s, "<C3A9>");
  s.clear();
  // The same two bytes as above, now read as UTF-8: one character, U+00E9, written as UTF-16BE
  // after the byte order mark FEFF.
  put_text_string(s, "\xC3\xA9");
  EXPECT_EQ(s, "<FEFF00E9>");
}

// Byte strings written after text already in the buffer, small and past its capacity:
// each form ends where its last character is, whatever room the buffer grew by.
TEST(PdfStrings, ByteStringsAppendTheirExactForm) {
  // A single byte of 0x80 or more turns the whole string to hex, while 0x7F still fits the literal
  // form as an octal escape. One unmatched parenthesis escapes them all, even a matched pair, as
  // in "((a)". Inputs holding a zero byte need the explicit length, or the string would end there.
  struct Case {
    std::string before, bytes, form;
  } cases[] = {
      {"", "", "()"},
      {"[", "plain", "[(plain)"},
      {"", std::string("\0\x01\x1f\x7f", 4), "(\\000\\001\\037\\177)"},
      {"x", "\\\b\t\n\f\r", "x(\\\\\\b\\t\\n\\f\\r)"},
      {"", "(a(b)c)", "((a(b)c))"},
      {"", ")(", "(\\)\\()"},
      {"", "((a)", "(\\(\\(a\\))"},
      {"abc", "\x80", "abc<80>"},
      {"abc", std::string("\0A\0\xE9\x12\x34", 6), "abc<004100E91234>"},
      {std::string(14, 'q'), std::string(40, '\x05'), std::string(14, 'q') + "(" + [] {
         std::string o;
         for (int i = 0; i < 40; ++i) o += "\\005";
         return o;
       }() + ")"},
      {std::string(14, 'q'), std::string(40, '\xFF'), std::string(14, 'q') + "<" + std::string(80, 'F') + ">"},
  };
  for (const Case& c : cases) {
    std::string s = c.before;
    put_byte_string(s, c.bytes);
    EXPECT_EQ(s, c.form) << c.form;
  }
}

// A stream written against a set of its own, renumbered: its numbers become the set's and
// its CIDs are written as the strings their bytes give, long runs cut into several.
TEST(PdfContent, RenumberedStreamsTakeTheSetsNumbersAndCids) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> local;  // the run's CIDs in the page's own set
  };
  // 20000 CIDs make 40000 bytes, cut into strings of 32767 and 7233. The odd limit splits a CID
  // between its two bytes. The run as a whole has balanced parentheses, but the first piece ends
  // after an open one and the second starts with its closing one, so each piece must be escaped by
  // itself.
  std::vector<std::uint16_t> long_run(20000);
  for (std::size_t i = 0; i < long_run.size(); ++i) long_run[i] = std::uint16_t(1 + i % 5);
  const Case cases[] = {
      {"no glyphs", {}},
      {"short run", {1, 2, 3}},
      {"balanced parentheses", {1, 2, 4}},
      {"unbalanced parentheses", {4, 5, 1}},
      {"a CID past 0x80", {1, 6}},
      {"past one string", long_run},
  };
  StreamRenumbering map;
  // Indexed by the stream's own font number: local font 0 becomes font 7, and the first list in
  // cids below serves that same font.
  map.fonts = {7};
  // Local CIDs 1..6 as the export's: two parentheses, a backslash, a newline, and one
  // whose low byte is past 0x80.
  map.cids = {{0, 0x28, 0x5C, 0x0A, 0x29, 0x41, 0x0181}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamPatches patches;
    std::string stream = "BT /F0 12 Tf [";
    // Offset 5 is the "0" of "/F0", one character long. The CID patch after it replaces nothing
    // and inserts at the stream's end, so it must be added while the stream still stops right
    // after "[".
    patches.items.push_back(StreamPatch{5, 0, 0, 1, StreamPatch::Kind::Font});
    patches.items.push_back(StreamPatch{stream.size(), 0, std::uint32_t(2 * c.local.size()), 0, StreamPatch::Kind::Cids});
    // CIDs travel as two bytes each, high byte first, which is why the patch above counts twice
    // the run's length.
    for (std::uint16_t l : c.local) {
      patches.cid_bytes += char(l >> 8);
      patches.cid_bytes += char(l & 0xFF);
    }
    stream += "] TJ ET";
    std::string bytes;
    for (std::uint16_t l : c.local) {
      bytes += char(map.cids[0][l] >> 8);
      bytes += char(map.cids[0][l] & 0xFF);
    }
    std::string expected = "BT /F7 12 Tf [";
    // The test for at == 0 lets an empty run through once, so it still expects "()".
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += 32767) {
      if (at) expected += ' ';
      put_byte_string(expected, bytes.substr(at, 32767));
    }
    expected += "] TJ ET";
    EXPECT_EQ(renumber_stream(stream, patches, map), expected);
  }
}

TEST(PdfContent, EmptyFrameIsOnlyTheFlip) {
  EXPECT_EQ(stream_of(frame_soft(Size{abs_pt(600), abs_pt(800)})), "1 0 0 -1 0 800 cm");
}

TEST(PdfContent, FillComesRightAfterTheFlip) {
  // Frame coordinates grow downward and PDF's grow upward, so the flip maps y to 50 - y. The
  // fill's rectangle is written after it and can use the frame's own size, 0 0 100 50.
  Frame f = frame_soft(Size{abs_pt(100), abs_pt(50)});
  EXPECT_EQ(stream_of(f, Paint(make_rgb(1, 0, 0))), "1 0 0 -1 0 50 cm\n/srgb cs\n1 0 0 scn\n0 0 100 50 re\nf");
}

TEST(PdfContent, GroupsSaveTransformClipAndRestore) {
  Frame inner = frame_soft(Size{abs_pt(10), abs_pt(10)});
  Shape sq;
  sq.geometry = ShapeRect{Size{abs_pt(5), abs_pt(5)}};
  sq.fill = Paint(make_luma(0));
  frame_push(inner, AbsPoint{}, ShapeItem{sq});
  Frame page = frame_soft(Size{abs_pt(100), abs_pt(100)});
  // The group's position becomes a cm inside q and Q, and the clip follows it, so the clip's
  // corners are in the group's own coordinates. The colour is set after q and is undone by Q as
  // well.
  FrameGroup g{inner, transform_identity(), curve_rect(Size{abs_pt(10), abs_pt(10)}), {}, {}};
  frame_push(page, AbsPoint{abs_pt(10), abs_pt(20)}, g);
  EXPECT_EQ(stream_of(page),
            "1 0 0 -1 0 100 cm\nq\n1 0 0 1 10 20 cm\n0 0 m\n10 0 l\n10 10 l\n0 10 l\nh\nW\nn\n/d65gray cs\n0 scn\n"
            "0 0 5 5 re\nf\nQ");
}

TEST(PdfContent, StrokeAttributesOnlyOnChange) {
  Frame f = frame_soft(Size{abs_pt(100), abs_pt(100)});
  Shape line;
  line.geometry = ShapeLine{AbsPoint{abs_pt(30), abs_pt(0)}};
  line.stroke = FixedStroke{};
  line.stroke->paint = Paint(make_luma(0));
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(20)}, ShapeItem{line});
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(20)}, ShapeItem{line});
  // Changing the thickness writes the colour and width again but leaves cap, join, dash and miter
  // limit alone. The identical second line writes its path only. Positions are added into the
  // points, 10 + 30 = 40, with no cm for a shape.
  Shape thick = line;
  thick.stroke->thickness = abs_pt(2);
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(20)}, ShapeItem{thick});
  EXPECT_EQ(stream_of(f),
            "1 0 0 -1 0 100 cm\n/d65gray CS\n0 SCN\n1 w\n0 J\n0 j\n[] 0 d\n4 M\n10 20 m\n40 20 l\nS\n"
            "10 20 m\n40 20 l\nS\n0 SCN\n2 w\n10 20 m\n40 20 l\nS");
}

TEST(PdfContent, OpacityStatesOnChange) {
  Frame f = frame_soft(Size{abs_pt(10), abs_pt(10)});
  Shape half;
  half.geometry = ShapeRect{Size{abs_pt(1), abs_pt(1)}};
  half.fill = Paint(make_rgb(0, 0, 0, 0.5f));
  Shape opaque = half;
  opaque.fill = Paint(make_rgb(0, 0, 0, 1));
  frame_push(f, AbsPoint{}, ShapeItem{half});
  frame_push(f, AbsPoint{}, ShapeItem{half});
  frame_push(f, AbsPoint{}, ShapeItem{opaque});
  PageResourceSet res;
  PdfExportSettings settings;
  std::string plain;
  auto r = write_frame_content(settings, res, f, std::nullopt, &plain);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->uses_transparency);
  EXPECT_EQ(res.gstates.size(), 2u);
  EXPECT_NE(plain.find("/Gs0 gs"), std::string::npos);
  EXPECT_NE(plain.find("/Gs1 gs"), std::string::npos);
  // First and last occurrence coincide, so the second half-transparent shape reused the state
  // already set.
  EXPECT_EQ(plain.find("/Gs0 gs"), plain.rfind("/Gs0 gs"));
}

TEST(PdfContent, NestingLimitIs28Groups) {
  // Wraps the frame once per step, so nested(28) holds 28 groups inside one another, each costing
  // a q and Q level.
  auto nested = [](int depth) {
    Frame f = frame_soft(Size{abs_pt(10), abs_pt(10)});
    for (int i = 0; i < depth; ++i) {
      Frame outer = frame_soft(Size{abs_pt(10), abs_pt(10)});
      frame_push(outer, AbsPoint{}, FrameGroup{f, transform_identity(), {}, {}, {}});
      f = outer;
    }
    return f;
  };
  PdfExportSettings settings;
  PageResourceSet res;
  EXPECT_TRUE(write_frame_content(settings, res, nested(28), std::nullopt));
  auto r = write_frame_content(settings, res, nested(29), std::nullopt);
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().size(), 1u);
  EXPECT_EQ(std::string(r.error()[0].message.view()), "maximum PDF grouping depth exceeding");
  EXPECT_EQ(std::string(r.error()[0].hints[0].view()), "try to avoid excessive nesting of layout containers");
}

TEST(PdfContent, LinkRectangleInPoints) {
  Frame f = frame_soft(Size{abs_pt(600), abs_pt(800)});
  frame_push(f, AbsPoint{abs_pt(50), abs_pt(30)}, LinkItem{Str("https://example.org"), Size{abs_pt(100), abs_pt(20)}});
  PdfExportSettings settings;
  PageResourceSet res;
  auto r = write_frame_content(settings, res, f, std::nullopt);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->links.size(), 1u);
  // Annotations are placed in page space, outside the stream's flip, so y is converted here: the
  // top is 800 - 30 = 770 and the bottom 770 - 20 = 750. The order is left, top, right, bottom.
  EXPECT_EQ(r->links[0].rect[0], 50);
  EXPECT_EQ(r->links[0].rect[1], 770);
  EXPECT_EQ(r->links[0].rect[2], 150);
  EXPECT_EQ(r->links[0].rect[3], 750);
}

TEST(PdfContent, TextRunsUseCidsAndCorrections) {
  Frame f = frame_soft(Size{abs_pt(200), abs_pt(100)});
  GlyphRun run = shaped_run(garamond(), "ab", 10);
  // An offset of 0.1 em is 100 thousandths. TJ numbers are subtracted, so -100 moves the glyph
  // right and the 100 after it restores the pen for the next one.
  run.glyphs.at_mut(0).x_offset = 0.1;
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(20)}, run);
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(40)}, run);
  PageResourceSet res;
  std::string s = stream_of(f, std::nullopt, &res);
  EXPECT_EQ(s,
            "1 0 0 -1 0 100 cm\n/d65gray cs\n0 scn\n/F0 10 Tf\nBT\n1 0 0 -1 10 20 Tm\n[-100 (\\000\\001) 100 (\\000\\002)] TJ\n"
            "ET\nBT\n1 0 0 -1 10 40 Tm\n[-100 (\\000\\001) 100 (\\000\\002)] TJ\nET");
  ASSERT_EQ(res.fonts.size(), 1u);
  // CID 0 is taken from the start, then "a" and "b" get 1 and 2. The second run reuses them, while
  // the language count adds up every glyph drawn: 2 + 2.
  EXPECT_EQ(res.font_use(0).cids.size(), 3u);
  EXPECT_EQ(res.languages["en"], 4u);
}

// A glyph gets a CID for each text it stands for, as long as the font's glyphs keep room
// for a CID each; past that, it reads as its first text.
TEST(PdfFontUse, ACidPerTextWhileEveryGlyphKeepsRoomForOne) {
  FontUse use{dejavu()};
  // Offset 4 of the maxp table holds the font's glyph count.
  std::size_t glyphs = table_u16(dejavu().table("maxp"), 4);
  EXPECT_EQ(use.cid(0, "\u0378"), 0);
  EXPECT_EQ(use.cid(5, "a"), 1);
  EXPECT_EQ(use.cid(5, "a\u0301"), 2);
  EXPECT_EQ(use.cid(5, "a"), 1);
  EXPECT_EQ(use.cid(0, "\u0379"), 3);
  EXPECT_EQ(use.cids, (std::vector<std::uint16_t>{0, 5, 5, 0}));
  // Looking up a text that was never given a CID returns nothing and allocates nothing while there
  // is room.
  EXPECT_EQ(use.find_cid(5, "a\u0301"), std::optional<std::uint16_t>(2));
  EXPECT_EQ(use.find_cid(5, "b"), std::nullopt);
  // Missing characters by the tens of thousands, all drawn by glyph 0.
  for (std::uint32_t i = 0; i < 0x10000; ++i) use.cid(0, std::to_string(i));
  // Glyphs 0 and 5 already have CIDs, so glyphs - 2 places stay reserved, and kNoCid less that
  // many is the size reached here.
  EXPECT_EQ(use.cids.size(), std::size_t(FontUse::kNoCid) - glyphs + 2);
  EXPECT_EQ(use.cid(0, "more"), 0);
  EXPECT_EQ(use.find_cid(0, "more"), std::optional<std::uint16_t>(0));
  // The reserved places are now claimed, one for each glyph still without a CID. Glyph 5 has one,
  // so its new text "x" adds none and the total lands exactly on kNoCid.
  for (std::size_t g = 1; g < glyphs; ++g) use.cid(std::uint16_t(g), "x");
  EXPECT_EQ(use.cids.size(), std::size_t(FontUse::kNoCid));
}

TEST(PdfToUnicode, BlocksOfAtMostAHundred) {
  std::vector<std::pair<std::uint32_t, std::string>> entries;
  for (std::uint32_t i = 0; i < 101; ++i) entries.emplace_back(i, "x");
  // An entry with empty text is left out, so code 200 (00C8) must not appear.
  entries.emplace_back(200, "");
  std::string cmap = unicode_cmap(entries, 2);
  EXPECT_NE(cmap.find("100 beginbfchar\n"), std::string::npos);
  EXPECT_NE(cmap.find("1 beginbfchar\n<0064> <0078>\nendbfchar\n"), std::string::npos);
  EXPECT_EQ(cmap.find("<00C8>"), std::string::npos);
  // A ligature maps to several UTF-16 units, and a character beyond U+FFFF to a surrogate pair.
  std::string lig = unicode_cmap({{2, "fi"}, {3, "\xF0\x9F\x98\x80"}}, 2);
  EXPECT_NE(lig.find("<0002> <00660069>\n"), std::string::npos);
  EXPECT_NE(lig.find("<0003> <D83DDE00>\n"), std::string::npos);
  EXPECT_TRUE(lig.ends_with("%%EndResource\n%%EOF"));
  EXPECT_NE(unicode_cmap({}, 1).find("endcodespacerange\nendcmap"), std::string::npos);
}

TEST(PdfPageLabels, DerivedFromTheNumbering) {
  // A label style is used only where a viewer would count the same way. PDF letters run z, aa, bb,
  // so "a" stops at 26 and 27 is spelled out as a prefix. "(1)" has text after the number, which a
  // label cannot express, so it too is spelled out. Without numbering, a label appears once pages
  // were left out.
  struct Case {
    const char* pattern;  // nullptr: no numbering
    std::size_t number, left_out;
    std::optional<PageLabel> label;
  } cases[] = {
      {nullptr, 1, 0, std::nullopt},
      {nullptr, 2, 1, PageLabel{std::nullopt, 2, 'D'}},
      {"i", 3, 2, PageLabel{std::nullopt, 3, 'r'}},
      {"Sheet 1", 4, 0, PageLabel{"Sheet ", 4, 'D'}},
      {"a", 27, 0, PageLabel{"aa", std::nullopt, std::nullopt}},
      {"a", 26, 0, PageLabel{std::nullopt, 26, 'a'}},
      {"A", 3, 0, PageLabel{"C", std::nullopt, std::nullopt}},
      {"(1)", 5, 0, PageLabel{"(5)", std::nullopt, std::nullopt}},
  };
  for (auto& c : cases) {
    LaidOutPage page;
    if (c.pattern) page.numbering = Numbering(Str(c.pattern));
    page.number = c.number;
    // The index is the page's position; the fallback's start is index + 1.
    EXPECT_EQ(derive_page_label(page, c.number - 1, c.left_out), c.label) << (c.pattern ? c.pattern : "none");
  }
}

}  // namespace
}  // namespace setmark::pdf

namespace setmark::pdf {
namespace {

TEST(PdfLinks, OnlyWebAndMailAddressesAct) {
  // The scheme is matched without regard to case, and a string with no scheme is refused.
  struct Case {
    const char* url;
    bool acts;
  } cases[] = {{"https://example.org", true}, {"HTTP://x.org", true}, {"mailto:ann@example.org", true},
               {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"no scheme", false}};
  for (auto& c : cases) EXPECT_EQ(uri_scheme_allowed(c.url), c.acts) << c.url;
}

}  // namespace
}  // namespace setmark::pdf
