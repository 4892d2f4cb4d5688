// The drawing as frame items: groups with transforms and clips, shapes with their paint,
// images. User units become points inside; one outer group maps them onto the frame's
// size. A group's opacity multiplies into the alpha of what it holds when that is one
// paint; otherwise the group is composited as one, as is a masked group.
//
// A gradient fill becomes a gradient paint of the engine placed against the shape itself:
// the path is drawn inside a group whose transform maps a canonical space onto the
// gradient (its axis along x, or its circle round the origin), where the shape's bounding
// box is the box the engine's gradient spans; the stops are re-laid over that box, with
// the spread unrolled. Shadings have no alpha: translucent stops are drawn through a mask
// of the same gradient in grey levels of their alpha.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "layout/svg/svg.hpp"
#include "layout/svg/svg_text.hpp"
#include "library/visualize/color.hpp"
#include "library/visualize/gradient.hpp"

namespace setmark {

namespace {

AbsPoint point_of(svg::Point p) { return AbsPoint{abs_pt(p.x), abs_pt(p.y)}; }

CurvePath curve_of(const svg::PathData& p) {
  CurvePath c;
  c.segments.reserve(p.segments.size());
  for (const auto& s : p.segments) {
    CurveSegment out;
    out.kind = CurveSegment::Kind(std::uint8_t(s.kind));
    if (s.kind == svg::Segment::Kind::Cubic) out.c1 = point_of(s.c1), out.c2 = point_of(s.c2);
    if (s.kind != svg::Segment::Kind::Close) out.to = point_of(s.to);
    c.segments.push_back(out);
  }
  return c;
}

Paint paint_of(const svg::Rgba& c, double opacity) { return make_rgb(c.r, c.g, c.b, float(c.a * opacity)); }

Transform transform_of(const svg::Matrix& m) {
  Transform t;
  t.sx = Ratio{Scalar(m.a)};
  t.ky = Ratio{Scalar(m.b)};
  t.kx = Ratio{Scalar(m.c)};
  t.sy = Ratio{Scalar(m.d)};
  t.tx = abs_pt(m.e);
  t.ty = abs_pt(m.f);
  return t;
}

FixedStroke stroke_of(const svg::StrokeStyle& st, double opacity) {
  FixedStroke out;
  out.paint = paint_of(st.color, opacity);
  out.thickness = abs_pt(st.width);
  out.cap = LineCap(std::uint8_t(st.cap));
  out.join = LineJoin(std::uint8_t(st.join));
  out.miter_limit = st.miter_limit;
  if (!st.dashes.empty()) {
    FixedDash dash;
    for (double v : st.dashes) dash.array.push_back(abs_pt(v));
    dash.phase = abs_pt(st.dash_offset);
    out.dash = std::move(dash);
  }
  return out;
}

Shape shape_of(const svg::DrawPath& d, double opacity) {
  Shape s;
  s.geometry = curve_of(d.path);
  if (d.fill) s.fill = paint_of(*d.fill, opacity);
  s.fill_rule = d.fill_rule == svg::Rule::EvenOdd ? FillRule::EvenOdd : FillRule::NonZero;
  if (d.stroke) s.stroke = stroke_of(*d.stroke, opacity);
  return s;
}


constexpr double kCanonical = 1000;  // the canonical unit length, in user units
constexpr std::size_t kMaxStops = 1024;

std::optional<svg::Matrix> inverse(const svg::Matrix& m) {
  double det = m.a * m.d - m.b * m.c;
  if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return std::nullopt;
  return svg::Matrix{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det,
                     (m.b * m.e - m.a * m.f) / det};
}

// What a gradient's stops become: their opaque colours, or, for the mask that carries
// their alpha, grey levels of that alpha (times the opacity).
struct Tone {
  bool alpha = false;
  double opacity = 1;
  Color operator()(const svg::Rgba& c) const {
    if (!alpha) return make_rgb(c.r, c.g, c.b, 1.0f);
    float a = std::clamp(float(c.a * opacity), 0.0f, 1.0f);
    return make_rgb(a, a, a, 1.0f);
  }
};

// The stops' colour at t of one period, t in [0, 1].
svg::Rgba sample(const std::vector<std::pair<double, svg::Rgba>>& stops, double t) {
  if (t <= stops.front().first) return stops.front().second;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const auto &[o0, c0] = stops[i];
    const auto &[o1, c1] = stops[i + 1];
    if (t <= o1) {
      double f = o1 > o0 ? (t - o0) / (o1 - o0) : 1.0;
      auto mix = [&](float a, float b) { return float(a + (b - a) * f); };
      return svg::Rgba{mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b), mix(c0.a, c1.a)};
    }
  }
  return stops.back().second;
}

// The stops over the gradient parameter range [u0, u1], as offsets of that range, with
// the spread unrolled; none when too many periods would be needed.
std::optional<std::vector<ColorStop>> stops_over(const svg::GradientPaint& g, double u0, double u1, const Tone& tone) {
  using Spread = svg::GradientPaint::Spread;
  std::vector<ColorStop> out;
  double span = u1 - u0;
  if (!(span > 0)) return std::nullopt;
  auto put = [&](double u, const svg::Rgba& c) {
    double r = std::clamp((u - u0) / span, 0.0, 1.0);
    if (!out.empty() && r < out.back().offset) r = out.back().offset;
    out.push_back(ColorStop{tone(c), r});
  };
  if (g.spread == Spread::Pad) {
    put(u0, sample(g.stops, std::clamp(u0, 0.0, 1.0)));
    for (const auto& [o, c] : g.stops)
      if (o > u0 && o < u1) put(o, c);
    put(u1, sample(g.stops, std::clamp(u1, 0.0, 1.0)));
    return out;
  }
  double k0 = std::floor(u0), k1 = std::ceil(u1);
  if ((k1 - k0) * double(g.stops.size() + 2) > double(kMaxStops)) return std::nullopt;
  auto local = [&](double u) {
    double k = std::floor(u), t = u - k;
    bool mirrored = g.spread == Spread::Reflect && std::fmod(std::fabs(k), 2.0) == 1.0;
    return mirrored ? 1 - t : t;
  };
  put(u0, sample(g.stops, local(u0)));
  for (double k = k0; k < k1; ++k) {
    bool mirrored = g.spread == Spread::Reflect && std::fmod(std::fabs(k), 2.0) == 1.0;
    std::size_t n = g.stops.size();
    for (std::size_t i = 0; i < n; ++i) {
      const auto& [o, c] = g.stops[mirrored ? n - 1 - i : i];
      double u = k + (mirrored ? 1 - o : o);
      if (u > u0 && u < u1) put(u, c);
    }
  }
  put(u1, sample(g.stops, local(u1)));
  return out;
}

// The path filled with the engine's gradient in the stops' tones, in a group mapping
// canonical space onto user space; none when the gradient cannot be drawn so (the mean
// colour serves then). With `stroke`, the path is stroked with the gradient instead of
// filled; that works only where the canonical space is a uniform scale of user space (a
// similarity), so that the stroke keeps its width and shape there.
std::optional<FrameGroup> gradient_shape(const svg::DrawPath& d, const svg::GradientPaint& g, const Tone& tone,
                                         Size size, const svg::StrokeStyle* stroke) {
  bool radial = g.kind == svg::GradientPaint::Kind::Radial;
  svg::Matrix canonical;
  if (radial) {
    canonical = svg::Matrix{g.r / kCanonical, 0, 0, g.r / kCanonical, g.cx, g.cy};
  } else {
    double dx = g.x2 - g.x1, dy = g.y2 - g.y1;
    if (!(std::hypot(dx, dy) > 1e-12)) return std::nullopt;
    canonical = svg::Matrix{dx / kCanonical, dy / kCanonical, -dy / kCanonical, dx / kCanonical, g.x1, g.y1};
  }
  svg::Matrix to_user = svg::matrix_then(canonical, g.to_user);
  auto back = inverse(to_user);
  if (!back) return std::nullopt;
  double scale = 1;
  if (stroke) {
    double sx = std::hypot(to_user.a, to_user.b), sy = std::hypot(to_user.c, to_user.d);
    double dot = to_user.a * to_user.c + to_user.b * to_user.d;
    if (!(sx > 0) || std::fabs(sx - sy) > 1e-9 * sx || std::fabs(dot) > 1e-9 * sx * sy) return std::nullopt;
    scale = sx;
  }
  svg::PathData local = svg::path_transformed(d.path, *back);
  auto box = svg::path_bounds(local);
  if (!box) return std::nullopt;
  double s0 = (*box)[0], t0 = (*box)[1], s1 = (*box)[2], t1 = (*box)[3];
  auto record = std::make_shared<GradientRecord>();
  record->space = ColorSpace::Srgb;
  record->relative = RelativePlacement::Self;
  std::uint8_t form = kGradientLinear;
  if (radial) {
    // A square box, so that the engine's circle is a circle: a lone move widens it.
    double side = std::max(s1 - s0, t1 - t0);
    if (!(side > 0)) return std::nullopt;
    local.segments.push_back(svg::Segment{svg::Segment::Kind::Move, {}, {}, {s0 + side, t0 + side}});
    double fx = (g.fx - g.cx) * kCanonical / g.r, fy = (g.fy - g.cy) * kCanonical / g.r;
    double fd = std::hypot(fx, fy);
    if (fd > kCanonical * 0.999) fx *= kCanonical * 0.999 / fd, fy *= kCanonical * 0.999 / fd;
    double fr = std::min(g.fr * kCanonical / g.r, kCanonical);
    double reach = kCanonical;
    std::vector<std::pair<double, svg::Rgba>> stops = g.stops;
    if (g.spread != svg::GradientPaint::Spread::Pad && fx == 0 && fy == 0 && fr == 0) {
      // Periods out to the box's farthest corner.
      double far = 0;
      for (double x : {s0, s1})
        for (double y : {t0, t1}) far = std::max(far, std::hypot(x, y));
      double periods = std::ceil(far / kCanonical);
      if (periods > 1) {
        auto unrolled = stops_over(g, 0, periods, tone);
        if (!unrolled) return std::nullopt;
        record->stops = std::move(*unrolled);
        reach = kCanonical * periods;
      }
    }
    if (record->stops.empty()) {
      // The stop functions span [0, 1]: the end colours are held out to both ends.
      if (stops.front().first > 0) record->stops.push_back(ColorStop{tone(stops.front().second), 0});
      for (const auto& [o, c] : stops) record->stops.push_back(ColorStop{tone(c), o});
      if (stops.back().first < 1) record->stops.push_back(ColorStop{tone(stops.back().second), 1});
    }
    record->center = RatioPair{-s0 / side, -t0 / side};
    record->radius = reach / side;
    record->focal_center = RatioPair{(fx - s0) / side, (fy - t0) / side};
    record->focal_radius = fr / side;
    form = kGradientRadial;
  } else {
    if (!(s1 > s0)) return std::nullopt;
    auto stops = stops_over(g, s0 / kCanonical, s1 / kCanonical, tone);
    if (!stops) return std::nullopt;
    record->stops = std::move(*stops);
  }
  if (record->stops.size() < 2) return std::nullopt;
  // The path with its box's corner at the item's point, so the gradient spans the box.
  svg::PathData moved = svg::path_transformed(local, svg::Matrix{1, 0, 0, 1, -s0, -t0});
  Shape shape;
  shape.geometry = curve_of(moved);
  Paint paint(Gradient{form, std::move(record)});
  if (stroke) {
    svg::StrokeStyle local_stroke = *stroke;
    local_stroke.width /= scale;
    for (double& v : local_stroke.dashes) v /= scale;
    local_stroke.dash_offset /= scale;
    FixedStroke st = stroke_of(local_stroke, 1.0);
    st.paint = std::move(paint);
    shape.stroke = std::move(st);
  } else {
    shape.fill = std::move(paint);
  }
  shape.fill_rule = d.fill_rule == svg::Rule::EvenOdd ? FillRule::EvenOdd : FillRule::NonZero;
  FrameGroup out;
  out.frame = frame_soft(size);
  out.transform = transform_of(to_user);
  frame_push(out.frame, AbsPoint{abs_pt(s0), abs_pt(t0)}, FrameNode(ShapeItem{std::move(shape), Span::detached()}));
  return out;
}

// The gradient's shape; where the stops or the opacity are translucent, under a mask that
// carries their alpha.
std::optional<FrameGroup> gradient_fill(const svg::DrawPath& d, const svg::GradientPaint& g, double opacity, Size size,
                                        const svg::StrokeStyle* stroke = nullptr) {
  auto painted = gradient_shape(d, g, Tone{false, 1}, size, stroke);
  if (!painted) return std::nullopt;
  bool translucent = std::any_of(g.stops.begin(), g.stops.end(),
                                 [&](const auto& stop) { return stop.second.a * opacity < 0.998; });
  if (!translucent) return painted;
  auto alpha = gradient_shape(d, g, Tone{true, opacity}, size, stroke);
  if (!alpha) return std::nullopt;
  auto mask = std::make_shared<Frame>(frame_soft(size));
  frame_push(*mask, AbsPoint{}, FrameNode(std::move(*alpha)));
  FrameGroup out;
  out.frame = frame_soft(size);
  out.transform = transform_identity();
  out.soft_mask = std::move(mask);
  frame_push(out.frame, AbsPoint{}, FrameNode(std::move(*painted)));
  return out;
}

void push_children(Frame& f, const svg::DrawGroup& g, double opacity, Size size, const SvgHosts* hosts);

void push_path(Frame& f, const svg::DrawPath& d, double opacity, Size size) {
  std::optional<FrameGroup> filled, stroked;
  if (d.fill_gradient) filled = gradient_fill(d, *d.fill_gradient, opacity, size);
  if (d.stroke && d.stroke->gradient) stroked = gradient_fill(d, *d.stroke->gradient, opacity, size, &*d.stroke);
  if (!filled && !stroked) {
    frame_push(f, AbsPoint{}, FrameNode(ShapeItem{shape_of(d, opacity), Span::detached()}));
    return;
  }
  // Fill, then stroke, each as a gradient where it can be one.
  svg::DrawPath fill_only = d, stroke_only = d;
  fill_only.stroke.reset();
  stroke_only.fill.reset();
  stroke_only.fill_gradient.reset();
  if (filled) frame_push(f, AbsPoint{}, FrameNode(std::move(*filled)));
  else if (fill_only.fill) frame_push(f, AbsPoint{}, FrameNode(ShapeItem{shape_of(fill_only, opacity), Span::detached()}));
  if (stroked) frame_push(f, AbsPoint{}, FrameNode(std::move(*stroked)));
  else if (stroke_only.stroke) frame_push(f, AbsPoint{}, FrameNode(ShapeItem{shape_of(stroke_only, opacity), Span::detached()}));
}


// A path walked by length: its lines and flattened curves, with the distance at each end.
class PathWalk {
 public:
  explicit PathWalk(const svg::PathData& p) {
    svg::Point at, start;
    for (const auto& seg : p.segments) {
      switch (seg.kind) {
        case svg::Segment::Kind::Move: at = start = seg.to; break;
        case svg::Segment::Kind::Line: add(at, seg.to); at = seg.to; break;
        case svg::Segment::Kind::Close: add(at, start); at = start; break;
        case svg::Segment::Kind::Cubic: {
          constexpr int kSteps = 16;
          svg::Point prev = at;
          for (int i = 1; i <= kSteps; ++i) {
            double t = double(i) / kSteps, u = 1 - t;
            svg::Point q{u * u * u * at.x + 3 * u * u * t * seg.c1.x + 3 * u * t * t * seg.c2.x + t * t * t * seg.to.x,
                         u * u * u * at.y + 3 * u * u * t * seg.c1.y + 3 * u * t * t * seg.c2.y + t * t * t * seg.to.y};
            add(prev, q);
            prev = q;
          }
          at = seg.to;
          break;
        }
      }
    }
  }
  double length() const { return pieces_.empty() ? 0 : pieces_.back().end; }
  // The point at a distance and the direction there (radians); none off the path.
  std::optional<std::pair<svg::Point, double>> at(double d) const {
    if (pieces_.empty() || d < 0 || d > length()) return std::nullopt;
    auto it = std::lower_bound(pieces_.begin(), pieces_.end(), d, [](const Piece& p, double v) { return p.end < v; });
    if (it == pieces_.end()) --it;
    double f = (d - (it->end - it->len)) / it->len;
    svg::Point q{it->a.x + (it->b.x - it->a.x) * f, it->a.y + (it->b.y - it->a.y) * f};
    return std::pair{q, std::atan2(it->b.y - it->a.y, it->b.x - it->a.x)};
  }

 private:
  struct Piece {
    svg::Point a, b;
    double len = 0, end = 0;
  };
  std::vector<Piece> pieces_;
  void add(svg::Point a, svg::Point b) {
    double len = std::hypot(b.x - a.x, b.y - a.y);
    if (!(len > 0)) return;
    pieces_.push_back(Piece{a, b, len, length() + len});
  }
};

// One glyph run turned about its own origin by `angle` (radians) and put at `at`.
FrameGroup turned(GlyphRun run, svg::Point at, double angle, double shift = 0) {
  FrameGroup g;
  g.frame = frame_soft(Size{});
  double c = std::cos(angle), s = std::sin(angle);
  g.transform = transform_of(svg::Matrix{c, s, -s, c, at.x, at.y});
  frame_push(g.frame, AbsPoint{abs_pt(shift), abs_pt(0.0)}, FrameNode(std::move(run)));
  return g;
}

// The run's glyphs one run each, with the pen position of each relative to the run's.
std::vector<std::pair<double, GlyphRun>> glyph_by_glyph(const GlyphRun& run) {
  std::vector<std::pair<double, GlyphRun>> out;
  double pen = 0, size = run.size.v / kUnitsPerPt;
  for (const TextGlyph& g : run.glyphs) {
    GlyphRun one = run;
    one.glyphs = {g};
    out.emplace_back(pen, std::move(one));
    pen += g.x_advance * size;
  }
  return out;
}

// Text as glyph runs on their baselines: a piece with x or y, or the first of a text path,
// starts a chunk there, and a chunk moves by its anchor once its width is known. Pieces
// on a path have their glyphs set along it, each turned to the path's direction at its
// middle; glyphs past either end are left out.
void push_text(Frame& f, const svg::DrawText& text, double opacity, const SvgHosts* hosts) {
  if (!hosts || !hosts->select_font) return;
  double px = 0, py = 0;
  struct Placed {
    svg::Point at;  // on a path: x is the distance along it
    GlyphRun run;
    double rotate = 0;
    const svg::PathData* path = nullptr;
  };
  std::vector<Placed> chunk;
  std::uint8_t anchor = 0;
  double chunk_start = 0;
  auto flush = [&] {
    double shift = anchor == 1 ? (px - chunk_start) / 2 : anchor == 2 ? px - chunk_start : 0;
    std::optional<PathWalk> walk;
    const svg::PathData* walked = nullptr;
    for (auto& placed : chunk) {
      double x = placed.at.x - shift;
      if (placed.path) {
        if (walked != placed.path) walk.emplace(*placed.path), walked = placed.path;
        for (auto& [pen, one] : glyph_by_glyph(placed.run)) {
          double half = one.glyphs.front().x_advance * one.size.v / kUnitsPerPt / 2;
          auto on = walk->at(x + pen + half);
          if (!on) continue;
          frame_push(f, AbsPoint{}, FrameNode(turned(std::move(one), on->first, on->second, -half)));
        }
      } else if (placed.rotate != 0) {
        double angle = placed.rotate * std::numbers::pi / 180;
        for (auto& [pen, one] : glyph_by_glyph(placed.run))
          frame_push(f, AbsPoint{}, FrameNode(turned(std::move(one), svg::Point{x + pen, placed.at.y}, angle)));
      } else {
        frame_push(f, AbsPoint{abs_pt(x), abs_pt(placed.at.y)}, FrameNode(std::move(placed.run)));
      }
    }
    chunk.clear();
  };
  for (const svg::TextPiece& piece : text.pieces) {
    if (piece.x || piece.y || piece.path_begins) {
      flush();
      if (piece.path_begins) {
        double start = piece.path_start;
        if (piece.path_start_percent && piece.path) start *= PathWalk(*piece.path).length();
        px = start, py = 0;
      }
      // On a path only the start offset places the text.
      if (piece.x && !piece.path) px = *piece.x;
      if (piece.y && !piece.path) py = *piece.y;
      anchor = piece.anchor;
      chunk_start = px + piece.dx;
    }
    px += piece.dx;
    py += piece.dy;
    for (GlyphRun& run : svg_shape_piece(piece, *hosts)) {
      // Letter and word spacing widen the glyphs' advances.
      double em = run.size.v / kUnitsPerPt;
      if ((piece.letter_spacing != 0 || piece.word_spacing != 0) && em > 0)
        for (TextGlyph& g : run.glyphs.as_mut_span()) {
          g.x_advance += piece.letter_spacing / em;
          if (glyph_text(run, g) == " ") g.x_advance += piece.word_spacing / em;
        }
      double width = glyph_run_width(run).v / kUnitsPerPt;
      bool drawn = (piece.fill && piece.fill->a > 0) || piece.stroke;
      if (drawn) {
        run.fill = piece.fill && piece.fill->a > 0 ? paint_of(*piece.fill, opacity) : Paint(make_rgb(0, 0, 0, 0));
        if (piece.stroke) run.stroke = std::make_shared<const FixedStroke>(stroke_of(*piece.stroke, opacity));
        chunk.push_back(Placed{svg::Point{px, py}, std::move(run), piece.rotate, piece.path.get()});
      }
      px += width;
    }
  }
  flush();
}

void push_image(Frame& f, const svg::DrawImage& im, Size size, const SvgHosts* hosts) {
  if (!hosts || !hosts->images) return;
  std::shared_ptr<const FrameImage> made = hosts->images(im);
  if (!made) return;
  ImageItem item{std::move(made), Size{abs_pt(im.width), abs_pt(im.height)}, Span::detached()};
  AbsPoint at{abs_pt(im.x), abs_pt(im.y)};
  if (!im.clip) {
    frame_push(f, at, FrameNode(std::move(item)));
    return;
  }
  FrameGroup g;
  g.frame = frame_soft(size);
  g.transform = transform_identity();
  g.clip = curve_of(*im.clip);
  frame_push(g.frame, at, FrameNode(std::move(item)));
  frame_push(f, AbsPoint{}, FrameNode(std::move(g)));
}

// Whether the group lays down at most one paint, so that its opacity may multiply into that
// paint's alpha; otherwise the group is composited as one.
bool single_paint(const svg::DrawGroup& g) {
  if (g.children.size() > 1) return false;
  if (g.children.empty()) return true;
  const svg::DrawNode& c = g.children.front();
  if (c.path) return !((c.path->fill || c.path->fill_gradient) && c.path->stroke);
  if (c.image) return false;  // images carry no alpha of their own: composited
  if (c.text) return c.text->pieces.size() == 1 && !c.text->pieces.front().stroke;
  return !c.group.mask && single_paint(c.group);
}

bool composited(const svg::DrawGroup& g) { return g.mask || (g.opacity < 1 && !single_paint(g)); }

FrameGroup group_of(const svg::DrawGroup& g, double opacity, Size size, const SvgHosts* hosts) {
  FrameGroup out;
  out.frame = frame_soft(size);
  out.transform = transform_of(g.transform);
  if (g.clip) out.clip = curve_of(*g.clip);
  out.clip_rule = g.clip_rule == svg::Rule::EvenOdd ? FillRule::EvenOdd : FillRule::NonZero;
  double inner = opacity * g.opacity;
  if (composited(g)) {
    out.opacity = inner;
    inner = 1;
    if (g.mask) {
      auto mask = std::make_shared<Frame>(frame_soft(size));
      frame_push(*mask, AbsPoint{}, FrameNode(group_of(*g.mask, 1.0, size, hosts)));
      out.soft_mask = std::move(mask);
      out.mask_kind = g.mask_alpha ? MaskKind::Alpha : MaskKind::Luminance;
    }
  }
  push_children(out.frame, g, inner, size, hosts);
  return out;
}

void push_children(Frame& f, const svg::DrawGroup& g, double opacity, Size size, const SvgHosts* hosts) {
  for (const auto& c : g.children) {
    if (c.path) push_path(f, *c.path, opacity, size);
    else if (c.image) push_image(f, *c.image, size, hosts);
    else if (c.text) push_text(f, *c.text, opacity, hosts);
    else if (svg::matrix_is_identity(c.group.transform) && !c.group.clip && !composited(c.group))
      push_children(f, c.group, opacity * c.group.opacity, size, hosts);
    else frame_push(f, AbsPoint{}, FrameNode(group_of(c.group, opacity, size, hosts)));
  }
}

}  // namespace

Frame svg_frame(const svg::Drawing& drawing, Size size, const SvgHosts* hosts) {
  Frame f = frame_soft(size);
  if (!(drawing.width > 0) || !(drawing.height > 0)) return f;
  Size user{abs_pt(drawing.width), abs_pt(drawing.height)};
  FrameGroup g = group_of(drawing.root, 1.0, user, hosts);
  g.transform = transform_scale(Ratio{Scalar(size.x.v / user.x.v)}, Ratio{Scalar(size.y.v / user.y.v)});
  g.clip = curve_rect(user);
  frame_push(f, AbsPoint{}, FrameNode(std::move(g)));
  return f;
}

}  // namespace setmark
