/*
 * Turns lengths with a font-relative part into purely absolute ones; the ratio and pair forms both
 * reduce to resolve_em.
 */
#include "library/layout/em_length.hpp"

#include <cmath>

namespace setmark {

Length resolve_em(const Length& l, const StyleCascade& chain, TextSizeLookup text_size) {
  double em = 0;
  if (l.em.v != 0.0) {
    em = text_size(chain).abs.v * l.em.v;
    if (!std::isfinite(em)) em = 0;
  }
  double sum = l.abs.v + em;
  // Two finite parts can still overflow when added, and a non-finite absolute part first shows up
  // here; either way the whole length becomes 0.
  if (!std::isfinite(sum)) sum = 0;
  return Length{Scalar{sum}, Scalar{0.0}};
}

Relative resolve_em_relative(const Relative& r, const StyleCascade& chain, TextSizeLookup text_size) {
  return Relative{r.rel, resolve_em(r.abs, chain, text_size)};
}

std::pair<Relative, Relative> resolve_em_length(const std::pair<Relative, Relative>& xy, const StyleCascade& chain,
                                                TextSizeLookup text_size) {
  Relative x = resolve_em_relative(xy.first, chain, text_size);
  return {x, resolve_em_relative(xy.second, chain, text_size)};
}

}  // namespace setmark
