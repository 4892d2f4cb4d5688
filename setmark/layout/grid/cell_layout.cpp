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
std::atomic<bool> g_read_ahead_measures{true};
std::atomic<std::uint64_t> g_first_region_hits{0}, g_several_region_hits{0};

LayoutMemoCache<Result<LayoutFragment>>& measured_in_first_regions() {
  static LayoutMemoCache<Result<LayoutFragment>> cache;
  return cache;
}

// What the measurements of one cell under one first region came out as: bit m (1 to 63) of
// `plain` set when one was kept under its first m regions, of `tallest` when one was kept
// under its first m regions and the tallest of those after them; bit 0 of `plain` when one
// could not be kept (an error, a read of later regions it cannot tell, or too many regions).
struct MeasuredKinds {
  std::atomic<std::uint64_t> plain{0};
  std::atomic<std::uint64_t> tallest{0};
};
using MeasuredCounts = std::shared_ptr<MeasuredKinds>;
KeyedMemoCache<MeasuredCounts>& measured_counts() {
  static KeyedMemoCache<MeasuredCounts> cache;
  return cache;
}
constexpr std::uint64_t kNotKept = 1;
constexpr std::size_t kMostKeptRegions = 63;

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

// A measurement that read the first `count` regions under the first region's key and the
// heights of the regions after the first among them; more regions follow
// (`count <= regions.backlog.size()`). With `tallest`, also the tallest of the regions after them.
u128 first_regions_key(u128 first, const RegionSequence& regions, std::size_t count, bool tallest) {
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

}  // namespace

Result<LayoutFragment> grid_measure_cell(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                         const StyleCascade& styles, const RegionSequence& regions) {
  auto exact = [&](EngineContext& e) { return layout_grid_cell(cell, e, disambiguator, styles, regions); };
  if (regions.backlog.empty() || g_layouter.load(std::memory_order_relaxed) != flow_cell_layouter ||
      !g_first_region_measures.load(std::memory_order_relaxed))
    return exact(engine);
  const u128 first = first_region_key(cell, disambiguator, styles, regions);
  MeasuredCounts counts = measured_counts().lookup(first).value_or(nullptr);
  if (!counts) counts = measured_counts().insert(first, std::make_shared<MeasuredKinds>());
  const std::uint64_t seen = counts->plain.load(std::memory_order_relaxed);
  if (seen & kNotKept) return exact(engine);
  const std::uint64_t seen_tallest = counts->tallest.load(std::memory_order_relaxed);
  // A measurement that read regions after those it filled (a line kept with the next ones, a
  // grid's tallest region) is kept under the regions it read, when that tells which.
  const bool ahead_kept = g_read_ahead_measures.load(std::memory_order_relaxed);
  // The region counts kept before, fewest first, that these regions have room for.
  std::vector<u128> keys;
  for (std::size_t n = 1; n <= std::min(regions.backlog.size(), kMostKeptRegions); ++n) {
    if (seen & (std::uint64_t(1) << n)) keys.push_back(first_regions_key(first, regions, n, false));
    if (seen_tallest & (std::uint64_t(1) << n)) keys.push_back(first_regions_key(first, regions, n, true));
  }
  // A measurement that read the height the regions repeat, which its key holds, and no other
  // later region's is kept.
  const bool repeated_kept = g_repeated_height_measures.load(std::memory_order_relaxed);
  bool ran = false;
  // What the layout read of the regions after its first.
  struct Read {
    bool any = false, backlog = false, other = false, tallest = false;
    std::size_t next = 0;
  } read;
  LocatorQuestion locator{locator_resolution(cell.locator), false};
  auto body = [&](EngineContext& e) {
    ran = true;
    LaterRegionReads reads;
    auto r = exact(e);
    read = {reads.read(), reads.read_backlog(), reads.read_other(), reads.read_tallest(), reads.read_next()};
    locator.drew = reads.drew_location();
    return r;
  };
  auto r = memo_call_rekeyed(measured_in_first_regions(), engine, keys, body,
                             [&](const Result<LayoutFragment>& res, bool) -> std::optional<u128> {
                               const std::size_t n = res ? res->frames.size() : 0;
                               const bool later = repeated_kept ? read.backlog : read.any;
                               auto not_kept = [&]() -> std::optional<u128> {
                                 counts->plain.fetch_or(kNotKept, std::memory_order_relaxed);
                                 return std::nullopt;
                               };
                               if (n == 0) return not_kept();
                               std::size_t count = n;
                               bool tallest = false;
                               if (later) {
                                 // Only reads of the regions right after its own, or of the
                                 // tallest after them, tell how far.
                                 if (!ahead_kept || read.other || (read.next == 0 && !read.tallest))
                                   return not_kept();
                                 count += read.next;
                                 tallest = read.tallest;
                               }
                               // One that ran into the repeated height is not kept; a longer
                               // backlog may hold it.
                               if (count > regions.backlog.size() && count <= kMostKeptRegions) return std::nullopt;
                               if (count > kMostKeptRegions) return not_kept();
                               (tallest ? counts->tallest : counts->plain)
                                   .fetch_or(std::uint64_t(1) << count, std::memory_order_relaxed);
                               return first_regions_key(first, regions, count, tallest);
                             },
                             AcceptAnyResult{}, &locator);
  if (!ran) (r && r->frames.size() > 1 ? g_several_region_hits : g_first_region_hits).fetch_add(1, std::memory_order_relaxed);
  return r;
}

bool grid_keep_first_region_measures(bool on) { return g_first_region_measures.exchange(on); }
bool grid_keep_repeated_height_measures(bool on) { return g_repeated_height_measures.exchange(on); }
bool grid_keep_read_ahead_measures(bool on) { return g_read_ahead_measures.exchange(on); }
std::uint64_t grid_first_region_measure_hits() { return g_first_region_hits.load(std::memory_order_relaxed); }
std::uint64_t grid_several_region_measure_hits() { return g_several_region_hits.load(std::memory_order_relaxed); }

bool grid_cells_laid_out_by_flow() { return g_layouter.load(std::memory_order_relaxed) == flow_cell_layouter; }

GridCellLayouter grid_set_cell_layouter(GridCellLayouter layouter) {
  return g_layouter.exchange(layouter ? layouter : flow_cell_layouter);
}

}  // namespace setmark
