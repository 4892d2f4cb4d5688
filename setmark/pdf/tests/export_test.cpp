/*
 * Builds a two-page sample document by hand, exports it once and checks the resulting PDF in two
 * ways: by searching its bytes for the expected objects, and by running command-line tools over
 * the written file. The sample's frames give the page content, while its introspector gives the
 * headings that the outline and the named destination come from, so both halves must agree on
 * pages and locations. The tests outside that fixture each build a small document of their own,
 * for page selection, failing exports, writing to a file, JPEG images and colours refused for
 * archiving.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <regex>

#include "library/foundations/content_build.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/introspection/introspector.hpp"
#include "pdf/pdf.hpp"
#include "pdf/tests/pdf_test_support.hpp"

namespace setmark::pdf {
namespace {

using namespace testing;

// Whole points keep the expected rectangles whole after the flip from a top origin to PDF's bottom
// origin.
Size a5() { return Size{abs_pt(420), abs_pt(595)}; }

// The location is what a link can point at, so each heading in a document needs its own `loc`. The
// label is set only when given, because an empty one would still be a label, and labelled headings
// are looked for as named destinations.
Content heading(std::string_view body, std::int64_t level, std::uint64_t loc, std::string_view label = {}) {
  Content c = table_element_kind("global", "heading")
                  ->make({{"body", ScriptValue(content_makers().text(Str(body)))}, {"level", ScriptValue(level)}});
  content_set_location(c, Location{u128(loc)});
  if (!label.empty()) content_set_label(c, Label{pico_str_intern(label)});
  return c;
}

// "fish" with "fi" set as the font's ligature glyph.
GlyphRun ligature_run() {
  // Shaping may give one glyph for each letter or may already join some of them. The ligature is
  // therefore put in by hand, so the test doesn't depend on what the shaper chose.
  GlyphRun run = shaped_run(garamond(), "fish", 14);
  std::uint32_t fi = 0;
  double advance = 0;
  garamond().with_face([&](FT_FaceRec_* face) {
    // The glyph is found by name, with a second spelling tried when the first is absent. FreeType
    // returns index 0 for an unknown name, which is why 0 means "not found" here and in the check
    // after the lambda.
    fi = FT_Get_Name_Index(face, "f_i");
    if (!fi) fi = FT_Get_Name_Index(face, "fi");
    // Without scaling, the advance comes in font units. Dividing by the units per em gives a
    // size-independent advance: 500 units in a 1000-unit em would be 0.5.
    if (fi && FT_Load_Glyph(face, fi, FT_LOAD_NO_SCALE) == 0)
      advance = double(face->glyph->advance.x) / face->units_per_EM;
  });
  EXPECT_NE(fi, 0u) << "EB Garamond has an fi ligature";
  // Four glyphs means f, i, s and h are still separate. The first becomes the ligature and the
  // second is dropped, leaving three. A run with another count stays as shaped, as its second
  // glyph need not be the "i".
  if (run.glyphs.size() == 4) {
    TextGlyph& first = run.glyphs.at_mut(0);
    first.id = std::uint16_t(fi);
    // The glyph now covers text bytes 0 to 2, both letters of "fi". Text extraction depends on
    // this range: left at 1, the "i" would belong to no glyph once its own is erased.
    first.range_end = 2;
    first.x_advance = advance;
    run.glyphs.erase(1);
  }
  return run;
}

// A page with text, shapes, a nested group, an image and links; a second page with a
// link back; headings of levels 1, 2, 2, 1, 2 for the outline.
LaidOutDocument sample_document() {
  LaidOutDocument doc;
  LaidOutPage one;
  one.frame = frame_hard(a5());
  frame_push(one.frame, AbsPoint{abs_pt(72), abs_pt(100)}, shaped_run(garamond(), "Official", 14));
  frame_push(one.frame, AbsPoint{abs_pt(140), abs_pt(100)}, ligature_run());
  Shape rect;
  rect.geometry = ShapeRect{Size{abs_pt(100), abs_pt(40)}};
  rect.fill = Paint(make_rgb(0.8f, 0.1f, 0.1f));
  rect.stroke = FixedStroke{};
  frame_push(one.frame, AbsPoint{abs_pt(72), abs_pt(150)}, ShapeItem{rect});
  // The offsets of nested frames add up: the words sit at 0,20 in the inner frame, which sits at
  // 5,5 in the middle one, placed at 72,220 on the page. Their origin is thus 77,245. Only the
  // inner group has a clip curve.
  Frame inner = frame_hard(Size{abs_pt(200), abs_pt(60)});
  frame_push(inner, AbsPoint{abs_pt(0), abs_pt(20)}, shaped_run(garamond(), "Nested words", 11, make_rgb(0, 0, 0.6f)));
  Frame middle = frame_soft(Size{abs_pt(200), abs_pt(60)});
  frame_push(middle, AbsPoint{abs_pt(5), abs_pt(5)},
             FrameGroup{inner, transform_identity(), curve_rect(Size{abs_pt(200), abs_pt(60)}), {}, {}});
  frame_push(one.frame, AbsPoint{abs_pt(72), abs_pt(220)}, FrameGroup{middle, transform_identity(), {}, {}, {}});
  RasterPixels px;
  px.width = 2;
  px.height = 2;
  px.channels = 4;
  // Four RGBA pixels: opaque red, green and blue, then black at alpha 0x80, so the image needs
  // transparency. The explicit length of 16 is required because the data holds zero bytes, at the
  // first of which a plain C string would end.
  px.data = std::string("\xFF\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\xFF\xFF\x00\x00\x00\x80", 16);
  frame_push(one.frame, AbsPoint{abs_pt(72), abs_pt(300)},
             ImageItem{std::make_shared<TestImage>(px, "a tiny picture"), Size{abs_pt(50), abs_pt(50)}});
  frame_push(one.frame, AbsPoint{abs_pt(72), abs_pt(86)},
             LinkItem{Str("https://example.org/fish"), Size{abs_pt(80), abs_pt(18)}});
  one.numbering = Numbering(Str("i"));
  // Both pages carry the number 1 but differ in numbering pattern, so the second can't continue
  // the first one's label range and each needs an entry in the page labels.
  one.number = 1;
  LaidOutPage two;
  two.frame = frame_hard(a5());
  frame_push(two.frame, AbsPoint{abs_pt(72), abs_pt(100)}, shaped_run(dejavu(), "Second page", 12));
  // Two ways to link inside the document: this one by page and point, the next by the location of
  // the heading with `loc` 1, which has a label and so can be reached by name.
  frame_push(two.frame, AbsPoint{abs_pt(72), abs_pt(86)},
             LinkItem{LinkPosition{1, AbsPoint{abs_pt(72), abs_pt(100)}}, Size{abs_pt(80), abs_pt(18)}});
  frame_push(two.frame, AbsPoint{abs_pt(72), abs_pt(120)}, LinkItem{Location{u128(1)}, Size{abs_pt(80), abs_pt(18)}});
  two.numbering = Numbering(Str("1"));
  two.number = 1;
  doc.pages.push_back(std::move(one));
  doc.pages.push_back(std::move(two));
  doc.info.title = Str("The Fish Book");
  doc.info.author = {Str("Ann"), Str("Bo & Cy")};

  // The headings exist only here, not as text in the frames. Pages are added first, one for each
  // laid-out page, and the tags follow in document order, which decides how the levels nest in the
  // outline.
  IntrospectorBuilder b;
  IntrospectorElements main;
  b.add_page(std::nullopt, Content());
  b.add_page(std::nullopt, Content());
  // The spaces around the title are deliberate input: the outline is expected to show it as
  // "Intro" without them.
  b.add_start_tag(heading("  Intro  ", 1, 1, "intro"), DocPosition{1, abs_pt(72).v, abs_pt(100).v}, main);
  b.add_start_tag(heading("A", 2, 2), DocPosition{1, 0, 0}, main);
  b.add_start_tag(heading("B", 2, 3), DocPosition{1, 0, 0}, main);
  b.add_start_tag(heading("Second", 1, 4, "second"), DocPosition{2, 0, abs_pt(300).v}, main);
  b.add_start_tag(heading("C", 2, 5), DocPosition{2, 0, 0}, main);
  doc.introspector = b.finish(std::move(main));
  return doc;
}

// The export runs once for the whole suite and its bytes and file path are shared through static
// pointers. The tests must only read them, since a change made by one would be seen by those that
// run after it.
class PdfExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto r = export_pdf(sample_document(), default_pdf_settings());
    ASSERT_TRUE(r.has_value());
    bytes_ = new std::string(*r);
    path_ = new std::string(write_temp("sample.pdf", *bytes_));
  }
  static void TearDownTestSuite() {
    delete bytes_;
    delete path_;
  }
  static std::string* bytes_;
  static std::string* path_;
};
std::string* PdfExport::bytes_ = nullptr;
std::string* PdfExport::path_ = nullptr;

TEST_F(PdfExport, HeaderXrefAndCreator) {
  EXPECT_TRUE(bytes_->starts_with(std::string("%PDF-1.7\n%\x80\x80\x80\x80\n\n")));
  EXPECT_NE(bytes_->find("\nxref\n0 "), std::string::npos);
  // The entry for object 0, head of the free list. A cross-reference entry must be exactly 20
  // bytes: 10 digits, a space, 5 digits, a space, one letter and the two-byte line end.
  EXPECT_NE(bytes_->find("0000000000 65535 f\r\n"), std::string::npos);
  EXPECT_NE(bytes_->find("/Creator (Setmark 0.13.1)"), std::string::npos);
  EXPECT_EQ(bytes_->find("/Producer"), std::string::npos);
  EXPECT_TRUE(bytes_->ends_with("%%EOF"));
  EXPECT_NE(bytes_->find("<xmp:CreatorTool>Setmark 0.13.1</xmp:CreatorTool>"), std::string::npos);
  // The two authors are joined with a comma into one list item, and the ampersand must be escaped
  // because this metadata is XML.
  EXPECT_NE(bytes_->find("<rdf:li>Ann, Bo &amp; Cy</rdf:li>"), std::string::npos);
}

TEST_F(PdfExport, QpdfFindsNothing) {
  auto r = run_tool("qpdf", "--check " + *path_);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("No syntax or stream encoding errors found"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
}

TEST_F(PdfExport, EveryFontEmbeddedSubsetWithToUnicode) {
  auto r = run_tool("pdffonts", *path_);
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream lines(r.out);
  std::string line;
  int fonts = 0;
  // A row passes only with a six-letter subset prefix and "yes" in all three columns: embedded,
  // subset and Unicode map. The object number is free, but its generation must be 0.
  std::regex row(R"(^[A-Z]{6}\+\S+\s+CID (Type 0C|TrueType)\s+Identity-H\s+yes\s+yes\s+yes\s+\d+\s+0\s*$)");
  // The tool prints a line of column names and a line of dashes before the fonts; both are skipped
  // so they aren't counted.
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    ++fonts;
    EXPECT_TRUE(std::regex_match(line, row)) << line;
  }
  // Three of the runs use one typeface at two sizes and in different colours, the fourth another.
  // Two fonts therefore means that size and colour don't make a new font object.
  EXPECT_EQ(fonts, 2) << r.out;
}

TEST_F(PdfExport, LigaturesExtractAsTheirLetters) {
  auto r = run_tool("pdftotext", "-f 1 -l 1 " + *path_ + " -");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Official"), std::string::npos) << r.out;
  // Makes sure the run really holds a ligature. With four separate glyphs the next check would
  // pass without testing that one glyph maps back to two letters.
  EXPECT_EQ(ligature_run().glyphs.size(), 3u);
  EXPECT_NE(r.out.find("fish"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Nested words"), std::string::npos) << r.out;
  auto two = run_tool("pdftotext", "-f 2 -l 2 " + *path_ + " -");
  EXPECT_NE(two.out.find("Second page"), std::string::npos) << two.out;
}

TEST_F(PdfExport, RendersWithInk) {
  std::string prefix = temp_path("render");
  auto r = run_tool("pdftoppm", "-r 40 -f 1 -l 1 -gray " + *path_ + " " + prefix);
  ASSERT_EQ(r.status, 0) << r.out;
  std::string pgm = read_file(prefix + "-1.pgm");
  ASSERT_GT(pgm.size(), 100u);
  std::size_t dark = 0;
  // Starting a tenth of the way in steps over the PGM header, whose text bytes are below 128 and
  // would count as dark. After the header each byte is one gray pixel.
  for (std::size_t i = pgm.size() / 10; i < pgm.size(); ++i)
    if ((unsigned char)pgm[i] < 128) ++dark;
  EXPECT_GT(dark, 50u);
}

TEST_F(PdfExport, OutlineCountsLabelsLinksAndDestinations) {
  const std::string& q = *bytes_;
  // Two top-level items with two and one children, closed.
  EXPECT_NE(q.find("/Type /Outlines"), std::string::npos);
  // The levels 1, 2, 2, 1, 2 give two top-level items. The root counts just those two, as the
  // closed items hide their children.
  std::regex root(R"(/Type /Outlines\n  /First \d+ 0 R\n  /Last \d+ 0 R\n  /Count 2\n)");
  EXPECT_TRUE(std::regex_search(q, root));
  // A negative count marks a closed item and gives the number of children it hides: "Intro" holds
  // A and B, "Second" holds C.
  EXPECT_NE(q.find("/Count -2"), std::string::npos);
  EXPECT_NE(q.find("/Count -1"), std::string::npos);
  EXPECT_NE(q.find("/Title (Intro)"), std::string::npos);
  // Page labels: lower roman from 1, then decimal from 1.
  std::regex labels(R"(/PageLabels <<\n    /Nums \[0 \d+ 0 R 1 \d+ 0 R\]\n  >>)");
  EXPECT_TRUE(std::regex_search(q, labels));
  EXPECT_NE(q.find("/S /r"), std::string::npos);
  EXPECT_NE(q.find("/S /D"), std::string::npos);
  // The URL link's rectangle: its area 72..152 by 86..104 pt from the top of 595 pt.
  std::regex rect(R"(/Rect \[72 509 152 491\])");
  // PDF measures from the bottom of the page, so the top edge is 595 - 86 = 509 and the bottom
  // edge 595 - 104 = 491.
  EXPECT_TRUE(std::regex_search(q, rect));
  EXPECT_NE(q.find("/URI (https://example.org/fish)"), std::string::npos);
  // The link to the labelled heading names its destination.
  EXPECT_NE(q.find("/D (intro)"), std::string::npos);
  EXPECT_NE(q.find("/Dests"), std::string::npos);
  auto info = run_tool("pdfinfo", *path_);
  EXPECT_NE(info.out.find("Title:           The Fish Book"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("420 x 595 pts"), std::string::npos) << info.out;
}

TEST(PdfExportSelection, LeftOutPagesKeepTheirNumbers) {
  LaidOutDocument doc;
  for (int i = 0; i < 3; ++i) {
    LaidOutPage p;
    p.frame = frame_hard(a5());
    doc.pages.push_back(p);
  }
  PdfExportSettings s;
  // Page numbers in a range start at 1 and both ends are included, so this keeps just the second
  // of the three pages.
  s.page_selection = std::vector<PageRange>{{2, 2}};
  auto r = export_pdf(doc, s);
  ASSERT_TRUE(r);
  std::string path = write_temp("selection.pdf", *r);
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
  const std::string& q = *r;
  EXPECT_NE(q.find("/Count 1"), std::string::npos);
  // The kept page is the first in the file yet must still be labelled 2, its number in the whole
  // document. It has no numbering of its own, so decimal is what the export falls back on.
  std::regex label(R"(/Type /PageLabel\n  /S /D\n  /St 2\n)");
  EXPECT_TRUE(std::regex_search(q, label));
}

TEST(PdfExportFailure, DeepNestingStopsTheExport) {
  LaidOutDocument doc;
  LaidOutPage p;
  Frame f = frame_soft(a5());
  // Each round wraps the frame so far in one more group, which leaves 29 groups around an empty
  // frame. Depth alone must trigger the error, as there is nothing to draw.
  for (int i = 0; i < 29; ++i) {
    Frame outer = frame_soft(a5());
    frame_push(outer, AbsPoint{}, FrameGroup{f, transform_identity(), {}, {}, {}});
    f = outer;
  }
  p.frame = f;
  doc.pages.push_back(p);
  auto r = export_pdf(doc, default_pdf_settings());
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().size(), 1u);
  EXPECT_EQ(std::string(r.error()[0].message.view()), "maximum PDF grouping depth exceeding");
  std::string path = temp_path("never.pdf");
  // A file left by an earlier run would make the read below find content, so it is removed before
  // the failing export.
  std::remove(path.c_str());
  EXPECT_FALSE(export_pdf_to_file(doc, default_pdf_settings(), path));
  EXPECT_TRUE(read_file(path).empty());
}

TEST(PdfExportFile, WrittenAtomically) {
  LaidOutDocument doc;
  LaidOutPage p;
  p.frame = frame_hard(a5());
  doc.pages.push_back(p);
  std::string path = temp_path("atomic.pdf");
  ASSERT_TRUE(export_pdf_to_file(doc, default_pdf_settings(), path));
  EXPECT_TRUE(read_file(path).starts_with("%PDF-1.7"));
  // The temporary file beside the target must be gone once the export has succeeded.
  EXPECT_TRUE(read_file(path + ".part").empty());
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
}

}  // namespace
}  // namespace setmark::pdf

namespace setmark::pdf {
namespace {

using namespace testing;

// A JPEG is written again from its decoded pixels: the file's own bytes never reach the PDF.
TEST(PdfExportImages, JpegWrittenFromItsPixels) {
  std::string jpg_path = temp_path("red.jpg");
  auto made = run_tool("convert", "-size 8x8 xc:red " + jpg_path);
  ASSERT_EQ(made.status, 0) << made.out;
  std::string file = read_file(jpg_path);
  ASSERT_FALSE(file.empty());
  RasterPixels px;
  px.width = 8;
  px.height = 8;
  px.channels = 3;
  // 8 by 8 pixels of three bytes, nearly pure red. The length is given because two of the three
  // bytes are zero.
  for (int i = 0; i < 64; ++i) px.data += std::string("\xFE\x00\x00", 3);
  px.jpg = true;
  LaidOutDocument doc;
  LaidOutPage p;
  p.frame = frame_hard(Size{abs_pt(100), abs_pt(100)});
  frame_push(p.frame, AbsPoint{abs_pt(10), abs_pt(10)},
             ImageItem{std::make_shared<TestImage>(px), Size{abs_pt(50), abs_pt(50)}});
  doc.pages.push_back(p);
  auto r = export_pdf(doc, default_pdf_settings());
  ASSERT_TRUE(r);
  // The `jpg` flag asks for JPEG encoding, but the source is the pixel data. The file made above
  // was never handed to the export and serves only for this comparison.
  EXPECT_EQ(r->find(file), std::string::npos);
  EXPECT_NE(r->find("/Filter /DCTDecode"), std::string::npos);
  std::string path = write_temp("jpeg.pdf", *r);
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
  std::string prefix = temp_path("jpeg-render");
  auto render = run_tool("pdftoppm", "-r 72 " + path + " " + prefix);
  ASSERT_EQ(render.status, 0) << render.out;
  // The middle of the image is red.
  std::string ppm = read_file(prefix + "-1.ppm");
  ASSERT_GT(ppm.size(), 100u);
  // At 72 dpi one point is one pixel, so the pixels take 100 * 100 * 3 = 30000 bytes at the end of
  // the file. Whatever precedes them is the header, whose length then needs no parsing.
  std::size_t header = ppm.size() - 100 * 100 * 3;
  // The image covers 10 to 60 points both ways, so its middle is row 35, column 35, three bytes to
  // a pixel. The limits are loose since JPEG is lossy.
  std::size_t at = header + (35 * 100 + 35) * 3;
  EXPECT_GT((unsigned char)ppm[at], 200);
  EXPECT_LT((unsigned char)ppm[at + 1], 60);
}

TEST(PdfExportPdfA, CmykRefusedUnderTheArchivalRules) {
  LaidOutDocument doc;
  LaidOutPage p;
  p.frame = frame_hard(Size{abs_pt(100), abs_pt(100)});
  p.fill = Paint(make_color(color_tag::Cmyk, 0, 1, 1, 0));
  doc.pages.push_back(p);
  // The same page exports under the default settings, which shows that the refusal below comes
  // from the archival rule and not from the document.
  EXPECT_TRUE(export_pdf(doc, default_pdf_settings()));
  PdfExportSettings archival;
  archival.conformance.archival = true;
  auto r = export_pdf(doc, archival);
  ASSERT_FALSE(r);
  EXPECT_EQ(std::string(r.error()[0].message.view()), "cmyk colors are not currently supported by PDF/A export");
}

}  // namespace
}  // namespace setmark::pdf
