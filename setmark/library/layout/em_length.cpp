#include "library/layout/em_length.hpp"

#include <cmath>

namespace setmark {

namespace {

Relative resolve_one(const Relative& r, const StyleCascade& chain, TextSizeLookup text_size) {
  double em = 0;
  if (r.abs.em.v != 0.0) {
    em = text_size(chain).abs.v * r.abs.em.v;
    if (!std::isfinite(em)) em = 0;
  }
  double sum = r.abs.abs.v + em;
  if (!std::isfinite(sum)) sum = 0;
  return Relative{r.rel, Length{Scalar{sum}, Scalar{0.0}}};
}

}  // namespace

std::pair<Relative, Relative> resolve_em_length(const std::pair<Relative, Relative>& xy, const StyleCascade& chain,
                                                TextSizeLookup text_size) {
  Relative x = resolve_one(xy.first, chain, text_size);
  return {x, resolve_one(xy.second, chain, text_size)};
}

}  // namespace setmark
