// The path grammar: every command, relative and absolute, with quadratic curves and
// elliptical arcs turned into cubic curves.
#include <cmath>

#include "layout/svg/svg_parts.hpp"

namespace setmark::svg {

namespace {

// Turns path text into a flat list of Move, Line, Cubic and Close segments in absolute
// coordinates. parse_path_data walks the text with one Scanner and carries the current point, the
// subpath's start, the last control point and the previous command from one command to the next.
// Quadratic curves are raised to cubics in place, while arcs go through arc_to_cubics, which
// appends to the same list. A command that can't be read ends the walk, and the segments built
// before it are returned.
constexpr double kPi = 3.14159265358979323846;

Segment cubic(Point c1, Point c2, Point to) { return Segment{Segment::Kind::Cubic, c1, c2, to}; }

}  // namespace

// Finds the ellipse's centre and the swept angle from the two end points, then cuts the sweep into
// pieces of at most a quarter turn, one cubic each. Equal end points append nothing, and a zero
// radius gives a straight line.
void arc_to_cubics(Point p0, double rx, double ry, double rotation_deg, bool large_arc, bool sweep, Point p1,
                   std::vector<Segment>& out) {
  if (p0.x == p1.x && p0.y == p1.y) return;
  rx = std::fabs(rx), ry = std::fabs(ry);
  if (rx == 0 || ry == 0) {
    out.push_back(Segment{Segment::Kind::Line, {}, {}, p1});
    return;
  }
  double phi = rotation_deg * kPi / 180.0, cs = std::cos(phi), sn = std::sin(phi);
  // The centre parameterisation.
  double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
  // Half the chord in the ellipse's own axes with the chord's midpoint as origin: p0 is at (x1,
  // y1) and p1 at (-x1, -y1).
  double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
  // Above 1 the radii are too small to reach both ends, so both grow by the root. A chord of 10
  // with radii 3 gives 25/9, a factor of 5/3 and radii of 5.
  double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    double s = std::sqrt(lambda);
    rx *= s, ry *= s;
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After the radii are scaled up the numerator is zero but for rounding; the floor at 0 keeps the
  // root from becoming NaN.
  double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  if (large_arc == sweep) coef = -coef;
  double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  double cx = cs * cxp - sn * cyp + (p0.x + p1.x) / 2, cy = sn * cxp + cs * cyp + (p0.y + p1.y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry, vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
  // atan2 gives the turn within half a circle either way; the next step adds or takes a full turn
  // where its sign disagrees with the sweep flag.
  double theta = angle(1, 0, ux, uy), delta = angle(ux, uy, vx, vy);
  if (!sweep && delta > 0) delta -= 2 * kPi;
  else if (sweep && delta < 0) delta += 2 * kPi;
  // The small allowance keeps a sweep of exactly two quarters, rounded slightly up, from being cut
  // into three.
  int n = std::max(1, int(std::ceil(std::fabs(delta) / (kPi / 2) - 1e-9)));
  double step = delta / n, k = 4.0 / 3.0 * std::tan(step / 4);
  auto at = [&](double t, double ex, double ey) {
    // A point of the unit circle scaled, rotated and moved; (ex, ey) is an offset in the circle's frame.
    double x = std::cos(t) + ex, y = std::sin(t) + ey;
    return Point{cx + cs * rx * x - sn * ry * y, cy + sn * rx * x + cs * ry * y};
  };
  for (int i = 0; i < n; ++i) {
    double t0 = theta + step * i, t1 = t0 + step;
    // The handles follow the circle's tangent, forward from the piece's start and backward from
    // its end, with length k.
    Point c1 = at(t0, -k * std::sin(t0), k * std::cos(t0));
    Point c2 = at(t1, k * std::sin(t1), -k * std::cos(t1));
    // The last piece ends on the given point itself, so rounding leaves no gap before the next
    // segment.
    Point to = i + 1 == n ? p1 : at(t1, 0, 0);
    out.push_back(cubic(c1, c2, to));
  }
}

PathData parse_path_data(std::string_view d) {
  PathData path;
  auto& out = path.segments;
  Scanner sc{d};
  Point cur, start, last_ctrl;
  char prev = 0;
  char cmd = 0;
  while (true) {
    sc.skip_space();
    if (sc.i >= d.size()) break;
    char c = d[sc.i];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      cmd = c;
      ++sc.i;
    } else if (cmd == 0 || cmd == 'z' || cmd == 'Z') {
      // The test for a close also keeps the loop finite, since Z reads no numbers and would never
      // move past one.
      break;  // numbers without a command
    }
    bool rel = std::islower(static_cast<unsigned char>(cmd));
    char up = char(std::toupper(static_cast<unsigned char>(cmd)));
    auto num = [&]() { auto v = sc.number(); sc.skip_separator(); return v; };
    // cur moves only once a command's points are all read, so each relative point of a curve is
    // measured from the curve's start.
    auto pt = [&](bool relative) -> std::optional<Point> {
      auto x = num();
      if (!x) return std::nullopt;
      auto y = num();
      if (!y) return std::nullopt;
      return relative ? Point{cur.x + *x, cur.y + *y} : Point{*x, *y};
    };
    bool ok = true;
    // After a close, a drawing command starts a new subpath at the start point.
    if (up != 'M' && up != 'Z' && !out.empty() && out.back().kind == Segment::Kind::Close)
      out.push_back(Segment{Segment::Kind::Move, {}, {}, start});
    switch (up) {
      case 'M': {
        auto p = pt(rel);
        if (!p) { ok = false; break; }
        out.push_back(Segment{Segment::Kind::Move, {}, {}, *p});
        cur = start = *p;
        cmd = rel ? 'l' : 'L';  // further pairs are lines
        break;
      }
      case 'L': {
        auto p = pt(rel);
        if (!p) { ok = false; break; }
        if (out.empty()) { ok = false; break; }
        out.push_back(Segment{Segment::Kind::Line, {}, {}, *p});
        cur = *p;
        break;
      }
      case 'H': case 'V': {
        auto v = num();
        if (!v || out.empty()) { ok = false; break; }
        Point p = cur;
        if (up == 'H') p.x = rel ? cur.x + *v : *v;
        else p.y = rel ? cur.y + *v : *v;
        out.push_back(Segment{Segment::Kind::Line, {}, {}, p});
        cur = p;
        break;
      }
      case 'C': case 'S': case 'Q': case 'T': {
        if (out.empty()) { ok = false; break; }
        char pu = char(std::toupper(static_cast<unsigned char>(prev)));
        std::optional<Point> a, b, e;
        if (up == 'C') {
          a = pt(rel); if (a) b = pt(rel); if (b) e = pt(rel);
          if (!e) { ok = false; break; }
          out.push_back(cubic(*a, *b, *e));
          last_ctrl = *b;
        } else if (up == 'S') {
          // The control point mirrored through the current point: cur (10, 0) and last_ctrl (8, 5)
          // give (12, -5). After anything but a cubic it is the current point.
          Point r = (pu == 'C' || pu == 'S') ? Point{2 * cur.x - last_ctrl.x, 2 * cur.y - last_ctrl.y} : cur;
          b = pt(rel); if (b) e = pt(rel);
          if (!e) { ok = false; break; }
          out.push_back(cubic(r, *b, *e));
          last_ctrl = *b;
        } else {
          Point q;
          if (up == 'Q') {
            a = pt(rel); if (a) e = pt(rel);
            if (!e) { ok = false; break; }
            q = *a;
          } else {
            q = (pu == 'Q' || pu == 'T') ? Point{2 * cur.x - last_ctrl.x, 2 * cur.y - last_ctrl.y} : cur;
            e = pt(rel);
            if (!e) { ok = false; break; }
          }
          // Each cubic handle lies two thirds of the way from its end to q: (0, 0), q (3, 3), (6,
          // 0) gives (2, 2) and (4, 2).
          out.push_back(cubic(Point{cur.x + 2.0 / 3 * (q.x - cur.x), cur.y + 2.0 / 3 * (q.y - cur.y)},
                              Point{e->x + 2.0 / 3 * (q.x - e->x), e->y + 2.0 / 3 * (q.y - e->y)}, *e));
          // The quadratic's own control point is kept, not a cubic handle, because T mirrors that
          // one.
          last_ctrl = q;
        }
        cur = *e;
        break;
      }
      case 'A': {
        if (out.empty()) { ok = false; break; }
        auto rx = num(), ry = num(), rot = num();
        if (!rx || !ry || !rot) { ok = false; break; }
        // A flag takes one character, so "0110" reads as the flags 0 and 1 and then the number 10.
        auto large = sc.flag(); sc.skip_separator();
        auto sweep = sc.flag(); sc.skip_separator();
        if (!large || !sweep) { ok = false; break; }
        auto e = pt(rel);
        if (!e) { ok = false; break; }
        arc_to_cubics(cur, *rx, *ry, *rot, *large, *sweep, *e, out);
        cur = *e;
        break;
      }
      case 'Z': {
        if (!out.empty() && out.back().kind != Segment::Kind::Close) out.push_back(Segment{Segment::Kind::Close, {}, {}, start});
        cur = start;
        sc.skip_separator();
        break;
      }
      default: ok = false;
    }
    if (!ok) break;
    prev = up == 'M' ? 'M' : cmd;
  }
  return path;
}

}  // namespace setmark::svg
