/*
 * Combines nested text sizes made of an absolute and an em part: 2em inside 10pt + 1em gives 20pt
 * + 2em.
 */
#include "library/foundations/style_fold.hpp"

namespace setmark {

namespace {

double number_or_zero(double x) { return std::isnan(x) ? 0.0 : x; }

}  // namespace

Length fold_text_size(const Length& inner, const Length& outer) {
  double scaled = number_or_zero(inner.em.v * outer.abs.v);
  double abs = number_or_zero(inner.abs.v + scaled);
  double em = number_or_zero(inner.em.v * outer.em.v);
  return Length{Scalar{abs}, Scalar{em}};
}

}  // namespace setmark
