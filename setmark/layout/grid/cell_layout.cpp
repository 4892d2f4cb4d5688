#include "layout/grid/cell_layout.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "layout/flow/flow.hpp"
#include "layout/flow/flow_internal.hpp"
#include "library/introspection/split_locator.hpp"
#include "layout/flow/memo_call.hpp"
#include "layout/inline/inline.hpp"
#include "library/foundations/content.hpp"
#include "library/layout/memo_keys.hpp"
#include "realize/memo_call.hpp"
#include "realize/sink.hpp"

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
std::atomic<bool> g_measured_nested{true};
std::atomic<bool> g_repeated_height_measures{true};
std::atomic<bool> g_read_ahead_measures{true};
std::atomic<std::uint64_t> g_first_region_hits{0}, g_several_region_hits{0};

LayoutMemoCache<Result<LayoutFragment>>& measured_in_first_regions() {
  static LayoutMemoCache<Result<LayoutFragment>> cache;
  return cache;
}

flow::FirstRegionCountsCache& measured_counts() {
  static flow::FirstRegionCountsCache cache;
  return cache;
}

// Measurements kept under all their regions, as many sequences per cell as a flow keeps.
flow::RegionVariants& measured_variants() {
  static flow::RegionVariants v(flow::kKeptRegionVariants, flow::kMostRegionVariants);
  return v;
}

// The cell and its styles: what a measurement depends on beside its regions (its locator is a
// question of the measurements that drew a location from it).
Hasher128 measured_cell_hash(const ResolvedCell& cell, std::size_t disambiguator, const StyleCascade& styles) {
  Hasher128 h;
  h.write_u64(0x6d6561737572650aULL);  // a key of its own kind
  hash_content(cell.body, h, true);
  h.write_u64(disambiguator);
  hash_style_cascade(styles, h);
  return h;
}

}  // namespace

Result<LayoutFragment> grid_measure_cell(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                         const StyleCascade& styles, const RegionSequence& regions) {
  auto exact = [&](EngineContext& e) { return layout_grid_cell(cell, e, disambiguator, styles, regions); };
  if (regions.backlog.empty() || g_layouter.load(std::memory_order_relaxed) != flow_cell_layouter ||
      !g_first_region_measures.load(std::memory_order_relaxed))
    return exact(engine);
  const Hasher128 h = measured_cell_hash(cell, disambiguator, styles);
  const u128 first = flow::first_region_key(h, regions);
  std::shared_ptr<flow::FirstRegionCounts> counts = measured_counts().get(first);
  if (counts->plain.load(std::memory_order_relaxed) & flow::kFirstRegionsNotKept) return exact(engine);
  bool ran = false;
  const flow::FirstRegionsOptions options{g_repeated_height_measures.load(std::memory_order_relaxed),
                                          g_read_ahead_measures.load(std::memory_order_relaxed)};
  // Kept under its first regions, else under all of them: the cell's flow inside stores
  // nothing beside it.
  const LocatorKeys base = locator_keys(h, cell.locator);
  const u128 whole = flow::with_regions(base, regions).free;
  const bool kept = flow::memo_next_stored();
  std::optional<u128> stored;
  auto r = flow::memo_call_first_regions(measured_in_first_regions(), *counts, engine, first, regions, whole,
                                         LocatorQuestion{base.locator, false}, options,
                                         [&](EngineContext& e) {
                                           ran = true;
                                           MemoNextResultUnkept inner;
                                           return exact(e);
                                         },
                                         &stored);
  if (!ran) (r && r->frames.size() > 1 ? g_several_region_hits : g_first_region_hits).fetch_add(1, std::memory_order_relaxed);
  if (ran && stored == whole) flow::variants_keep(measured_in_first_regions(), measured_variants(), base.free, whole, kept);
  return r;
}

namespace {

LayoutMemoCache<Result<std::vector<CellMeasure>>>& cell_measures() {
  static LayoutMemoCache<Result<std::vector<CellMeasure>>> cache;
  return cache;
}

std::atomic<bool> g_measures_of_any_height{true};
std::atomic<std::uint64_t> g_frames_measured{0};
std::atomic<bool> g_lists_columns_alone{true};
std::atomic<std::uint64_t> g_lists_alone{0}, g_laid_again{0};

// While a cell is laid out to be measured in a width: whether the lists inside are given
// their columns alone, the measurements in no width it was begun in (none begun inside it
// reads its lists' widths alone), the height reads noted before it began, whether a list was
// given its columns alone and the height reads noted in sizing them.
struct AloneMeasure {
  bool on = false;
  std::size_t narrowest = 0;
  std::uint64_t reads_before = 0;
  bool given = false;
  std::uint64_t sizing_reads = 0;
};
thread_local AloneMeasure t_alone;

class ColumnsAlone {
 public:
  explicit ColumnsAlone(bool on) : outer_(std::exchange(t_alone, AloneMeasure{on, narrowest_depth(), memo_height_reads()})) {}
  ~ColumnsAlone() { t_alone = outer_; }
  ColumnsAlone(const ColumnsAlone&) = delete;
  ColumnsAlone& operator=(const ColumnsAlone&) = delete;

 private:
  AloneMeasure outer_;
};

// What a layout hands its sink, held back until it is known to be kept.
class HeldSink final : public EngineSink {
 public:
  void add_warning(SourceDiagnostic warning) override { held_.emplace_back(std::move(warning)); }
  void delay(DiagnosticList errors) override { held_.emplace_back(std::move(errors)); }
  void push_value(ScriptValue value, std::optional<Styles> styles) override {
    held_.emplace_back(TracedValue{std::move(value), std::move(styles)});
  }
  void hand_on(EngineSink& to) {
    for (auto& h : held_) {
      if (auto* w = std::get_if<SourceDiagnostic>(&h)) to.add_warning(std::move(*w));
      else if (auto* d = std::get_if<DiagnosticList>(&h)) to.delay(std::move(*d));
      else if (auto* v = std::get_if<TracedValue>(&h)) to.push_value(std::move(v->value), std::move(v->styles));
    }
    held_.clear();
  }

 private:
  std::vector<std::variant<SourceDiagnostic, DiagnosticList, TracedValue>> held_;
};

// The cell laid out to be measured: in a width, with the lists inside given their columns alone
// where nothing but their column sizing reads a height (what is laid out after a list, beside
// a float before it, is placed in the room it leaves).
Result<LayoutFragment> layout_to_measure(const ResolvedCell& cell, EngineContext& engine, const StyleCascade& styles,
                                         const RegionSequence& regions) {
  EngineSink* outer = as_engine_sink(engine.sink);
  const bool alone = outer && regions.size.x.v > 0 && g_lists_columns_alone.load(std::memory_order_relaxed);
  ColumnsAlone scope(alone);
  if (!alone) return layout_grid_cell(cell, engine, 0, styles, regions);
  HeldSink held;
  EngineContext tried = engine;
  tried.sink = &held;
  auto frag = layout_grid_cell(cell, tried, 0, styles, regions);
  if (!t_alone.given || memo_height_reads() - t_alone.reads_before == t_alone.sizing_reads) {
    held.hand_on(*outer);
    return frag;
  }
  g_laid_again.fetch_add(1, std::memory_order_relaxed);
  t_alone.on = false;
  return layout_grid_cell(cell, engine, 0, styles, regions);
}

// Whether `regions` are one region that neither expands nor breaks, whose height a measurement
// that read none of it (`MemoNote::ReadsRegionHeight`) gives the same sizes in at any height.
bool one_region_to_measure(const RegionSequence& regions) {
  return regions.backlog.empty() && !regions.last && !regions.expand.x && !regions.expand.y &&
         !std::isnan(regions.size.y.v) && !std::isnan(regions.full.v);
}

}  // namespace

Result<std::vector<CellMeasure>> grid_measure_cell_frames(const ResolvedCell& cell, EngineContext& engine,
                                                          const StyleCascade& styles, const RegionSequence& regions) {
  auto measure = [&](EngineContext& e) -> Result<std::vector<CellMeasure>> {
    g_frames_measured.fetch_add(1, std::memory_order_relaxed);
    std::optional<NarrowestMeasure> narrowest;
    if (regions.size.x.v == 0) narrowest.emplace();
    std::optional<Result<LayoutFragment>> laid;
    {
      // The lists given their columns alone end here: the sizes are those of a whole layout.
      MemoNotes notes(MemoNoteBits(~MemoNoteBits(MemoNote::HoldsColumnsAlone)));
      laid.emplace(layout_to_measure(cell, e, styles, regions));
    }
    Result<LayoutFragment>& frag = *laid;
    if (!frag) return std::unexpected(std::move(frag.error()));
    std::vector<CellMeasure> out;
    out.reserve(frag->frames.size());
    for (const Frame& f : frag->frames) {
      DrawnReach reach = frame_drawn_reach(f);
      reach.top = reach.bottom = 0;
      out.push_back({frame_width(f), reach});
    }
    return out;
  };
  if (g_layouter.load(std::memory_order_relaxed) != flow_cell_layouter || !memo_usable(engine)) return measure(engine);
  Hasher128 h;
  h.write_u64(0x63656c6c73697a65ULL);  // a key of its own kind
  hash_content(cell.body, h, true);
  hash_style_cascade(styles, h);
  const LocatorKeys base = locator_keys(h, cell.locator);
  const LocatorKeys exact = flow::with_regions(base, regions);
  // In one region that neither expands nor breaks, a measurement that read nothing of its
  // height is kept under the width alone and serves every height: the room the notes of each
  // try of a page leave, the heights of the regions the grid around it is laid out in. Content
  // placed by the height alone (`MemoNote::PlacesByRegionHeight`) only moves up or down, which
  // the measurement keeps nothing of.
  const bool any_height = one_region_to_measure(regions) && g_measures_of_any_height.load(std::memory_order_relaxed);
  Hasher128 w;
  w.write_u128(base.free);
  w.write_u64(0x616e79686569676bULL);
  flow::feed_width(w, regions.size.x);
  const u128 keys[2] = {w.finish(), exact.free};
  LocatorQuestion locator{base.locator, false};
  bool read_height = true;
  MemoResultsKept kept;
  return memo_call_rekeyed(
      cell_measures(), engine, any_height ? std::span<const u128>(keys, 2) : std::span<const u128>(keys + 1, 1),
      [&](EngineContext& e) {
        MemoNotes inner;
        MemoResultsUnkept unkept;
        std::optional<MemoProvisional> provisional;
        if (g_measured_nested.load(std::memory_order_relaxed)) provisional.emplace();
        auto r = measure(e);
        if (provisional) provisional->settle(e.introspector && e.introspector->asked());
        locator.drew = inner.has(MemoNote::DrawsLocation);
        read_height = inner.has(MemoNote::ReadsRegionHeight);
        return r;
      },
      [&](const Result<std::vector<CellMeasure>>&, bool) -> std::optional<u128> {
        return any_height && !read_height ? keys[0] : keys[1];
      },
      AcceptAnyResult{}, &locator);
}

bool grid_lists_columns_alone() { return t_alone.on && narrowest_depth() == t_alone.narrowest; }
void grid_list_given_columns_alone(std::uint64_t sizing_reads) {
  g_lists_alone.fetch_add(1, std::memory_order_relaxed);
  t_alone.given = true;
  t_alone.sizing_reads += sizing_reads;
  memo_note(MemoNote::HoldsColumnsAlone);
}
bool grid_keep_lists_columns_alone(bool on) { return g_lists_columns_alone.exchange(on); }
std::uint64_t grid_lists_given_columns_alone() { return g_lists_alone.load(std::memory_order_relaxed); }
std::uint64_t grid_measures_laid_again() { return g_laid_again.load(std::memory_order_relaxed); }
bool grid_keep_first_region_measures(bool on) { return g_first_region_measures.exchange(on); }
bool grid_keep_measured_nested(bool on) { return g_measured_nested.exchange(on); }
bool grid_keep_measures_of_any_height(bool on) { return g_measures_of_any_height.exchange(on); }
std::uint64_t grid_cell_frames_measured() { return g_frames_measured.load(std::memory_order_relaxed); }
bool grid_keep_repeated_height_measures(bool on) { return g_repeated_height_measures.exchange(on); }
bool grid_keep_read_ahead_measures(bool on) { return g_read_ahead_measures.exchange(on); }
std::uint64_t grid_first_region_measure_hits() { return g_first_region_hits.load(std::memory_order_relaxed); }
std::uint64_t grid_several_region_measure_hits() { return g_several_region_hits.load(std::memory_order_relaxed); }

bool grid_cells_laid_out_by_flow() { return g_layouter.load(std::memory_order_relaxed) == flow_cell_layouter; }

GridCellLayouter grid_set_cell_layouter(GridCellLayouter layouter) {
  return g_layouter.exchange(layouter ? layouter : flow_cell_layouter);
}

}  // namespace setmark
