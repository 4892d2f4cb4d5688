// The memoised layouts of flow children: paragraphs, unbreakable and breakable blocks,
// each with a cache of its own keyed by the element, the styles, the region (or regions)
// and, when the layout drew a location from it, the locator.
#include <cmath>
#include <optional>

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
void feed_width(Hasher128& h, AbsLength width) {
  h.write_f64(width.v);
  if (width.v < 0) h.write_bool(measuring_narrowest());
}

void feed_regions(Hasher128& h, const RegionSequence& r) {
  feed_width(h, r.size.x);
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
  feed_width(h, r.size.x);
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

u128 first_region_key(Hasher128 h, const RegionSequence& regions) {
  feed_region(h, LayoutRegion{regions.size, regions.expand});
  h.write_f64(regions.full.v);
  // The height the regions repeat, which a line kept with the next ones looks at.
  h.write_presence(regions.last.has_value());
  if (regions.last) h.write_f64(regions.last->v);
  return h.finish();
}

std::shared_ptr<FirstRegionCounts> FirstRegionCountsCache::get(u128 first) {
  std::lock_guard guard(lock_);
  Kept& k = kept_[first];
  k.age = 0;
  if (!k.counts) k.counts = std::make_shared<FirstRegionCounts>();
  return k.counts;
}

void FirstRegionCountsCache::evict(std::size_t max_age) {
  std::lock_guard guard(lock_);
  std::erase_if(kept_, [&](auto& kv) { return ++kv.second.age > max_age; });
}

namespace {
AbsLength region_height(const RegionSequence& regions, std::size_t i) {
  return i == 0 ? regions.size.y : regions.backlog[i - 1];
}
}  // namespace

void drop_padding(LayoutFragment& frag, const RegionSequence& regions) {
  std::size_t k = frag.frames.size();
  if (k != regions.backlog.size() + 1) return;
  auto padding = [&](const Frame& f, AbsLength height) {
    return f.kind == FrameKind::Soft && !f.items && !f.baseline && f.size.x.v == regions.size.x.v &&
           f.size.y.v == height.v;
  };
  while (k > 1 && padding(frag.frames[k - 1], region_height(regions, k - 1))) --k;
  frag.frames.resize(k);
}

void pad_to_regions(LayoutFragment& frag, const RegionSequence& regions) {
  for (std::size_t i = frag.frames.size(); i <= regions.backlog.size(); ++i)
    frag.frames.push_back(frame_soft({regions.size.x, region_height(regions, i)}));
}

namespace first_regions_detail {

// A layout that read the first `count` regions under the first region's key and the heights of
// the regions after the first among them; more regions follow (`count <= regions.backlog.size()`).
// With `tallest`, also the tallest of the regions after them.
u128 counted_key(u128 first, const RegionSequence& regions, std::size_t count, bool tallest) {
  Hasher128 h;
  h.write_u128(first);
  h.write_size(count);
  h.write_bool(tallest);
  for (std::size_t i = 0; i + 1 < count; ++i) h.write_f64(regions.backlog[i].v);
  if (tallest) {
    std::optional<AbsLength> after = regions.last;
    for (std::size_t i = count - 1; i < regions.backlog.size(); ++i)
      after = after ? scalar_max(*after, regions.backlog[i]) : regions.backlog[i];
    h.write_presence(after.has_value());
    if (after) h.write_f64(after->v);
  }
  return h.finish();
}

// The region counts kept before, fewest first, that `regions` has room for.
std::vector<u128> lookup_keys(const FirstRegionCounts& counts, u128 first, const RegionSequence& regions) {
  const std::uint64_t seen = counts.plain.load(std::memory_order_relaxed);
  const std::uint64_t seen_tallest = counts.tallest.load(std::memory_order_relaxed);
  std::vector<u128> out;
  for (std::size_t n = 1; n <= std::min(regions.backlog.size(), kMostFirstRegions); ++n) {
    if (seen & (std::uint64_t(1) << n)) out.push_back(counted_key(first, regions, n, false));
    if (seen_tallest & (std::uint64_t(1) << n)) out.push_back(counted_key(first, regions, n, true));
  }
  return out;
}

std::optional<u128> kept_under(FirstRegionCounts& counts, u128 first, const RegionSequence& regions,
                               std::size_t frames, const RegionsRead& read, FirstRegionsOptions options) {
  // A layout that read the repeated height, which the first key holds, and no other later
  // region's is kept.
  const bool later = options.repeated_height ? read.backlog : read.any;
  auto not_kept = [&]() -> std::optional<u128> {
    counts.plain.fetch_or(kFirstRegionsNotKept, std::memory_order_relaxed);
    return std::nullopt;
  };
  if (frames == 0) return not_kept();
  std::size_t count = frames;
  bool tallest = false;
  if (later) {
    // Only reads of the regions right after its own, or of the tallest after them, tell how far.
    if (!options.read_ahead || read.other || (read.next == 0 && !read.tallest)) return not_kept();
    count += read.next;
    tallest = read.tallest;
  }
  // One that ran into the repeated height is not kept; a longer backlog may hold it.
  if (count > regions.backlog.size() && count <= kMostFirstRegions) return std::nullopt;
  if (count > kMostFirstRegions) return not_kept();
  (tallest ? counts.tallest : counts.plain).fetch_or(std::uint64_t(1) << count, std::memory_order_relaxed);
  return counted_key(first, regions, count, tallest);
}

}  // namespace first_regions_detail

namespace {

std::atomic<bool> g_first_region_blocks{true};
std::atomic<std::uint64_t> g_multi_blocks_laid{0};

Hasher128 element_key(const Content& element, const StyleCascade& styles) {
  Hasher128 h;
  hash_content(element, h, true);
  hash_style_cascade(styles, h);
  return h;
}

// Lines set through `cache` under the key `h` (their inputs but the region's height) and the
// locator: lines that read no height (`MemoNote::ReadsRegionHeight`) are kept under the key
// alone and serve every height, the others under the key and `height`. `whole_flow`: the lines
// are all a flow holds (its inline content alone), so that what the flow's realization asked is
// theirs (`MemoNextFromRealized`).
template <class Body>
Result<LayoutFragment> memo_lines(LayoutMemoCache<Result<LayoutFragment>>& cache, EngineContext& engine,
                                  Hasher128 h, const Locator& locator, AbsLength height, bool whole_flow,
                                  Body&& body) {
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
  std::optional<MemoNextFromRealized> realized;
  if (whole_flow) realized.emplace();
  return memo_call_rekeyed(
      cache, engine, number ? std::span<const u128>(both, 2) : std::span<const u128>(both + 1, 1),
      [&](EngineContext& e) {
        MemoNotes inner;
        auto r = body(e);
        asked.drew = inner.has(MemoNote::DrawsLocation);
        read_height = (inner.bits() & kRegionHeightBits) != 0;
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
  static FirstRegionCountsCache counts;
  const LocatorKeys base = locator_keys(element_key(element, styles), locator);
  const LocatorKeys exact = with_regions(base, regions);
  auto body = [&](EngineContext& e) {
    g_multi_blocks_laid.fetch_add(1, std::memory_order_relaxed);
    return flow_block_multi_styled(element, e, locator, styles, regions);
  };
  if (regions.backlog.empty() || !g_first_region_blocks.load(std::memory_order_relaxed))
    return memo_call_bounded(cache, variants, engine, base, exact, body);
  // Laid out whole in a cell or list item at each try of a page, over regions that differ
  // only further on than the block reaches: kept under the regions it read.
  Hasher128 h;
  h.write_u128(base.free);
  const u128 first = first_region_key(h, regions);
  std::optional<u128> stored;
  auto r = memo_call_first_regions(cache, *counts.get(first), engine, first, regions, exact.free,
                                   LocatorQuestion{base.locator, false}, {}, body, &stored);
  if (stored)
    if (auto dropped = variants.use(base.free, *stored)) cache.erase(*dropped);
  return r;
}

bool set_first_region_blocks(bool on) { return g_first_region_blocks.exchange(on); }
std::uint64_t multi_blocks_laid_out() { return g_multi_blocks_laid.load(std::memory_order_relaxed); }

Result<LayoutFragment> layout_paragraph_memoized(EngineContext& engine, const Content& par, const Locator& locator,
                                                 const StyleCascade& chain, Size base, bool expand,
                                                 ParagraphPlacement placement) {
  static LayoutMemoCache<Result<LayoutFragment>> cache;
  Hasher128 h = element_key(par, chain);
  feed_width(h, base.x);
  h.write_bool(expand);
  h.write_u8(std::uint8_t(placement));
  return memo_lines(cache, engine, h, locator, base.y, false, [&](EngineContext& e) {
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
  feed_width(h, base.x);
  h.write_bool(expand);
  return memo_lines(cache, engine, h, locator, base.y, true, [&](EngineContext& e) {
    Locator loc = locator;
    return flow_inline_layout()(e, children, loc, shared, base.x, base.y, expand, ParagraphPlacement::Absent,
                                options);
  });
}

}  // namespace setmark::flow
