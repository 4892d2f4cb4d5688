/*
 * Builds small colour fonts in memory and checks how their glyphs are turned into frames: a bitmap
 * image, an SVG image or a fallback box. The paint helpers make trees of V1Paint nodes,
 * paint_bytes flattens a tree into bytes with relative offsets, and colr_v1_table puts the results
 * behind a COLR version 1 header that v1_font adds to DejaVu Sans. For those fonts v1_glyph runs
 * the conversion, checks the surrounding frame and returns the SVG text with the fills our own
 * converter draws from it. The last tests drive ColorGlyphPainter and the string helpers directly,
 * without a font. The Noto Color Emoji and DejaVu Sans files must be installed, since both fonts
 * are loaded from fixed system paths.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "library/testing/test_gzip.hpp"
#include "layout/svg/svg.hpp"
#include "library/testing/test_fonts.hpp"
#include "library/text/color_glyph.hpp"
#include "library/visualize/color.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// Loaded on first use and kept for the whole run, so the returned reference stays valid across
// tests. A missing font throws with its name, which fails the test that asked instead of
// dereferencing an empty optional.
const Font& emoji() {
  static std::optional<Font> f = Font::load(Bytes(read_font_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")), 0);
  if (!f) throw std::runtime_error("Noto Color Emoji is not installed");
  return *f;
}
const Font& dejavu() {
  static std::optional<Font> f = Font::load(Bytes(read_font_file(kDejaVuSansPath)), 0);
  if (!f) throw std::runtime_error("DejaVu Sans is not installed");
  return *f;
}

// Numbers come from plain DejaVu Sans, so a table built with them only makes sense inside a font
// derived from that same file.
std::uint16_t gid(char32_t c) { return std::uint16_t(dejavu().glyph_index(c)); }

// "A" drawn as "O" in blue under "A" in red (version 0 layers).
Font layered_font() { return dejavu_red_a_over_blue_o(); }

// ---- COLR version 1 tables --------------------------------------------------------

// One paint: its own fields, and the paints and subtables (colour lines, affine matrices)
// that its 24-bit offset fields point to, written after it.
struct V1Paint {
  // Starts with the format byte. Offset fields are present as three zero bytes, because
  // paint_bytes overwrites them in place and never inserts any.
  std::string head;
  std::vector<std::pair<std::size_t, std::shared_ptr<const V1Paint>>> children;  // offset field, paint
  std::vector<std::pair<std::size_t, std::string>> subtables;                    // offset field, table
};
using PaintRef = std::shared_ptr<const V1Paint>;

// The casts keep the two's complement bits of a negative value: -100 is written as 65436, or FF9C.
void put_i16(std::string& o, int v) { put_u16(o, unsigned(std::uint16_t(std::int16_t(v)))); }
// Two integer bits and 14 fraction bits: 1 becomes 16384 and 0.5 becomes 8192. The value must lie
// from -2 to just under 2, or the cast to 16 bits wraps it.
void put_f2dot14(std::string& o, double v) { put_i16(o, int(std::lround(v * 16384))); }
// Sixteen integer and sixteen fraction bits, so 0.5 becomes 32768 and 10 becomes 655360.
void put_fixed(std::string& o, double v) { put_u32(o, std::uint32_t(std::int32_t(std::lround(v * 65536)))); }

// Offsets count from the start of the paint that holds them, so a child's bytes can be appended to
// any parent unchanged. For a glyph paint around a solid one, the head is 6 bytes, the child
// offset is 6 and the whole is 11 bytes. A child used twice is written twice. The pointers must
// not form a cycle, or this would recurse without end.
std::string paint_bytes(const V1Paint& p) {
  std::string out = p.head;
  // Has to run just before the piece is appended, while the size of the output is still the place
  // where that piece will start. Three bytes replace three, so nothing already written moves.
  auto link = [&](std::size_t field) {
    std::string at;
    put_u24(at, std::uint32_t(out.size()));
    out.replace(field, 3, at);
  };
  // Subtables go before child paints, so a child's offset includes their length.
  for (auto& [field, table] : p.subtables) {
    link(field);
    out += table;
  }
  for (auto& [field, child] : p.children) {
    link(field);
    out += paint_bytes(*child);
  }
  return out;
}

// Format 2. The palette index 0xFFFF stands for the text's foreground colour instead of a palette
// entry.
PaintRef solid(unsigned palette, double alpha = 1) {
  auto p = std::make_shared<V1Paint>();
  put_u8(p->head, 2);
  put_u16(p->head, palette);
  put_f2dot14(p->head, alpha);
  return p;
}

struct V1Stop {
  double offset;
  unsigned palette;
  double alpha;
};
// The extend values are 0 for pad, 1 for repeat and 2 for reflect. The line takes 3 bytes and 6
// more for each stop, so two stops make 15 bytes.
std::string color_line(unsigned extend, const std::vector<V1Stop>& stops) {
  std::string line;
  put_u8(line, extend);
  put_u16(line, unsigned(stops.size()));
  for (const V1Stop& s : stops) {
    put_f2dot14(line, s.offset);
    put_u16(line, s.palette);
    put_f2dot14(line, s.alpha);
  }
  return line;
}

// The points are x0 y0 x1 y1 x2 y2: the start, the end and a third point that sets the slant of
// the colour lines. The head is 16 bytes long, so the colour line lands at offset 16.
PaintRef linear(std::string line, std::array<int, 6> points) {
  auto p = std::make_shared<V1Paint>();
  put_u8(p->head, 4);
  put_u24(p->head, 0);
  for (int v : points) put_i16(p->head, v);
  p->subtables.emplace_back(1, std::move(line));
  return p;
}

// The format stores radii unsigned, but put_i16 writes the same bits for 0 to 32767, so one loop
// serves centres and radii alike.
PaintRef radial(std::string line, std::array<int, 6> circles) {  // x0 y0 r0 x1 y1 r1
  auto p = std::make_shared<V1Paint>();
  put_u8(p->head, 6);
  put_u24(p->head, 0);
  for (int v : circles) put_i16(p->head, v);
  p->subtables.emplace_back(1, std::move(line));
  return p;
}

// Centre and angles are fixed because the tests only need the paint to be recognised; the SVG
// output has nothing for a sweep.
PaintRef sweep(std::string line) {
  auto p = std::make_shared<V1Paint>();
  put_u8(p->head, 8);
  put_u24(p->head, 0);
  put_i16(p->head, 500);
  put_i16(p->head, 500);
  put_f2dot14(p->head, 0);
  put_f2dot14(p->head, 1);
  p->subtables.emplace_back(1, std::move(line));
  return p;
}

// A paint whose first field after the format is the offset of its one child.
PaintRef wrapping(unsigned format, PaintRef child, const std::function<void(std::string&)>& fields) {
  // The offset field sits at byte 1, which is the position recorded for the child. The callback
  // runs after those three bytes, so the caller's own fields begin at byte 4.
  auto p = std::make_shared<V1Paint>();
  put_u8(p->head, format);
  put_u24(p->head, 0);
  fields(p->head);
  p->children.emplace_back(1, std::move(child));
  return p;
}

// Format 10 uses the glyph's outline as a clip and paints the child inside it.
PaintRef glyph(char32_t c, PaintRef child) {
  return wrapping(10, std::move(child), [&](std::string& o) { put_u16(o, gid(c)); });
}
PaintRef translate(int dx, int dy, PaintRef child) {
  return wrapping(14, std::move(child), [&](std::string& o) {
    put_i16(o, dx);
    put_i16(o, dy);
  });
}
// Format 18. The centre stays where it is: with sx 0.5 and cx 500, x becomes x/2 + 250.
PaintRef scale_around(double sx, double sy, int cx, int cy, PaintRef child) {
  return wrapping(18, std::move(child), [&](std::string& o) {
    put_f2dot14(o, sx);
    put_f2dot14(o, sy);
    put_i16(o, cx);
    put_i16(o, cy);
  });
}
// Format 12 has a second offset, for the matrix, at byte 4. The paint is copied because wrapping
// returns a pointer to const; the copy shares the child. With a head of 7 bytes and a matrix of
// 24, the matrix is at offset 7 and the child at 31.
PaintRef affine(std::array<double, 6> m, PaintRef child) {  // xx yx xy yy dx dy
  auto p = wrapping(12, std::move(child), [](std::string& o) { put_u24(o, 0); });
  std::string affine;
  for (double v : m) put_fixed(affine, v);
  auto out = std::make_shared<V1Paint>(*p);
  out->subtables.emplace_back(4, std::move(affine));
  return out;
}
// Names a run in the table's layer list by index, so the layers are not children here and must be
// passed to colr_v1_table separately. The count is one byte, at most 255.
PaintRef layers(unsigned first, unsigned count) {
  auto p = std::make_shared<V1Paint>();
  put_u8(p->head, 1);
  put_u8(p->head, count);
  put_u32(p->head, first);
  return p;
}
// Refers to another base glyph by number, not by pointer. That is how a test can describe a glyph
// that paints itself without sending paint_bytes into a loop.
PaintRef colr_glyph(char32_t c) {
  auto p = std::make_shared<V1Paint>();
  put_u8(p->head, 11);
  put_u16(p->head, gid(c));
  return p;
}
// The head is 8 bytes: format, source offset at 1, mode at 4, backdrop offset at 5. The source's
// bytes come first in the data, although it is painted over the backdrop.
PaintRef composite(PaintRef source, unsigned mode, PaintRef backdrop) {
  auto p = std::make_shared<V1Paint>();
  put_u8(p->head, 32);
  put_u24(p->head, 0);
  put_u8(p->head, mode);
  put_u24(p->head, 0);
  p->children.emplace_back(1, std::move(source));
  p->children.emplace_back(5, std::move(backdrop));
  return p;
}

// The box is x min, y min, x max, y max in font units, with y pointing up.
struct V1Clip {
  char32_t c;
  std::array<int, 4> box;
};

// A version 1 COLR table: the base glyphs' paints, the layer list and the clip list.
std::string colr_v1_table(std::vector<std::pair<char32_t, PaintRef>> bases, const std::vector<PaintRef>& layer_list,
                          const std::vector<V1Clip>& clips = {}) {
  // The format wants base glyph records in rising glyph order so that a reader can search them.
  // Sorting comes before the offsets are collected, which keeps the two lists in step.
  std::sort(bases.begin(), bases.end(), [](auto& a, auto& b) { return gid(a.first) < gid(b.first); });
  // The header takes 34 bytes, the base list 4 plus 6 for each glyph, and the layer list 4 plus 4
  // for each layer. Two glyphs and three layers put the layer list at 50 and the end of it at 66.
  const std::size_t base_list = 34, layer_at = base_list + 4 + 6 * bases.size(), clip_at = layer_at + 4 + 4 * layer_list.size();
  // A clip costs 16 bytes, 7 for its record and 9 for its box, after a 5-byte list header. One
  // clip in the example above moves the paints from 66 to 87.
  const std::size_t paints_at = clip_at + (clips.empty() ? 0 : 5 + 16 * clips.size());
  std::string paints;
  std::vector<std::size_t> base_offsets, layer_offsets;
  for (auto& [c, p] : bases) {
    // Counted from the start of the base list, not of the table: in the example the first paint is
    // at 87 and its offset is 87 - 34 = 53.
    base_offsets.push_back(paints_at + paints.size() - base_list);
    paints += paint_bytes(*p);
  }
  for (const PaintRef& p : layer_list) {
    // Layer offsets count from the layer list instead. If the base paints take 17 bytes, the first
    // layer's offset is 87 + 17 - 50 = 54.
    layer_offsets.push_back(paints_at + paints.size() - layer_at);
    paints += paint_bytes(*p);
  }
  std::string colr;
  // Version 1, followed by an empty version 0 part: no base records, no layers, and null offsets
  // for both.
  put_u16(colr, 1);
  put_u16(colr, 0);
  put_u32(colr, 0);
  put_u32(colr, 0);
  put_u16(colr, 0);
  put_u32(colr, std::uint32_t(base_list));
  put_u32(colr, std::uint32_t(layer_at));
  // An offset of zero tells the reader that there is no clip list. The two zeros after it do the
  // same for variation data.
  put_u32(colr, clips.empty() ? 0 : std::uint32_t(clip_at));
  put_u32(colr, 0);
  put_u32(colr, 0);
  put_u32(colr, std::uint32_t(bases.size()));
  for (std::size_t i = 0; i < bases.size(); ++i) {
    put_u16(colr, gid(bases[i].first));
    put_u32(colr, std::uint32_t(base_offsets[i]));
  }
  put_u32(colr, std::uint32_t(layer_list.size()));
  for (std::size_t o : layer_offsets) put_u32(colr, std::uint32_t(o));
  if (!clips.empty()) {
    put_u8(colr, 1);
    put_u32(colr, std::uint32_t(clips.size()));
    for (std::size_t i = 0; i < clips.size(); ++i) {
      // A clip record covers a range of glyphs; writing the same number as first and last limits
      // it to one. Records keep the order of the argument, so several clips should be given by
      // rising glyph number.
      put_u16(colr, gid(clips[i].c));
      put_u16(colr, gid(clips[i].c));
      // Counted from the start of the clip list, past its header, all records and the earlier
      // boxes. With a single clip this is 5 + 7 = 12.
      put_u24(colr, std::uint32_t(5 + 7 * clips.size() + 9 * i));
    }
    for (const V1Clip& c : clips) {
      put_u8(colr, 1);
      for (int v : c.box) put_i16(colr, v);
    }
  }
  // The paints must directly follow the lists, because paints_at was computed from the list sizes
  // alone. A field added above needs the same bytes added to those sums.
  return colr + paints;
}

// DejaVu Sans with the version 1 table and the palette red, blue.
Font v1_font(std::string colr) {
  return dejavu_with_tables({{"COLR", std::move(colr)}, {"CPAL", cpal_table({{255, 0, 0, 255}, {0, 0, 255, 255}})}});
}


// An SVG table with one document for "C".
Font svg_font(const std::string& document) { return dejavu_with_tables({{"SVG ", svg_table(gid(U'C'), document)}}); }

// Null means either that the frame does not hold exactly one entry or that the entry is no image.
// The position is written as soon as there is one entry, whatever its kind.
const ImageItem* only_image(const ColorGlyphFrame& g, AbsPoint* at = nullptr) {
  auto entries = frame_entries(g.frame);
  if (entries.size() != 1) return nullptr;
  if (at) *at = entries[0].point;
  return frame_node_if<ImageItem>(&entries[0].node);
}

// Passes null through, so a caller can chain it after only_image and test once. Other kinds of
// image, such as the emoji bitmap, also give null.
const ColorGlyphImage* glyph_image(const ImageItem* item) {
  return item ? dynamic_cast<const ColorGlyphImage*>(item->image.get()) : nullptr;
}

// Converts font units to the frame's raw length units, 127 to one, so an em of 2048 units gives
// 260096.
double pt(double v) { return v * 127.0; }

TEST(ColorGlyph, EmojiBecomesAFrameWithTheFontsImage) {
  std::uint16_t g = std::uint16_t(emoji().glyph_index(U'\U0001F600'));
  // Glyph 0 is the missing glyph. Without this check the rest could run on a character the font
  // does not have.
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
  // Four bytes a pixel, red, green, blue and alpha. The cast to unsigned char matters where char
  // is signed: 255 would otherwise read as -1 and fail the tests for bright channels.
  for (std::size_t i = 0; i + 3 < px->data.size(); i += 4) {
    auto c = [&](std::size_t k) { return unsigned((unsigned char)px->data[i + k]); };
    if (c(3) > 200 && c(0) > 200 && c(1) > 150 && c(2) < 120) ++yellow;
  }
  // More than a quarter of the picture, 4352 of 17408 pixels. That shows the channels are decoded
  // in the right order without pinning exact colours.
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
  // The missing glyph follows the same rule, although it stands for no character.
  EXPECT_FALSE(glyph_drawn_as_outline(emoji(), 0));
}

// Colour data counts for each glyph on its own. The layered font has layers for "A" only and the
// SVG font a document for "C" only, so their other letters remain ordinary outlines.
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

// A blank glyph is a valid result and not a failure: no fallback box is drawn, and the frame still
// measures one em.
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
  // An hmtx record is 4 bytes, the advance first and high byte first, so glyph a begins at 4 * a.
  // The advance 600 is stored as 2 and 88, since 2 * 256 + 88 = 600.
  Font font = dejavu_with_tables({}, [&](FontTables& tables) {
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
  const ShapeItem* box = frame_node_if<ShapeItem>(&entries[0].node);
  ASSERT_TRUE(box);
  // The box is inset by 15 percent of the advance on both sides: 90 units on the left, 420 wide,
  // 90 left over. It starts 0.3 em down and is 0.7 em high, so it ends one em below the top.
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

// Checks the version 0 route in both directions: the text of the SVG document, and the position
// and size of the image placed in the frame.
TEST(ColorGlyph, LayeredGlyphBecomesAnSvgOfItsLayers) {
  Font font = layered_font();
  ColorGlyphFrame out = color_glyph_to_svg(font, gid(U'A'));
  EXPECT_FALSE(out.fallback);
  AbsPoint at;
  const ImageItem* item = only_image(out, &at);
  const ColorGlyphImage* image = glyph_image(item);
  ASSERT_TRUE(image);
  const std::string& svg = image->svg_text();
  // Bytes 36 to 43 of the head table hold the bounding box of the whole font. The image takes this
  // box and not the one of the glyph, so layers that reach beyond "A" still fit.
  std::string_view head = font.table("head");
  auto i16 = [&](std::size_t k) { return double(std::int16_t(table_u16(head, k))); };
  double x_min = i16(36), y_min = i16(38), x_max = i16(40), y_max = i16(42), em = font.metrics().units_per_em;
  EXPECT_NE(svg.find("width=\"" + svg_float(float(x_max - x_min)) + "\""), std::string::npos) << svg;
  // The right-hand matrix applies first and moves the top left corner of the box to the origin;
  // the left one then flips y, because fonts count upwards and SVG downwards. The bottom edge ends
  // up at y_max - y_min.
  EXPECT_NE(svg.find("matrix(1 0 0 -1 0 0) matrix(1 0 0 1 " + svg_float(float(-x_min)) + " " +
                     svg_float(float(-y_max)) + ")"),
            std::string::npos);
  std::size_t blue = svg.find("fill=\"rgb(0, 0, 255)\" fill-opacity=\"1\""),
              red = svg.find("fill=\"rgb(255, 0, 0)\" fill-opacity=\"1\"");
  ASSERT_NE(blue, std::string::npos) << svg;
  ASSERT_NE(red, std::string::npos);
  // SVG paints in document order, so blue must come first to lie under red.
  EXPECT_LT(blue, red);
  EXPECT_NE(svg.find(" d=\"M "), std::string::npos);
  EXPECT_NE(svg.find(" Z\"/>"), std::string::npos);  // no final space in the path data
  EXPECT_NEAR(at.x.v, pt(x_min), 1e-6);
  // The baseline is one em below the top of the frame, so the top of the box, y_max above the
  // baseline, is at em - y_max.
  EXPECT_NEAR(at.y.v, pt(em - y_max), 1e-6);
  EXPECT_NEAR(item->size.x.v, pt(x_max - x_min), 1e-6);
  EXPECT_NEAR(item->size.y.v, pt(y_max - y_min), 1e-6);
  // Our SVG converter reads it and draws two shapes.
  auto drawing = svg_parse(svg);
  ASSERT_TRUE(drawing) << drawing.error();
  Frame drawn = svg_frame(*drawing, item->size);
  EXPECT_GT(frame_entry_count(drawn), 0u);
}

// The SVG document of a version 1 glyph, after checking the frame around it and that our
// SVG converter reads it; the solid fills it draws, as hex colours ("gradient" for others).
struct V1Glyph {
  std::string svg;
  std::vector<std::string> fills;
};

// Goes depth first through nested groups, so the colours come out in painting order. Clips and
// images add nothing to the list.
void collect_fills(const Frame& f, std::vector<std::string>& out) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (auto* g = frame_node_if<FrameGroup>(&e.node)) collect_fills(g->frame, out);
    if (auto* shape = frame_node_if<ShapeItem>(&e.node)) {
      const auto& fill = shape->shape.fill;
      if (!fill) out.push_back("none");
      else if (auto* c = std::get_if<Color>(&*fill)) out.push_back(color_to_hex(*c));
      else out.push_back("gradient");
    }
  }
}

// Reports problems with EXPECT and ADD_FAILURE and returns what it has so far, because the ASSERT
// macros cannot be used in a function that returns a value.
V1Glyph v1_glyph(const Font& font, char32_t c) {
  V1Glyph out;
  EXPECT_FALSE(glyph_drawn_as_outline(font, gid(c)));
  ColorGlyphFrame drawn = color_glyph_to_svg(font, gid(c));
  EXPECT_FALSE(drawn.fallback);
  AbsPoint at;
  const ImageItem* item = only_image(drawn, &at);
  const ColorGlyphImage* image = glyph_image(item);
  if (!image) {
    ADD_FAILURE() << "no SVG image for " << std::uint32_t(c);
    return out;
  }
  std::string_view head = font.table("head");
  auto i16 = [&](std::size_t k) { return double(std::int16_t(table_u16(head, k))); };
  double x_min = i16(36), y_min = i16(38), x_max = i16(40), y_max = i16(42), em = font.metrics().units_per_em;
  EXPECT_NEAR(at.x.v, pt(x_min), 1e-6);
  EXPECT_NEAR(at.y.v, pt(em - y_max), 1e-6);
  EXPECT_NEAR(item->size.x.v, pt(x_max - x_min), 1e-6);
  EXPECT_NEAR(item->size.y.v, pt(y_max - y_min), 1e-6);
  out.svg = image->svg_text();
  auto drawing = svg_parse(out.svg);
  if (!drawing) {
    ADD_FAILURE() << drawing.error() << "\n" << out.svg;
    return out;
  }
  collect_fills(svg_frame(*drawing, item->size), out.fills);
  return out;
}

// Each part found in the text after the one before it.
void expect_in_order(const std::string& text, std::initializer_list<std::string_view> parts) {
  std::size_t at = 0;
  for (std::string_view part : parts) {
    std::size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\nafter " << at << " in\n" << text;
    // Moving past the match means that a part listed three times must occur three times. An ASSERT
    // here leaves only this helper, so the calling test goes on.
    at = found + part.size();
  }
}

// The value of the n-th attribute `name` in the text.
std::string nth_attribute(const std::string& text, std::string_view name, std::size_t n) {
  // The leading space keeps "d" from matching inside "id" and "transform" from matching inside
  // other names. Counting starts at zero, and too few matches give an empty string.
  std::string key = " " + std::string(name) + "=\"";
  std::size_t at = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    at = text.find(key, at);
    if (at == std::string::npos) return {};
    at += key.size();
  }
  return text.substr(at, text.find('"', at) - at);
}

TEST(ColorGlyphV1, LayersOfSolidPaintsInsideTheClipBox) {
  // "A": a layer list of "O" in half-transparent blue, "A" in red and the paints of "B",
  // which are "B" in the foreground colour; all inside the clip box of "A".
  Font font = v1_font(colr_v1_table({{U'A', layers(0, 3)}, {U'B', glyph(U'B', solid(0xFFFF))}},
                                    {glyph(U'O', solid(1, 0.5)), glyph(U'A', solid(0)), colr_glyph(U'B')},
                                    {{U'A', {0, -100, 1200, 1500}}}));
  // "C" has no base glyph record, so the table does not change how it is drawn.
  EXPECT_TRUE(glyph_drawn_as_outline(font, gid(U'C')));
  V1Glyph a = v1_glyph(font, U'A');
  const std::string half = svg_float(128.0f / 255);  // alpha 0.5 is 128 of 255
  constexpr std::string_view layer = "<g style=\"mix-blend-mode: normal; isolation: isolate\"><clipPath id=\"cp";
  expect_in_order(a.svg, {"<clipPath id=\"cp1\"><path d=\"M 0 -100 L 1200 -100 L 1200 1500 L 0 1500 Z\"/></clipPath>"
                          "<g clip-path=\"url(#cp1)\">",
                          layer, "<g clip-path=\"url(#cp2)\"><path fill=\"rgb(0, 0, 255)\" fill-opacity=\"" + half + "\" d=\"M ",
                          layer, "<g clip-path=\"url(#cp3)\"><path fill=\"rgb(255, 0, 0)\" fill-opacity=\"1\" d=\"M ",
                          layer, "<g clip-path=\"url(#cp4)\"><path fill=\"rgb(0, 0, 0)\" fill-opacity=\"1\" d=\"M ",
                          "</g></g></g></g></svg>"});
  // Nothing is transformed but the root.
  EXPECT_EQ(nth_attribute(a.svg, "transform", 1), "");
  // The clip of each layer is its glyph's outline, and the fill draws the same outline:
  // "O" has two contours, "A" two as well, "B" three.
  std::string o = nth_attribute(a.svg, "d", 1);
  // The path data are numbered in document order: 0 is the clip box, 1 and 2 the clip and fill of
  // "O", 3 and 4 those of "A", 5 and 6 those of "B".
  EXPECT_EQ(nth_attribute(a.svg, "d", 2), o);
  EXPECT_NE(nth_attribute(a.svg, "d", 3), o);
  auto contours = [](const std::string& d) { return std::count(d.begin(), d.end(), 'M'); };
  // Each contour starts with one M command, so counting that letter counts contours.
  EXPECT_EQ(contours(o), 2);
  EXPECT_EQ(contours(nth_attribute(a.svg, "d", 5)), 3);
  EXPECT_TRUE(o.ends_with(" Z")) << o;
  // The alpha digits 80 are hexadecimal for 128, the rounded half of 255. The other two colours
  // are opaque and have no alpha digits.
  EXPECT_EQ(a.fills, (std::vector<std::string>{"#0000ff80", "#ff0000", "#000000"}));
  // "B" alone: no clip box of its own.
  V1Glyph b = v1_glyph(font, U'B');
  EXPECT_TRUE(b.svg.find("<clipPath id=\"cp1\"><path d=\"M ") != std::string::npos) << b.svg;
  EXPECT_EQ(b.fills, (std::vector<std::string>{"#000000"}));
}

TEST(ColorGlyphV1, LinearGradients) {
  // "A" runs from red to half-transparent blue, reflected, with the colour lines upright;
  // "B" has them slanted at 45 degrees, so its gradient ends on the normal through p0.
  Font font = v1_font(colr_v1_table(
      {{U'A', glyph(U'O', linear(color_line(2, {{0, 0, 1}, {1, 1, 0.5}}), {100, 0, 900, 0, 100, 500}))},
       {U'B', glyph(U'O', linear(color_line(0, {{0.25, 1, 1}}), {0, 0, 1000, 0, 1000, 1000}))}},
      {}));
  V1Glyph a = v1_glyph(font, U'A');
  // The third point (100, 500) is straight above the start (100, 0), so the colour lines are
  // already at right angles to the gradient and its end stays at (900, 0).
  expect_in_order(a.svg, {"<clipPath id=\"cp1\">", "<g clip-path=\"url(#cp1)\">",
                          "<linearGradient id=\"lg1\" x1=\"100\" y1=\"0\" x2=\"900\" y2=\"0\" "
                          "gradientUnits=\"userSpaceOnUse\" spreadMethod=\"reflect\">"
                          "<stop offset=\"0\" stop-color=\"rgb(255, 0, 0)\" stop-opacity=\"1\"/>"
                          "<stop offset=\"1\" stop-color=\"rgb(0, 0, 255)\" stop-opacity=\"" + svg_float(128.0f / 255) +
                          "\"/></linearGradient>"
                          "<path fill=\"url(#lg1)\" d=\"M "});
  EXPECT_EQ(a.fills.size(), 1u);  // translucent stops: the converter keeps the mean colour
  V1Glyph b = v1_glyph(font, U'B');
  EXPECT_EQ(b.fills, (std::vector<std::string>{"#0000ff"}));  // one stop: its colour
  // The colour lines run along (1, 1), from p0 to p2. SVG has no slant, so p1 = (1000, 0) is
  // projected onto the normal direction (1, -1): 1000 / 2 = 500 gives the end (500, -500).
  expect_in_order(b.svg, {"<linearGradient id=\"lg1\" x1=\"0\" y1=\"0\" x2=\"500\" y2=\"-500\" "
                          "gradientUnits=\"userSpaceOnUse\" spreadMethod=\"pad\">"
                          "<stop offset=\"0.25\" stop-color=\"rgb(0, 0, 255)\" stop-opacity=\"1\"/></linearGradient>"});
}

// A transform outside a glyph paint moves its outline, both as clip and as fill. One between the
// glyph and its gradient moves only the gradient.
TEST(ColorGlyphV1, TransformsReachTheOutlinesAndGradients) {
  std::string line = color_line(0, {{0, 0, 1}, {1, 1, 1}});
  Font font = v1_font(colr_v1_table(
      {// An affine transform around a translation: x/2 + 60, y/2 - 5.
       {U'A', affine({0.5, 0, 0, 0.5, 10, 20}, translate(100, -50, glyph(U'O', solid(1))))},
       // A scale about (500, 0).
       {U'B', scale_around(0.5, 1.5, 500, 0, glyph(U'O', solid(0)))},
       // A variable translation, read at its default.
       {U'E', wrapping(15, glyph(U'O', solid(1)), [](std::string& o) {
          put_i16(o, 100);
          put_i16(o, -50);
          // The variation index that format 15 has in addition to format 14. The table carries no
          // variation data, so the offsets are used as they stand.
          put_u32(o, 0);
        })},
       // The outline untransformed, its gradient moved.
       {U'D', glyph(U'O', translate(50, 0, linear(line, {0, 0, 1000, 0, 0, 1000})))}},
      {}));
  // The inner translation comes first: x becomes 0.5 * (x + 100) + 10 = x/2 + 60, and y becomes
  // 0.5 * (y - 50) + 20 = y/2 - 5. Composing in the wrong order would give 110 and -30.
  V1Glyph a = v1_glyph(font, U'A');
  expect_in_order(a.svg, {"<clipPath id=\"cp1\"><path transform=\"matrix(0.5 0 0 0.5 60 -5)\" d=\"M ",
                          "<path fill=\"rgb(0, 0, 255)\" fill-opacity=\"1\" transform=\"matrix(0.5 0 0 0.5 60 -5)\" d=\"M "});
  EXPECT_EQ(a.fills, (std::vector<std::string>{"#0000ff"}));
  V1Glyph b = v1_glyph(font, U'B');
  expect_in_order(b.svg, {"<clipPath id=\"cp1\"><path transform=\"matrix(0.5 0 0 1.5 250 0)\" d=\"M ",
                          "<path fill=\"rgb(255, 0, 0)\" fill-opacity=\"1\" transform=\"matrix(0.5 0 0 1.5 250 0)\" d=\"M "});
  V1Glyph e = v1_glyph(font, U'E');
  expect_in_order(e.svg, {"<clipPath id=\"cp1\"><path transform=\"matrix(1 0 0 1 100 -50)\" d=\"M "});
  // Here the matrix must appear as a gradientTransform, while the clip and the filled path carry
  // none.
  V1Glyph d = v1_glyph(font, U'D');
  expect_in_order(d.svg, {"<clipPath id=\"cp1\"><path d=\"M ", "<linearGradient id=\"lg1\" x1=\"0\" y1=\"0\" x2=\"1000\" "
                          "y2=\"0\" gradientUnits=\"userSpaceOnUse\" spreadMethod=\"pad\" "
                          "gradientTransform=\"matrix(1 0 0 1 50 0)\">",
                          "<path fill=\"url(#lg1)\" d=\"M "});
}

TEST(ColorGlyphV1, CompositeOfARadialGradientOverASweep) {
  std::string line = color_line(1, {{0, 0, 1}, {1, 1, 1}});
  Font font = v1_font(colr_v1_table(
      {{U'A', composite(glyph(U'A', radial(line, {500, 500, 0, 500, 600, 400})), 23, glyph(U'O', sweep(line)))}}, {}));
  // The backdrop is written first, as a normal layer, and the source follows in a layer with mode
  // 23, multiply. The first circle of the radial gradient becomes fx, fy and fr, the second cx, cy
  // and r.
  V1Glyph a = v1_glyph(font, U'A');
  // The sweep paints nothing inside its clip; the source layer multiplies.
  expect_in_order(a.svg, {"<g style=\"mix-blend-mode: normal; isolation: isolate\"><clipPath id=\"cp1\">",
                          "</clipPath><g clip-path=\"url(#cp1)\"/>",
                          "<g style=\"mix-blend-mode: multiply; isolation: isolate\"><clipPath id=\"cp2\">",
                          "<radialGradient id=\"rg1\" cx=\"500\" cy=\"600\" r=\"400\" fr=\"0\" fx=\"500\" fy=\"500\" "
                          "gradientUnits=\"userSpaceOnUse\" spreadMethod=\"repeat\">",
                          "<path fill=\"url(#rg1)\" d=\"M ", "</g></g></g></g></svg>"});
  EXPECT_EQ(a.fills, (std::vector<std::string>{"gradient"}));
}

TEST(ColorGlyphV1, BrokenPaintGraphsGetTheBox) {
  auto unknown = std::make_shared<V1Paint>();
  // Only the format byte is written, as there are no fields to follow for a format that is not
  // defined.
  put_u8(unknown->head, 99);
  // "A" paints itself for ever; "B" names a paint format that does not exist.
  Font font = v1_font(colr_v1_table({{U'A', colr_glyph(U'A')}, {U'B', glyph(U'B', unknown)}}, {}));
  for (char32_t c : {U'A', U'B'}) {
    // Having a base glyph record is enough for a glyph to count as coloured. That its paints
    // cannot be used shows only in the conversion, which then returns the box.
    EXPECT_FALSE(glyph_drawn_as_outline(font, gid(c)));
    ColorGlyphFrame out = color_glyph_to_svg(font, gid(c));
    EXPECT_TRUE(out.fallback) << std::uint32_t(c);
    ASSERT_EQ(frame_entry_count(out.frame), 1u);
    EXPECT_TRUE(frame_node_is<ShapeItem>(frame_entries(out.frame)[0].node));
  }
}

TEST(ColorGlyph, PainterNamesGradientsAndClipsInOrder) {
  // The arguments are x min, y min, x max and y max, which gives a 1000 by 1000 image whose top
  // edge, 800, is moved to zero.
  ColorGlyphPainter p(0, -200, 1000, 800);
  p.outline("M 0 0 L 10 0 L 10 10 Z");
  p.paint_linear(0, 0, 10, 0, ColorGlyphPainter::Extend::Repeat, {{0, {1, 2, 3, 255}}});
  // Both kinds of gradient share one counter, so this is rg2 after lg1. Alpha 51 of 255 is written
  // as 0.2.
  p.paint_radial(1, 2, 3, 4, 5, 6, ColorGlyphPainter::Extend::Reflect, {{0.5f, {0, 0, 0, 51}}});
  p.paint_sweep();
  p.push_clip();
  p.push_layer(13);
  p.push_transform({2, 0, 0, 2, 5, 0});
  p.outline("M 1 1 Z");
  p.paint_solid({9, 8, 7, 255});
  p.pop_transform();
  // A number that is no blend mode falls back to normal. The layer stays empty, so its group must
  // be written as a self-closing tag.
  p.push_layer(99);
  p.pop_layer();
  p.pop_layer();
  // The expected box carries the matrix (2 0 0 2 5 0) that was current at the last outline call,
  // although that transform has been popped by now.
  p.push_clip_box(0, 0, 5, 5);
  // Neither clip has been popped, so finish has to close their groups itself; the last check looks
  // for the closing tags.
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
  // The gradients were painted before any transform was pushed, so they must not carry one.
  EXPECT_EQ(svg.find("gradientTransform"), std::string::npos);
  EXPECT_TRUE(svg.ends_with("</g></g></svg>")) << svg;
}

// The path takes the transform in force when the outline was set, the shift by (3, 4). The scale
// pushed afterwards belongs to the gradient alone and goes into its gradientTransform; repeating
// the shift there would apply it twice.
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
  // In the first case the 33 spaces are the 10 of the width, the 19 of the viewBox and the 4 that
  // separated the attributes. A root that is not an svg element comes back unchanged, as does an
  // attribute value with a quote after a backslash.
  for (const Case& c : cases) EXPECT_EQ(svg_glyph_root_stripped(c.in), c.out) << c.in;
}

TEST(ColorGlyph, SvgTableDocumentsPlainAndCompressed) {
  std::string doc =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20" viewBox="0 -1500 1000 1500">)"
      R"(<rect x="100" y="-1400" width="800" height="1300" fill="#00ff00"/></svg>)";
  // The same checks run on the plain and the gzipped document, so both forms must lead to the same
  // SVG text and the same placement.
  for (const std::string& data : {doc, gzip(doc, Z_BEST_COMPRESSION)}) {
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
    // The document's own root size must be gone, or it would compete with the new one. The
    // searches include the closing quote, so the new width of 1000 does not match.
    EXPECT_EQ(svg.find("width=\"10\""), std::string::npos);
    EXPECT_EQ(svg.find("height=\"20\""), std::string::npos);
    double em = font.metrics().units_per_em;
    EXPECT_NEAR(at.x.v, 0, 1e-6);
    // The viewBox starts at y = -1500, that is 1500 units above the baseline, so the image's top
    // is at em - 1500.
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
  // The rectangle spans x 100 to 700 and y -700 to 100, so it reaches 100 units below the viewBox.
  // The expected image is 600 by 800, moved by (-100, 700) to start at zero.
  Font font = svg_font(doc);
  ColorGlyphFrame out = color_glyph_to_svg(font, gid(U'C'));
  // The bounds function is a global setting. It is put back before the checks, because an ASSERT
  // that fails returns at once and would leave it set for later tests.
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
  // Twenty mebibytes of one letter, which gzip packs into a small table. The document is well
  // formed, so only its unpacked size can send it to the box.
  std::string big = "<svg xmlns=\"http://www.w3.org/2000/svg\"><desc>" + std::string(20u << 20, 'a') + "</desc></svg>";
  for (const std::string& data : {std::string("<svg><unclosed></svg>"), std::string("\x1F\x8B not gzip"), gzip(big, Z_BEST_COMPRESSION),
                                  std::string("<svg>\xFF\xFE</svg>"),
                                  std::string("<!DOCTYPE svg [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><svg>&e;</svg>")}) {
    // Each document has a different defect: an unclosed tag, gzip's first two bytes without valid
    // data, too large a result, bytes that are not UTF-8, and an external entity. All of them must
    // end in the fallback box, not in an exception.
    ColorGlyphFrame out = color_glyph_to_svg(svg_font(data), gid(U'C'));
    EXPECT_TRUE(out.fallback) << data.substr(0, 40);
  }
}

TEST(ColorGlyph, FloatsInTheirShortestForm) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {{0, "0"},         {-0.0f, "0"},          {1, "1"},           {0.1f, "0.1"},
               {-1500, "-1500"},  {1.0f / 3, "0.33333334"}, {0.0001f, "0.0001"}, {100000, "100000"},
               {-2e-5f, "-0.00002"}, {1.5e7f, "15000000"}};
  // The text has only as many digits as are needed to read the same float back, as with 0.33333334
  // for a third. Exponents are never used in these results, and negative zero loses its sign.
  for (const Case& c : cases) EXPECT_EQ(svg_float(c.v), c.text);
}

}  // namespace
