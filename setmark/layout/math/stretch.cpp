// Stretched glyphs: larger variants of the font, or glyph assemblies of repeated
// extenders, and the stretch element.
#include <hb-ot.h>

#include <algorithm>
#include <cmath>

#include "layout/math/parts.hpp"
#include "library/foundations/data_source.hpp"
#include "utils/timing.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

constexpr std::string_view kIssues = "please file an issue at https://issues.proselane.app/setmark";

struct Construction {
  std::vector<hb_ot_math_glyph_variant_t> variants;
  std::vector<hb_ot_math_glyph_part_t> parts;
};

// Each HarfBuzz table is queried twice, first for the count and then to fill the vector. Nothing
// is returned when the glyph has neither variants nor an assembly along this axis, which is how
// assemble_math_glyph finds the axis a glyph stretches on.
std::optional<Construction> construction_of(const MathFont& f, std::uint16_t glyph, bool vertical) {
  const hb_direction_t dir = vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR;
  Construction c;
  unsigned count = hb_ot_math_get_glyph_variants(f.hb, glyph, dir, 0, nullptr, nullptr);
  c.variants.resize(count);
  if (count) hb_ot_math_get_glyph_variants(f.hb, glyph, dir, 0, &count, c.variants.data());
  unsigned parts = hb_ot_math_get_glyph_assembly(f.hb, glyph, dir, 0, nullptr, nullptr, nullptr);
  c.parts.resize(parts);
  if (parts) hb_ot_math_get_glyph_assembly(f.hb, glyph, dir, 0, &parts, c.parts.data(), nullptr);
  if (c.variants.empty() && c.parts.empty()) return std::nullopt;
  return c;
}

void warn(MathLayoutState& st, Span span, std::string_view message, std::string_view hint) {
  if (!st.engine->sink) return;
  emit_warning(*st.engine->sink, span, message, {hint, kIssues});
}

}  // namespace

// Tries three things in turn: the glyph as it is, a larger variant from the font, then an assembly
// of parts. `short_fall` is how far below the target the first two may stay: with target 20 and a
// shortfall of 2, a glyph of 18 is kept.
VariantPart stretch_math_glyph(MathLayoutState& st, GlyphPart glyph, double target, double short_fall,
                               bool vertical) {
  const MathFont& f = st.font;
  const double size = vertical ? glyph.ascent + glyph.descent : glyph.width;
  if (target - short_fall <= size) return glyph_part_to_variant(std::move(glyph));
  const double min_overlap =
      f.scale(hb_ot_math_get_min_connector_overlap(f.hb, vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR), glyph.size);
  auto c = construction_of(f, glyph.id, vertical);
  double best_size = size;
  std::uint16_t best = glyph.id;
  if (c) {
    for (const auto& v : c->variants) {
      best = std::uint16_t(v.glyph);
      best_size = f.scale(v.advance, glyph.size);
      // The first variant that is large enough wins. When none is, `best` remains the last one
      // listed, which is used if the glyph has no assembly.
      if (best_size >= target - short_fall) break;
    }
  }
  if (best_size >= target - short_fall || !c || c->parts.empty()) {
    glyph_part_update_metrics(glyph, st, best);
    return glyph_part_to_variant(std::move(glyph));
  }
  // Lists the parts with each extender repeated r times in place and the others once, so bottom,
  // extender, top becomes four pieces for r = 2 and two for r = 0.
  auto expand = [&](std::size_t r) {
    std::vector<const hb_ot_math_glyph_part_t*> out;
    for (const auto& p : c->parts) {
      const std::size_t n = (p.flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) ? r : 1;
      for (std::size_t i = 0; i < n; ++i) out.push_back(&p);
    }
    return out;
  };
  auto len = [&](hb_position_t v) { return f.scale(v, glyph.size); };
  std::size_t repeat = 0;
  double ratio = 0, full = 0;
  // Adds extenders until the assembly can reach the target. `full` starts with joints overlapping
  // as far as their connectors allow, and `stretchability` is what can be gained by loosening them
  // to the minimum overlap. Three pieces of 10 with overlaps of 3 and a minimum of 1 measure 24
  // and can gain 4: a target of 27 gives ratio 0.75, while a target of 30 stops at 28 and needs
  // another round.
  for (std::size_t r = 0;; ++r) {
    auto list = expand(r);
    full = 0;
    double stretchability = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      full += len(list[i]->full_advance);
      if (i + 1 < list.size()) {
        const double overlap = std::min(len(list[i]->end_connector_length), len(list[i + 1]->start_connector_length));
        full -= overlap;
        stretchability += overlap - min_overlap;
        if (overlap < min_overlap)
          warn(st, glyph.span, "glyph has assembly parts with overlap less than minConnectorOverlap",
               "its rendering may appear broken - this is probably a font bug");
      }
    }
    ratio = 0;
    if (full < target) {
      // With nothing to gain, the ratio is set to 1 instead of dividing by zero, and the length
      // does not change.
      ratio = stretchability == 0 ? 1 : std::min((target - full) / stretchability, 1.0);
      full += ratio * stretchability;
    }
    repeat = r;
    // The cap ends the search when more rounds cannot reach the target, for instance in an
    // assembly without extenders; the result is then shorter than asked for.
    if (full >= target || r >= 1024) break;
  }
  auto list = expand(repeat);
  std::vector<std::pair<GlyphPart, double>> pieces;
  for (std::size_t i = 0; i < list.size(); ++i) {
    GlyphPart piece = glyph;
    piece.link.reset();  // the assembly carries one link over its whole frame
    glyph_part_update_metrics(piece, st, std::uint16_t(list[i]->glyph));
    double advance = len(list[i]->full_advance);
    if (i + 1 < list.size()) {
      const double overlap = std::min(len(list[i]->end_connector_length), len(list[i + 1]->start_connector_length));
      // This must match the overlap arithmetic of the search, so that the advances add up to
      // `full`. In the example above each joined piece advances 10 - 3 + 0.75 * 2 = 8.5, and 8.5 +
      // 8.5 + 10 = 27.
      advance = advance - overlap + ratio * (overlap - min_overlap);
    }
    pieces.emplace_back(std::move(piece), advance);
  }
  Frame frame;
  if (vertical) {
    double width = 0;
    for (auto& [p, a] : pieces) width = std::max(width, p.width);
    const double axis = f.scale(f.constant(HB_OT_MATH_CONSTANT_AXIS_HEIGHT), glyph.size);
    // The baseline is placed so that the middle of the assembly sits at axis height.
    frame = soft_frame(width, full, full / 2 + axis);
  } else {
    // A horizontal assembly keeps the ascent and height of the unstretched glyph, whatever its
    // pieces measure.
    frame = soft_frame(full, glyph.ascent + glyph.descent, glyph.ascent);
  }
  if (glyph.link) frame_push(frame, P(0, 0), LinkItem{*glyph.link, frame.size});
  if (glyph.hidden) frame_hide(frame);
  double offset = 0;
  const double baseline = fascent(frame);
  for (auto& [p, advance] : pieces) {
    const double h = p.ascent + p.descent, a = p.ascent;
    // Vertical parts are listed from bottom to top while frame coordinates run downwards, so each
    // offset is counted from the bottom edge.
    if (vertical) frame_push_frame(frame, P(0, full - offset - h), glyph_part_frame(std::move(p)));
    else frame_push_frame(frame, P(offset, baseline - a), glyph_part_frame(std::move(p)));
    offset += advance;
  }
  VariantPart v;
  v.span = glyph.span;
  v.italics = 0;
  v.accent = vertical ? glyph.accent : fw(frame) / 2;
  v.size = glyph.size;
  v.ch = glyph.ch;
  v.extended = true;
  v.limits = glyph.limits;
  v.msize = glyph.msize;
  v.cls = glyph.cls;
  v.frame = std::move(frame);
  return v;
}

// Replaces `part` in place with its stretched form. It stays unchanged if it is neither a glyph
// nor a variant, if its glyph has constructions on no axis or on both, or if the requested axis is
// not the one it has.
void assemble_math_glyph(MathLayoutState& st, const StyleCascade& styles, MathPart& part, StretchAxis axis,
                         std::optional<double> base, double ratio, double abs, double short_fall) {
  GlyphPart glyph(st.font.font);
  if (auto g = std::get_if<GlyphPart>(&part)) {
    glyph = *g;
  } else if (auto v = std::get_if<VariantPart>(&part)) {
    // A variant does not keep its glyph id, so stretching starts again from the base glyph of its
    // character, with class and limits carried over.
    glyph = glyph_part_new(st, styles, v->ch, glyph_of_char(st, v->ch), v->span);
    glyph.cls = v->cls;
    glyph.limits = v->limits;
  } else {
    return;
  }
  const bool has_v = construction_of(st.font, glyph.id, true).has_value();
  const bool has_h = construction_of(st.font, glyph.id, false).has_value();
  if (has_v && has_h) {
    warn(st, glyph.span, "glyph has both vertical and horizontal constructions", "this is probably a font bug");
    return;
  }
  if (!has_v && !has_h) return;
  const bool vertical = has_v;
  if (axis == StretchAxis::Vertical && !vertical) return;
  if (axis == StretchAxis::Horizontal && vertical) return;
  double b = 0;
  if (base) b = *base;
  else if (auto g = std::get_if<GlyphPart>(&part)) b = vertical ? g->ascent + g->descent : g->width;
  else if (auto v = std::get_if<VariantPart>(&part)) b = vertical ? fh(v->frame) : fw(v->frame);
  double product = ratio * b;
  if (!std::isfinite(product)) product = 0;
  const double target = abs + product;
  VariantPart out = stretch_math_glyph(st, std::move(glyph), target, short_fall, vertical);
  if (vertical) {
    const char32_t c = out.ch;
    // Top corner characters align at the top, bottom corners at the bottom, and everything else is
    // centred on the axis.
    variant_part_align_on_axis(out, st, c == 0x231C || c == 0x231D ? 0 : c == 0x231E || c == 0x231F ? 2 : 1);
  }
  part = std::move(out);
}

Result<void> layout_math_stretch(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.stretch", element.span);
  const ScriptValue* body = math_own(element, "math", "stretch", "body");
  if (!body || !body->is<Content>()) return {};
  auto run = layout_into_math_fragments(st, body->as<Content>(), styles);
  if (!run) return std::unexpected(run.error());
  if (run->empty()) return {};
  // Only a body that comes down to a single glyph or variant can be stretched; several parts
  // become a frame, which assemble_math_glyph leaves alone and which is then appended as it is.
  MathPart part = math_run_into_fragment(std::move(*run), styles);
  const Relative size = value_as_relative(math_field(element, "math", "stretch", "size", styles));
  assemble_math_glyph(st, styles, part, StretchAxis::Auto, std::nullopt, size.rel.v.v,
                      resolve_length(size.abs, styles).v, 0);
  st.parts.push_back(std::move(part));
  return {};
}

}  // namespace setmark
