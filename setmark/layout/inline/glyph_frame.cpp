#include "layout/inline/glyph_frame.hpp"

#include <algorithm>
#include <cmath>

#include "layout/inline/collect.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/fixed_stroke.hpp"
#include "library/text/decoration.hpp"
#include "library/text/text_style.hpp"
#include "library/visualize/paint.hpp"
#include "library/visualize/stroke.hpp"

namespace setmark {

namespace {

double nz(double v) { return std::isfinite(v) ? v : 0.0; }

FixedStroke stroke_or(const Stroke& s, FixedStroke base) {
  if (s.paint) base.paint = *s.paint;
  if (s.thickness) base.thickness = Scalar(s.thickness->abs.v);
  if (s.cap) base.cap = *s.cap;
  if (s.join) base.join = *s.join;
  if (s.miter_limit) base.miter_limit = *s.miter_limit;
  return base;
}

void decorate_line(Frame& frame, const Decoration& d, const GlyphRun& run, AbsLength width, AbsLength shift,
                   AbsPoint pos) {
  const FontMetrics& m = run.font.metrics();
  const double size = run.size.v;
  double position = 0, thickness = 0;
  switch (d.line) {
    case DecoLine::Underline: position = m.underline_position; thickness = m.underline_thickness; break;
    case DecoLine::Strikethrough: position = m.strikeout_position; thickness = m.strikeout_thickness; break;
    default: position = m.overline_position; thickness = m.underline_thickness; break;
  }
  double offset = d.offset ? d.offset->v : -position * size;
  offset = nz(offset - shift.v);
  FixedStroke base;
  base.paint = run.fill;
  base.thickness = Scalar(nz(thickness * size));
  const FixedStroke stroke = stroke_or(d.stroke, base);
  const double start = pos.x.v - d.extent.v, end = pos.x.v + width.v + d.extent.v;
  Shape line;
  line.geometry = ShapeLine{AbsPoint{Scalar(end - start), Scalar(0.0)}};
  line.stroke = stroke;
  const AbsPoint at{Scalar(start), Scalar(pos.y.v + offset)};
  if (d.background)
    frame_prepend(frame, at, ShapeItem{line, Span::detached()});
  else
    frame_push(frame, at, ShapeItem{line, Span::detached()});
}

void decorate_highlight(Frame& frame, const Decoration& d, const GlyphRun& run, AbsLength width, AbsLength shift,
                        AbsPoint pos) {
  if (!d.fill) return;
  const FontMetrics& m = run.font.metrics();
  const double size = run.size.v;
  auto edge = [&](const ScriptValue& v, bool top) {
    if (v.is<Str>()) {
      std::string_view n = v.as<Str>().view();
      double em = n == "ascender" || n == "bounds" ? m.ascender
                  : n == "cap-height"              ? m.cap_height
                  : n == "x-height"                ? m.x_height
                  : n == "descender"               ? m.descender
                                                   : 0.0;
      if (n == "bounds" && !top) em = m.descender;
      return nz(top ? em * size : -em * size);
    }
    if (v.is<Length>()) return nz(v.as<Length>().abs.v) * (top ? 1 : -1);
    return 0.0;
  };
  const double top = run.glyphs.empty() ? 0 : edge(d.top_edge, true);
  const double bottom = run.glyphs.empty() ? 0 : edge(d.bottom_edge, false);
  Shape rect;
  rect.geometry = ShapeRect{Size{Scalar(width.v + 2 * d.extent.v), Scalar(top + bottom)}};
  rect.fill = *d.fill;
  frame_prepend(frame, AbsPoint{Scalar(pos.x.v - d.extent.v), Scalar(pos.y.v - top - shift.v)},
                ShapeItem{rect, Span::detached()});
}

}  // namespace

Frame shaped_run_build_frame(const ShapedRun& run, EngineContext& engine, const TextSpanMap& spans, double ratio,
                             AbsLength extra) {
  auto [top, bottom] = shaped_run_measure(run, engine);
  Frame frame = frame_soft(Size{run.width, Scalar(top.v + bottom.v)});
  frame.baseline = top;
  const AbsLength shift = text_baseline(run.styles);
  const std::vector<Decoration> decos = text_decorations(run.styles);
  ScriptValue fill_v = text_setting("fill", run.styles);
  Paint fill = Color{};
  if (auto p = cast_paint(fill_v)) fill = *p;
  std::optional<FixedStroke> stroke;
  ScriptValue stroke_v = text_setting("stroke", run.styles);
  if (const Stroke* s = value_as_stroke(stroke_v)) stroke = stroke_or(*s, FixedStroke{});
  const std::uint64_t span_offset = text_span_offset(run.styles);
  const double size = run.size.v;
  const double extra_em = nz(extra.v / size);

  auto glyphs = run.glyphs.view();
  double pen = 0;
  for (std::size_t i = 0; i < glyphs.size();) {
    std::size_t j = i + 1;
    while (j < glyphs.size() && glyphs[j].font == glyphs[i].font && glyphs[j].y_offset == glyphs[i].y_offset) ++j;
    std::size_t lo = glyphs[i].text_start, hi = glyphs[i].text_end;
    for (std::size_t k = i; k < j; ++k) {
      lo = std::min(lo, glyphs[k].text_start);
      hi = std::max(hi, glyphs[k].text_end);
    }
    std::optional<Str> region;
    if (run.region) region = Str(region_as_str(*run.region));
    GlyphRun gr{.font = glyphs[i].font,
                .size = run.size,
                .lang = Str(lang_as_str(run.lang)),
                .region = std::move(region),
                .fill = fill,
                .stroke = stroke,
                .text = Str(),
                .glyphs = {}};
    const std::size_t rel_lo = std::min(lo - std::min(lo, run.start), run.text.size());
    const std::size_t rel_hi = std::clamp(hi - std::min(hi, run.start), rel_lo, run.text.size());
    gr.text = Str(run.text.substr(rel_lo, rel_hi - rel_lo));
    gr.glyphs.reserve(j - i);
    for (std::size_t k = i; k < j; ++k) {
      const ShapedRunGlyph& g = glyphs[k];
      const double al = ratio < 0 ? g.shrink_left : g.stretch_left;
      const double ar = ratio < 0 ? g.shrink_right : g.stretch_right;
      const double left = nz(al * ratio);
      double right = nz(ar * ratio);
      if (g.justifiable) right = nz(right + extra_em);
      frame.size.x = Scalar(frame.size.x.v + nz(left * size) + nz(right * size));
      TextGlyph t;
      t.id = g.glyph;
      t.x_advance = nz(g.advance + left + right);
      t.x_offset = nz(g.x_offset + left);
      t.range_start = std::uint16_t(std::min<std::size_t>(g.text_start - lo, 65535));
      t.range_end = std::uint16_t(std::min<std::size_t>(g.text_end - lo, 65535));
      auto [span, off] = span_map_lookup(spans, g.text_start);
      t.span = span;
      t.span_offset = std::uint16_t(std::min<std::uint64_t>(off > 65535 ? 0 : off + span_offset, 65535));
      gr.glyphs.push_back(t);
    }
    const AbsPoint pos{Scalar(pen), Scalar(top.v + shift.v - glyphs[i].y_offset * size)};
    const AbsLength width = glyph_run_width(gr);
    if (decos.empty()) {
      frame_push(frame, pos, std::move(gr));
    } else {
      frame_push(frame, pos, gr);
      for (const Decoration& d : decos) {
        if (d.line == DecoLine::Highlight)
          decorate_highlight(frame, d, gr, width, shift, pos);
        else
          decorate_line(frame, d, gr, width, shift, pos);
      }
    }
    pen += width.v;
    i = j;
  }
  frame_push_link_area(frame, run.styles);
  if (style_hidden(run.styles)) frame_hide(frame);
  return frame;
}

}  // namespace setmark
