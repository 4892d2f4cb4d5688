#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "layout/svg/svg.hpp"
#include "library/text/color_glyph.hpp"
#include "library/visualize/color.hpp"

using namespace setmark;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const Font& emoji() {
  static std::optional<Font> f = Font::load(Bytes(read_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")), 0);
  if (!f) throw std::runtime_error("Noto Color Emoji is not installed");
  return *f;
}
const Font& dejavu() {
  static std::optional<Font> f = Font::load(Bytes(read_file(kDejaVu)), 0);
  if (!f) throw std::runtime_error("DejaVu Sans is not installed");
  return *f;
}

void be16(std::string& o, unsigned v) {
  o += char((v >> 8) & 0xFF);
  o += char(v & 0xFF);
}
void be32(std::string& o, std::uint32_t v) {
  be16(o, v >> 16);
  be16(o, v & 0xFFFF);
}

// DejaVu Sans with tables added or replaced; `patch` may change the tables first.
Font dejavu_with(std::vector<std::pair<std::string, std::string>> extra,
                 const std::function<void(std::vector<std::pair<std::string, std::string>>&)>& patch = {}) {
  std::string src = read_file(kDejaVu);
  auto u16 = [&](std::size_t at) { return unsigned((unsigned char)src[at]) << 8 | (unsigned char)src[at + 1]; };
  auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) << 16 | u16(at + 2); };
  std::vector<std::pair<std::string, std::string>> tables;
  for (unsigned i = 0, n = u16(4); i < n; ++i) {
    std::size_t rec = 12 + 16 * i;
    tables.emplace_back(src.substr(rec, 4), src.substr(u32(rec + 8), u32(rec + 12)));
  }
  if (patch) patch(tables);
  for (auto& t : extra) {
    std::erase_if(tables, [&](auto& x) { return x.first == t.first; });
    tables.push_back(t);
  }
  std::sort(tables.begin(), tables.end());
  std::string out = src.substr(0, 4);
  be16(out, unsigned(tables.size()));
  be16(out, 0);
  be16(out, 0);
  be16(out, 0);
  std::size_t at = 12 + 16 * tables.size();
  std::string body;
  for (auto& [tag, data] : tables) {
    out += tag;
    be32(out, 0);
    be32(out, std::uint32_t(at + body.size()));
    be32(out, std::uint32_t(data.size()));
    body += data;
    while (body.size() % 4) body += '\0';
  }
  std::optional<Font> f = Font::load(Bytes(out + body), 0);
  if (!f) throw std::runtime_error("the built font does not load");
  return *f;
}

// Palette 0: red, blue.
std::string two_colour_palette() {
  std::string cpal;
  be16(cpal, 0);
  be16(cpal, 2);
  be16(cpal, 1);
  be16(cpal, 2);
  be32(cpal, 14);
  be16(cpal, 0);
  cpal += std::string("\x00\x00\xFF\xFF\xFF\x00\x00\xFF", 8);  // BGRA
  return cpal;
}

std::uint16_t gid(char32_t c) { return std::uint16_t(dejavu().glyph_index(c)); }

// "A" drawn as "O" in blue under "A" in red (version 0 layers).
Font layered_font() {
  std::string colr;
  be16(colr, 0);
  be16(colr, 1);
  be32(colr, 14);
  be32(colr, 20);
  be16(colr, 2);
  be16(colr, gid(U'A'));
  be16(colr, 0);
  be16(colr, 2);
  be16(colr, gid(U'O'));
  be16(colr, 1);
  be16(colr, gid(U'A'));
  be16(colr, 0);
  return dejavu_with({{"COLR", colr}, {"CPAL", two_colour_palette()}});
}

std::string gzip(std::string_view data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(data.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// An SVG table with one document for "C".
Font svg_font(const std::string& document) {
  std::string svg;
  be16(svg, 0);
  be32(svg, 10);
  be32(svg, 0);
  be16(svg, 1);  // document index at 10
  be16(svg, gid(U'C'));
  be16(svg, gid(U'C'));
  be32(svg, 14);  // from the index
  be32(svg, std::uint32_t(document.size()));
  svg += document;
  return dejavu_with({{"SVG ", svg}});
}

const ImageItem* only_image(const ColorGlyphFrame& g, AbsPoint* at = nullptr) {
  auto entries = frame_entries(g.frame);
  if (entries.size() != 1) return nullptr;
  if (at) *at = entries[0].point;
  return std::get_if<ImageItem>(&entries[0].node);
}

const ColorGlyphImage* glyph_image(const ImageItem* item) {
  return item ? dynamic_cast<const ColorGlyphImage*>(item->image.get()) : nullptr;
}

double pt(double v) { return v * 127.0; }

TEST(ColorGlyph, EmojiBecomesAFrameWithTheFontsImage) {
  std::uint16_t g = std::uint16_t(emoji().glyph_index(U'\U0001F600'));
  ASSERT_NE(g, 0);
  EXPECT_FALSE(glyph_drawn_as_outline(emoji(), g));
  ColorGlyphFrame out = color_glyph_to_svg(emoji(), g);
  EXPECT_FALSE(out.fallback);
  double s = pt(emoji().metrics().units_per_em);
  EXPECT_EQ(out.frame.size.x.v, s);
  EXPECT_EQ(out.frame.size.y.v, s);
  AbsPoint at;
  const ImageItem* item = only_image(out, &at);
  ASSERT_TRUE(item);
  const RasterPixels* px = item->image->raster();
  ASSERT_TRUE(px);
  // The strike's own picture: 136 by 128 pixels, mostly the yellow face.
  EXPECT_EQ(px->width, 136u);
  EXPECT_EQ(px->height, 128u);
  ASSERT_EQ(px->channels, 4);
  std::size_t yellow = 0;
  for (std::size_t i = 0; i + 3 < px->data.size(); i += 4) {
    auto c = [&](std::size_t k) { return unsigned((unsigned char)px->data[i + k]); };
    if (c(3) > 200 && c(0) > 200 && c(1) > 150 && c(2) < 120) ++yellow;
  }
  EXPECT_GT(yellow, 136u * 128u / 4);
  // One em wide, the image's own aspect ratio.
  EXPECT_DOUBLE_EQ(item->size.x.v, s);
  EXPECT_NEAR(item->size.y.v, s * 128.0 / 136.0, 1e-6);
  EXPECT_GT(at.y.v, 0);
  EXPECT_LT(at.y.v, s / 2);
  // Computed once.
  EXPECT_EQ(only_image(color_glyph_to_svg(emoji(), g))->image.get(), item->image.get());
}

TEST(ColorGlyph, NoGlyphOfAFaceWithoutOutlinesIsDrawnAsAnOutline) {
  for (char32_t c : {U' ', U'#', U'\U0001F389', U'\U0001F600'}) {
    std::uint16_t g = std::uint16_t(emoji().glyph_index(c));
    EXPECT_FALSE(glyph_drawn_as_outline(emoji(), g)) << std::uint32_t(c);
  }
  EXPECT_FALSE(glyph_drawn_as_outline(emoji(), 0));
}

TEST(ColorGlyph, OutlineTestPerRoute) {
  Font layered = layered_font(),
       svg = svg_font(R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="10" height="10"/></svg>)");
  struct Case {
    const Font* font;
    char32_t c;
    bool outline;
  } cases[] = {
      {&dejavu(), U'A', true}, {&layered, U'A', false}, {&layered, U'O', true},
      {&svg, U'C', false},     {&svg, U'D', true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(glyph_drawn_as_outline(*c.font, std::uint16_t(c.font->glyph_index(c.c))), c.outline) << std::uint32_t(c.c);
}

TEST(ColorGlyph, SpaceWithoutColourDataIsEmpty) {
  for (const Font* f : {&emoji(), &dejavu()}) {
    ColorGlyphFrame out = color_glyph_to_svg(*f, std::uint16_t(f->glyph_index(U' ')));
    EXPECT_FALSE(out.fallback);
    EXPECT_EQ(frame_entry_count(out.frame), 0u);
    EXPECT_EQ(out.frame.size.x.v, pt(f->metrics().units_per_em));
  }
}

TEST(ColorGlyph, GlyphWithoutColourDataGetsTheBox) {
  // "A" with an advance of 600 units.
  std::uint16_t a = gid(U'A');
  Font font = dejavu_with({}, [&](auto& tables) {
    for (auto& [tag, data] : tables)
      if (tag == "hmtx") {
        data[4 * a] = char(600 >> 8);
        data[4 * a + 1] = char(600 & 0xFF);
      }
  });
  double em = font.metrics().units_per_em;
  ColorGlyphFrame out = color_glyph_to_svg(font, a);
  EXPECT_TRUE(out.fallback);
  auto entries = frame_entries(out.frame);
  ASSERT_EQ(entries.size(), 1u);
  const ShapeItem* box = std::get_if<ShapeItem>(&entries[0].node);
  ASSERT_TRUE(box);
  EXPECT_NEAR(entries[0].point.x.v, pt(90), 1e-6);
  EXPECT_NEAR(entries[0].point.y.v, pt(0.3 * em), 1e-6);
  const ShapeRect* rect = std::get_if<ShapeRect>(&box->shape.geometry);
  ASSERT_TRUE(rect);
  EXPECT_NEAR(rect->size.x.v, pt(420), 1e-6);
  EXPECT_NEAR(rect->size.y.v, pt(0.7 * em), 1e-6);
  EXPECT_FALSE(box->shape.fill);
  ASSERT_TRUE(box->shape.stroke);
  EXPECT_NEAR(box->shape.stroke->thickness.v, pt(em / 20), 1e-6);
  EXPECT_TRUE(paint_eq(box->shape.stroke->paint, Paint(make_luma(0.0f, 1.0f))));
}

TEST(ColorGlyph, LayeredGlyphBecomesAnSvgOfItsLayers) {
  Font font = layered_font();
  ColorGlyphFrame out = color_glyph_to_svg(font, gid(U'A'));
  EXPECT_FALSE(out.fallback);
  AbsPoint at;
  const ImageItem* item = only_image(out, &at);
  const ColorGlyphImage* image = glyph_image(item);
  ASSERT_TRUE(image);
  const std::string& svg = image->svg_text();
  std::string_view head = font.table("head");
  auto i16 = [&](std::size_t k) { return double(std::int16_t(table_u16(head, k))); };
  double x_min = i16(36), y_min = i16(38), x_max = i16(40), y_max = i16(42), em = font.metrics().units_per_em;
  EXPECT_NE(svg.find("width=\"" + svg_float(float(x_max - x_min)) + "\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("matrix(1 0 0 -1 0 0) matrix(1 0 0 1 " + svg_float(float(-x_min)) + " " +
                     svg_float(float(-y_max)) + ")"),
            std::string::npos);
  std::size_t blue = svg.find("fill=\"rgb(0, 0, 255)\" fill-opacity=\"1\""),
              red = svg.find("fill=\"rgb(255, 0, 0)\" fill-opacity=\"1\"");
  ASSERT_NE(blue, std::string::npos) << svg;
  ASSERT_NE(red, std::string::npos);
  EXPECT_LT(blue, red);
  EXPECT_NE(svg.find(" d=\"M "), std::string::npos);
  EXPECT_NE(svg.find(" Z\"/>"), std::string::npos);  // no final space in the path data
  EXPECT_NEAR(at.x.v, pt(x_min), 1e-6);
  EXPECT_NEAR(at.y.v, pt(em - y_max), 1e-6);
  EXPECT_NEAR(item->size.x.v, pt(x_max - x_min), 1e-6);
  EXPECT_NEAR(item->size.y.v, pt(y_max - y_min), 1e-6);
  // Our SVG converter reads it and draws two shapes.
  auto drawing = svg_parse(svg);
  ASSERT_TRUE(drawing) << drawing.error();
  Frame drawn = svg_frame(*drawing, item->size);
  EXPECT_GT(frame_entry_count(drawn), 0u);
}

TEST(ColorGlyph, PainterNamesGradientsAndClipsInOrder) {
  ColorGlyphPainter p(0, -200, 1000, 800);
  p.outline("M 0 0 L 10 0 L 10 10 Z");
  p.paint_linear(0, 0, 10, 0, ColorGlyphPainter::Extend::Repeat, {{0, {1, 2, 3, 255}}});
  p.paint_radial(1, 2, 3, 4, 5, 6, ColorGlyphPainter::Extend::Reflect, {{0.5f, {0, 0, 0, 51}}});
  p.paint_sweep();
  p.push_clip();
  p.push_layer(13);
  p.push_transform({2, 0, 0, 2, 5, 0});
  p.outline("M 1 1 Z");
  p.paint_solid({9, 8, 7, 255});
  p.pop_transform();
  p.push_layer(99);
  p.pop_layer();
  p.pop_layer();
  p.push_clip_box(0, 0, 5, 5);
  std::string svg = p.finish();
  for (std::string_view part : {
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1000\" "
           "height=\"1000\" viewBox=\"0 0 1000 1000\"><g transform=\"matrix(1 0 0 -1 0 0) matrix(1 0 0 1 0 -800)\">",
           "<linearGradient id=\"lg1\"", "spreadMethod=\"repeat\"",
           "<radialGradient id=\"rg2\" cx=\"4\" cy=\"5\" r=\"6\" fr=\"3\" fx=\"1\" fy=\"2\"", "spreadMethod=\"reflect\"",
           "stop-opacity=\"0.2\"", "<clipPath id=\"cp1\">", "<g clip-path=\"url(#cp1)\">",
           "<g style=\"mix-blend-mode: screen; isolation: isolate\">",
           "<path fill=\"rgb(9, 8, 7)\" fill-opacity=\"1\" transform=\"matrix(2 0 0 2 5 0)\" d=\"M 1 1 Z\"/>",
           "<g style=\"mix-blend-mode: normal; isolation: isolate\"/>",
           "<clipPath id=\"cp2\"><path transform=\"matrix(2 0 0 2 5 0)\" d=\"M 0 0 L 5 0 L 5 5 L 0 5 Z\"/></clipPath>"})
    EXPECT_NE(svg.find(part), std::string::npos) << part << "\n" << svg;
  EXPECT_EQ(svg.find("sweep"), std::string::npos);
  EXPECT_EQ(svg.find("gradientTransform"), std::string::npos);
  EXPECT_TRUE(svg.ends_with("</g></g></svg>")) << svg;
}

TEST(ColorGlyph, GradientUnderATransformCarriesTheRestOfIt) {
  ColorGlyphPainter p(0, 0, 10, 10);
  p.push_transform({1, 0, 0, 1, 3, 4});
  p.outline("M 0 0 Z");
  p.push_transform({2, 0, 0, 2, 0, 0});
  p.paint_linear(0, 0, 1, 0, ColorGlyphPainter::Extend::Pad, {});
  std::string svg = p.finish();
  EXPECT_NE(svg.find("gradientTransform=\"matrix(2 0 0 2 0 0)\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("transform=\"matrix(1 0 0 1 3 4)\" d=\"M 0 0 Z\""), std::string::npos) << svg;
}

TEST(ColorGlyph, SvgRootLosesItsSize) {
  // The viewBox and the width become spaces, the height goes.
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"(<svg width="10" height="20" viewBox="0 0 10 20" id="a"><g/></svg>)",
       "<svg" + std::string(33, ' ') + R"(id="a"><g/></svg>)"},
      {R"(<svg viewBox="0 0 1 1" width="1"><g/></svg>)", "<svg" + std::string(28, ' ') + "><g/></svg>"},
      {R"(<?xml version="1.0"?><svg id="x\"y" height="5"/>)", R"(<?xml version="1.0"?><svg id="x\"y" />)"},
      {R"(<g width="1"/>)", R"(<g width="1"/>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(svg_glyph_root_stripped(c.in), c.out) << c.in;
}

TEST(ColorGlyph, SvgTableDocumentsPlainAndCompressed) {
  std::string doc =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20" viewBox="0 -1500 1000 1500">)"
      R"(<rect x="100" y="-1400" width="800" height="1300" fill="#00ff00"/></svg>)";
  for (const std::string& data : {doc, gzip(doc)}) {
    Font font = svg_font(data);
    ColorGlyphFrame out = color_glyph_to_svg(font, gid(U'C'));
    EXPECT_FALSE(out.fallback);
    AbsPoint at;
    const ImageItem* item = only_image(out, &at);
    const ColorGlyphImage* image = glyph_image(item);
    ASSERT_TRUE(image);
    const std::string& svg = image->svg_text();
    EXPECT_TRUE(svg.starts_with(R"(<svg width="1000" height="1500" viewBox="0 0 1000 1500" )"
                                R"~(xmlns="http://www.w3.org/2000/svg"><g transform="matrix(1 0 0 1 0 1500)">)~"))
        << svg;
    EXPECT_EQ(svg.find("width=\"10\""), std::string::npos);
    EXPECT_EQ(svg.find("height=\"20\""), std::string::npos);
    double em = font.metrics().units_per_em;
    EXPECT_NEAR(at.x.v, 0, 1e-6);
    EXPECT_NEAR(at.y.v, pt(em - 1500), 1e-6);
    EXPECT_NEAR(item->size.x.v, pt(1000), 1e-6);
    EXPECT_NEAR(item->size.y.v, pt(1500), 1e-6);
    auto drawing = svg_parse(svg);
    ASSERT_TRUE(drawing) << drawing.error();
  }
}

TEST(ColorGlyph, SvgTableDocumentsTakeTheBoxOfTheirDrawing) {
  // With the converter's bounds, the box is what the document draws, not its viewBox.
  set_svg_drawing_bounds(&svg_text_drawing_bounds);
  std::string doc =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -1000 1000 1000">)"
      R"(<rect x="100" y="-700" width="600" height="800" fill="#00f"/></svg>)";
  Font font = svg_font(doc);
  ColorGlyphFrame out = color_glyph_to_svg(font, gid(U'C'));
  set_svg_drawing_bounds(nullptr);
  EXPECT_FALSE(out.fallback);
  AbsPoint at;
  const ImageItem* item = only_image(out, &at);
  const ColorGlyphImage* image = glyph_image(item);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->svg_text().starts_with(R"(<svg width="600" height="800" viewBox="0 0 600 800" )"
                                            R"~(xmlns="http://www.w3.org/2000/svg"><g transform="matrix(1 0 0 1 -100 700)">)~"))
      << image->svg_text();
  double em = font.metrics().units_per_em;
  EXPECT_NEAR(at.x.v, pt(100), 1e-6);
  EXPECT_NEAR(at.y.v, pt(em - 700), 1e-6);
  EXPECT_NEAR(item->size.x.v, pt(600), 1e-6);
  EXPECT_NEAR(item->size.y.v, pt(800), 1e-6);
}

TEST(ColorGlyph, BrokenSvgDocumentsGetTheBox) {
  std::string big = "<svg xmlns=\"http://www.w3.org/2000/svg\"><desc>" + std::string(20u << 20, 'a') + "</desc></svg>";
  for (const std::string& data : {std::string("<svg><unclosed></svg>"), std::string("\x1F\x8B not gzip"), gzip(big),
                                  std::string("<svg>\xFF\xFE</svg>"),
                                  std::string("<!DOCTYPE svg [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><svg>&e;</svg>")}) {
    ColorGlyphFrame out = color_glyph_to_svg(svg_font(data), gid(U'C'));
    EXPECT_TRUE(out.fallback) << data.substr(0, 40);
  }
}

TEST(ColorGlyph, FloatsInTheirShortestForm) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {{0, "0"}, {-0.0f, "0"}, {1, "1"}, {0.1f, "0.1"}, {-1500, "-1500"}, {1.0f / 3, "0.33333334"}};
  for (const Case& c : cases) EXPECT_EQ(svg_float(c.v), c.text);
}

}  // namespace
