// The OpenType MATH data of the math font, read through HarfBuzz, and glyph parts made
// from it.
#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <vector>

#include "layout/inline/collect.hpp"
#include "layout/inline/text_settings.hpp"
#include "layout/math/parts.hpp"
#include "library/layout/align_settings.hpp"
#include "library/text/hb_font.hpp"
#include "library/text/text_style.hpp"
#include "library/visualize/paint.hpp"

namespace setmark {

namespace {

double finite(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// A binary search over the sorted records of an OpenType coverage table, starting at byte offset
// at. Each record is checked against the table's size before it is read, so truncated data ends as
// "not covered", as does an unknown format.
std::optional<std::size_t> coverage_index(std::string_view t, std::size_t at, std::uint16_t glyph) {
  if (at + 4 > t.size()) return std::nullopt;
  const std::uint16_t format = table_u16(t, at), count = table_u16(t, at + 2);
  if (format == 1) {
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2, p = at + 4 + 2 * mid;
      if (p + 2 > t.size()) return std::nullopt;
      const std::uint16_t g = table_u16(t, p);
      if (g == glyph) return mid;
      if (g < glyph) lo = mid + 1;
      else hi = mid;
    }
  } else if (format == 2) {
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2, p = at + 4 + 6 * mid;
      if (p + 6 > t.size()) return std::nullopt;
      // A record covers the glyphs first to last, numbered from start: for the range 10 to 20 with
      // start 5, glyph 12 has the index 7.
      const std::uint16_t first = table_u16(t, p), last = table_u16(t, p + 2), start = table_u16(t, p + 4);
      if (glyph < first) hi = mid;
      else if (glyph > last) lo = mid + 1;
      else return std::size_t(start) + (glyph - first);
    }
  }
  return std::nullopt;
}

bool font_has_math(const Font& font) {
  std::string_view math = font.table("MATH");
  // The header takes 10 bytes: a version of 4 bytes and three offsets of 2 bytes each. An offset
  // of 0 means that the subtable is absent.
  if (math.size() < 10) return false;
  return table_u16(math, 4) != 0;  // the constants subtable
}

MathFont math_font_of(const Font& font) {
  MathFont f(font);
  f.hb = hb_font_of(font);
  // A font that gives 0 units per em is read as having 1000, so that scale does not divide by
  // zero.
  f.upem = font.metrics().units_per_em ? double(font.metrics().units_per_em) : 1000.0;
  return f;
}

int MathFont::constant(int index) const { return int(hb_ot_math_get_constant(hb, hb_ot_math_constant_t(index))); }

// Turns font units into a length at the given size: 250 units of 1000 at size 12 give 3. A result
// that is not finite becomes 0.
double MathFont::scale(double units, double size) const {
  double em = units / upem;
  if (std::isnan(em)) em = 0;
  return finite(em * size);
}

double MathFont::advance(std::uint16_t glyph) const {
  if (glyph >= hb_face_get_glyph_count(hb_font_get_face(hb))) return 0;
  return double(std::uint16_t(hb_font_get_glyph_h_advance(hb, glyph)));
}

std::optional<std::pair<double, double>> MathFont::bounds(std::uint16_t glyph) const {
  hb_glyph_extents_t e;
  if (!hb_font_get_glyph_extents(hb, glyph, &e)) return std::nullopt;
  // HarfBuzz measures the height downwards from the top bearing, so it is normally negative: a
  // bearing of 700 and a height of -900 give a top of 700 and a bottom of -200.
  return std::make_pair(double(e.y_bearing), double(e.y_bearing + e.height));
}

double MathFont::italics(std::uint16_t glyph) const {
  return double(hb_ot_math_get_glyph_italics_correction(hb, glyph));
}

std::optional<double> MathFont::top_accent(std::uint16_t glyph) const {
  // HarfBuzz answers half the advance for a glyph the table does not cover; the coverage
  // is read here so that such glyphs take the default of the caller.
  std::string_view math = font.table("MATH");
  if (math.size() < 10) return std::nullopt;
  // The offsets are nested: the glyph info is counted from the start of the MATH table, the accent
  // table from the glyph info, and the coverage from the accent table. Each step is checked before
  // the next read.
  const std::size_t info = table_u16(math, 6);
  if (!info || info + 4 > math.size()) return std::nullopt;
  const std::size_t accents = table_u16(math, info + 2);
  if (!accents || info + accents + 4 > math.size()) return std::nullopt;
  const std::size_t table = info + accents;
  const std::size_t coverage = table_u16(math, table);
  if (!coverage || !coverage_index(math, table + coverage, glyph)) return std::nullopt;
  return double(hb_ot_math_get_glyph_top_accent_attachment(hb, glyph));
}

bool MathFont::extended_shape(std::uint16_t glyph) const {
  return hb_ot_math_is_glyph_extended_shape(hb_font_get_face(hb), glyph);
}

double MathFont::kern(std::uint16_t glyph, int corner, double height, double size) const {
  hb_ot_math_kern_t k = corner == 0   ? HB_OT_MATH_KERN_TOP_LEFT
                        : corner == 1 ? HB_OT_MATH_KERN_TOP_RIGHT
                        : corner == 2 ? HB_OT_MATH_KERN_BOTTOM_RIGHT
                                      : HB_OT_MATH_KERN_BOTTOM_LEFT;
  // One entry per kern value; each but the last ends at its correction height.
  hb_ot_math_kern_entry_t small[16];
  std::vector<hb_ot_math_kern_entry_t> large;
  hb_ot_math_kern_entry_t* entries = small;
  unsigned count = 16;
  // The return value is the number of entries the font has, while count comes back as the number
  // written. When 16 places are too few, a second call fetches them all into the vector.
  const unsigned total = hb_ot_math_get_glyph_kernings(hb, glyph, k, 0, &count, small);
  if (total > count) {
    large.resize(total);
    count = total;
    hb_ot_math_get_glyph_kernings(hb, glyph, k, 0, &count, large.data());
    entries = large.data();
  }
  if (count == 0) return 0;
  // The search stops at the last entry without reading its height. With limits of 3 and 6, a
  // height of 5 picks the second entry, and a height of exactly 3 still picks the first.
  unsigned i = 0;
  while (i + 1 < count && height > scale(entries[i].max_correction_height, size)) ++i;
  return scale(entries[i].kern_value, size);
}

std::uint16_t MathFont::glyph_of(char32_t c) const { return std::uint16_t(font.glyph_index(c)); }

double text_size_of(const StyleCascade& styles) { return text_size(styles).v; }

Length text_size_as_length(const StyleCascade& styles) { return Length{text_size(styles), Scalar(0.0)}; }

Paint text_fill_of(const StyleCascade& styles) {
  static const TextField kFill("fill");
  if (auto p = cast_paint(text_setting(kFill, styles))) return *p;
  return Color{};
}

double math_constant(const MathLayoutState& st, int index, const StyleCascade& styles) {
  return st.font.scale(st.font.constant(index), text_size_of(styles));
}

std::uint16_t glyph_of_char(const MathLayoutState& st, char32_t c) {
  std::uint16_t id = st.font.glyph_of(c);
  // The substitutions are chained: each table looks up the glyph left by the one before it, so the
  // order of st.features matters.
  for (const GlyphSubstTable& t : st.features)
    if (auto sub = math_glyph_table_value(t, id, false)) id = *sub;
  return id;
}

MathLimits limits_of_class(MathClass c) {
  if (c == MathClass::Large) return MathLimits::Display;
  if (c == MathClass::Relation) return MathLimits::Always;
  return MathLimits::Never;
}

GlyphPart glyph_part_new(const MathLayoutState& st, const StyleCascade& styles, char32_t c, std::uint16_t id,
                         Span span) {
  GlyphPart g(st.font.font);
  // A class forced by the style wins over the character's own class for spacing. The limits below
  // still follow the character's own class, so forcing a class does not change them here.
  if (auto cls = equation_class_style(styles)) g.cls = MathClass(*cls);
  else g.cls = math_class_of_char(c).value_or(MathClass::Normal);
  g.font = st.font.font;
  g.lang = Str(lang_as_str(text_lang(styles)));
  if (auto r = text_region(styles)) g.region = Str(region_as_str(*r));
  g.fill = text_fill_of(styles);
  g.shift = text_baseline(styles).v;
  g.size = text_size_of(styles);
  g.msize = equation_size_style(styles);
  g.hidden = style_hidden(styles);
  g.link = link_dest_style(styles);
  const MathClass own = math_class_of_char(c).value_or(MathClass::Normal);
  if (own == MathClass::Relation) g.limits = MathLimits::Always;
  else if (own == MathClass::Large)
    g.limits = (c >= 0x222B && c <= 0x2233) || (c >= 0x2A0B && c <= 0x2A1C) ? MathLimits::Never : MathLimits::Display;
  g.ch = c;
  g.span = span;
  // This comes after g.size is set, as the metrics are scaled by it.
  glyph_part_update_metrics(g, st, id);
  return g;
}

void glyph_part_update_metrics(GlyphPart& g, const MathLayoutState& st, std::uint16_t id) {
  const MathFont& f = st.font;
  const double advance = f.scale(f.advance(id), g.size);
  const double italics = f.scale(f.italics(id), g.size);
  double ascent = 0, descent = 0;
  if (auto b = f.bounds(id)) {
    ascent = f.scale(b->first, g.size);
    descent = -f.scale(b->second, g.size);
  }
  const auto top = f.top_accent(id);
  // Without an attachment point in the font, the accent goes to the middle of the advance plus the
  // italics correction: 6 and 1 give 3.5. The width is then 7, or 6 for an extended shape, which
  // leaves the correction out.
  const double accent = top ? f.scale(*top, g.size) : (advance + italics) / 2;
  const bool extended = f.extended_shape(id);
  g.id = id;
  g.width = extended ? advance : advance + italics;
  g.ascent = ascent;
  g.descent = descent;
  g.italics = italics;
  g.accent = accent;
  g.extended = extended;
}

void variant_part_align_on_axis(VariantPart& v, const MathLayoutState& st, int align) {
  const double axis = st.font.scale(st.font.constant(HB_OT_MATH_CONSTANT_AXIS_HEIGHT), v.size);
  const double total = fh(v.frame) + 2 * axis;
  // Inverted: top gives the whole, bottom 0.
  const double at = align == 0 ? total : align == 1 ? total / 2 : 0;
  v.frame.baseline = S(at);
}

double glyph_part_corner_kern(const MathPart& part, const MathLayoutState& st, int corner, double height) {
  const GlyphPart* g = std::get_if<GlyphPart>(&part);
  // Parts other than plain glyphs have no corner kerning, variants included.
  if (!g) return 0;
  return st.font.kern(g->id, corner, height, g->size);
}

}  // namespace setmark
