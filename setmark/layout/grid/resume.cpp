// A grid (a table, a list) laid out as far as its frames are asked for, keeping its state at the first row of
// each region, so that a layout over regions whose first heights are the same goes on from
// there instead of from the first row, and at the last row laid out in each of its latest
// regions, so that one over regions that first differ after such a region goes on from there
// instead of laying that region's rows out again.
#include "layout/grid/resume.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include "layout/grid/cellgrid.hpp"
#include "layout/grid/grid.hpp"
#include "layout/grid/layouter.hpp"
#include "library/foundations/element_table.hpp"

namespace setmark {

namespace {

using flow::regions_height_at;

std::atomic<std::uint64_t> g_checkpoint_regions{0};
std::atomic<std::uint64_t> g_rows_run{0};
std::atomic<bool> g_row_states{true};

// What `grid_tallest_region` gives once `i` regions are finished.
AbsLength tallest_from(const RegionSequence& r, std::size_t i) {
  // Past a backlog without a last height, the regions keep the height of the last one.
  auto at = regions_height_at(r, i);
  AbsLength tallest = i == 0 ? r.full : at ? *at : r.backlog.empty() ? r.full : r.backlog.back();
  for (std::size_t j = i; j < r.backlog.size(); ++j) scalar_max_assign(tallest, r.backlog[j]);
  if (r.last) scalar_max_assign(tallest, *r.last);
  return tallest;
}

// The run's regions before `taken` are handed on as frames and stand empty in its state: the
// checkpoint keeps only those after them, so that one per region does not grow with the
// regions before it.
struct Checkpoint {
  GridRun run;
  GridRegionReads reads;
  std::size_t taken = 0;  // the frames final at this state
  bool row = false;        // kept after a row of its region, not at its first
  // The regions finished at this state.
  std::size_t finished() const { return taken + run.s.finished_frames.size(); }
};

// How many of the latest regions keep their state at their last row.
constexpr std::size_t kRowStateRegions = 4;

class GridSession final : public flow::CheckpointedLayout<Checkpoint> {
 public:
  GridSession(std::shared_ptr<const ResolvedGrid> grid, const RegionSequence& regions)
      : grid_(std::move(grid)), regions_(regions) {}

  // Sizes the columns: the run stands before its first row.
  Result<void> begin(GridLayoutState state, EngineContext& engine) {
    run_.s = std::move(state);
    run_.s.reads = &reads_;
    run_.s.cell_sessions = std::make_shared<GridCellSessions>();
    return grid_run_begin(run_, engine);
  }

  Result<void> extend(EngineContext& engine, std::size_t count) override {
    while (!done_ && out_.size() < count) {
      if (grid_run_rows_done(run_)) {
        if (auto r = grid_run_end(run_, engine); !r) return r;
        take_frames(true);
        done_ = true;
        break;
      }
      const std::size_t region = run_.s.finished_frames.size();
      if (!reads_.unbounded && (checkpoints_.empty() || checkpoints_.back()->finished() < region)) {
        reads_.far = std::max(reads_.far, region);
        checkpoints_.push_back(state_now());
        grid_cell_sessions_reached(*run_.s.cell_sessions, region, earliest_open_row());
        drop_row_state(region);
      } else if (!reads_.unbounded && g_row_states.load(std::memory_order_relaxed)) {
        // The region's state at its latest row replaces the one at the row before.
        auto c = state_now();
        c->row = true;
        if (checkpoints_.back()->row)
          checkpoints_.back() = std::move(c);
        else
          checkpoints_.push_back(std::move(c));
      }
      if (auto r = grid_run_row(run_, engine); !r) return r;
      g_rows_run.fetch_add(1, std::memory_order_relaxed);
      take_frames(false);
    }
    return {};
  }
  std::size_t reads_far() const override { return far_read(reads_.unbounded, reads_.far); }
  // The first row the run has yet to finish: the one it lays out a region at a time, a rowspan
  // still open, or the next.
  std::size_t earliest_open_row() const {
    std::size_t y = run_.y;
    if (run_.s.row_pieces) y = std::min(y, run_.s.row_pieces->y);
    for (const PendingRowspan& p : run_.s.pending_rowspans) y = std::min(y, p.y);
    return y;
  }
  bool reads_beyond() const override { return reads_.beyond; }
  // Rows placed in the region under way draw in a later frame, as does what the cells of a row
  // laid out a region at a time have yet to lay out.
  bool draws_pending() const override {
    if (done_) return false;
    for (const PlacedRow& r : run_.s.region_rows)
      if (!r.fractional && frame_entry_count(r.frame) != 0) return true;
    if (run_.s.row_pieces)
      for (const GridRowPieces::Cell& c : run_.s.row_pieces->cells)
        if ((c.layout && c.layout->draws_pending()) || (c.measure && c.measure->draws_pending())) return true;
    return false;
  }
  // Its columns sized, every region it finishes is as wide; only a header or footer that does
  // not fit leaves empty regions.
  std::optional<AbsLength> uniform_width() const override {
    if (grid_->header || grid_->footer) return std::nullopt;
    const GridLayoutState& s = run_.s;
    return s.wider_than_region ? s.width : scalar_min(s.initial_size.x, s.width);
  }

  std::unique_ptr<flow::ResumableLayout> resume(const RegionSequence& regions) const override {
    // The grid sets its own expansion, so the regions' flags do not count.
    if (!flow::regions_resume_alike(regions, regions_)) return nullptr;
    // The latest state whose reads the new regions answer alike.
    const std::size_t alike = flow::regions_read_alike_count(regions, regions_);
    return resume_latest(
        regions, [&](const Checkpoint& c) { return holds(c.reads, regions, alike); },
        [](const Checkpoint& c) { return c.finished(); },
        [&](const Checkpoint& c, RegionHeights backlog) {
          auto next = std::make_unique<GridSession>(grid_, regions);
          next->run_ = c.run;
          GridLayoutState& s = next->run_.s;
          s.finished_frames.insert(s.finished_frames.begin(), c.taken, Frame{});
          s.finished_row_lists.insert(s.finished_row_lists.begin(), c.taken, std::vector<RegionRowEntry>{});
          next->reads_ = c.reads;
          next->run_.s.reads = &next->reads_;
          next->run_.s.regions.backlog = std::move(backlog);
          grid_row_pieces_resumed(next->run_.s);
          return next;
        },
        [](const Checkpoint& c) { return c.taken; });
  }

 private:
  // Whether the regions read up to a state are the same in `regions`, whose first `alike` read
  // alike.
  bool holds(const GridRegionReads& reads, const RegionSequence& regions, std::size_t alike) const {
    if (reads.unbounded || reads.far >= alike) return false;
    if (reads.beyond && !flow::regions_tallest_after_alike(regions, regions_, reads.far)) return false;
    for (auto [region, tallest] : reads.tallest)
      if (tallest_from(regions, region).v != tallest.v) return false;
    return true;
  }

  // The regions finished since the last call, decorated: every one but the last of the grid
  // is final once it is finished and no open rowspan started in it, or drew into it already
  // (a rowspan draws into the regions of its rows when its last row is placed, or region by
  // region with its last row's pieces). Their rows and frames are needed no more, nor kept by
  // the states.
  void take_frames(bool all) {
    std::vector<Frame>& finished = run_.s.finished_frames;
    std::size_t final_count = finished.size();
    for (const PendingRowspan& p : run_.s.pending_rowspans)
      if (p.start_region != kUnknownRegion) final_count = std::min(final_count, p.start_region + p.drawn);
    while (out_.size() < final_count) {
      std::size_t i = out_.size();
      Frame f = std::exchange(finished[i], Frame{});
      grid_run_decorate(run_, f, i, all && i + 1 == finished.size());
      std::vector<RegionRowEntry>().swap(run_.s.finished_row_lists[i]);
      out_.push_back(std::move(f));
    }
  }

  // A checkpoint of the run as it stands.
  std::shared_ptr<Checkpoint> state_now() {
    // A resumed grid takes the backlog of its own regions, so the state keeps none.
    RegionHeights backlog = std::move(run_.s.regions.backlog);
    auto c = std::make_shared<Checkpoint>(Checkpoint{state_after_taken(), reads_, out_.size()});
    run_.s.regions.backlog = std::move(backlog);
    c->run.s.reads = nullptr;
    grid_row_pieces_kept(c->run.s);
    return c;
  }

  // Lets go of the state at the last row of the region `kRowStateRegions` before `region`,
  // which lies among the last states.
  void drop_row_state(std::size_t region) {
    if (region < kRowStateRegions) return;
    const std::size_t old = region - kRowStateRegions;
    for (auto it = checkpoints_.end(); it != checkpoints_.begin();) {
      --it;
      if ((*it)->finished() < old) break;
      if ((*it)->row && (*it)->finished() == old) {
        checkpoints_.erase(it);
        break;
      }
    }
  }

  // A copy of the run without the regions handed on as frames, which stand empty in it.
  GridRun state_after_taken() {
    const auto taken = std::ptrdiff_t(out_.size());
    std::vector<Frame> frames = std::move(run_.s.finished_frames);
    std::vector<std::vector<RegionRowEntry>> rows = std::move(run_.s.finished_row_lists);
    GridRun copy = run_;
    g_checkpoint_regions.fetch_add(frames.size() - std::size_t(taken), std::memory_order_relaxed);
    copy.s.finished_frames.assign(frames.begin() + taken, frames.end());
    copy.s.finished_row_lists.assign(rows.begin() + taken, rows.end());
    run_.s.finished_frames = std::move(frames);
    run_.s.finished_row_lists = std::move(rows);
    return copy;
  }

  std::shared_ptr<const ResolvedGrid> grid_;
  RegionSequence regions_;
  GridRun run_;
  GridRegionReads reads_;
};

}  // namespace

std::uint64_t grid_checkpoint_regions_copied() { return g_checkpoint_regions.load(std::memory_order_relaxed); }
std::uint64_t grid_session_rows_run() { return g_rows_run.load(std::memory_order_relaxed); }
bool grid_keep_row_states(bool on) { return g_row_states.exchange(on); }

Result<std::unique_ptr<flow::ResumableLayout>> grid_resumable_body(const Content& element, EngineContext& engine,
                                                                   const Locator& locator, const StyleCascade& styles,
                                                                   const RegionSequence& regions) {
  using None = std::unique_ptr<flow::ResumableLayout>;
  static const TableElementKind& table = layout_element_kind("global", "table");
  static const TableElementKind& grid = layout_element_kind("global", "grid");
  static const TableElementKind& list = layout_element_kind("global", "list");
  static const TableElementKind& enumeration = layout_element_kind("global", "enum");
  std::shared_ptr<const ResolvedGrid> shared;
  if (table.is(element) || grid.is(element)) {
    auto resolved = grid_to_cellgrid(element, engine, locator, styles, table.is(element));
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    shared = std::make_shared<const ResolvedGrid>(std::move(*resolved));
  } else if (list.is(element) || enumeration.is(element)) {
    auto kept = list_grid_of(element, engine, locator, styles);
    if (!kept) return std::unexpected(std::move(kept.error()));
    shared = std::move(*kept);
  } else {
    return None{};
  }
  auto session = std::make_unique<GridSession>(shared, regions);
  if (auto r = session->begin(grid_layout_state_new(*shared, regions, styles, element.span), engine); !r)
    return std::unexpected(std::move(r.error()));
  return session;
}

}  // namespace setmark
