/*
 * Shares remaining space among fractions, resolves relative sizes against a whole, and formats
 * lengths and ratios as text.
 */
#include "library/layout/length.hpp"

#include "library/foundations/number_text.hpp"

namespace setmark {

AbsLength fraction_share(Fraction fr, Fraction total, AbsLength remaining) {
  double q = fr.v.v / total.v.v;
  // 0fr of 0fr is not a number and gives 0, as does infinite remaining space; 1fr of 4fr with 200
  // left gives 50.
  if (!std::isfinite(q) || !std::isfinite(remaining.v)) return Scalar(0.0);
  Scalar p(remaining.v * q);
  return p.v > 0.0 ? p : Scalar(0.0);
}

Size resolve_relative_axes(const Axes<Relative>& rel, Size size) {
  return {scalar_add(ratio_of(rel.x.rel, size.x), rel.x.abs.abs),
          scalar_add(ratio_of(rel.y.rel, size.y), rel.y.abs.abs)};
}

std::string fmt_abs_pt(AbsLength a) { return repr_float(a.v / kUnitsPerPt, 2, false, "pt"); }
std::string fmt_ratio_percent(Ratio r) { return repr_float(r.v.v * 100.0, 2, false, "%"); }

}  // namespace setmark
