#include "layout/grid/cell_layout.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "layout/flow/flow.hpp"
#include "library/introspection/split_locator.hpp"
#include "layout/flow/memo_call.hpp"
#include "library/foundations/content.hpp"
#include "library/layout/memo_keys.hpp"
#include "realize/memo_call.hpp"

namespace setmark {

namespace {

Result<LayoutFragment> flow_cell_layouter(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                          const StyleCascade& styles, const RegionSequence& regions) {
  if (disambiguator == 0) return layout_flow_entry(engine, cell.body, cell.locator, styles, regions);
  // A repeated row's cell: the next location of a fresh split of its locator.
  SplitLocator split = locator_new(cell.locator);
  return layout_flow_entry(engine, cell.body, split.next_key(u128(disambiguator)), styles, regions);
}

std::atomic<GridCellLayouter> g_layouter{flow_cell_layouter};

}  // namespace

Result<LayoutFragment> layout_grid_cell(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                        const StyleCascade& styles, const RegionSequence& regions) {
  return g_layouter.load(std::memory_order_relaxed)(cell, engine, disambiguator, styles, regions);
}

namespace {

std::atomic<bool> g_first_region_measures{true};
std::atomic<bool> g_repeated_height_measures{true};
std::atomic<std::uint64_t> g_first_region_hits{0}, g_several_region_hits{0};

LayoutMemoCache<Result<LayoutFragment>>& measured_in_first_regions() {
  static LayoutMemoCache<Result<LayoutFragment>> cache;
  return cache;
}

// What the measurements of one cell under one first region came out as: bit n (1 to 63) set when
// one of n frames was kept under its first n regions, bit 0 when one could not be kept (an
// error, a read of later regions, or every region taken).
using MeasuredCounts = std::shared_ptr<std::atomic<std::uint64_t>>;
KeyedMemoCache<MeasuredCounts>& measured_counts() {
  static KeyedMemoCache<MeasuredCounts> cache;
  return cache;
}
constexpr std::uint64_t kNotKept = 1;
constexpr std::size_t kMostKeptFrames = 63;

// The cell and its styles, and the first region of `regions` with the knowledge that more
// follow: what a measurement that fits its first region depends on (its locator is a question
// of the measurements that drew a location from it).
u128 first_region_key(const ResolvedCell& cell, std::size_t disambiguator, const StyleCascade& styles,
                      const RegionSequence& regions) {
  Hasher128 h;
  h.write_u64(0x6d6561737572650aULL);  // a key of its own kind
  hash_content(cell.body, h, true);
  h.write_u64(disambiguator);
  hash_style_cascade(styles, h);
  h.write_f64(regions.size.x.v);
  h.write_f64(regions.size.y.v);
  h.write_f64(regions.full.v);
  h.write_bool(regions.expand.x);
  h.write_bool(regions.expand.y);
  // The height the regions repeat, which a line kept with the next ones looks at.
  h.write_presence(regions.last.has_value());
  if (regions.last) h.write_f64(regions.last->v);
  return h.finish();
}

// A measurement of `frames` frames under the first region's key and the heights of the regions
// after the first that it filled; more regions follow (`frames <= regions.backlog.size()`).
u128 first_regions_key(u128 first, const RegionSequence& regions, std::size_t frames) {
  Hasher128 h;
  h.write_u128(first);
  h.write_size(frames);
  for (std::size_t i = 0; i + 1 < frames; ++i) h.write_f64(regions.backlog[i].v);
  return h.finish();
}

}  // namespace

Result<LayoutFragment> grid_measure_cell(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                         const StyleCascade& styles, const RegionSequence& regions) {
  auto exact = [&](EngineContext& e) { return layout_grid_cell(cell, e, disambiguator, styles, regions); };
  if (regions.backlog.empty() || g_layouter.load(std::memory_order_relaxed) != flow_cell_layouter ||
      !g_first_region_measures.load(std::memory_order_relaxed))
    return exact(engine);
  const u128 first = first_region_key(cell, disambiguator, styles, regions);
  MeasuredCounts counts = measured_counts().lookup(first).value_or(nullptr);
  if (!counts) counts = measured_counts().insert(first, std::make_shared<std::atomic<std::uint64_t>>(0));
  const std::uint64_t seen = counts->load(std::memory_order_relaxed);
  if (seen & kNotKept) return exact(engine);
  // The frame counts kept before, fewest first, that these regions have room for.
  std::vector<u128> keys;
  for (std::size_t n = 1; n <= std::min(regions.backlog.size(), kMostKeptFrames); ++n)
    if (seen & (std::uint64_t(1) << n)) keys.push_back(first_regions_key(first, regions, n));
  // A measurement that read the height the regions repeat, which its key holds, and no other
  // later region's is kept.
  const bool repeated_kept = g_repeated_height_measures.load(std::memory_order_relaxed);
  bool ran = false, later = false;
  LocatorQuestion locator{locator_resolution(cell.locator), false};
  auto body = [&](EngineContext& e) {
    ran = true;
    LaterRegionReads reads;
    auto r = exact(e);
    later = repeated_kept ? reads.read_backlog() : reads.read();
    locator.drew = reads.drew_location();
    return r;
  };
  auto r = memo_call_rekeyed(measured_in_first_regions(), engine, keys, body,
                             [&](const Result<LayoutFragment>& res, bool) -> std::optional<u128> {
                               const std::size_t n = res ? res->frames.size() : 0;
                               // One that ran into the repeated height is not kept; a longer backlog
                               // may hold it.
                               if (n > regions.backlog.size() && n <= kMostKeptFrames && !later) return std::nullopt;
                               if (n == 0 || n > regions.backlog.size() || n > kMostKeptFrames ||
                                   later) {
                                 counts->fetch_or(kNotKept, std::memory_order_relaxed);
                                 return std::nullopt;
                               }
                               counts->fetch_or(std::uint64_t(1) << n, std::memory_order_relaxed);
                               return first_regions_key(first, regions, n);
                             },
                             AcceptAnyResult{}, &locator);
  if (!ran) (r && r->frames.size() > 1 ? g_several_region_hits : g_first_region_hits).fetch_add(1, std::memory_order_relaxed);
  return r;
}

bool grid_keep_first_region_measures(bool on) { return g_first_region_measures.exchange(on); }
bool grid_keep_repeated_height_measures(bool on) { return g_repeated_height_measures.exchange(on); }
std::uint64_t grid_first_region_measure_hits() { return g_first_region_hits.load(std::memory_order_relaxed); }
std::uint64_t grid_several_region_measure_hits() { return g_several_region_hits.load(std::memory_order_relaxed); }

bool grid_cells_laid_out_by_flow() { return g_layouter.load(std::memory_order_relaxed) == flow_cell_layouter; }

GridCellLayouter grid_set_cell_layouter(GridCellLayouter layouter) {
  return g_layouter.exchange(layouter ? layouter : flow_cell_layouter);
}

}  // namespace setmark
