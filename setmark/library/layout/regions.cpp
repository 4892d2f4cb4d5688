#include "library/layout/regions.hpp"

#include <algorithm>
#include <atomic>

namespace setmark {

namespace {
std::atomic<std::size_t> g_heights_compared{0};
std::atomic<std::size_t> g_heights_copied{0};
}  // namespace

bool RegionHeights::Run::any_unordered() {
  unsigned char u = unordered.load(std::memory_order_relaxed);
  if (u == 0) {
    u = std::any_of(heights.begin(), heights.end(), [](const AbsLength& h) { return h.v != h.v; }) ? 2 : 1;
    unordered.store(u, std::memory_order_relaxed);
  }
  return u == 2;
}

RegionHeights::RegionHeights(std::vector<AbsLength> heights) {
  if (heights.empty()) return;
  g_heights_copied.fetch_add(heights.size(), std::memory_order_relaxed);
  to_ = heights.size();
  run_ = std::make_shared<Run>(std::move(heights));
}

RegionHeights RegionHeights::from(std::size_t i) const {
  RegionHeights out = *this;
  out.from_ = std::min(from_ + i, to_);
  if (out.empty()) out = RegionHeights();
  return out;
}

void RegionHeights::erase(const_iterator first) {
  if (first == begin()) {
    pop_front();
    return;
  }
  std::vector<AbsLength>& own = own_run(0);
  own.erase(own.begin() + (first - own.data()));
  to_ = own.size();
}

void RegionHeights::push_back(AbsLength h) {
  std::vector<AbsLength>& own = own_run(1);
  own.push_back(h);
  to_ = own.size();
}

std::vector<AbsLength>& RegionHeights::own_run(std::size_t more) {
  if (run_ && run_.use_count() == 1) {
    run_->heights.resize(to_);
    run_->unordered.store(0, std::memory_order_relaxed);
    return run_->heights;
  }
  std::vector<AbsLength> copy;
  copy.reserve(size() + more);
  if (run_) copy.assign(run_->heights.begin() + std::ptrdiff_t(from_), run_->heights.begin() + std::ptrdiff_t(to_));
  g_heights_copied.fetch_add(copy.size(), std::memory_order_relaxed);
  run_ = std::make_shared<Run>(std::move(copy));
  from_ = 0;
  to_ = run_->heights.size();
  return run_->heights;
}

std::size_t RegionHeights::alike_prefix(const RegionHeights& other) const {
  const std::size_t n = std::min(size(), other.size());
  if (n == 0) return 0;
  if (run_ == other.run_ && from_ == other.from_ && !run_->any_unordered()) return n;
  g_heights_compared.fetch_add(n, std::memory_order_relaxed);
  auto differs = std::mismatch(begin(), begin() + n, other.begin(),
                               [](const AbsLength& x, const AbsLength& y) { return x.v == y.v; });
  return std::size_t(differs.first - begin());
}

std::size_t RegionHeights::heights_compared() { return g_heights_compared.load(std::memory_order_relaxed); }
std::size_t RegionHeights::heights_copied() { return g_heights_copied.load(std::memory_order_relaxed); }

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
