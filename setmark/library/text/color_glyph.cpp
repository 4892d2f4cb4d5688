// Colour glyphs as frames: the bitmap, COLR and SVG-table routes, the fallback box, and
// the process-wide cache of their results.
#include "library/text/color_glyph.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_COLOR_H
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <map>
#include <shared_mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "library/layout/svg_path.hpp"
#include "library/loading/gunzip.hpp"
#include "library/loading/xml_reader.hpp"
#include "library/text/font_catalog.hpp"
#include "library/visualize/color.hpp"

namespace setmark {

namespace {

constexpr std::string_view kSvgNs = "http://www.w3.org/2000/svg";
constexpr std::string_view kXlinkNs = "http://www.w3.org/1999/xlink";
// An SVG glyph document may not inflate past this.
constexpr std::size_t kSvgGlyphMaxBytes = 16u << 20;

using Matrix = ColorGlyphPainter::Matrix;

// An exact comparison, used to leave out transform attributes. A product that is off by a rounding
// error is still written, which costs a few characters and changes nothing.
bool is_identity(const Matrix& m) { return m == Matrix{1, 0, 0, 1, 0, 0}; }

// a × b with b applied first.
Matrix multiply(const Matrix& a, const Matrix& b) {
  return {a[0] * b[0] + a[2] * b[1],        a[1] * b[0] + a[3] * b[1],        a[0] * b[2] + a[2] * b[3],
          a[1] * b[2] + a[3] * b[3],        a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]};
}

// Inverts the linear part over the determinant and sends the translation back through it. {2, 0,
// 0, 2, 10, 0} has determinant 4 and gives {0.5, 0, 0, 0.5, -5, 0}. A transform that flattens the
// plane, such as a scale by 0, has no inverse, and the caller has to choose a substitute.
std::optional<Matrix> invert(const Matrix& m) {
  float det = m[0] * m[3] - m[1] * m[2];
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  float a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
  return Matrix{a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])};
}

// The six numbers are already in the order SVG expects: x' = m[0]·x + m[2]·y + m[4] and y' =
// m[1]·x + m[3]·y + m[5].
std::string matrix_text(const Matrix& m) {
  return fmt::format("matrix({} {} {} {} {} {})", svg_float(m[0]), svg_float(m[1]), svg_float(m[2]), svg_float(m[3]),
                     svg_float(m[4]), svg_float(m[5]));
}

std::string color_text(ColorGlyphPainter::Rgba c) { return fmt::format("rgb({}, {}, {})", c.r, c.g, c.b); }
std::string opacity_text(ColorGlyphPainter::Rgba c) { return svg_float(float(c.a) / 255.0f); }

std::string_view extend_name(ColorGlyphPainter::Extend e) {
  switch (e) {
    case ColorGlyphPainter::Extend::Repeat: return "repeat";
    case ColorGlyphPainter::Extend::Reflect: return "reflect";
    default: return "pad";
  }
}

// The table starts at mode 13, so 13 is "screen" and 23 is "multiply". Modes outside 13 to 27 fall
// back to "normal", among them the 3 that the traversal passes for a plain layer.
std::string_view blend_mode_name(std::uint8_t mode) {
  static constexpr std::string_view names[] = {"screen",      "overlay",    "darken",     "lighten",    "color-dodge",
                                               "color-burn",  "hard-light", "soft-light", "difference", "exclusion",
                                               "multiply",    "hue",        "saturation", "color",      "luminosity"};
  return mode >= 13 && mode <= 27 ? names[mode - 13] : "normal";
}

// Enough for text inside double quotes, which is how `attr` writes each value; the apostrophe and
// ">" are allowed there as they are.
void escape_into(std::string& out, std::string_view v) {
  for (char ch : v) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
}

// ---- font reading -------------------------------------------------------------------

struct HeadBox {
  std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

HeadBox head_box(const Font& font) {
  std::string_view head = font.table("head");
  HeadBox b;
  // The last field read ends at byte 44. A shorter table leaves a box of zeros instead of failing.
  if (head.size() < 44) return b;
  b.x_min = std::int16_t(table_u16(head, 36));
  b.y_min = std::int16_t(table_u16(head, 38));
  b.x_max = std::int16_t(table_u16(head, 40));
  b.y_max = std::int16_t(table_u16(head, 42));
  return b;
}

// Font tables store the high half first: the halves 0x0001 and 0x0002 make 0x00010002.
std::uint32_t be32(std::string_view t, std::size_t at) {
  return (std::uint32_t(table_u16(t, at)) << 16) | table_u16(t, at + 2);
}

// The glyph's document in the SVG table; nothing without a usable one.
std::optional<std::string_view> svg_document(const Font& font, std::uint16_t glyph) {
  std::string_view svg = font.table("SVG ");
  if (svg.size() < 10) return std::nullopt;
  std::size_t index = be32(svg, 2);
  if (index + 2 > svg.size()) return std::nullopt;
  std::size_t count = table_u16(svg, index);
  for (std::size_t i = 0; i < count; ++i) {
    // Records of twelve bytes follow the two-byte count: first glyph, last glyph, offset, length.
    // With the index at 10, the second record starts at 10 + 2 + 12 = 24.
    std::size_t rec = index + 2 + 12 * i;
    if (rec + 12 > svg.size()) return std::nullopt;
    std::uint16_t first = table_u16(svg, rec), last = table_u16(svg, rec + 2);
    if (glyph < first || glyph > last) continue;
    std::size_t offset = be32(svg, rec + 4), length = be32(svg, rec + 8);
    // Document offsets count from the start of the index, not from the start of the table.
    std::size_t at = index + offset;
    // Comparing the length with the space left, after `at` is known to lie inside, avoids a sum
    // that could wrap around on a narrow size type.
    if (length == 0 || at > svg.size() || length > svg.size() - at) return std::nullopt;
    return svg.substr(at, length);
  }
  return std::nullopt;
}

struct ClipBox {
  float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// A version 1 COLR table read directly: builds of FreeType 2.12 leave its paint interface
// out (every call answers "no paint"), so the paint graph is walked here; outlines and
// palettes still come from FreeType.
class ColrV1Table {
 public:
  explicit ColrV1Table(std::string_view t) : t_(t) {
    // On a table that is too short or of version 0, the three list offsets stay 0, which the
    // lookups read as "no such list". An object built from an empty table is therefore usable and
    // finds nothing.
    if (t.size() < 34 || table_u16(t, 0) < 1) return;
    base_list_ = be32(t, 14);
    layer_list_ = be32(t, 18);
    clip_list_ = be32(t, 22);
    // Only the four-byte count is checked here; each lookup checks the record it reads. The clip
    // list has no check at this point because clip_box does its own.
    if (base_list_ + 4 > t.size()) base_list_ = 0;
    if (layer_list_ + 4 > t.size()) layer_list_ = 0;
  }

  // The root paint of the glyph, as an offset into the table.
  std::optional<std::size_t> base_paint(std::uint16_t glyph) const {
    if (!base_list_) return std::nullopt;
    std::size_t lo = 0, hi = be32(t_, base_list_);
    // Binary search over six-byte records (glyph, then paint offset), which relies on their being
    // sorted by glyph. The range is half open: `hi` is already excluded, so it moves to `mid` and
    // not to mid - 1.
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2, rec = base_list_ + 4 + 6 * mid;
      if (rec + 6 > t_.size()) return std::nullopt;
      std::uint16_t g = table_u16(t_, rec);
      if (g == glyph) return within(base_list_ + be32(t_, rec + 2));
      if (g < glyph) lo = mid + 1;
      else hi = mid;
    }
    return std::nullopt;
  }

  std::optional<std::size_t> layer_paint(std::size_t index) const {
    if (!layer_list_ || index >= be32(t_, layer_list_)) return std::nullopt;
    std::size_t rec = layer_list_ + 4 + 4 * index;
    if (rec + 4 > t_.size()) return std::nullopt;
    // The stored offset counts from the layer list itself, as base paints count from the base
    // list.
    return within(layer_list_ + be32(t_, rec));
  }

  // The glyph's box in the clip list (font units; a variable box at its default).
  std::optional<ClipBox> clip_box(std::uint16_t glyph) const {
    if (!clip_list_ || !has(clip_list_, 5) || u8(clip_list_) != 1) return std::nullopt;
    std::size_t count = u32(clip_list_ + 1);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t rec = clip_list_ + 5 + 7 * i;
      if (!has(rec, 7)) return std::nullopt;
      // The ranges are scanned in order and the first one holding the glyph decides, even when its
      // box then turns out to be unusable.
      if (glyph < u16(rec) || glyph > u16(rec + 2)) continue;
      auto box = offset24(clip_list_, rec + 4);
      // Both box formats begin with the same nine bytes, the format and four signed coordinates,
      // so one read serves both.
      if (!box || !has(*box, 9) || (u8(*box) != 1 && u8(*box) != 2)) return std::nullopt;
      return ClipBox{i16(*box + 1), i16(*box + 3), i16(*box + 5), i16(*box + 7)};
    }
    return std::nullopt;
  }

  // Readers at absolute offsets, within ranges that `has` allowed.
  bool has(std::size_t at, std::size_t n) const { return at <= t_.size() && n <= t_.size() - at; }
  std::uint8_t u8(std::size_t at) const { return std::uint8_t(t_[at]); }
  std::uint16_t u16(std::size_t at) const { return table_u16(t_, at); }
  float i16(std::size_t at) const { return float(std::int16_t(table_u16(t_, at))); }
  // Signed fixed point with 14 fraction bits: 0x4000 gives 1.0 and 0xC000 gives -1.0, so values
  // lie from -2 to just under 2.
  float f2dot14(std::size_t at) const { return float(double(std::int16_t(table_u16(t_, at))) / 16384.0); }
  float fixed32(std::size_t at) const { return float(double(std::int32_t(be32(t_, at))) / 65536.0); }
  std::uint32_t u32(std::size_t at) const { return be32(t_, at); }
  // The table at the 24-bit offset stored at `field`, counted from `base`.
  std::optional<std::size_t> offset24(std::size_t base, std::size_t field) const {
    // An offset of 0 means that nothing is there, and not a table at the base itself. The three
    // bytes at `field` have to be checked by the caller.
    std::size_t off = (std::size_t(u8(field)) << 16) | u16(field + 1);
    if (off == 0) return std::nullopt;
    return within(base + off);
  }

 private:
  // Checks just the starting byte. Whoever reads the table there still has to ask `has` for its
  // full size.
  std::optional<std::size_t> within(std::size_t at) const {
    if (at >= t_.size()) return std::nullopt;
    return at;
  }
  std::string_view t_;
  std::size_t base_list_ = 0, layer_list_ = 0, clip_list_ = 0;
};

bool has_outline_table(const Font& font) { return font.has_table("glyf") || font.has_table("CFF "); }

// A bitmap strike of the face at its largest size, loaded for the glyph: true when the
// glyph has a colour (PNG-decoded) bitmap there.
bool load_color_bitmap(FT_Face face, std::uint16_t glyph) {
  if (face->num_fixed_sizes <= 0 || !FT_HAS_COLOR(face)) return false;
  int best = 0;
  for (int i = 1; i < face->num_fixed_sizes; ++i)
    if (face->available_sizes[i].y_ppem > face->available_sizes[best].y_ppem) best = i;
  // Selecting the strike and loading the glyph leave their results on the face. bitmap_route reads
  // the slot and the size metrics right after this call, so no other glyph may be loaded in
  // between.
  if (FT_Select_Size(face, best) != 0) return false;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0) return false;
  const FT_GlyphSlot s = face->glyph;
  return s->format == FT_GLYPH_FORMAT_BITMAP && s->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA && s->bitmap.width > 0 &&
         s->bitmap.rows > 0;
}

// ---- outlines as path data ----------------------------------------------------------

struct PathSink {
  std::string d;
};

// FreeType reports where a contour starts but not where it ends, so each new start closes the
// contour before it, and outline_path_data closes the last one. The callbacks return 0 because any
// other value would stop the decomposition.
int sink_move(const FT_Vector* to, void* user) {
  auto* s = static_cast<PathSink*>(user);
  if (!s->d.empty()) svg_path_close({&s->d});
  svg_path_move_to({&s->d}, float(to->x), float(to->y));
  return 0;
}
int sink_line(const FT_Vector* to, void* user) {
  svg_path_line_to({&static_cast<PathSink*>(user)->d}, float(to->x), float(to->y));
  return 0;
}
int sink_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  svg_path_quad_to({&static_cast<PathSink*>(user)->d}, float(c->x), float(c->y), float(to->x), float(to->y));
  return 0;
}
int sink_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  svg_path_curve_to({&static_cast<PathSink*>(user)->d}, float(c1->x), float(c1->y), float(c2->x), float(c2->y),
                    float(to->x), float(to->y));
  return 0;
}

// The glyph's outline in font units (y up), as path data without a final space.
std::string outline_path_data(FT_Face face, FT_UInt glyph) {
  PathSink sink;
  sink.d.reserve(256);
  // NO_SCALE gives coordinates in font units whatever strike was selected before. The load
  // replaces the glyph in the face's slot, so data of an earlier glyph there is gone. A failed
  // load gives an empty path.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return {};
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return {};
  // The two zeros are the shift and delta that FreeType applies to each coordinate; with 0 the
  // points arrive unchanged.
  FT_Outline_Funcs funcs{sink_move, sink_line, sink_conic, sink_cubic, 0, 0};
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
  if (!sink.d.empty()) svg_path_close({&sink.d});
  if (!sink.d.empty()) sink.d.pop_back();
  return std::move(sink.d);
}

// ---- the COLR traversal -------------------------------------------------------------

// A glyph of version 0 layers or of a version 1 paint graph.
bool has_colr_paint(FT_Face face, std::string_view colr, std::uint16_t glyph) {
  FT_UInt layer_glyph = 0, color_index = 0;
  // The iterator has to start zeroed, which is how FreeType knows to begin with the first layer.
  FT_LayerIterator it{};
  if (FT_Get_Color_Glyph_Layer(face, glyph, &layer_glyph, &color_index, &it)) return true;
  return ColrV1Table(colr).base_paint(glyph).has_value();
}

// Walks the layers or the paint graph of one glyph and replays it as painter calls. It borrows the
// face, the painter and the palette, so it must not outlive the face's lock. A false result can
// leave groups open in the painter and transforms on its stack; the document is then unfinished
// and has to be dropped, as colr_route does.
struct Traversal {
  FT_Face face;
  ColorGlyphPainter& painter;
  ColrV1Table colr;
  const FT_Color* palette = nullptr;
  std::size_t palette_size = 0;
  int depth = 0;

  ColorGlyphPainter::Rgba color(std::uint16_t index, double alpha) const {
    ColorGlyphPainter::Rgba c;  // the foreground: opaque black
    // Index 0xFFFF stands for the text colour; it and an index outside the palette both keep the
    // default colour, and so does a face without a usable palette.
    if (index != 0xFFFF && palette && index < palette_size) {
      const FT_Color& p = palette[index];
      c = {p.red, p.green, p.blue, p.alpha};
    }
    // The stored alpha can lie outside 0 to 1, hence the clamp before narrowing to a byte. An
    // opaque entry at alpha 0.5 gives 127.5, which rounds to 128.
    double a = std::clamp(double(c.a) * alpha, 0.0, 255.0);
    c.a = std::uint8_t(std::lround(a));
    return c;
  }

  // A colour line: extend, then stops (a variable line's stops carry a variation index).
  bool color_line(std::size_t at, bool var, ColorGlyphPainter::Extend& extend,
                  std::vector<ColorGlyphPainter::Stop>& stops) const {
    if (!colr.has(at, 3)) return false;
    std::uint8_t e = colr.u8(at);
    extend = e == 1 ? ColorGlyphPainter::Extend::Repeat
                    : e == 2 ? ColorGlyphPainter::Extend::Reflect : ColorGlyphPainter::Extend::Pad;
    // Stops follow the three-byte header at a stride of 6, or of 10 in a variable line, whose
    // third stop therefore starts at byte 3 + 20 = 23. The extra bytes are skipped.
    std::size_t n = colr.u16(at + 1), size = var ? 10 : 6;
    if (!colr.has(at + 3, n * size)) return false;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t s = at + 3 + i * size;
      stops.push_back({colr.f2dot14(s), color(colr.u16(s + 2), colr.f2dot14(s + 4))});
    }
    return true;
  }

  bool transformed(const Matrix& t, std::optional<std::size_t> child) {
    // Refuses before anything is pushed. Past this point the pop runs whether the child succeeded
    // or not, so the painter's transform stack stays balanced.
    if (!child) return false;
    painter.push_transform(t);
    bool ok = paint(*child);
    painter.pop_transform();
    return ok;
  }

  // Around a centre: translate there, apply t, translate back.
  bool centred(const Matrix& t, float cx, float cy, std::optional<std::size_t> child) {
    // `multiply` applies its right side first, so the product reads from right to left: move the
    // centre to the origin, apply t, move back. A scale by 2 around (10, 0) becomes {2, 0, 0, 2,
    // -10, 0}, which leaves x = 10 at 10.
    Matrix m = multiply(multiply(Matrix{1, 0, 0, 1, cx, cy}, t), Matrix{1, 0, 0, 1, -cx, -cy});
    return transformed(m, child);
  }

  // A value of 0.5 is a quarter turn and sends (1, 0) to (0, 1), which is upwards since font units
  // have y pointing up.
  static Matrix rotation(float angle) {  // in half turns, counter-clockwise
    double a = double(angle) * M_PI;
    float c = float(std::cos(a)), s = float(std::sin(a));
    return {c, s, -s, c, 0, 0};
  }
  // The x tangent is negated, so a positive x angle moves points above the baseline to the left.
  static Matrix skew(float x_angle, float y_angle) {  // in half turns
    float tx = float(std::tan(double(x_angle) * M_PI)), ty = float(std::tan(double(y_angle) * M_PI));
    return {1, ty, -tx, 1, 0, 0};
  }

  // The end of a linear gradient whose colour lines run parallel to p0→p2: p1 moved along
  // them onto the normal through p0 (p1 itself when p2 gives no direction).
  static std::pair<float, float> linear_end(float x0, float y0, float x1, float y1, float x2, float y2) {
    double dx = double(x1) - x0, dy = double(y1) - y0;
    // (nx, ny) is p0→p2 turned by a quarter; p1 is projected onto it. For p0 = (0, 0), p1 = (10,
    // 10), p2 = (0, 5) the normal is (-5, 0), k is -50 / 25 = -2 and the end is (10, 0): the
    // colours then change along x only, in lines parallel to p0→p2.
    double nx = -(double(y2) - y0), ny = double(x2) - x0;
    double nn = nx * nx + ny * ny;
    if (nn == 0 || !std::isfinite(nn)) return {x1, y1};
    double k = (dx * nx + dy * ny) / nn;
    return {float(x0 + k * nx), float(y0 + k * ny)};
  }

  // The paint at `at` (a variable format is read at its default values).
  bool paint(std::size_t at) {
    // Layers and references to other glyphs can lead back to a paint that is still being drawn, so
    // the nesting is limited to 64. `leave` lowers the count again on each return below, which
    // lets siblings reuse the depth.
    if (++depth > 64) return false;
    struct Leave {
      int& d;
      ~Leave() { --d; }
    } leave{depth};
    if (!colr.has(at, 1)) return false;
    std::uint8_t format = colr.u8(at);
    // Odd formats from 3 to 31 are the variable forms of the one before, but for 11 (a glyph's graph).
    bool var = format >= 3 && format <= 31 && format % 2 == 1 && format != 11;
    // Lowering the number lets one case below serve both forms: 5 is handled as 4, 17 as 16. After
    // this, `var` matters only for the stride of colour line stops.
    if (var) --format;
    // The fields after the format byte, and the byte count they need (without variation indices).
    static constexpr std::uint8_t kSize[33] = {0, 6, 5, 0, 16, 0, 16, 0, 12, 0, 6, 3, 7, 0, 8, 0, 8,
                                               0, 12, 0, 6, 0, 10, 0, 6, 0, 10, 0, 8, 0, 12, 0, 8};
    // A size of 0 marks a number without a case. Checking the whole record once means that the
    // cases can read their own fields freely, and only tables reached by an offset need a check of
    // their own.
    if (format > 32 || kSize[format] == 0 || !colr.has(at, kSize[format])) return false;
    const std::size_t f = at + 1;
    // Called on demand because not every format starts with an offset: in layers, solid colours
    // and glyph references these bytes mean something else.
    auto child = [&] { return colr.offset24(at, f); };
    switch (format) {
      case 1: {  // layers
        std::size_t count = colr.u8(f), first = colr.u32(f + 1);
        // Layers are drawn from first to last, each in a group of its own, so later ones lie on
        // top. One layer that cannot be drawn makes the whole glyph fail.
        for (std::size_t i = 0; i < count; ++i) {
          auto layer = colr.layer_paint(first + i);
          if (!layer) return false;
          painter.push_layer(3);
          if (!paint(*layer)) return false;
          painter.pop_layer();
        }
        return true;
      }
      case 2: painter.paint_solid(color(colr.u16(f), colr.f2dot14(f + 2))); return true;
      case 4:
      case 6: {
        auto line = child();
        ColorGlyphPainter::Extend extend;
        std::vector<ColorGlyphPainter::Stop> stops;
        if (!line || !color_line(*line, var, extend, stops)) return false;
        float v[6];
        for (int i = 0; i < 6; ++i) v[i] = colr.i16(f + 3 + 2 * i);
        if (format == 4) {
          auto [x1, y1] = linear_end(v[0], v[1], v[2], v[3], v[4], v[5]);
          painter.paint_linear(v[0], v[1], x1, y1, extend, stops);
        } else {
          // The radii are unsigned and are read again as such; the signed reading in v[2] and v[5]
          // would turn 40000 into -25536.
          float r0 = float(colr.u16(f + 7)), r1 = float(colr.u16(f + 13));
          painter.paint_radial(v[0], v[1], r0, v[3], v[4], r1, extend, stops);
        }
        return true;
      }
      case 8:
        // Only the presence of the colour line is tested; its stops are not read, and the
        // painter's call receives no colours.
        if (!child()) return false;
        painter.paint_sweep();
        return true;
      case 10: {  // glyph outline as the clip of its child
        auto inner = child();
        if (!inner) return false;
        // The outline has to be set before push_clip, which writes the current path into the clip.
        // It also fixes the transform under which the shape is placed, so transforms met inside
        // the child move the child's paint and not the shape.
        painter.outline(outline_path_data(face, colr.u16(f + 3)));
        painter.push_clip();
        bool ok = paint(*inner);
        painter.pop_clip();
        return ok;
      }
      case 11: {  // another base glyph's graph
        auto root = colr.base_paint(colr.u16(f));
        return root && paint(*root);
      }
      case 12: {
        auto affine = colr.offset24(at, f + 3);
        if (!affine || !colr.has(*affine, 24)) return false;
        Matrix m;
        // This is the order of Matrix too, so the values go in without being rearranged.
        for (int i = 0; i < 6; ++i) m[i] = colr.fixed32(*affine + 4 * i);  // xx yx xy yy dx dy
        return transformed(m, child());
      }
      case 14: return transformed({1, 0, 0, 1, colr.i16(f + 3), colr.i16(f + 5)}, child());
      case 16: return transformed({colr.f2dot14(f + 3), 0, 0, colr.f2dot14(f + 5), 0, 0}, child());
      case 18:
        return centred({colr.f2dot14(f + 3), 0, 0, colr.f2dot14(f + 5), 0, 0}, colr.i16(f + 7), colr.i16(f + 9),
                       child());
      // One factor is read and used for both axes; the two formats before it carry a factor for
      // each.
      case 20: return transformed({colr.f2dot14(f + 3), 0, 0, colr.f2dot14(f + 3), 0, 0}, child());
      case 22:
        return centred({colr.f2dot14(f + 3), 0, 0, colr.f2dot14(f + 3), 0, 0}, colr.i16(f + 5), colr.i16(f + 7),
                       child());
      case 24: return transformed(rotation(colr.f2dot14(f + 3)), child());
      case 26: return centred(rotation(colr.f2dot14(f + 3)), colr.i16(f + 5), colr.i16(f + 7), child());
      case 28: return transformed(skew(colr.f2dot14(f + 3), colr.f2dot14(f + 5)), child());
      case 30:
        return centred(skew(colr.f2dot14(f + 3), colr.f2dot14(f + 5)), colr.i16(f + 7), colr.i16(f + 9), child());
      case 32: {
        auto source = child(), backdrop = colr.offset24(at, f + 4);
        if (!source || !backdrop) return false;
        // The backdrop is drawn first, and the source goes into a nested group whose blend mode
        // works against it. The outer group is isolated, so the mode cannot reach what lies
        // beneath the pair.
        painter.push_layer(3);
        if (!paint(*backdrop)) return false;
        painter.push_layer(colr.u8(f + 3));
        if (!paint(*source)) return false;
        painter.pop_layer();
        painter.pop_layer();
        return true;
      }
      default: return false;
    }
  }

  // Version 0 layers, else the version 1 paint graph inside the glyph's clip box.
  bool glyph(std::uint16_t id, std::optional<ClipBox> clip) {
    FT_UInt layer_glyph = 0, color_index = 0;
    FT_LayerIterator it{};
    bool layered = false;
    // The iterator keeps its own place, so loading each layer's outline into the face's slot does
    // not disturb the loop. Layers are painted in the order given, with the alpha of their palette
    // entry unchanged.
    while (FT_Get_Color_Glyph_Layer(face, id, &layer_glyph, &color_index, &it)) {
      layered = true;
      painter.outline(outline_path_data(face, layer_glyph));
      painter.paint_solid(color(std::uint16_t(color_index), 1.0));
    }
    if (layered) return true;
    auto root = colr.base_paint(id);
    if (!root) return false;
    if (!clip) return paint(*root);
    painter.push_clip_box(clip->x_min, clip->y_min, clip->x_max, clip->y_max);
    // The clip is popped before the result is returned, on failure as well, so the one exit covers
    // both outcomes.
    bool ok = paint(*root);
    painter.pop_clip();
    return ok;
  }
};

// ---- the routes ---------------------------------------------------------------------

u128 glyph_key(const Font& font, std::uint16_t glyph) {
  // Depends only on the font's hash and the glyph, so two fonts with the same hash give the same
  // image identity.
  Hasher128 h;
  h.write_u128(font.hash128());
  h.write_u16(glyph);
  return h.finish();
}

// Guards divisions whose divisor may be 0, such as the pixels per em of a face without a size: the
// result becomes 0 instead of infinity or nan.
Scalar finite_or_zero(double v) { return Scalar(std::isfinite(v) ? v : 0.0); }

std::optional<ColorGlyphFrame> bitmap_route(const Font& font, FT_Face face, std::uint16_t glyph, double s) {
  if (!load_color_bitmap(face, glyph)) return std::nullopt;
  const FT_Bitmap& bm = face->glyph->bitmap;
  RasterPixels px;
  px.width = bm.width;
  px.height = bm.rows;
  px.channels = 4;
  px.data.resize(std::size_t(bm.width) * bm.rows * 4);
  for (unsigned y = 0; y < bm.rows; ++y) {
    // Rows are stepped by the pitch, which is signed and may include padding; the width times 4
    // would drift on padded bitmaps.
    const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
    for (unsigned x = 0; x < bm.width; ++x) {
      const unsigned char* p = row + 4 * x;  // premultiplied blue, green, red, alpha
      unsigned a = p[3];
      // Undoes the premultiplication, rounded to nearest: colour 64 at alpha 128 gives (64 · 255 +
      // 64) / 128 = 128. The minimum catches a colour larger than its alpha, and alpha 0 is
      // answered without dividing.
      auto un = [&](unsigned c) { return char(a ? std::min(255u, (c * 255 + a / 2) / a) : 0); };
      char* o = px.data.data() + (std::size_t(y) * bm.width + x) * 4;
      o[0] = un(p[2]);
      o[1] = un(p[1]);
      o[2] = un(p[0]);
      o[3] = char(a);
    }
  }
  double ppem = face->size ? double(face->size->metrics.y_ppem) : 0.0;
  double x_off = face->glyph->bitmap_left;
  double y_off = double(face->glyph->bitmap_top) - double(bm.rows);  // of the bitmap's bottom edge
  // A bitmap whose top is at 100 and which is 120 rows high ends 20 pixels below the baseline, so
  // y_off is -20 and y is 20. One family, recognised by its key, gets a fixed value instead.
  double y = font_family_key(font.info().family) == "apple color emoji" ? 20.0 : -y_off;
  ColorGlyphFrame out{frame_soft(Size{Scalar(s), Scalar(s)}), false};
  double w = double(bm.width), h = double(bm.rows);
  // The factor s / ppem converts strike pixels into frame units, in which one em is s.
  AbsPoint at{finite_or_zero(x_off * s / ppem), finite_or_zero(y * s / ppem)};
  // One em wide and as tall as its own aspect ratio makes it (height over width), so a
  // strike that is not square is not stretched.
  Size size{Scalar(s), finite_or_zero(s * h / w)};
  frame_push(out.frame, at, ImageItem{std::make_shared<ColorGlyphImage>(glyph_key(font, glyph), std::move(px)), size});
  return out;
}

// Font facts read before the face is locked (the font's own accessors lock it too).
struct FontFacts {
  HeadBox head;
  bool colr = false;
  std::uint32_t space = 0;
  std::optional<ClipBox> clip;  // of the glyph, in the COLR clip list
  std::string_view colr_table;
};

std::optional<ColorGlyphFrame> colr_route(const FontFacts& facts, const Font& font, FT_Face face, std::uint16_t glyph,
                                          double s) {
  const HeadBox& b = facts.head;
  // Cut to 16 bits in the same way as in the painter's constructor, so that the image's size in
  // the frame and the document's own width and height agree.
  double w = double(std::int16_t(b.x_max - b.x_min)), h = double(std::int16_t(b.y_max - b.y_min));
  ColorGlyphPainter painter(b.x_min, b.y_min, b.x_max, b.y_max);
  if (!facts.colr) return std::nullopt;
  Traversal t{face, painter, ColrV1Table(facts.colr_table)};
  FT_Palette_Data pd;
  // Palette 0 is the one used. When it cannot be had, `t.palette` stays null and the glyph is
  // still drawn, in the foreground colour.
  if (FT_Palette_Data_Get(face, &pd) == 0 && pd.num_palettes > 0) {
    FT_Color* palette = nullptr;
    if (FT_Palette_Select(face, 0, &palette) == 0) {
      t.palette = palette;
      t.palette_size = pd.num_palette_entries;
    }
  }
  if (!t.glyph(glyph, facts.clip)) return std::nullopt;
  std::string text = painter.finish();
  // Reads the finished document back before it is used. Text that does not parse counts as a
  // failed route, which makes `compute` draw the box.
  if (!parse_xml(text)) return std::nullopt;
  ColorGlyphFrame out{frame_soft(Size{Scalar(s), Scalar(s)}), false};
  // The frame's top is one em above the baseline and the image's top is y_max above it, so the
  // image goes down by the difference. With 1000 units per em and y_max 800 that is 200 units, or
  // 25400; s / 127 gives back the units per em.
  AbsPoint at{Scalar(double(b.x_min) * 127.0), Scalar((s / 127.0 - double(b.y_max)) * 127.0)};
  frame_push(out.frame, at,
             ImageItem{std::make_shared<ColorGlyphImage>(glyph_key(font, glyph), std::move(text)),
                       Size{Scalar(w * 127.0), Scalar(h * 127.0)}});
  return out;
}

// The four numbers of a viewBox value.
std::optional<std::array<double, 4>> view_box(std::string_view v) {
  std::array<double, 4> out{};
  // Copied for two reasons: commas become spaces, and strtod needs a terminated string, which a
  // view does not promise. Fewer than four numbers give nothing; text after the fourth is ignored.
  std::string t(v);
  for (char& ch : t)
    if (ch == ',') ch = ' ';
  const char* p = t.c_str();
  for (double& n : out) {
    char* end = nullptr;
    n = std::strtod(p, &end);
    if (end == p || !std::isfinite(n)) return std::nullopt;
    p = end;
  }
  return out;
}

// Where each attribute of the first "<svg" start tag sits in the text: its name, offset and
// length (name to closing quote).
struct AttributePlace {
  std::string_view name;
  std::size_t at = 0, len = 0;
};
// Places come in the order of the text, and each name is a view into `out`. Editing the string
// makes the names stale, so callers pick their attributes first and afterwards use only the
// offsets. A start tag that breaks off gives the attributes found up to there.
std::vector<AttributePlace> svg_root_attributes(const std::string& out) {
  std::vector<AttributePlace> places;
  std::size_t start = out.find("<svg");
  if (start == std::string::npos) return places;
  std::size_t i = start + 4;
  auto space = [&](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
  while (i < out.size()) {
    while (i < out.size() && space(out[i])) ++i;
    if (i >= out.size() || out[i] == '>' || out[i] == '/') break;
    std::size_t name_at = i;
    while (i < out.size() && out[i] != '=' && !space(out[i]) && out[i] != '>') ++i;
    std::string_view name(out.data() + name_at, i - name_at);
    while (i < out.size() && space(out[i])) ++i;
    if (i >= out.size() || out[i] != '=') break;
    ++i;
    while (i < out.size() && space(out[i])) ++i;
    if (i >= out.size() || (out[i] != '"' && out[i] != '\'')) break;
    char quote = out[i++];
    while (i < out.size() && out[i] != quote) i += out[i] == '\\' ? 2 : 1;
    if (i >= out.size()) break;
    ++i;  // the closing quote
    places.push_back(AttributePlace{name, name_at, i - name_at});
  }
  return places;
}

// Null until a function is set, in which case the viewBox or the em decides. Finished glyphs are
// cached, so a function set later does not change those already made.
std::atomic<SvgDrawingBoundsFn> g_svg_drawing_bounds{nullptr};

std::optional<ColorGlyphFrame> svg_route(const Font& font, std::uint16_t glyph, double s) {
  auto doc = svg_document(font, glyph);
  if (!doc) return std::nullopt;
  std::string text;
  if (is_gzip(*doc)) {
    auto inflated = gunzip_bounded(*doc, kSvgGlyphMaxBytes);
    if (!inflated) return std::nullopt;  // broken or too large: the fallback box
    text = std::move(*inflated);
  } else {
    text = std::string(*doc);
  }
  auto xml = parse_xml(text);
  if (!xml) return std::nullopt;
  const XmlNode* root = nullptr;
  for (const XmlNode& n : xml->children)
    if (n.kind == XmlNode::Kind::Element) root = &n;
  if (!root || root->name != "svg") return std::nullopt;
  // The drawing's box: the bounds of what it draws, else the root's viewBox, else the em
  // above the baseline.
  double upem = s / 127.0;
  // Held as x, y, width, height with y pointing down, so an em above the baseline starts at -upem.
  std::array<double, 4> box{0, -upem, upem, upem};
  for (auto& [name, value] : root->attributes)
    if (name == "viewBox")
      if (auto vb = view_box(value)) box = *vb;
  // The function answers two corners, which are turned into a corner and a size: (10, -800, 610,
  // -50) becomes {10, -800, 600, 750}. Bounds without area are passed over, and the box found so
  // far stays.
  if (SvgDrawingBoundsFn bounds = g_svg_drawing_bounds.load(std::memory_order_acquire))
    if (auto b = bounds(text); b && (*b)[2] > (*b)[0] && (*b)[3] > (*b)[1])
      box = {(*b)[0], (*b)[1], (*b)[2] - (*b)[0], (*b)[3] - (*b)[1]};
  double x = box[0], y = box[1], w = box[2], h = box[3];
  std::string body = svg_glyph_root_stripped(text);
  // Drop an XML declaration: the document sits inside the wrapper.
  if (body.starts_with("<?xml"))
    if (auto end = body.find("?>"); end != std::string::npos) body.erase(0, end + 2);
  // Nested in the wrapper, the root would cut its drawing to the wrapper's box at the
  // origin, and the glyph draws up from the baseline, at negative y: it is not cut.
  std::vector<std::pair<std::size_t, std::size_t>> overflow;
  for (const AttributePlace& p : svg_root_attributes(body))
    if (p.name == "overflow") overflow.emplace_back(p.at, p.len);
  // Overwriting with as many spaces keeps the length, so the offsets of further matches stay
  // valid. The old attribute has to go before the new one is added, because XML forbids the same
  // attribute twice and the parse below would fail.
  for (auto [at, len] : overflow) body.replace(at, len, len, ' ');
  if (auto start = body.find("<svg"); start != std::string::npos) body.insert(start + 4, R"( overflow="visible")");
  // The group shifts the drawing by (-x, -y), which brings the corner of its box to the wrapper's
  // origin: a box starting at y = -800 is moved down by 800.
  std::string wrapped = fmt::format(R"~(<svg width="{}" height="{}" viewBox="0 0 {} {}" xmlns="{}"><g transform="matrix(1 0 0 1 {} {})">)~",
                                    svg_float(float(w)), svg_float(float(h)), svg_float(float(w)), svg_float(float(h)),
                                    kSvgNs, svg_float(float(-x)), svg_float(float(-y)));
  wrapped += body;
  wrapped += "</g></svg>";
  if (!parse_xml(wrapped)) return std::nullopt;
  ColorGlyphFrame out{frame_soft(Size{Scalar(s), Scalar(s)}), false};
  // With 1000 units per em and y = -800 the image lands 200 units below the frame's top, the same
  // place colr_route gives for y_max 800.
  AbsPoint at{Scalar(x * 127.0), Scalar((upem + y) * 127.0)};
  frame_push(out.frame, at,
             ImageItem{std::make_shared<ColorGlyphImage>(glyph_key(font, glyph), std::move(wrapped)),
                       Size{Scalar(w * 127.0), Scalar(h * 127.0)}});
  return out;
}

ColorGlyphFrame fallback_box(const FontFacts& facts, FT_Face face, std::uint16_t glyph, double s) {
  ColorGlyphFrame out{frame_soft(Size{Scalar(s), Scalar(s)}), false};
  // A space has nothing to show, so it gets an empty frame and is not flagged as a fallback.
  if (facts.space == glyph) return out;
  double a = s / 3.0;
  FT_Fixed advance = 0;
  // Uses the glyph's own advance when it can be read and fits 16 bits, else the third of an em set
  // above.
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0 && advance >= 0 && advance <= 0xFFFF)
    a = double(advance) * 127.0;
  Shape box;
  // Leaves 15% of the advance free on each side and rests on the frame's bottom edge, since 0.3·s
  // + 0.7·s = s. An advance of 600 gives a = 76200 and a box 53340 wide.
  box.geometry = ShapeRect{Size{Scalar(a - 2 * 0.15 * a), Scalar(0.7 * s)}};
  box.fill = std::nullopt;
  FixedStroke stroke;
  stroke.paint = make_luma(0.0f, 1.0f);
  stroke.thickness = AbsLength{Scalar(s / 20.0)};
  box.stroke = stroke;
  frame_push(out.frame, AbsPoint{Scalar(0.15 * a), Scalar(s - 0.7 * s)}, ShapeItem{box});
  out.fallback = true;
  return out;
}

// Tries the routes in a fixed order: bitmap, COLR, SVG table, box. A glyph with COLR data that
// cannot be drawn goes straight to the box, and its SVG document is not consulted. The SVG route
// stands between the two with_face calls because it reads a font table itself, which must not
// happen while the face is held.
ColorGlyphFrame compute(const Font& font, std::uint16_t glyph) {
  double s = double(font.metrics().units_per_em) * 127.0;
  if (!std::isfinite(s)) {
    std::fputs("assertion failed: size.is_finite()\n", stderr);
    std::abort();
  }
  std::string_view colr = font.table("COLR");
  // All of these are read before the face is taken, the clip box included, so the routes inside
  // the callback can work from plain values.
  FontFacts facts{head_box(font), !colr.empty(), font.glyph_index(U' '), ColrV1Table(colr).clip_box(glyph), colr};
  std::optional<ColorGlyphFrame> out;
  font.with_face([&](FT_FaceRec_* face) {
    out = bitmap_route(font, face, glyph, s);
    if (!out && has_colr_paint(face, facts.colr_table, glyph)) {
      out = colr_route(facts, font, face, glyph, s);
      if (!out) out = fallback_box(facts, face, glyph, s);
    }
  });
  if (!out) out = svg_route(font, glyph, s);
  if (!out) font.with_face([&](FT_FaceRec_* face) { out = fallback_box(facts, face, glyph, s); });
  return std::move(*out);
}

}  // namespace

// ---- painter ------------------------------------------------------------------------

std::string svg_float(float v) {
  // The coordinates, sizes and opacities of the painter go through here, so a nan or infinity from
  // a damaged font cannot end up in the document.
  if (!std::isfinite(v)) v = 0;
  if (v == 0) v = 0;  // no "-0"
  std::string out;
  svg_path_number(out, v);
  return out;
}

// Opens the document and a group that turns font units, with y up, into SVG's y down: first a
// shift by (-x_min, -y_max), then a flip. For y from -200 to 800, the height 800 lands at 0 and
// -200 at 1000. Both elements stay open for the drawing; `finish` closes them.
ColorGlyphPainter::ColorGlyphPainter(std::int16_t x_min, std::int16_t y_min, std::int16_t x_max, std::int16_t y_max) {
  path_.reserve(256);
  double w = double(std::int16_t(x_max - x_min)), h = double(std::int16_t(y_max - y_min));
  open("svg");
  attr("xmlns", kSvgNs);
  attr("xmlns:xlink", kXlinkNs);
  attr("width", svg_float(float(w)));
  attr("height", svg_float(float(h)));
  attr("viewBox", fmt::format("0 0 {} {}", svg_float(float(w)), svg_float(float(h))));
  open("g");
  attr("transform", fmt::format("matrix(1 0 0 -1 0 0) matrix(1 0 0 1 {} {})", svg_float(float(-x_min)),
                                svg_float(float(-y_max))));
  stack_.push_back(current_);
}

// The ">" is held back so that attributes can still be added after `open`. The next child or the
// closing tag settles the start tag.
void ColorGlyphPainter::end_start_tag() {
  if (in_start_tag_) out_ += '>';
  in_start_tag_ = false;
}

void ColorGlyphPainter::open(std::string_view name) {
  end_start_tag();
  out_ += '<';
  out_ += name;
  open_.emplace_back(name);
  in_start_tag_ = true;
}

// Valid only between opening an element and opening its first child or closing it; later, the text
// would land in the element's content.
void ColorGlyphPainter::attr(std::string_view name, std::string_view value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  escape_into(out_, value);
  out_ += '"';
}

// An element that got no children is closed as "/>". Extra calls with nothing open are ignored.
void ColorGlyphPainter::close() {
  if (open_.empty()) return;
  if (in_start_tag_) {
    out_ += "/>";
    in_start_tag_ = false;
  } else {
    out_ += "</" + open_.back() + ">";
  }
  open_.pop_back();
}

// Remembers the transform in force now, not the one at painting time. A transform pushed between
// this call and a paint call therefore moves the gradient but not the shape.
void ColorGlyphPainter::outline(std::string path_data) {
  path_ = std::move(path_data);
  path_transform_ = current_;
}

// Used for gradient fills, whose opacity sits in the stops, so the path gets no opacity of its
// own.
void ColorGlyphPainter::path_element(std::string_view fill) {
  open("path");
  attr("fill", fill);
  if (!is_identity(path_transform_)) attr("transform", matrix_text(path_transform_));
  attr("d", path_);
  close();
}

// A solid colour looks the same under any transform, so only the outline's transform matters and
// the current one is not consulted.
void ColorGlyphPainter::paint_solid(Rgba color) {
  open("path");
  attr("fill", color_text(color));
  attr("fill-opacity", opacity_text(color));
  if (!is_identity(path_transform_)) attr("transform", matrix_text(path_transform_));
  attr("d", path_);
  close();
}

void ColorGlyphPainter::gradient_stops(Extend extend, const std::vector<Stop>& stops, const Matrix& transform) {
  attr("gradientUnits", "userSpaceOnUse");
  attr("spreadMethod", extend_name(extend));
  if (!is_identity(transform)) attr("gradientTransform", matrix_text(transform));
  for (const Stop& s : stops) {
    open("stop");
    attr("offset", svg_float(s.offset));
    attr("stop-color", color_text(s.color));
    attr("stop-opacity", opacity_text(s.color));
    close();
  }
  // Closes the gradient element that open_gradient left open; the stops have closed themselves.
  close();
}

// Opens a gradient element with a fresh id; answers the id and the transform from the
// path's space to the paint's.
std::pair<std::string, Matrix> ColorGlyphPainter::open_gradient(const char* element, const char* prefix) {
  // Both kinds of gradient draw on one counter, so a document may hold lg0 and then rg1.
  std::string id = prefix + std::to_string(gradients_++);
  // A gradient in user space is subject to the path's transform as well, so that is taken out
  // before the current one is applied. An outline set under a scale of 2, followed by a shift of
  // 10, leaves just the shift. If the path's transform has no inverse, identity stands in.
  Matrix t = multiply(invert(path_transform_).value_or(Matrix{1, 0, 0, 1, 0, 0}), current_);
  open(element);
  attr("id", id);
  return {id, t};
}

void ColorGlyphPainter::paint_linear(float x0, float y0, float x1, float y1, Extend extend,
                                     const std::vector<Stop>& stops) {
  auto [id, t] = open_gradient("linearGradient", "lg");
  attr("x1", svg_float(x0));
  attr("y1", svg_float(y0));
  attr("x2", svg_float(x1));
  attr("y2", svg_float(y1));
  gradient_stops(extend, stops, t);
  path_element("url(#" + id + ")");
}

void ColorGlyphPainter::paint_radial(float x0, float y0, float r0, float x1, float y1, float r1, Extend extend,
                                     const std::vector<Stop>& stops) {
  auto [id, t] = open_gradient("radialGradient", "rg");
  // SVG describes the end circle by cx, cy and r and the start circle by its focal point, so
  // circle 0 goes into fx, fy and fr and circle 1 into the others.
  attr("cx", svg_float(x1));
  attr("cy", svg_float(y1));
  attr("r", svg_float(r1));
  attr("fr", svg_float(r0));
  attr("fx", svg_float(x0));
  attr("fy", svg_float(y0));
  gradient_stops(extend, stops, t);
  path_element("url(#" + id + ")");
}

void ColorGlyphPainter::push_clip() {
  std::string id = "cp" + std::to_string(clips_++);
  open("clipPath");
  attr("id", id);
  open("path");
  if (!is_identity(path_transform_)) attr("transform", matrix_text(path_transform_));
  attr("d", path_);
  close();
  close();
  // This group stays open on purpose: what is drawn until the matching pop ends up inside it and
  // is clipped.
  open("g");
  attr("clip-path", "url(#" + id + ")");
}

void ColorGlyphPainter::push_clip_box(float x0, float y0, float x1, float y1) {
  // Overwrites the current path, so an outline set before this call has to be set again before
  // painting.
  path_ = fmt::format("M {} {} L {} {} L {} {} L {} {} Z", svg_float(x0), svg_float(y0), svg_float(x1), svg_float(y0),
                      svg_float(x1), svg_float(y1), svg_float(x0), svg_float(y1));
  push_clip();
}

void ColorGlyphPainter::push_layer(std::uint8_t composite_mode) {
  open("g");
  // Isolation keeps the blending of the children within the group; the mode named here applies to
  // the group as a whole, against what was drawn before it.
  attr("style", fmt::format("mix-blend-mode: {}; isolation: isolate", blend_mode_name(composite_mode)));
}

void ColorGlyphPainter::push_transform(const Matrix& t) {
  stack_.push_back(current_);
  // The new transform goes on the right and so acts first, which suits a paint graph, where the
  // innermost transform is closest to the shape.
  current_ = multiply(current_, t);
}

void ColorGlyphPainter::pop_transform() {
  if (stack_.empty()) return;
  current_ = stack_.back();
  stack_.pop_back();
}

std::string ColorGlyphPainter::finish() {
  while (!open_.empty()) close();
  // Moves the text out, so the painter is used up after this call.
  return std::move(out_);
}

// ---- SVG-table documents --------------------------------------------------------------

std::string svg_glyph_root_stripped(std::string_view text) {
  std::string out(text);
  std::optional<AttributePlace> width, height, view;
  for (const AttributePlace& p : svg_root_attributes(out)) {
    if (p.name == "width") width = p;
    else if (p.name == "height") height = p;
    else if (p.name == "viewBox") view = p;
  }
  // The order of the three edits matters. viewBox and width are blanked at equal length, which
  // leaves the other offsets true; height is cut out, which shifts everything behind it, and so
  // comes last.
  if (view) out.replace(view->at, view->len, view->len, ' ');
  if (width) out.replace(width->at, width->len, width->len, ' ');
  if (height) out.erase(height->at, height->len);
  return out;
}

// ---- the operations -----------------------------------------------------------------

void set_svg_drawing_bounds(SvgDrawingBoundsFn fn) { g_svg_drawing_bounds.store(fn, std::memory_order_release); }

bool glyph_drawn_as_outline(const Font& font, std::uint16_t glyph) {
  // A font without outline tables is answered at once, without touching the cache or the face.
  if (!has_outline_table(font)) return false;
  static std::shared_mutex lock;
  static std::unordered_map<u128, bool, U128Hash> cache;
  u128 key = glyph_key(font, glyph);
  {
    std::shared_lock read(lock);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  bool colored = false;
  std::string_view colr = font.table("COLR");
  font.with_face(
      [&](FT_FaceRec_* face) { colored = load_color_bitmap(face, glyph) || has_colr_paint(face, colr, glyph); });
  // The SVG table is searched only when neither a bitmap nor COLR data was found, and outside the
  // callback, since the search reads a font table.
  bool outline = !colored && !svg_document(font, glyph);
  std::unique_lock write(lock);
  // Two threads may work out the same glyph at once; both reach the same answer, and emplace keeps
  // whichever was stored first.
  cache.emplace(key, outline);
  return outline;
}

ColorGlyphFrame color_glyph_to_svg(const Font& font, std::uint16_t glyph) {
  struct Key {
    u128 font;
    std::uint16_t glyph;
    bool operator<(const Key& o) const { return font != o.font ? font < o.font : glyph < o.glyph; }
  };
  static std::shared_mutex lock;
  static std::map<Key, ColorGlyphFrame> cache;
  Key key{font.hash128(), glyph};
  {
    std::shared_lock read(lock);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  // Made without holding the lock, so a slow glyph does not block readers of others. The price is
  // that two threads may make the same one.
  ColorGlyphFrame made = compute(font, glyph);
  std::unique_lock write(lock);
  // If another thread was faster, try_emplace keeps that entry and the frame made here is dropped,
  // so each caller gets a copy of the one stored. Entries are not removed, so the cache grows with
  // the number of distinct glyphs.
  return cache.try_emplace(key, std::move(made)).first->second;
}

}  // namespace setmark
