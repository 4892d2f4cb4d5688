// The memoised layouts of flow children: paragraphs, unbreakable and breakable blocks,
// each with a cache of its own keyed by the element, the styles, the region (or regions)
// and, when the layout drew a location from it, the locator.
#include <cmath>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/inline_seam.hpp"
#include "layout/flow/memo_call.hpp"
#include "library/foundations/content.hpp"
#include "library/layout/memo_keys.hpp"

namespace setmark::flow {

// Width, height, expansion on both axes, full height, the backlog, the last height.
// The backlog is fed as one run of bytes: the same bytes as height by height, in a fraction
// of the time (a rest's backlog grows with the regions it took).
static_assert(sizeof(AbsLength) == sizeof(double));
void feed_regions(Hasher128& h, const RegionSequence& r) {
  h.write_f64(r.size.x.v);
  h.write_f64(r.size.y.v);
  h.write_bool(r.expand.x);
  h.write_bool(r.expand.y);
  h.write_f64(r.full.v);
  h.write_size(r.backlog.size());
  h.write_bytes(r.backlog.data(), r.backlog.size() * sizeof(AbsLength));
  h.write_presence(r.last.has_value());
  if (r.last) h.write_f64(r.last->v);
}

LocatorKeys with_regions(LocatorKeys base, const RegionSequence& regions) {
  Hasher128 h;
  h.write_u128(base.free);
  feed_regions(h, regions);
  return {h.finish(), base.locator};
}

void feed_region(Hasher128& h, const LayoutRegion& r) {
  h.write_f64(r.size.x.v);
  h.write_f64(r.size.y.v);
  h.write_bool(r.expand.x);
  h.write_bool(r.expand.y);
}

std::optional<u128> RegionVariants::use(u128 element, u128 key) {
  std::lock_guard guard(lock_);
  Used& u = used_[element];
  if (u.limit == 0) u.limit = limit_;
  if (auto back = std::find(u.dropped.begin(), u.dropped.end(), key); back != u.dropped.end()) {
    u.dropped.erase(back);
    u.limit = std::min(u.limit + 1, most_);
  }
  std::erase(u.keys, key);
  u.keys.push_back(key);
  if (u.keys.size() <= u.limit) return std::nullopt;
  u128 dropped = u.keys.front();
  u.keys.erase(u.keys.begin());
  u.dropped.push_back(dropped);
  if (u.dropped.size() > most_) u.dropped.erase(u.dropped.begin());
  return dropped;
}

void RegionVariants::evict(std::size_t) {
  std::lock_guard guard(lock_);
  used_.clear();
}

std::size_t RegionVariants::count(u128 element) const {
  std::lock_guard guard(lock_);
  auto it = used_.find(element);
  return it == used_.end() ? 0 : it->second.keys.size();
}

namespace {

Hasher128 element_key(const Content& element, const StyleCascade& styles) {
  Hasher128 h;
  hash_content(element, h, true);
  hash_style_cascade(styles, h);
  return h;
}

// Lines set through `cache` under the key `h` (their inputs but the region's height) and the
// locator: lines that read no height (`MemoNote::ReadsRegionHeight`) are kept under the key
// alone and serve every height, the others under the key and `height`.
template <class Body>
Result<LayoutFragment> memo_lines(LayoutMemoCache<Result<LayoutFragment>>& cache, EngineContext& engine,
                                  Hasher128 h, const Locator& locator, AbsLength height, Body&& body) {
  // The line layouter in use (tests replace it).
  h.write_u64(std::uint64_t(reinterpret_cast<std::uintptr_t>(flow_inline_layout())));
  const LocatorKeys keys = locator_keys(h, locator);
  Hasher128 in_height;
  in_height.write_u128(keys.free);
  in_height.write_f64(height.v);
  const u128 both[2] = {keys.free, in_height.finish()};
  // A height that is not a number fails the layout: never one that serves every height.
  const bool number = !std::isnan(height.v);
  LocatorQuestion asked{keys.locator, false};
  bool read_height = false;
  return memo_call_rekeyed(
      cache, engine, number ? std::span<const u128>(both, 2) : std::span<const u128>(both + 1, 1),
      [&](EngineContext& e) {
        MemoNotes inner;
        auto r = body(e);
        asked.drew = inner.has(MemoNote::DrawsLocation);
        read_height = inner.has(MemoNote::ReadsRegionHeight);
        return r;
      },
      [&](const Result<LayoutFragment>&, bool) -> std::optional<u128> {
        return number && !read_height ? both[0] : both[1];
      },
      AcceptAnyResult{}, &asked);
}

}  // namespace

Result<Frame> layout_single_block_memoized(const Content& element, EngineContext& engine, const Locator& locator,
                                           const StyleCascade& styles, const LayoutRegion& region) {
  static LayoutMemoCache<Result<Frame>> cache;
  Hasher128 h = element_key(element, styles);
  feed_region(h, region);
  return memo_call_located(cache, engine, locator_keys(h, locator), [&](EngineContext& e) {
    return flow_block_single_styled(element, e, locator, styles, region);
  });
}

Result<LayoutFragment> layout_multi_block_memoized(const Content& element, EngineContext& engine,
                                                   const Locator& locator, const StyleCascade& styles,
                                                   const RegionSequence& regions) {
  static LayoutMemoCache<Result<LayoutFragment>> cache;
  static RegionVariants variants(kKeptRegionVariants, kMostRegionVariants);
  const LocatorKeys base = locator_keys(element_key(element, styles), locator);
  return memo_call_bounded(cache, variants, engine, base, with_regions(base, regions), [&](EngineContext& e) {
    return flow_block_multi_styled(element, e, locator, styles, regions);
  });
}

Result<LayoutFragment> layout_paragraph_memoized(EngineContext& engine, const Content& par, const Locator& locator,
                                                 const StyleCascade& chain, Size base, bool expand,
                                                 ParagraphPlacement placement) {
  static LayoutMemoCache<Result<LayoutFragment>> cache;
  Hasher128 h = element_key(par, chain);
  h.write_f64(base.x.v);
  h.write_bool(expand);
  h.write_u8(std::uint8_t(placement));
  return memo_lines(cache, engine, h, locator, base.y, [&](EngineContext& e) {
    return layout_paragraph_body(e, par, locator, chain, base, expand, placement);
  });
}

Result<LayoutFragment> layout_inline_memoized(EngineContext& engine, std::span<const RealizedPair> children,
                                              const Locator& locator, const StyleCascade& shared, Size base,
                                              bool expand, const ParagraphOptions& options) {
  static LayoutMemoCache<Result<LayoutFragment>> cache;
  Hasher128 h;
  h.write_size(children.size());
  for (const RealizedPair& p : children) {
    hash_content(*p.content, h, true);
    hash_style_cascade(p.styles, h);
  }
  // The options come from the shared styles.
  hash_style_cascade(shared, h);
  h.write_f64(base.x.v);
  h.write_bool(expand);
  return memo_lines(cache, engine, h, locator, base.y, [&](EngineContext& e) {
    Locator loc = locator;
    return flow_inline_layout()(e, children, loc, shared, base.x, base.y, expand, ParagraphPlacement::Absent,
                                options);
  });
}

}  // namespace setmark::flow
