/*
 * Builds small laid-out documents by hand, exports them to PDF and checks colour fonts, gradients,
 * tilings, embedded files and the pooled export. The usual path is a frame put on a single page,
 * exported to a temporary file that qpdf must accept, then judged by external tools, by pixels of
 * a 72 dpi rendering or by text searched for in the PDF's bytes. Where resource sharing matters,
 * the frame is first written straight into a resource set whose entries can be counted. Refusal
 * tests skip the file and compare the first error message. The tests need the command line tools
 * and the Noto Color Emoji font on the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "library/foundations/content_fields.hpp"
#include "library/foundations/element.hpp"
#include "library/layout/tiling_record.hpp"
#include "library/introspection/introspector.hpp"
#include "library/pdf/element_embed.hpp"
#include "library/visualize/gradient.hpp"
#include "pdf/export_parts.hpp"
#include "library/testing/test_fonts.hpp"
#include "pdf/tests/pdf_test_support.hpp"
#include "realize/memo.hpp"

namespace setmark::pdf {
namespace {

using namespace testing;

// The font is loaded on the first call and kept in a static, so the returned reference stays valid
// for later calls. A missing font throws here, which fails the calling test before an empty
// optional is dereferenced.
const Font& emoji() {
  static std::optional<Font> f = load_font("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
  if (!f) throw std::runtime_error("Noto Color Emoji is not installed");
  return *f;
}

// Takes the frame by value and moves it into the page, so a caller that still needs its frame must
// pass a copy. The page gets no number or numbering.
LaidOutDocument one_page(Frame frame) {
  LaidOutDocument doc;
  LaidOutPage p;
  p.frame = std::move(frame);
  doc.pages.push_back(std::move(p));
  return doc;
}

// Returns the path of the written file, or an empty string when the export failed; callers assert
// on that before they open the file. A complaint from qpdf is a non-fatal failure, so the path
// still comes back and the caller's own checks run too. Warnings are searched for in the output as
// well as through the exit status.
std::string exported(const LaidOutDocument& doc, const std::string& name) {
  auto r = export_pdf(doc, default_pdf_settings());
  if (!r) {
    ADD_FAILURE() << std::string(r.error().front().message.view());
    return {};
  }
  std::string path = write_temp(name, *r);
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  return path;
}

// Measures the spread between the strongest and weakest channel. Black, white and the grays of
// smoothed black text have equal channels and a spread of 0, so they never count. A pixel of (200,
// 150, 139) has a spread of 61 and counts, while (200, 150, 140) with 60 does not.
bool colourful(const unsigned char* p) {
  int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
  return hi - lo > 60;
}

// The whole file with its streams inflated, as qpdf writes it.
std::string uncompressed(const std::string& path) {
  // Page content is compressed in the exported file, so operators such as scn can be searched for
  // only in this expanded copy. Dictionaries outside streams can be read from the export itself.
  std::string out = temp_path("qdf.pdf");
  auto r = run_tool("qpdf", "--qdf --object-streams=disable " + path + " " + out);
  EXPECT_EQ(r.status, 0) << r.out;
  return read_file(out);
}

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa". A needle also matches the start of a longer token, as "/glyph25" would in "/glyph255", so
// needles must be long enough to be unambiguous. The needle must not be empty, since an empty one
// matches at every position.
std::size_t occurrences_of(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// Mixes an outline font and a bitmap emoji font on one page, so the file must hold both a Type 3
// font and an ordinary CID font, and text extraction must still give back the emoji's character.
TEST(PdfColorFonts, EmojiBecomesAType3FontInColour) {
  Frame f = frame_hard(Size{abs_pt(200), abs_pt(100)});
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(60)}, shaped_run(garamond(), "Hi", 24));
  frame_push(f, AbsPoint{abs_pt(60), abs_pt(60)}, shaped_run(emoji(), "\xF0\x9F\x98\x80", 40));
  std::string path = exported(one_page(std::move(f)), "emoji.pdf");
  ASSERT_FALSE(path.empty());
  auto fonts = run_tool("pdffonts", path);
  EXPECT_NE(fonts.out.find("Type 3"), std::string::npos) << fonts.out;
  EXPECT_NE(fonts.out.find("CID Type 0C"), std::string::npos) << fonts.out;
  auto text = run_tool("pdftotext", path + " -");
  EXPECT_NE(text.out.find("\xF0\x9F\x98\x80"), std::string::npos) << text.out;
  // 1 px = 1 pt: the emoji covers about x 60..110, y 22..62.
  Rendering page = render_page(path, 1, 72);
  ASSERT_EQ(page.width, 200);
  std::size_t in_emoji = 0, elsewhere = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      if (!colourful(page.at(x, y))) continue;
      // The window leaves a margin around the emoji for smoothing at its edges. The black "Hi"
      // fails the colour test, so a single coloured pixel outside the window means that the emoji
      // was misplaced or that colour leaked into the other text.
      if (x >= 55 && x <= 115 && y >= 15 && y <= 70) ++in_emoji;
      else ++elsewhere;
    }
  EXPECT_GT(in_emoji, 400u);
  EXPECT_EQ(elsewhere, 0u);
}

// The text layer reads an emoji where it is drawn: its width is its advance in the font's own
// units per em (a face of bitmaps only has them in its head table, not where FreeType looks).
TEST(PdfColorFonts, EmojiReadsAsWideAsItIsDrawn) {
  EXPECT_EQ(emoji().metrics().units_per_em, 2048);
  Frame f = frame_hard(Size{abs_pt(200), abs_pt(100)});
  GlyphRun run = shaped_run(emoji(), "\xF0\x9F\x98\x80", 40);
  // The width is read before the run is moved into the frame, because the run must not be relied
  // on afterwards.
  const double advance = to_pt(glyph_run_width(run));
  frame_push(f, AbsPoint{abs_pt(60), abs_pt(60)}, std::move(run));
  std::string path = exported(one_page(std::move(f)), "emoji-width.pdf");
  ASSERT_FALSE(path.empty());
  auto words = run_tool("pdftotext", "-bbox " + path + " -");
  std::smatch m;
  // With -bbox, pdftotext prints one element with coordinates per word. The emoji is the sole text
  // on the page, so the first match is its box: group 1 is xMin, which should be the 60 pt it was
  // placed at, and group 2 is xMax, which should lie one advance further right.
  ASSERT_TRUE(std::regex_search(words.out, m, std::regex("xMin=\"([-0-9.]+)\" yMin=\"[-0-9.]+\" xMax=\"([-0-9.]+)\"")))
      << words.out;
  EXPECT_NEAR(std::stod(m[1]), 60, 0.5);
  EXPECT_NEAR(std::stod(m[2]) - std::stod(m[1]), advance, 0.5);
}

// A Type 3 font addresses its glyphs by one-byte codes, so one font holds at most 256 of them.
// With 257 distinct glyphs, indices 0 to 255 fill the first slice and index 256 opens the second.
TEST(PdfColorFonts, SlicesOf256GlyphsAndOneProcedurePerGlyph) {
  // 257 distinct emoji glyphs, the first one shown again a hundred times.
  GlyphRun run = shaped_run(emoji(), "\xF0\x9F\x98\x80", 10);
  ASSERT_FALSE(run.glyphs.empty());
  // One shaped glyph serves as the template for the whole run. Its text range is set to the single
  // byte of "x", so every copy points into valid text whatever glyph id it gets.
  TextGlyph g = run.glyphs[0];
  run.glyphs.clear();
  run.text = Str("x");
  g.range_start = 0;
  g.range_end = 1;
  std::uint16_t first = g.id;
  for (std::uint16_t i = 0; i < 257; ++i) {
    g.id = std::uint16_t(first + i);
    run.glyphs.push_back(g);
  }
  g.id = first;
  for (int i = 0; i < 100; ++i) run.glyphs.push_back(g);
  Frame f = frame_hard(Size{abs_pt(400), abs_pt(100)});
  // The run is copied into the frame, and the frame is used twice: here to inspect the resources
  // and the plain content, and later, moved, for the complete file.
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(50)}, run);
  PageResourceSet res;
  std::string plain;
  auto content = write_frame_content(default_pdf_settings(), res, f, std::nullopt, &plain);
  ASSERT_TRUE(content.has_value());
  ASSERT_TRUE(res.color_fonts);
  ASSERT_EQ(res.color_fonts->entries.size(), 1u);
  const ColorFontEntry& e = res.color_fonts->entries.front();
  EXPECT_EQ(e.glyphs.size(), 257u);
  // The hundred repeats add neither entries nor slices: glyph 0 is looked up again, and 257
  // entries need slices 0 and 1.
  EXPECT_EQ(e.slice_numbers, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(occurrences_of(plain, "/Cf0 10 Tf"), 2u);  // the first glyph and its repeats after the 257th
  // The font is switched when the slice changes, not for each glyph: Cf0 for the first 256, Cf1
  // for the 257th, then Cf0 again for the repeats. Each glyph is shown by its own Tj, which gives
  // 257 + 100 = 357.
  EXPECT_EQ(occurrences_of(plain, "/Cf1 10 Tf"), 1u);
  EXPECT_EQ(occurrences_of(plain, " Tj"), 357u);

  std::string path = exported(one_page(std::move(f)), "slices.pdf");
  ASSERT_FALSE(path.empty());
  std::string q = read_file(path);
  EXPECT_EQ(occurrences_of(q, "/Subtype /Type3"), 2u);
  // The full slice ends at code 255. The second holds one glyph, so its first and last codes are
  // both 0.
  EXPECT_EQ(occurrences_of(q, "/LastChar 255"), 1u);
  EXPECT_EQ(occurrences_of(q, "/LastChar 0"), 1u);
  EXPECT_EQ(occurrences_of(q, "/glyph255"), 2u);  // CharProcs and Differences of the first slice
  // The expected scale, 1/2048 for this font, is formatted with the writer's own real_text, so the
  // comparison doesn't depend on how many digits a real is given. Both slices must carry it.
  std::string upem = "/FontMatrix [" + real_text(1.0f / float(emoji().metrics().units_per_em)) + " 0 0 ";
  EXPECT_EQ(occurrences_of(q, upem), 2u);
}

// DejaVu Sans with a COLR table that draws "A" as itself in red over an "O" in blue.
std::optional<Font> layered_font() { return setmark::testing::dejavu_red_a_over_blue_o(); }

// Puts a plain and a layered glyph of the same font side by side. The "B" must stay in the
// embedded TrueType font while the "A" moves to a Type 3 font, so one face leads to two kinds of
// font in the file.
TEST(PdfColorFonts, LayeredGlyphsDrawTheirLayersInPaletteColours) {
  std::optional<Font> font = layered_font();
  ASSERT_TRUE(font);
  unsigned a = font->glyph_index(U'A');
  EXPECT_EQ(glyph_drawing(*font, std::uint16_t(a)), GlyphDrawing::Layers);
  EXPECT_EQ(glyph_drawing(*font, std::uint16_t(font->glyph_index(U'B'))), GlyphDrawing::Outline);
  Frame f = frame_hard(Size{abs_pt(200), abs_pt(100)});
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(80)}, shaped_run(*font, "BA", 72));
  std::string path = exported(one_page(std::move(f)), "layers.pdf");
  ASSERT_FALSE(path.empty());
  auto fonts = run_tool("pdffonts", path);
  EXPECT_NE(fonts.out.find("Type 3"), std::string::npos) << fonts.out;
  EXPECT_NE(fonts.out.find("CID TrueType"), std::string::npos) << fonts.out;
  Rendering page = render_page(path, 1, 72);
  ASSERT_EQ(page.width, 200);
  std::size_t red = 0, blue = 0, left_colour = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const unsigned char* p = page.at(x, y);
      // Both tests demand a strong channel and two weak ones, so no pixel can be red and blue at
      // once, and blended pixels at the edges of the layers count as neither.
      bool r = p[0] > 200 && p[1] < 60 && p[2] < 60, b = p[2] > 200 && p[0] < 60 && p[1] < 60;
      if (x < 55 && (r || b)) ++left_colour;  // the plain B stays black
      red += r;
      blue += b;
    }
  EXPECT_GT(red, 200u);
  EXPECT_GT(blue, 200u);
  EXPECT_EQ(left_colour, 0u);
}

// Each call makes a record of its own, shared by the copies of the returned gradient. With the
// default angle of 0 the stops run from left to right.
Gradient linear(std::vector<ColorStop> stops, ColorSpace space, double angle = 0) {
  GradientRecord r;
  r.stops = std::move(stops);
  r.space = space;
  r.angle = angle;
  return Gradient{kGradientLinear, std::make_shared<GradientRecord>(r)};
}

// The shape covers the whole frame from its origin. A gradient placed against the shape therefore
// also runs across the whole page, and a pixel's x divided by the width is its position between
// the stops.
Frame filled_rect(Size size, Paint paint) {
  Frame f = frame_hard(size);
  Shape rect;
  rect.geometry = ShapeRect{size};
  rect.fill = std::move(paint);
  frame_push(f, AbsPoint{}, ShapeItem{rect});
  return f;
}

TEST(PdfGradients, LinearGradientRunsFromLeftToRightAsTheStopsSay) {
  Gradient g = linear({{make_rgb(1, 0, 0), 0.0}, {make_rgb(0, 0, 1), 1.0}}, ColorSpace::Srgb);
  std::string path = exported(one_page(filled_rect(Size{abs_pt(200), abs_pt(100)}, Paint(g))), "linear.pdf");
  ASSERT_FALSE(path.empty());
  Rendering page = render_page(path, 1, 72);
  ASSERT_EQ(page.width, 200);
  // The page is 200 pixels wide, so x 2 lies about 1% along the gradient, giving red near 252 and
  // blue near 3, and x 197 mirrors that. The middle has about half of both, near 128. The bounds
  // leave room for the renderer's rounding.
  const unsigned char *left = page.at(2, 50), *mid = page.at(100, 50), *right = page.at(197, 50);
  EXPECT_GT(left[0], 230);
  EXPECT_LT(left[2], 25);
  EXPECT_GT(right[2], 230);
  EXPECT_LT(right[0], 25);
  EXPECT_NEAR(int(mid[0]), 128, 20);
  EXPECT_NEAR(int(mid[2]), 128, 20);
  // Columns change together from top to bottom.
  EXPECT_NEAR(int(page.at(100, 5)[0]), int(mid[0]), 3);
  std::string q = read_file(path);
  // Two sRGB stops need one exponential function (type 2) and no stitching function (type 3) to
  // join pieces. The coordinates are those of a unit square, so the shape's size doesn't appear in
  // them.
  EXPECT_EQ(occurrences_of(q, "/FunctionType 2"), 1u);
  EXPECT_EQ(occurrences_of(q, "/FunctionType 3"), 0u);
  EXPECT_NE(q.find("/Coords [0 0 1 0]"), std::string::npos);
  EXPECT_NE(uncompressed(path).find("/Pattern cs\n/Gr0 scn"), std::string::npos);
}

TEST(PdfGradients, FunctionsPerSpaceAndStops) {
  // A stitching function over n pieces has n - 1 bounds. Three sRGB stops give two pieces and the
  // single bound 0.4. Oklch can't be blended linearly in the output space, so it is sampled: 34
  // pieces have 33 bounds, which fits steps of 1/32 = 0.03125 from 0 to 1. An empty stitch means
  // that just the number of exponentials is checked.
  struct Case {
    const char* name;
    Gradient g;
    std::size_t exponentials;
    std::string stitch;
  } cases[] = {
      {"three srgb stops", linear({{make_rgb(1, 0, 0), 0.0}, {make_rgb(0, 1, 0), 0.4}, {make_rgb(0, 0, 1), 1.0}},
                                  ColorSpace::Srgb),
       2, "/Bounds [0.4]\n  /Encode [0 1 0 1]"},
      {"two oklch stops", linear({{make_rgb(1, 0, 0), 0.0}, {make_rgb(0, 0, 1), 1.0}}, ColorSpace::Oklch), 34,
       "/Bounds [0 0.03125 "},
      {"two gray stops", linear({{make_luma(0), 0.0}, {make_luma(1), 1.0}}, ColorSpace::D65Gray), 1, ""},
  };
  for (auto& c : cases) {
    std::string path = exported(one_page(filled_rect(Size{abs_pt(50), abs_pt(50)}, Paint(c.g))), "functions.pdf");
    std::string q = read_file(path);
    EXPECT_EQ(occurrences_of(q, "/FunctionType 2"), c.exponentials) << c.name;
    if (!c.stitch.empty()) {
      EXPECT_NE(q.find(c.stitch), std::string::npos) << c.name;
    }
  }
}

TEST(PdfGradients, RadialAndConicRenderAndSharePatterns) {
  GradientRecord r;
  r.stops = {{make_rgb(1, 0, 0), 0.0}, {make_rgb(0, 0, 1), 1.0}};
  r.space = ColorSpace::Srgb;
  // The focal centre is put on the centre, so the radial gradient starts in the middle of the
  // shape. The conic gradient is built from the same record.
  r.focal_center = r.center;
  Gradient radial{kGradientRadial, std::make_shared<GradientRecord>(r)};
  Gradient conic{kGradientConic, std::make_shared<GradientRecord>(r)};
  for (const Gradient& g : {radial, conic}) {
    Frame f = filled_rect(Size{abs_pt(100), abs_pt(100)}, Paint(g));
    // The same shape at the same place again: one pattern.
    Shape again;
    again.geometry = ShapeRect{Size{abs_pt(100), abs_pt(100)}};
    again.fill = Paint(g);
    frame_push(f, AbsPoint{}, ShapeItem{again});
    std::string path = exported(one_page(std::move(f)), "round.pdf");
    ASSERT_FALSE(path.empty());
    Rendering page = render_page(path, 1, 72);
    ASSERT_EQ(page.width, 100);
    const unsigned char *centre = page.at(50, 50), *corner = page.at(2, 2);
    // At the centre of the conic gradient all angles meet, so its exact colour is not fixed; the
    // common check asks just for some colour.
    EXPECT_TRUE(colourful(centre));
    if (g.form == kGradientRadial) {
      EXPECT_GT(centre[0], 200);
      EXPECT_GT(corner[2], 200);
    } else {
      // Left of the centre is the start, just above it the end.
      EXPECT_GT(page.at(10, 52)[0], 200);
      // Right of the centre the conic gradient is half a turn from its start, where blue is near
      // 128. Adding the pixels above and below the horizontal line tolerates a seam between
      // patches.
      EXPECT_GT(page.at(80, 48)[2] + page.at(80, 52)[2], 150);
    }
    std::string q = read_file(path);
    EXPECT_EQ(occurrences_of(q, "/PatternType 2"), 1u);
    if (g.form == kGradientConic) {
      // Type 6 is a mesh of Coons patches; PDF has no shading type for a sweep around a point.
      EXPECT_NE(q.find("/ShadingType 6"), std::string::npos);
    }
  }
}

TEST(PdfGradients, TextIsPlacedAgainstItsContainerAndStrokesTakeGradients) {
  Gradient g = linear({{make_rgb(1, 0, 0), 0.0}, {make_rgb(0, 0, 1), 1.0}}, ColorSpace::Srgb);
  Frame f = frame_hard(Size{abs_pt(200), abs_pt(100)});
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(40)}, shaped_run(garamond(), "Gradient", 24, Paint(g)));
  frame_push(f, AbsPoint{abs_pt(120), abs_pt(40)}, shaped_run(garamond(), "Gradient", 24, Paint(g)));
  Shape rect;
  rect.geometry = ShapeRect{Size{abs_pt(100), abs_pt(30)}};
  rect.stroke = FixedStroke{};
  rect.stroke->paint = Paint(g);
  rect.stroke->thickness = abs_pt(4);
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(60)}, ShapeItem{rect});
  PageResourceSet res;
  std::string plain;
  // Writing the frame directly exposes the resource set. If each text run were placed against its
  // own box, the two runs at x 10 and 120 would need a pattern each and the count would be 3
  // instead of 2. Lower-case cs and scn set the fill, upper-case CS and SCN the stroke.
  ASSERT_TRUE(write_frame_content(default_pdf_settings(), res, f, std::nullopt, &plain));
  // Both runs share the container's placement; the stroke has its own.
  EXPECT_EQ(res.gradients.size(), 2u);
  EXPECT_EQ(occurrences_of(plain, "/Pattern cs\n/Gr0 scn"), 2u);
  EXPECT_EQ(occurrences_of(plain, "/Pattern CS\n/Gr1 SCN"), 1u);
  std::string path = exported(one_page(std::move(f)), "text-gradient.pdf");
  ASSERT_FALSE(path.empty());
}

// The same document is exported under both settings, so the refusal can come from nothing but the
// archival flag.
TEST(PdfGradients, CmykGradientRefusedUnderTheArchivalRules) {
  Gradient g = linear({{make_color(color_tag::Cmyk, 0, 0, 0, 0), 0.0}, {make_color(color_tag::Cmyk, 1, 0, 0, 0), 1.0}},
                      ColorSpace::Cmyk);
  LaidOutDocument doc = one_page(filled_rect(Size{abs_pt(50), abs_pt(50)}, Paint(g)));
  EXPECT_TRUE(export_pdf(doc, default_pdf_settings()));
  PdfExportSettings archival;
  archival.conformance.archival = true;
  auto r = export_pdf(doc, archival);
  ASSERT_FALSE(r);
  EXPECT_EQ(std::string(r.error().front().message.view()), "cmyk colors are not currently supported by PDF/A export");
}

// Builds the element as the exporter would find it after layout. Without a mime type the element's
// field is left unset instead of being assigned an empty value. Callers give each file in a
// document its own location number.
Content embed(std::string_view path, std::string data, std::optional<std::string> mime, std::uint64_t loc) {
  EmbedElem e{DerivedPath{Str(path), Str(path)}, Bytes(std::move(data)), {}, {}, {}};
  if (mime) e.mime_type = std::optional<Str>(Str(*mime));
  Content c = content_from_element(std::move(e));
  content_set_location(c, Location{u128(loc)});
  return c;
}

// The files are registered in the introspector and leave no mark in the frame, so the page stays
// blank. They are added in the order given, which lets a test tell that order from the order in
// the PDF.
LaidOutDocument with_embeds(std::vector<Content> embeds) {
  LaidOutDocument doc = one_page(frame_hard(Size{abs_pt(100), abs_pt(100)}));
  IntrospectorBuilder b;
  IntrospectorElements main;
  b.add_page(std::nullopt, Content());
  for (auto& e : embeds) b.add_start_tag(e, DocPosition{1, 0, 0}, main);
  doc.introspector = b.finish(std::move(main));
  return doc;
}

TEST(PdfEmbeddedFiles, NameTreeInPathOrder) {
  LaidOutDocument doc = with_embeds({embed("data/b.csv", "b,1\n", "text/csv", 1), embed("a.txt", "", std::nullopt, 2),
                                     embed("data/a.csv", "a,2\n", std::nullopt, 3)});
  std::string path = exported(doc, "embeds.pdf");
  ASSERT_FALSE(path.empty());
  auto list = run_tool("pdfdetach", "-list " + path);
  EXPECT_EQ(list.status, 0) << list.out;
  std::size_t a = list.out.find("a.txt"), da = list.out.find("data/a.csv"), db = list.out.find("data/b.csv");
  // Checking db alone is enough: npos is the largest value, so if a or da were missing, one of the
  // two comparisons below would fail.
  ASSERT_NE(db, std::string::npos) << list.out;
  EXPECT_LT(a, da);
  EXPECT_LT(da, db);
  std::string out = temp_path("b.csv");
  // pdfdetach counts from 1 in the order of its list, so file 3 is data/b.csv although it was the
  // first one added. Saving it shows that names and contents stay paired after sorting.
  auto save = run_tool("pdfdetach", "-save 3 -o " + out + " " + path);
  EXPECT_EQ(save.status, 0) << save.out;
  EXPECT_EQ(read_file(out), "b,1\n");
  std::string q = read_file(path);
  // A slash would end a PDF name, so the one in text/csv is written as #2F. The empty a.txt must
  // still state its size, as 0. The space in "/AF " keeps that search from matching the start of
  // /AFRelationship.
  EXPECT_NE(q.find("/Subtype /text#2Fcsv"), std::string::npos);
  EXPECT_NE(q.find("/Size 0"), std::string::npos);
  EXPECT_EQ(q.find("/AFRelationship"), std::string::npos);
  EXPECT_EQ(q.find("/AF "), std::string::npos);
}

TEST(PdfEmbeddedFiles, RulesOfTheStandards) {
  // An empty message means that the export must succeed. The file without a mime type also lacks a
  // date, yet the mime message is expected first, so the order of these checks matters. The length
  // limit lies between 127 and 128 bytes and holds without the archival flag too.
  struct Case {
    const char* name;
    std::vector<Content> embeds;
    bool archival, files_allowed;
    std::string message;
  } cases[] = {
      {"pdf/a-2 refuses files", {embed("a.txt", "x", "text/plain", 1)}, true, false,
       "file embeddings are not currently supported for PDF/A-2"},
      {"pdf/a-3 wants a mime type", {embed("a.txt", "x", std::nullopt, 1)}, true, true,
       "embedded files must have a MIME type in PDF/A-3"},
      {"pdf/a-3 wants a date", {embed("a.txt", "x", "text/plain", 1)}, true, true,
       "the document must have a date when embedding files in PDF/A-3"},
      {"mime type of 128 bytes", {embed("a.txt", "x", std::string(128, 'm'), 1)}, false, true,
       "embedded file MIME type is too long"},
      {"duplicate path", {embed("a.txt", "x", std::nullopt, 1), embed("a.txt", "y", std::nullopt, 2)}, false, true,
       "duplicate embedded file for path `a.txt`"},
      {"mime type of 127 bytes", {embed("a.txt", "x", std::string(127, 'm'), 1)}, false, true, ""},
  };
  for (auto& c : cases) {
    PdfExportSettings s;
    s.conformance.archival = c.archival;
    s.conformance.files_allowed = c.files_allowed;
    auto r = export_pdf(with_embeds(c.embeds), s);
    if (c.message.empty()) {
      EXPECT_TRUE(r) << c.name;
    } else {
      // The assertion must be fatal, since the next line reads the error. It ends the whole test,
      // so the cases after a wrongly accepted one don't run.
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(std::string(r.error().front().message.view()), c.message) << c.name;
    }
  }
}

TEST(PdfEmbeddedFiles, ArchivalFilesCarryRelationshipAndAF) {
  PdfExportSettings s;
  s.conformance.archival = true;
  // PDF/A-3 demands a date, so one is set with nothing but the year filled in. The search for the
  // modification date stops after 2026 and so doesn't depend on the month or day.
  s.creation_timestamp = ExportTimestamp{Datetime{}, TimestampZone{TimestampZone::Kind::Utc, 0, 0}};
  s.creation_timestamp->datetime.form = Datetime::Form::Date;
  s.creation_timestamp->datetime.date.year = 2026;
  auto r = export_pdf(with_embeds({embed("a.txt", "x", "text/plain", 1)}), s);
  ASSERT_TRUE(r) << std::string(r.error().front().message.view());
  EXPECT_NE(r->find("/AFRelationship /Unspecified"), std::string::npos);
  EXPECT_NE(r->find("/AF ["), std::string::npos);
  EXPECT_NE(r->find("/ModDate (D:2026"), std::string::npos);
}

// Pages with text, colour glyphs, gradients, many shapes and several images: enough bytes
// for the work pool to take part.
LaidOutDocument busy_document() {
  // Every value comes from the loop indices, so two calls build equal documents.
  LaidOutDocument doc;
  for (int i = 0; i < 6; ++i) {
    LaidOutPage p;
    p.frame = frame_hard(Size{abs_pt(300), abs_pt(300)});
    frame_push(p.frame, AbsPoint{abs_pt(10), abs_pt(40)}, shaped_run(garamond(), "Page " + std::to_string(i), 20));
    frame_push(p.frame, AbsPoint{abs_pt(150), abs_pt(40)}, shaped_run(emoji(), "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89", 20));
    Shape rect;
    rect.geometry = ShapeRect{Size{abs_pt(100), abs_pt(50)}};
    rect.fill = Paint(linear({{make_rgb(1, 0, 0), 0.0}, {make_luma(0.5f), 1.0}}, ColorSpace::Oklab, 0.3 * i));
    frame_push(p.frame, AbsPoint{abs_pt(10), abs_pt(100)}, ShapeItem{rect});
    for (int k = 0; k < 3000; ++k) {
      Shape dot;
      dot.geometry = ShapeRect{Size{abs_pt(1 + k % 7), abs_pt(1 + k % 5)}};
      dot.fill = Paint(make_rgb(float(k % 11) / 10.0f, 0.2f, float(k % 3) / 2.0f));
      // The dots stay within a band between the gradient and the image: y is at most 150 + 39 and
      // the height at most 5, which ends at 194, above the image at 200. On the right, 289 + 7 =
      // 296 stays inside the page width of 300.
      frame_push(p.frame, AbsPoint{abs_pt(k % 290), abs_pt(150 + (k * 7) % 40)}, ShapeItem{dot});
    }
    RasterPixels px;
    px.width = 200;
    px.height = 200;
    px.channels = i % 2 ? 4 : 3;
    // Runs of seven equal bytes step by i + 3, so the images differ from page to page. One image
    // holds 120,000 bytes with three channels or 160,000 with four.
    for (int k = 0; k < 200 * 200 * px.channels; ++k) px.data += char(((k / 7) * (i + 3)) & 0xFF);
    frame_push(p.frame, AbsPoint{abs_pt(10), abs_pt(200)},
               ImageItem{std::make_shared<TestImage>(px), Size{abs_pt(60), abs_pt(60)}});
    doc.pages.push_back(std::move(p));
  }
  return doc;
}

TEST(PdfParallel, PoolAndSerialExportsAreTheSameBytes) {
  LaidOutDocument doc = busy_document();
  auto serial = export_pdf_run(doc, default_pdf_settings(), false);
  memo_evict(0);  // the pooled export computes everything again
  auto pooled = export_pdf_run(doc, default_pdf_settings(), true);
  ASSERT_TRUE(serial && pooled);
  // The size check guards the test itself: a document too small for the pool to take part would
  // make the comparison meaningless. Comparing with == inside EXPECT_TRUE keeps a mismatch from
  // printing both files.
  EXPECT_GT(serial->size(), 100000u);
  EXPECT_TRUE(*serial == *pooled);
  std::string path = write_temp("busy.pdf", *pooled);
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
}

// A 10 pt tile whose top left quarter is red.
Tiling red_corner_tiling(double spacing = 0) {
  // The spacing is added between tiles on both axes and isn't part of the tile's size. The three
  // unpainted quarters let the page show through, which gives the tests points that must not be
  // red.
  TilingRecord r;
  r.size = Size{abs_pt(10), abs_pt(10)};
  r.spacing = Size{abs_pt(spacing), abs_pt(spacing)};
  r.frame = frame_hard(r.size);
  Shape sq;
  sq.geometry = ShapeRect{Size{abs_pt(5), abs_pt(5)}};
  sq.fill = Paint(make_rgb(1, 0, 0));
  frame_push(r.frame, AbsPoint{}, ShapeItem{sq});
  return Tiling{std::make_shared<TilingRecord>(std::move(r))};
}

TEST(PdfTilings, TilesRepeatFromTheShapesCorner) {
  Tiling t = red_corner_tiling();
  Frame f = frame_hard(Size{abs_pt(200), abs_pt(100)});
  Shape rect;
  rect.geometry = ShapeRect{Size{abs_pt(100), abs_pt(100)}};
  rect.fill = Paint(t);
  frame_push(f, AbsPoint{abs_pt(40), abs_pt(0)}, ShapeItem{rect});
  frame_push(f, AbsPoint{abs_pt(40), abs_pt(0)}, ShapeItem{rect});  // the same place: the same pattern
  std::string path = exported(one_page(std::move(f)), "tiling.pdf");
  ASSERT_FALSE(path.empty());
  Rendering page = render_page(path, 1, 72);
  ASSERT_EQ(page.width, 200);
  // Samples are read relative to the shape's left edge at x 40. Pixel (42, 2) is at (2, 2) in the
  // first tile and red; (47, 2) is at (7, 2) and blank; (52, 2) is at (2, 2) in the next tile;
  // (42, 17) is at (2, 7) and blank.
  auto red = [&](int x, int y) {
    const unsigned char* p = page.at(x, y);
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  };
  EXPECT_TRUE(red(42, 2));
  EXPECT_FALSE(red(47, 2));
  EXPECT_TRUE(red(52, 2));
  EXPECT_TRUE(red(42, 12));
  EXPECT_FALSE(red(42, 17));
  EXPECT_TRUE(red(132, 92));
  EXPECT_FALSE(red(20, 2));  // outside the shape
  std::string q = read_file(path);
  EXPECT_EQ(occurrences_of(q, "/PatternType 1"), 1u);
  EXPECT_NE(q.find("/XStep 10"), std::string::npos);
}

TEST(PdfTilings, SelfRelativeTilingsAtTwoPlacesAreTwoPatterns) {
  Tiling t = red_corner_tiling(2);
  Frame f = frame_hard(Size{abs_pt(200), abs_pt(100)});
  Shape rect;
  rect.geometry = ShapeRect{Size{abs_pt(50), abs_pt(50)}};
  rect.fill = Paint(t);
  frame_push(f, AbsPoint{abs_pt(0), abs_pt(0)}, ShapeItem{rect});
  frame_push(f, AbsPoint{abs_pt(103), abs_pt(0)}, ShapeItem{rect});
  std::string path = exported(one_page(std::move(f)), "tilings.pdf");
  ASSERT_FALSE(path.empty());
  std::string q = read_file(path);
  EXPECT_EQ(occurrences_of(q, "/PatternType 1"), 2u);
  // The step is the tile plus its spacing, 10 + 2.
  EXPECT_NE(q.find("/XStep 12"), std::string::npos);
  Rendering page = render_page(path, 1, 72);
  ASSERT_EQ(page.width, 200);
  // This pixel tells the two possible anchors apart. From the second shape's corner at 103 it is
  // at offset 2, in the red quarter. On a grid running on from x 0 it would be at 105 - 8 * 12 =
  // 9, which is blank.
  EXPECT_GT(page.at(105, 2)[0], 200);
  EXPECT_LT(page.at(105, 2)[1], 60);
}

// Text in a tile is written into resources of its own but must number its glyphs in the page's
// font table. The "c" appears in the tile and again in the page text after it, so separate maps
// could give it two numbers.
TEST(PdfTilings, TextInTilesSharesTheFontsCidMap) {
  TilingRecord r;
  r.size = Size{abs_pt(40), abs_pt(20)};
  r.frame = frame_hard(r.size);
  frame_push(r.frame, AbsPoint{abs_pt(2), abs_pt(15)}, shaped_run(garamond(), "cd", 12));
  Tiling t{std::make_shared<TilingRecord>(std::move(r))};
  Frame f = frame_hard(Size{abs_pt(200), abs_pt(100)});
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(20)}, shaped_run(garamond(), "ab", 12));
  Shape rect;
  rect.geometry = ShapeRect{Size{abs_pt(100), abs_pt(60)}};
  rect.fill = Paint(t);
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(30)}, ShapeItem{rect});
  frame_push(f, AbsPoint{abs_pt(120), abs_pt(20)}, shaped_run(garamond(), "ce", 12));
  PageResourceSet res;
  ASSERT_TRUE(write_frame_content(default_pdf_settings(), res, f, std::nullopt));
  ASSERT_TRUE(res.tilings && res.tilings->contents);
  // The pointers are compared, so two equal but separate tables would fail. One shared table also
  // means that the font is embedded once, as pdffonts confirms below.
  EXPECT_EQ(res.font_table, res.tilings->contents->font_table);
  ASSERT_EQ(res.font_table->fonts.size(), 1u);
  EXPECT_EQ(res.font_table->fonts[0].cids.size(), 6u);  // 0, a, b, c, d, e

  std::string path = exported(one_page(std::move(f)), "tile-text.pdf");
  ASSERT_FALSE(path.empty());
  auto fonts = run_tool("pdffonts", path);
  EXPECT_EQ(occurrences_of(fonts.out, "EBGaramond"), 1u) << fonts.out;
  auto text = run_tool("pdftotext", path + " -");
  EXPECT_NE(text.out.find("ab"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("ce"), std::string::npos) << text.out;
}

TEST(PdfColorFonts, PlaceholderGlyphRefusedUnderTheArchivalRules) {
  // "C" has an SVG document that does not parse: it can only be drawn as the box.
  Font broken = setmark::testing::dejavu_with_tables(
      {{"SVG ", setmark::testing::svg_table(std::uint16_t(dejavu().glyph_index(U'C')), "<svg><unclosed></svg>")}});
  Frame f = frame_hard(Size{abs_pt(100), abs_pt(50)});
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(30)}, shaped_run(broken, "C", 20));
  LaidOutDocument doc = one_page(std::move(f));
  // The default settings accept the box in place of the glyph, so the refusal below is due to the
  // archival rule and not to a failure to draw. The message names the text that the glyph stands
  // for.
  EXPECT_TRUE(export_pdf(doc, default_pdf_settings()));
  PdfExportSettings archival;
  archival.conformance.archival = true;
  auto r = export_pdf(doc, archival);
  ASSERT_FALSE(r);
  EXPECT_EQ(std::string(r.error().front().message.view()), "the glyph for \"C\" could not be exported");
}

// SVG-table glyphs draw in font units with y down from the baseline: what lies above the
// baseline (negative y) is the glyph's upper part and must show.
TEST(PdfColorFonts, SvgTableGlyphsShowWhatTheyDrawAboveTheBaseline) {
  // "C": a red block from 1400 units above the baseline to 400 below (DejaVu: 2048 an em).
  Font font = setmark::testing::dejavu_with_tables(
      {{"SVG ", setmark::testing::svg_table(std::uint16_t(dejavu().glyph_index(U'C')),
                                            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048">)"
                                            R"(<rect x="200" y="-1400" width="1000" height="1800" fill="#f00"/></svg>)")}});
  // 102.4pt: 20 units a point; the baseline at y 100, the block over x 20..70, y 30..120.
  Frame f = frame_hard(Size{abs_pt(120), abs_pt(150)});
  // At 102.4 pt an em of 2048 units makes 20 units a point. The block's top is at 100 - 1400 / 20
  // = 30, its bottom at 100 + 400 / 20 = 120, and its left edge at 10 + 200 / 20 = 20.
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(100)}, shaped_run(font, "C", 102.4));
  std::string path = exported(one_page(std::move(f)), "svg-glyph-above.pdf");
  ASSERT_FALSE(path.empty());
  Rendering page = render_page(path, 1, 72);
  ASSERT_EQ(page.width, 120);
  auto red = [&](int x, int y) {
    const unsigned char* c = page.at(x, y);
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
  };
  // The view box starts at y 0, so clipping to it would cut these three rows away and leave the
  // one at 110. The negative samples after them lie just outside the block: above it, below it and
  // to its left.
  for (int y : {35, 60, 95}) EXPECT_TRUE(red(45, y)) << "above the baseline at y " << y;
  EXPECT_TRUE(red(45, 110));  // below it
  EXPECT_FALSE(red(45, 20));
  EXPECT_FALSE(red(45, 130));
  EXPECT_FALSE(red(10, 60));
}

TEST(PdfColorFonts, PictureLessSpacePassesTheArchivalRules) {
  // The space of the emoji font has no picture and is drawn as nothing, not as the box.
  Frame f = frame_hard(Size{abs_pt(100), abs_pt(50)});
  frame_push(f, AbsPoint{abs_pt(10), abs_pt(30)}, shaped_run(emoji(), " ", 20));
  PdfExportSettings archival;
  archival.conformance.archival = true;
  auto r = export_pdf(one_page(std::move(f)), archival);
  // The message is streamed only when the assertion fails, so the error of a successful result is
  // never read.
  ASSERT_TRUE(r) << r.error().front().message.view();
  // Asks for the glyph's drawing directly, since a missing picture and the placeholder box must
  // stay distinct: the archival rules refuse the box, not an empty glyph.
  EXPECT_EQ(color_glyph_frame(emoji(), std::uint16_t(emoji().glyph_index(U' '))).placeholder, false);
}

}  // namespace
}  // namespace setmark::pdf
