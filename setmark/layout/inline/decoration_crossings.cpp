/*
 * Finds where a horizontal decoration line meets glyph outlines, and separately cuts forced line
 * breaks off the end of a text. For a crossing, the segment's y becomes a polynomial in its
 * parameter, `unit_roots` finds where it equals the line's height, and the x polynomial at those
 * parameters gives the position. The trimming decodes characters from the end backwards and stops
 * at the first one the given classifier does not call a forced break.
 */
#include "layout/inline/decoration_crossings.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace setmark {

namespace {

constexpr double kEpsilon = 1e-12;

// The roots in [0, 1] of a·s³ + b·s² + c·s + d, ascending.
std::vector<double> unit_roots(double a, double b, double c, double d) {
  std::vector<double> roots;
  double scale = std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
  if (scale == 0 || !std::isfinite(scale)) return roots;
  // Scaling by the largest coefficient keeps the roots and makes the thresholds below relative to
  // the outline's size. A segment lying on the line has only zeros and has already returned
  // without roots.
  a /= scale, b /= scale, c /= scale, d /= scale;
  if (std::abs(a) < 1e-9) {
    if (std::abs(b) < 1e-9) {
      if (std::abs(c) > kEpsilon) roots.push_back(-d / c);
    } else {
      double disc = c * c - 4 * b * d;
      if (disc >= 0) {
        // Adding the root with the sign of c avoids cancellation between near-equal numbers. For
        // 2s² − 3s + 1, q is 2 and the roots are 2/2 = 1 and 1/2.
        double q = -0.5 * (c + std::copysign(std::sqrt(disc), c));
        roots.push_back(q / b);
        if (std::abs(q) > kEpsilon) roots.push_back(d / q);
      }
    }
  } else {
    // Depressed cubic t³ + p·t + q with s = t − b/(3a).
    double B = b / a, C = c / a, D = d / a;
    double p = C - B * B / 3, q = 2 * B * B * B / 27 - B * C / 3 + D;
    double shift = -B / 3;
    double disc = q * q / 4 + p * p * p / 27;
    if (disc > kEpsilon) {
      double s = std::sqrt(disc);
      roots.push_back(std::cbrt(-q / 2 + s) + std::cbrt(-q / 2 - s) + shift);
    } else if (disc < -kEpsilon) {
      // Three real roots. A negative discriminant implies a negative p, so the square root is
      // real; the clamp keeps rounding from pushing the cosine out of range.
      double r = std::sqrt(-p / 3), phi = std::acos(std::clamp(-q / (2 * r * r * r), -1.0, 1.0));
      for (int k = 0; k < 3; ++k) roots.push_back(2 * r * std::cos((phi + 2 * M_PI * k) / 3) + shift);
    } else {
      // Two roots coincide here, so u is reported once.
      double u = std::cbrt(-q / 2);
      roots.push_back(2 * u + shift);
      roots.push_back(-u + shift);
    }
  }
  std::vector<double> out;
  for (double r : roots)
    if (std::isfinite(r) && r >= -1e-9 && r <= 1 + 1e-9) out.push_back(std::clamp(r, 0.0, 1.0));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(), [](double x, double y) { return std::abs(x - y) < 1e-9; }), out.end());
  return out;
}

// The power-basis coefficients (s³, s², s, 1) of one coordinate of the segment.
std::array<double, 4> coefficients(const OutlineSegment& s, bool y) {
  auto v = [&](int i) { return y ? s.p[i].y.v : s.p[i].x.v; };
  // The Bézier forms multiplied out; a line from 2 to 6 gives 0, 0, 4, 2.
  switch (s.kind) {
    case OutlineSegment::Kind::Line: return {0, 0, v(1) - v(0), v(0)};
    case OutlineSegment::Kind::Quad: return {0, v(0) - 2 * v(1) + v(2), 2 * (v(1) - v(0)), v(0)};
    default:
      return {-v(0) + 3 * v(1) - 3 * v(2) + v(3), 3 * v(0) - 6 * v(1) + 3 * v(2), 3 * (v(1) - v(0)), v(0)};
  }
}

double eval(const std::array<double, 4>& k, double s) { return ((k[0] * s + k[1]) * s + k[2]) * s + k[3]; }

}  // namespace

std::vector<AbsLength> decoration_outline_crossings(AbsLength x0, AbsLength x1, AbsLength y,
                                                    std::span<const OutlineSegment> segments) {
  // Ordered by segment, not by x. Two segments that meet on the line both report the shared point.
  std::vector<AbsLength> out;
  double span = x1.v - x0.v;
  for (const OutlineSegment& seg : segments) {
    std::array<double, 4> ky = coefficients(seg, true), kx = coefficients(seg, false);
    for (double s : unit_roots(ky[0], ky[1], ky[2], ky[3] - y.v)) {
      double t = (eval(kx, s) - x0.v) / span;
      // Negated so that NaN is skipped too, as when x0 equals x1 and the division is 0/0.
      if (!(t >= -1e-9 && t <= 1 + 1e-9)) continue;
      double x = x0.v + span * t;
      out.push_back(Scalar(std::isnan(x) ? 0.0 : x));
    }
  }
  return out;
}

int icu_line_break_class(char32_t c) { return u_getIntPropertyValue(UChar32(c), UCHAR_LINE_BREAK); }

std::string_view trim_trailing_mandatory_breaks(std::string_view text, LineBreakClassOf classes) {
  std::size_t end = text.size();
  while (end > 0) {
    // The start of the UTF-8 sequence that ends at `end` (at most four bytes back).
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    unsigned char lead = static_cast<unsigned char>(text[start]);
    std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // When the lead byte does not fit the number of bytes found, the last byte alone is taken as a
    // character.
    if (len != end - start) start = end - 1, lead = static_cast<unsigned char>(text[start]), len = 1;
    // The mask keeps the lead's payload bits: E2 80 A8 starts with 2 and ends as U+2028.
    char32_t c = len == 1 ? lead : char32_t(lead & (0x7F >> len));
    for (std::size_t i = start + 1; i < end; ++i) c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    int cls = classes(c);
    if (cls != U_LB_MANDATORY_BREAK && cls != U_LB_CARRIAGE_RETURN && cls != U_LB_LINE_FEED && cls != U_LB_NEXT_LINE)
      break;
    // Carriage return and line feed go one at a time, so "a\r\n" becomes "a".
    end = start;
  }
  return text.substr(0, end);
}

}  // namespace setmark
