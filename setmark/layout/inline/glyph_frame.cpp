/*
 * Turns one shaped run into a frame: the looks of its style chain are resolved first, then
 * neighbouring glyphs that share a font and a vertical offset are gathered into glyph runs, laid
 * left to right by a pen that moves on by each run's width. Justification is written into the
 * glyph advances as they are copied, so widths measured afterwards, and the decorations drawn from
 * them, already include it. Decorations get a position that contains the baseline shift and take
 * the shift out again. The link area and hiding come last, once the frame has its full width and
 * content.
 */
#include "layout/inline/glyph_frame.hpp"

#include <algorithm>
#include <cmath>

#include "layout/inline/collect.hpp"
#include "layout/inline/decoration_crossings.hpp"
#include "layout/inline/finite.hpp"
#include "layout/inline/shaping.hpp"
#include "layout/inline/text_settings.hpp"
#include "layout/outline/box_outline.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/fixed_stroke.hpp"
#include "library/layout/tiling_record.hpp"
#include "library/text/decoration.hpp"
#include "library/text/text_style.hpp"
#include "library/visualize/gradient.hpp"
#include "library/visualize/paint.hpp"
#include "library/visualize/stroke.hpp"

namespace setmark {

namespace {

// Decorations take the run's fill relative to the parent: a gradient spans the whole line.
Paint paint_relative_to_parent(const Paint& p) {
  // Gradients and tilings carry a reference frame that has to change; any other paint goes back as
  // it came.
  if (const auto* g = std::get_if<Gradient>(&p)) return gradient_with_relative(*g, RelativePlacement::Parent);
  if (const auto* t = std::get_if<Tiling>(&p); t && t->record) {
    // The record sits behind a shared pointer, so a copy is altered and other holders keep their
    // own placement.
    auto record = std::make_shared<TilingRecord>(*t->record);
    record->relative = RelativePlacement::Parent;
    return Tiling{std::move(record)};
  }
  return p;
}

// Where an evading line crosses the glyph outlines it passes: each glyph whose box the
// line at `offset` below the baseline runs through adds its outline's crossings.
std::vector<double> outline_crossings(const GlyphRun& run, double x0, double width, double offset) {
  const double size = run.size.v;
  // A font that reports zero units per em is read as 1000, which keeps the divisions below finite.
  const double upem = run.font.metrics().units_per_em ? double(run.font.metrics().units_per_em) : 1000.0;
  std::vector<double> xs;
  double x = x0;
  for (const TextGlyph& g : run.glyphs) {
    const double dx = finite_or_zero(g.x_offset * size) + x;
    // The pen moves before either skip below, so a glyph without a box or off the line still takes
    // up its advance.
    x += finite_or_zero(g.x_advance * size);
    const auto box = font_glyph_box(run.font, g.id);
    if (!box) continue;
    // Font boxes measure y upwards and offsets run downwards, hence the swapped signs. With 1000
    // units per em at size 10, a box from -200 to 700 becomes top -7 and bottom 2: a line at
    // offset 1 passes through it, one at 3 misses.
    const double top = finite_or_zero(-(box->y_max / upem * size)), bottom = finite_or_zero(-(box->y_min / upem * size));
    if (!(offset >= top && offset <= bottom)) continue;
    const std::vector<OutlineSegment> outline = font_glyph_outline(run.font, g.id, size, dx);
    for (AbsLength c : decoration_outline_crossings(Scalar(x0), Scalar(x0 + width), Scalar(offset), outline))
      xs.push_back(c.v);
  }
  return xs;
}

void decorate_line(Frame& frame, const Decoration& d, const GlyphRun& run, AbsLength width, AbsLength shift,
                   AbsPoint pos) {
  const FontMetrics& m = run.font.metrics();
  const double size = run.size.v;
  double position = 0, thickness = 0;
  switch (d.line) {
    case DecoLine::Underline: position = m.underline_position; thickness = m.underline_thickness; break;
    case DecoLine::Strikethrough: position = m.strikeout_position; thickness = m.strikeout_thickness; break;
    // The font gives no overline thickness of its own: the underline's.
    default: position = m.overline_position; thickness = m.underline_thickness; break;
  }
  // A strikethrough is drawn unbroken even when evading is asked for.
  const bool evade = d.evade && d.line != DecoLine::Strikethrough;
  // Font positions count upwards in ems: an underline at -0.1 em and size 10 lies 1 below the
  // baseline. An explicit offset is taken as it stands, with no change of sign.
  double offset = d.offset ? d.offset->v : -position * size;
  // pos.y already contains the shift. Taking it out here keeps the line at the height it has for
  // unshifted text: with a shift of -3, an offset of 1 becomes 4 from the raised glyphs.
  offset = finite_or_zero(offset - shift.v);
  FixedStroke base;
  base.paint = paint_relative_to_parent(run.fill);
  base.thickness = Scalar(finite_or_zero(thickness * size));
  const FixedStroke stroke = stroke_unwrap_or(d.stroke, base);
  const double gap = 0.08 * size, minimum = 0.162 * size;
  const double start = pos.x.v - d.extent.v, end = pos.x.v + width.v + d.extent.v;

  auto segment = [&](double from, double to) {
    // The minimum length applies just to the pieces of an evading line; an uninterrupted line is
    // drawn however short it is.
    if (evade && to - from < minimum) return;
    Shape line;
    line.geometry = ShapeLine{AbsPoint{Scalar(to - from), Scalar(0.0)}};
    line.stroke = stroke;
    const AbsPoint at{Scalar(from), Scalar(pos.y.v + offset)};
    if (d.background)
      frame_prepend(frame, at, ShapeItem{line, Span::detached()});
    else
      frame_push(frame, at, ShapeItem{line, Span::detached()});
  };
  if (!evade) {
    segment(start, end);
    return;
  }
  std::vector<double> xs = outline_crossings(run, pos.x.v, width.v, offset);
  // The two ends join the crossings one gap further out, because the loop takes a gap off both
  // sides of every piece. Without crossings the piece is therefore exactly start to end.
  xs.push_back(start - gap);
  xs.push_back(end + gap);
  // Crossings arrive glyph by glyph and segment by segment, while the loop needs neighbours in x
  // order.
  std::sort(xs.begin(), xs.end());
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    const double l = xs[i], r = xs[i + 1];
    // At size 10 the gap is 0.8 and the minimum 1.62. For a line from 0 to 20 crossed at 5 and 6,
    // the sorted list is -0.8, 5, 6, 20.8. The pieces are 0 to 4.2, then 5.8 to 5.2, which has
    // negative length and is dropped by the minimum, then 6.8 to 20.
    if (r - l < gap) continue;
    segment(l + gap, r - gap);
  }
}

void decorate_highlight(Frame& frame, const Decoration& d, const GlyphRun& run, AbsLength width, AbsLength shift,
                        AbsPoint pos) {
  // Both extents start at zero, so the box reaches the baseline at least, and a glyph whose edge
  // falls short of it cannot pull the box past it.
  double top = 0, bottom = 0;
  for (const TextGlyph& g : run.glyphs) {
    auto [t, b] = font_edge_extent(run.font, d.top_edge, d.bottom_edge, run.size.v, g.id);
    top = std::max(top, t);
    bottom = std::max(bottom, b);
  }
  const std::array<std::optional<FixedStroke>, 4> strokes = sides_stroke_unwrap(d.sides);
  const Size size{Scalar(finite_or_zero(width.v + 2 * d.extent.v)), Scalar(finite_or_zero(top + bottom))};
  const AbsPoint origin{Scalar(pos.x.v - d.extent.v), Scalar(pos.y.v - top - shift.v)};
  // In front of everything the frame holds so far, keeping the shapes' order.
  frame_prepend_shapes(frame, rect_shapes_with_radii(size, d.radius, d.fill, strokes), origin, Span::detached());
}

// The characters each glyph stands for, as paragraph offsets, each character once. A glyph
// alone in its cluster stands for the cluster. The glyphs of a cluster of several (a letter
// with a mark the font has no composed glyph for) take one character each in reading order
// when their counts agree; otherwise the first in reading order takes the cluster and the
// others nothing. A run may be cut inside a cluster (a mark raised or drawn from another
// font), and each piece then still reads its own characters.
std::vector<std::pair<std::size_t, std::size_t>> glyph_shares(std::span<const ShapedRunGlyph> glyphs,
                                                              std::string_view text, std::size_t start,
                                                              bool forward) {
  std::vector<std::pair<std::size_t, std::size_t>> out(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size();) {
    // Glyphs i up to j share one text range and so form one cluster; the scan relies on them being
    // adjacent.
    std::size_t j = i + 1;
    while (j < glyphs.size() && glyphs[j].text_start == glyphs[i].text_start && glyphs[j].text_end == glyphs[i].text_end) ++j;
    const std::size_t lo = glyphs[i].text_start, hi = glyphs[i].text_end;
    if (j - i == 1) {
      out[i] = {lo, hi};
      i = j;
      continue;
    }
    std::vector<std::size_t> chars;  // paragraph offsets of the cluster's characters
    // Steps by the length each UTF-8 lead byte announces. The bounds keep every read inside the
    // run's text, and a cluster that begins before the run yields no characters, which leads to
    // the fallback below.
    for (std::size_t at = lo; at < hi && at >= start && at - start < text.size();) {
      chars.push_back(at);
      const auto lead = static_cast<unsigned char>(text[at - start]);
      at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    for (std::size_t k = i; k < j; ++k) {
      // In a backward run the last glyph of the cluster is the first in reading order. For a
      // cluster 10 to 13 made of a one-byte letter and a two-byte mark, two forward glyphs get 10
      // to 11 and 11 to 13; backward ones get the same shares swapped.
      const std::size_t position = forward ? k - i : j - 1 - k;
      if (chars.size() == j - i)
        out[k] = {chars[position], position + 1 < chars.size() ? chars[position + 1] : hi};
      else
        out[k] = position == 0 ? std::pair{lo, hi} : std::pair{hi, hi};
    }
    i = j;
  }
  return out;
}

}  // namespace

// The resolved settings of one style chain. The defaults of fill and stroke stay when the setting
// does not convert to a paint or a stroke, so a null stroke means none was set.
struct RunLooks::Looks {
  AbsLength shift;
  std::vector<Decoration> decos;
  Paint fill = Color{};
  std::shared_ptr<const FixedStroke> stroke;
  std::uint64_t span_offset = 0;
  bool hidden = false;
  bool overhang = false;
  ScriptValue top_edge, bottom_edge;
  std::optional<LinkDestination> link;

  explicit Looks(const StyleCascade& styles)
      : shift(text_baseline(styles)), decos(text_decorations(styles)), span_offset(text_span_offset(styles)),
        hidden(style_hidden(styles)), overhang(text_overhang(styles)), link(link_dest_style(styles)) {
    static const TextField kTopEdge("top-edge");
    top_edge = text_setting(kTopEdge, styles);
    static const TextField kBottomEdge("bottom-edge");
    bottom_edge = text_setting(kBottomEdge, styles);
    static const TextField kFill("fill");
    ScriptValue fill_v = text_setting(kFill, styles);
    if (auto p = cast_paint(fill_v)) fill = *p;
    static const TextField kStroke("stroke");
    ScriptValue stroke_v = text_setting(kStroke, styles);
    if (const Stroke* s = value_as_stroke(stroke_v)) stroke = std::make_shared<const FixedStroke>(stroke_unwrap_or_default(*s));
  }
};

// Constructor and destructor are defined here, where Looks is complete, since the header only
// declares it and the unique_ptr must be able to delete it.
RunLooks::RunLooks() = default;
RunLooks::~RunLooks() = default;

// A linear search over the chains met so far. The returned reference stays valid while entries_
// grows, because each Looks has its own heap allocation, and it ends with this object.
const RunLooks::Looks& RunLooks::of(const StyleCascade& styles) {
  for (const auto& [chain, looks] : entries_)
    if (same_chain(chain, styles)) return *looks;
  entries_.emplace_back(styles, std::make_unique<Looks>(styles));
  return *entries_.back().second;
}

bool RunLooks::overhang(const StyleCascade& styles) { return of(styles).overhang; }

Frame shaped_run_build_frame(const ShapedRun& run, EngineContext& engine, const TextSpanMap& spans, double ratio,
                             AbsLength extra, RunLooks* looks) {
  // Holds the looks when the caller passes no cache; it must outlive the references taken from it
  // below.
  std::optional<RunLooks::Looks> own;
  const RunLooks::Looks& look = looks ? looks->of(run.styles) : own.emplace(run.styles);
  auto [top, bottom] = shaped_run_measure(run, engine, look.top_edge, look.bottom_edge);
  Frame frame = frame_soft(Size{run.width, Scalar(top.v + bottom.v)});
  frame.baseline = top;
  const AbsLength shift = look.shift;
  const std::vector<Decoration>& decos = look.decos;
  const Paint& fill = look.fill;
  const std::shared_ptr<const FixedStroke>& stroke = look.stroke;
  const std::uint64_t span_offset = look.span_offset;
  const double size = run.size.v;
  // Glyph advances are in ems, so the extra length is converted once: 2 at size 10 adds 0.2 em per
  // justifiable glyph. A size of zero gives 0.
  const double extra_em = finite_or_zero(extra.v / size);

  auto glyphs = run.glyphs.view();
  // A glyph alone in its cluster stands for the cluster: the shares are worked out only for a
  // run with a cluster of several.
  bool clusters = false;
  for (std::size_t k = 1; k < glyphs.size() && !clusters; ++k)
    clusters = glyphs[k].text_start == glyphs[k - 1].text_start && glyphs[k].text_end == glyphs[k - 1].text_end;
  const auto shares = clusters ? glyph_shares(glyphs, run.text, run.start, run.forward())
                               : std::vector<std::pair<std::size_t, std::size_t>>();
  auto share = [&](std::size_t k) {
    return clusters ? shares[k] : std::pair<std::size_t, std::size_t>(glyphs[k].text_start, glyphs[k].text_end);
  };
  SpanCursor span_of(spans);
  double pen = 0;
  for (std::size_t i = 0; i < glyphs.size();) {
    auto [lo, hi] = share(i);
    std::size_t j = i + 1;
    for (; j < glyphs.size() && glyphs[j].font == glyphs[i].font && glyphs[j].y_offset == glyphs[i].y_offset; ++j) {
      // The range is widened by minimum and maximum because text offsets may fall from glyph to
      // glyph in a backward run.
      const auto [first, second] = share(j);
      lo = std::min(lo, first);
      hi = std::max(hi, second);
    }
    std::optional<Str> region;
    if (run.region) region = Str(region_as_str(*run.region));
    GlyphRun gr{.font = *glyphs[i].font,
                .size = run.size,
                .lang = Str(lang_as_str(run.lang)),
                .region = std::move(region),
                .fill = fill,
                .stroke = stroke,
                .text = Str(),
                .glyphs = {}};
    // Paragraph offsets become offsets into the run's text, held within it. With run.start 100 and
    // a range of 105 to 108, the text is the 3 bytes from 5; an offset before the run counts as 0
    // instead of wrapping.
    const std::size_t rel_lo = std::min(lo - std::min(lo, run.start), run.text.size());
    const std::size_t rel_hi = std::clamp(hi - std::min(hi, run.start), rel_lo, run.text.size());
    gr.text = Str(run.text.substr(rel_lo, rel_hi - rel_lo));
    gr.glyphs.append(j - i, [&](std::size_t d) {
      const std::size_t k = i + d;
      const ShapedRunGlyph& g = glyphs[k];
      // The sign of the ratio picks the glyph's shrink or stretch allowance, and the product keeps
      // that sign: a shrink_right of 0.1 at ratio -0.5 shortens the advance by 0.05 em.
      const double al = ratio < 0 ? g.shrink_left : g.stretch_left;
      const double ar = ratio < 0 ? g.shrink_right : g.stretch_right;
      const double left = finite_or_zero(al * ratio);
      double right = finite_or_zero(ar * ratio);
      if (g.justifiable) right = finite_or_zero(right + extra_em);
      // The frame started at the run's own width and grows by just what this glyph's advance gains
      // or loses.
      frame.size.x = Scalar(frame.size.x.v + finite_or_zero(left * size) + finite_or_zero(right * size));
      TextGlyph t;
      t.id = g.glyph;
      t.x_advance = finite_or_zero(g.advance + left + right);
      // Space added on the left moves the ink along with it; space on the right changes the
      // advance alone.
      t.x_offset = finite_or_zero(g.x_offset + left);
      const auto [first, second] = share(k);
      // Ranges count from the start of this glyph run's text and are capped to fit 16 bits rather
      // than wrap.
      t.range_start = std::uint16_t(std::min<std::size_t>(first - lo, 65535));
      t.range_end = std::uint16_t(std::min<std::size_t>(second - lo, 65535));
      auto [span, off] = span_of.lookup(g.text_start);
      t.span = span;
      // An offset too far into its segment counts as 0; the run's own offset is still added.
      const std::uint64_t in_span = off > 65535 ? 0 : off;
      // A large span_offset is caught before the addition, so the 64-bit sum cannot wrap; 65000
      // plus 1000 gives 65535.
      t.span_offset = std::uint16_t(span_offset > 65535 ? 65535 : std::min<std::uint64_t>(in_span + span_offset, 65535));
      return t;
    });
    const AbsPoint pos{Scalar(pen), Scalar(top.v + shift.v - glyphs[i].y_offset * size)};
    const AbsLength width = glyph_run_width(gr);
    if (decos.empty()) {
      frame_push(frame, pos, std::move(gr));
    } else {
      // Pushed as a copy, since the decorations still read the glyphs. It goes in first, so
      // foreground lines follow it in the frame and background ones are put before it.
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
  frame_push_link_area(frame, look.link);
  if (look.hidden) frame_hide(frame);
  return frame;
}

}  // namespace setmark
