#include "layout/grid/cell_layout.hpp"

#include <atomic>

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
std::atomic<std::uint64_t> g_first_region_hits{0};

LayoutMemoCache<Result<LayoutFragment>>& measured_in_first_region() {
  static LayoutMemoCache<Result<LayoutFragment>> cache;
  return cache;
}
// Keys under which a measurement did not come out as one frame of the first region alone.
KeyedMemoCache<char>& measured_beyond_first_region() {
  static KeyedMemoCache<char> cache;
  return cache;
}

// The cell, its layout locator and styles, and the first region of `regions` with the
// knowledge that more follow: what a measurement that fits its first region depends on.
u128 first_region_key(const ResolvedCell& cell, std::size_t disambiguator, const StyleCascade& styles,
                      const RegionSequence& regions) {
  Hasher128 h;
  h.write_u64(0x6d6561737572650aULL);  // a key of its own kind
  hash_content(cell.body, h, true);
  flow::feed_locator(h, cell.locator);
  h.write_u64(disambiguator);
  hash_style_cascade(styles, h);
  h.write_f64(regions.size.x.v);
  h.write_f64(regions.size.y.v);
  h.write_f64(regions.full.v);
  h.write_bool(regions.expand.x);
  h.write_bool(regions.expand.y);
  return h.finish();
}

}  // namespace

Result<LayoutFragment> grid_measure_cell(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                         const StyleCascade& styles, const RegionSequence& regions) {
  auto exact = [&](EngineContext& e) { return layout_grid_cell(cell, e, disambiguator, styles, regions); };
  if (regions.backlog.empty() || g_layouter.load(std::memory_order_relaxed) != flow_cell_layouter ||
      !g_first_region_measures.load(std::memory_order_relaxed))
    return exact(engine);
  const u128 key = first_region_key(cell, disambiguator, styles, regions);
  if (measured_beyond_first_region().lookup(key)) return exact(engine);
  bool beyond = false, ran = false;
  auto body = [&](EngineContext& e) {
    ran = true;
    return exact(e);
  };
  auto r = memo_call_kept(measured_in_first_region(), engine, key, body,
                          [&](const Result<LayoutFragment>& res, bool reads_later_regions) {
                            beyond = !res || res->frames.size() != 1 || reads_later_regions;
                            return !beyond;
                          });
  if (beyond) measured_beyond_first_region().insert(key, 1);
  if (!ran) g_first_region_hits.fetch_add(1, std::memory_order_relaxed);
  return r;
}

bool grid_keep_first_region_measures(bool on) { return g_first_region_measures.exchange(on); }
std::uint64_t grid_first_region_measure_hits() { return g_first_region_hits.load(std::memory_order_relaxed); }

GridCellLayouter grid_set_cell_layouter(GridCellLayouter layouter) {
  return g_layouter.exchange(layouter ? layouter : flow_cell_layouter);
}

}  // namespace setmark
