// Text that a finished page does not show: glyphs placed outside the page (a page too small
// for a line, margins larger than the page, spacing, leading or a transform that moves them
// away). Each page with such text warns once, at the first glyph it loses.
#include <bit>
#include <cmath>
#include <cstdint>

#include "layout/pages/page_run.hpp"
#include "library/foundations/data_source.hpp"
#include "library/layout/glyph_run.hpp"

namespace setmark {

namespace {

struct LostText {
  // How far past the page's edge a glyph's middle may lie and still count as shown.
  static constexpr double kSlack = 0.5;
  double width = 0, height = 0;
  std::optional<Span> first;
  bool found = false;

  bool shows(const Transform& t, double x, double y) const {
    AbsPoint p = transform_apply(t, AbsPoint{Scalar(x), Scalar(y)});
    double px = p.x.v, py = p.y.v;
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    return px >= -kSlack && py >= -kSlack && px <= width + kSlack && py <= height + kSlack;
  }

  // Whether every glyph's middle lies on the page, when `t` only moves: then no glyph of
  // the run is lost and its texts need not be looked at.
  bool all_shown_moved(const Transform& t, const GlyphRun& r, double size, double mid_y) const {
    if (t.sx.v.v != 1.0 || t.ky.v.v != 0.0 || t.kx.v.v != 0.0 || t.sy.v.v != 1.0) return false;
    const double tx = t.tx.v, ty = t.ty.v;
    if (!std::isfinite(tx) || !std::isfinite(ty)) return false;
    const double py = mid_y + ty;
    if (!(py >= -kSlack && py <= height + kSlack)) return false;
    if (extent_shown(r, size, tx)) return true;
    double x = 0;
    for (const TextGlyph& g : r.glyphs) {
      double advance = std::isfinite(g.x_advance) ? g.x_advance * size : 0;
      double offset = std::isfinite(g.x_offset) ? g.x_offset * size : 0;
      double px = x + offset + advance / 2 + tx;
      if (!(px >= -kSlack && px <= width + kSlack)) return false;
      x += advance;
    }
    return true;
  }

  // The same answer for the common run whose advances are finite and not negative and whose
  // offsets are zero: each glyph's middle x + advance / 2 then lies between the pen's start
  // and end (rounding keeps that order), so the run's two ends decide for every glyph.
  // False means only that the glyphs must be looked at one by one.
  bool extent_shown(const GlyphRun& r, double size, double tx) const {
    if (!(size >= 0) || !(tx >= -kSlack)) return false;
    double x = 0;
    bool forward = true;
    std::uint64_t offsets = 0;
    for (const TextGlyph& g : r.glyphs) {
      forward &= g.x_advance >= 0;
      offsets |= std::bit_cast<std::uint64_t>(g.x_offset);
      x += g.x_advance * size;
    }
    // A non-finite advance makes the end non-finite.
    const double end = x + tx;
    return forward && offsets == 0 && std::isfinite(x) && end <= width + kSlack;
  }

  void run(const Transform& t, const GlyphRun& r) {
    double size = r.size.v;
    if (std::isinf(size)) {
      // Glyphs of an infinite size have no place on any page.
      for (const TextGlyph& g : r.glyphs)
        if (glyph_text(r, g).find_first_not_of(" \t\n\r") != std::string_view::npos) {
          found = true;
          first = g.span;
          return;
        }
      return;
    }
    if (!std::isfinite(size)) size = 0;
    // The middle of each glyph, a third of the size above the baseline.
    double x = 0;
    double mid_y = -size / 3;
    if (all_shown_moved(t, r, size, mid_y)) return;
    for (const TextGlyph& g : r.glyphs) {
      double advance = std::isfinite(g.x_advance) ? g.x_advance * size : 0;
      double offset = std::isfinite(g.x_offset) ? g.x_offset * size : 0;
      bool blank = glyph_text(r, g).find_first_not_of(" \t\n\r") == std::string_view::npos;
      if (!blank && !shows(t, x + offset + advance / 2, mid_y)) {
        found = true;
        first = g.span;
        return;
      }
      x += advance;
    }
  }

  void frame(const Transform& t, const Frame& f) {
    for (const FrameEntry& e : frame_entries(f)) {
      if (found) return;
      Transform at = transform_concat(t, transform_translate(e.point.x, e.point.y));
      if (const FrameGroup* g = frame_node_if<FrameGroup>(&e.node)) {
        // What a clip hides is hidden on purpose.
        if (g->clip) continue;
        frame(transform_concat(at, g->transform), g->frame);
      } else if (const GlyphRun* r = frame_node_if<GlyphRun>(&e.node)) {
        run(at, *r);
      }
    }
  }
};

}  // namespace

std::optional<Span> text_off_page(const Frame& page) {
  LostText lost;
  lost.width = std::isfinite(page.size.x.v) ? page.size.x.v : INFINITY;
  lost.height = std::isfinite(page.size.y.v) ? page.size.y.v : INFINITY;
  lost.frame(transform_identity(), page);
  if (!lost.found) return std::nullopt;
  return lost.first.value_or(Span::detached());
}

void warn_text_off_page(EngineContext& engine, std::optional<Span> lost) {
  if (!engine.sink || !lost) return;
  emit_warning(*engine.sink, *lost, "text lies outside the page and is not printed",
               {"check the page's size and margins and the spacing, leading and transforms around the text"});
}

void warn_text_off_page(EngineContext& engine, const Frame& page) {
  if (engine.sink) warn_text_off_page(engine, text_off_page(page));
}

}  // namespace setmark
