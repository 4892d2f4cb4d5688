/*
 * Turns an ornament from a library into a markup expression, with its dimensions in em so that it
 * grows with the text around it. The lookup settles the size first, then takes the first form that
 * fits: an image file, preview text, a drawn shape for a single known character, a double or
 * single rule, and at last the text itself. The shape builders share no state; they take the size
 * and return a string. Results carry no leading "#", so whoever places one in running text has to
 * add it.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <fmt/format.h>

#include "pdf/markup.h"

namespace proselane::pdf {
namespace {

// Spliced whole into a call as its first argument, so a paint is a complete named argument without
// a trailing comma.
constexpr std::string_view kFill = "fill: black";
constexpr std::string_view kOutline = "stroke: 0.5pt + black";

std::string em(double v, int decimals) { return fixed(v, decimals) + "em"; }

std::string pt3(double x, double y) { return fmt::format("({}, {})", em(x, 3), em(y, 3)); }

// A vertex of a smooth outline: its point and its control points, relative to it, for the
// segment coming in and the one going out.
struct Vertex {
  double x, y, ax, ay, bx, by;
};

// A closed outline of cubic segments through the vertices, in their order and back to the first.
std::string closed_curve(std::string_view paint, const std::vector<Vertex>& vs) {
  // Reads the first vertex unconditionally, so the list must not be empty.
  std::string out = fmt::format("curve({}, curve.move({})", paint, pt3(vs[0].x, vs[0].y));
  for (std::size_t i = 0; i < vs.size(); ++i) {
    const Vertex& a = vs[i];
    // The index wraps so that the last segment returns to the start: with 4 vertices, i = 3 pairs
    // vertex 3 with vertex 0.
    const Vertex& b = vs[(i + 1) % vs.size()];
    // A segment leaves by the outgoing handle of a and arrives by the incoming handle of b; adding
    // the vertex makes the relative handles absolute.
    out += fmt::format(", curve.cubic({}, {}, {})", pt3(a.x + a.bx, a.y + a.by), pt3(b.x + b.ax, b.y + b.ay),
                       pt3(b.x, b.y));
  }
  return out + ", curve.close(mode: \"straight\"))";
}

// Corners run top, right, bottom, left: for s = 1 they are (0.5, 0), (1, 0.5), (0.5, 1) and (0,
// 0.5).
std::string diamond(double s, std::string_view paint) {
  std::string a = em(s, 2), h = em(0.5 * s, 2);
  return fmt::format("box(width: {0}, height: {0})[#polygon({2}, ({1}, 0em), ({0}, {1}), ({1}, {0}), (0em, {1}))]",
                     a, h, paint);
}

}  // namespace

std::string star_shape_markup(double s, bool filled) {
  const double R = 0.55 * s, r = 0.22 * s;
  std::string points;
  for (int i = 0; i < 5; ++i) {
    // y grows downwards, so starting a quarter turn back puts the first tip at the top: for s = 1
    // it is (0.55, 0). Tips are 72 degrees apart and the inner corner follows its tip by 36, so
    // the points come out in drawing order.
    double outer = 2 * i * std::numbers::pi / 5 - std::numbers::pi / 2;
    double inner = outer + std::numbers::pi / 5;
    if (i) points += ", ";
    points += pt3(R + R * std::cos(outer), R + R * std::sin(outer));
    points += ", " + pt3(R + r * std::cos(inner), R + r * std::sin(inner));
  }
  std::string d = em(R + R, 2);
  return fmt::format("box(width: {0}, height: {0})[#polygon({1}, {2})]", d, filled ? kFill : kOutline, points);
}

// The flag is the reverse of the star's: true here means outlined, there it means filled.
std::string heart_shape_markup(double s, bool outline) {
  // Bottom tip, right side, top notch, left side. Opposite handles keep the sides smooth, while at
  // the tip both handles point up, which makes it sharp.
  std::vector<Vertex> vs = {{0.5 * s, 0.92 * s, 0, -0.22 * s, 0, -0.22 * s},
                            {0.97 * s, 0.33 * s, 0, 0.22 * s, 0, -0.22 * s},
                            {0.5 * s, 0.22 * s, 0.22 * s, -0.22 * s, -0.22 * s, -0.22 * s},
                            {0.03 * s, 0.33 * s, 0, -0.22 * s, 0, 0.22 * s}};
  return fmt::format("box(width: {0}, height: {0})[#{1}]", em(s, 2), closed_curve(outline ? kOutline : kFill, vs));
}

std::string floral_heart_shape_markup(double s, bool mirrored) {
  static const double kV[6][6] = {{0.48, 0.92, 0.04, -0.02, -0.04, -0.12}, {0.18, 0.52, -0.02, 0.18, 0.02, -0.18},
                                  {0.30, 0.12, -0.12, 0.02, 0.15, -0.02},  {0.78, 0.08, -0.10, -0.04, 0.08, 0.06},
                                  {0.82, 0.42, 0.04, -0.14, -0.04, 0.14},  {0.58, 0.82, 0.08, -0.05, -0.06, 0.06}};
  std::vector<Vertex> vs;
  for (int i = 0; i < 6; ++i) {
    double x = kV[i][0] * s, ax = kV[i][2] * s, bx = kV[i][4] * s;
    // Mirroring flips horizontal offsets along with x, or the curves would bulge the wrong way:
    // for s = 1, x 0.48 becomes 0.52 and ax 0.04 becomes -0.04.
    if (mirrored) x = s - x, ax = -ax, bx = -bx;
    vs.push_back({x, kV[i][1] * s, ax, kV[i][3] * s, bx, kV[i][5] * s});
  }
  return fmt::format("box(width: {0}, height: {0})[#{1}]", em(s, 2), closed_curve(kFill, vs));
}

std::string crescent_shape_markup(double s, bool first_quarter) {
  // Placement is by a circle's top left corner, hence centre minus radius.
  double r1 = 0.42 * s, x1 = 0.45 * s - r1, y1 = 0.5 * s - r1;
  // The white disc is placed second and covers part of the black one. For s = 1 and the first
  // quarter it ends at 0.68 and the black at 0.87, which leaves a sliver on the right.
  double r2 = 0.36 * s, c = (first_quarter ? 0.32 : 0.58) * s, x2 = c - r2, y2 = 0.5 * s - r2;
  return fmt::format(
      "box(width: {0}, height: {0})[#place(dx: {1}, dy: {2}, circle(fill: black, radius: {3})) "
      "#place(dx: {4}, dy: {5}, circle(fill: white, radius: {6}))]",
      em(s, 2), em(x1, 3), em(y1, 3), em(r1, 3), em(x2, 3), em(y2, 3), em(r2, 3));
}

std::string asterism_shape_markup(double s) {
  const double r = 0.075 * s;
  const double c[3][2] = {{0.5, 0.2}, {0.22, 0.72}, {0.78, 0.72}};
  std::string dots;
  for (int i = 0; i < 3; ++i) {
    if (i) dots += " ";
    // The shift from centre to corner is left as a subtraction for the markup to evaluate.
    dots += fmt::format("#place(dx: {0} - {2}, dy: {1} - {2}, circle(fill: black, radius: {2}))", em(c[i][0] * s, 3),
                        em(c[i][1] * s, 3), em(r, 3));
  }
  return fmt::format("box(width: {0}, height: {0})[{1}]", em(s, 2), dots);
}

std::optional<std::string> render_ornament_markup(const OptText& id, std::optional<double> size,
                                                  const OrnamentLibrary& library) {
  if (!id || library.empty()) return std::nullopt;
  auto it = library.find(*id);
  if (it == library.end()) return std::nullopt;
  const OrnamentData& o = it->second;
  double s = size ? *size : o.defaultSize.value_or(1.0);
  // An infinite or NaN size would be printed into the lengths, so it falls back to 1.
  if (!std::isfinite(s)) s = 1.0;

  if (o.imageData) {
    std::string ext = o.imageExt ? *o.imageExt : (o.type == "svg" ? "svg" : "png");
    // Only the name is produced here; the image has to be available under it when the markup is
    // set.
    std::string file = fmt::format("ornament-{}.{}", *id, ext);
    return fmt::format("image(\"{}\", height: {})", escape_string_literal(file), em(2 * s, 1));
  }
  if (o.type == "image") {
    if (o.previewText.empty()) return std::nullopt;
    return fmt::format("text(size: {}, fill: black)[{}]", em(s, 1), escape_markup_text(o.previewText));
  }
  const std::string& txt = o.type == "svg" ? o.previewText : o.value;
  if (txt.empty()) return std::nullopt;
  std::string_view t = trim_white(txt);

  std::size_t i = 0;
  char32_t c = t.empty() ? 0 : next_char(t, i);
  // True when the first character is also the last. A heart followed by the variation selector
  // U+FE0F is two characters and goes on to the text below.
  if (!t.empty() && i == t.size()) {
    switch (c) {
      case 0x25C6: case 0x25C8: case 0x2B25: return diamond(s, kFill);
      case 0x25C7: case 0x25CA: return diamond(s, kOutline);
      case 0x25CF: return fmt::format("circle(fill: black, radius: {})", em(0.5 * s, 2));
      case 0x25CB: return fmt::format("circle(stroke: 0.5pt + black, radius: {})", em(0.5 * s, 2));
      case 0x25A0: return fmt::format("rect(fill: black, width: {0}, height: {0})", em(0.85 * s, 2));
      case 0x25A1: return fmt::format("rect(stroke: 0.5pt + black, width: {0}, height: {0})", em(0.85 * s, 2));
      case 0x2726: {
        double w = 0.75 * s, h = 1.1 * s;
        std::string W = em(w, 2), T = em(h, 2), W2 = em(w * 0.5, 2), T2 = em(h * 0.5, 2);
        return fmt::format("box(width: {0}, height: {1})[#polygon(fill: black, ({2}, 0em), ({0}, {3}), ({2}, {1}), (0em, {3}))]",
                           W, T, W2, T2);
      }
      case 0x2206: case 0x25B3: case 0x25B2: {
        // With half a base of 0.5 and a height of 0.866 the slanted sides are 1.0 long, equal to
        // the base.
        std::string A = em(s, 3), T = em(0.866 * s, 3), H = em(0.5 * s, 3);
        return fmt::format("box(width: {0}, height: {1})[#polygon(fill: black, ({2}, 0em), ({0}, {1}), (0em, {1}))]",
                           A, T, H);
      }
      case 0x25BD: case 0x25BC: case 0x25BF: {
        std::string A = em(s, 3), T = em(0.866 * s, 3), H = em(0.5 * s, 3);
        return fmt::format("box(width: {0}, height: {1})[#polygon(fill: black, (0em, 0em), ({0}, 0em), ({2}, {1}))]",
                           A, T, H);
      }
      case 0x2605: return star_shape_markup(s, true);
      case 0x2606: return star_shape_markup(s, false);
      case 0x2665: case 0x2764: return heart_shape_markup(s, false);
      case 0x2661: return heart_shape_markup(s, true);
      case 0x263E: return crescent_shape_markup(s, false);
      case 0x263D: return crescent_shape_markup(s, true);
      case 0x2042: return asterism_shape_markup(s);
      case 0x2767: return floral_heart_shape_markup(s, false);
      case 0x2766: return floral_heart_shape_markup(s, true);
      default: break;
    }
  }
  // Runs of U+2550 make a double rule.
  if (!t.empty()) {
    std::size_t n = 0, k = 0;
    bool all = true;
    while (k < t.size()) {
      if (next_char(t, k) != 0x2550) {
        all = false;
        break;
      }
      ++n;
    }
    if (all) {
      // Length grows with the count: three characters at s = 1 give 4.5em.
      std::string L = em(double(n) * (1.5 * s), 2);
      return fmt::format(
          "stack(dir: ttb, spacing: {}, line(length: {}, stroke: 0.5pt + black), line(length: {}, stroke: 0.5pt + black))",
          em(0.1 * s, 2), L, L);
    }
  }
  if (t == "\u2015" || t == "\u2500") return fmt::format("line(length: {}, stroke: 1pt + black)", em(2.5 * s, 2));
  // Uses the untrimmed text, so blanks around it are kept.
  return fmt::format("text(size: {}, fill: black)[{}]", em(s, 2), escape_markup_text(txt));
}

}  // namespace proselane::pdf
