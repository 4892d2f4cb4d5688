#include "library/layout/regions.hpp"

namespace setmark {

RegionSequence region_single(Size size, Axes<bool> expand) {
  return RegionSequence{size, size.y, {}, std::nullopt, expand};
}

bool regions_can_advance(const RegionSequence& r) {
  return !r.backlog.empty() || (r.last && r.last->v != r.size.y.v);
}

bool regions_current_full(const RegionSequence& r) {
  return r.size.y.v <= kLengthTolerance && regions_can_advance(r);
}

std::optional<Size> RegionSizes::next() {
  std::size_t i = at_;
  if (i == 0) {
    at_ = 1;
    return r_->size;
  }
  if (i - 1 < r_->backlog.size()) {
    ++at_;
    return Size{r_->size.x, r_->backlog[i - 1]};
  }
  if (r_->last) return Size{r_->size.x, *r_->last};
  return std::nullopt;
}

}  // namespace setmark
