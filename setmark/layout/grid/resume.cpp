// A grid (a table, a list) laid out as far as its frames are asked for, keeping its state at the first row of
// each region, so that a layout over regions whose first heights are the same goes on from
// there instead of from the first row.
#include "layout/grid/resume.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include "layout/grid/cellgrid.hpp"
#include "layout/grid/grid.hpp"
#include "layout/grid/layouter.hpp"
#include "layout/inline/inline.hpp"
#include "library/layout/memo_keys.hpp"
#include "library/foundations/element_table.hpp"

namespace setmark {

namespace {

using flow::regions_height_at;

std::atomic<std::uint64_t> g_checkpoint_regions{0};
// Grids begun from their first row inside a cell laid out through its grid's sessions.
std::atomic<std::uint64_t> g_inner_begun{0};
// Off: with the slot's cells' layouts shared, an item written once ran slower and larger than
// with grids begun afresh, though four times it ran in a tenth of a second.
std::atomic<bool> g_keep_inner{false};

// The innermost cell being laid out through its grid's kept layouts on this thread.
thread_local GridInnerSessions* t_inner = nullptr;
// How many of a slot's layouts, the latest first, a grid begun again tries to go on from.
constexpr std::size_t kTriedLayouts = 4;
// How many ended layouts of a grid its slot keeps.
constexpr std::size_t kLeftLayouts = 4;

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
  // The regions finished at this state.
  std::size_t finished() const { return taken + run.s.finished_frames.size(); }
};

class GridSession;

}  // namespace

// A copy of a style chain that owns its links and entries: the chain a grid is begun with is
// borrowed from its caller, whom what the grid leaves in a slot outlives. It hashes as the
// chain it copies.
struct OwnedStyles {
  std::vector<Styles> lists;
  std::vector<StyleCascade> links;  // innermost first
  explicit OwnedStyles(const StyleCascade& chain) {
    std::size_t n = 0;
    for (const StyleCascade* l = &chain; l; l = l->outer) ++n;
    lists.reserve(n);
    links.reserve(n);
    for (const StyleCascade* l = &chain; l; l = l->outer) {
      lists.push_back(styles_from_entries(std::vector<StyleEntry>(l->entries, l->entries + l->count)));
      links.push_back(
          StyleCascade{l->count ? styles_entries(lists.back()).data() : nullptr, l->count, nullptr, l->fields});
    }
    for (std::size_t i = 0; i + 1 < n; ++i) links[i].outer = &links[i + 1];
  }
  const StyleCascade& chain() const { return links.front(); }
};

// What the layouts of a grid begun inside a grid's cell leave there: its layouts alive and the
// latest to end, which a layout begun again goes on from where they hold, with their cells'
// layouts.
struct GridInnerSlot {
  std::shared_ptr<const OwnedStyles> styles;  // set by the first grid begun here
  // The cells' layouts every layout begun here shares: those over regions of a few kinds take
  // turns there, so each cell keeps a few variants more than one grid's.
  std::shared_ptr<GridCellSessions> cells = [] {
    auto c = std::make_shared<GridCellSessions>();
    c->layouts_sharing = 3;
    return c;
  }();
  // The latest first; layouts over regions of a few kinds take turns there.
  std::vector<std::unique_ptr<GridSession>> left;
  // Its layouts alive, the latest begun or resumed last.
  std::vector<const GridSession*> live;
};

namespace {

class GridSession final : public flow::CheckpointedLayout<Checkpoint> {
 public:
  GridSession(std::shared_ptr<const ResolvedGrid> grid, const RegionSequence& regions)
      : grid_(std::move(grid)), regions_(regions) {}
  GridSession(const GridSession&) = delete;
  GridSession& operator=(const GridSession&) = delete;
  // Ending, it leaves its states in its slot for the next layout of its grid there.
  ~GridSession() override {
    auto slot = slot_.lock();
    if (!slot) return;
    if (auto at = std::find(slot->live.rbegin(), slot->live.rend(), this); at != slot->live.rend())
      slot->live.erase(std::next(at).base());
    // One resumed and let go unextended holds nothing its origin does not.
    if (checkpoints_.empty() || !extended_) return;
    auto left = std::make_unique<GridSession>(grid_, regions_);
    left->styles_ = styles_;
    left->run_ = std::move(run_);
    left->reads_ = reads_;
    left->run_.s.reads = &left->reads_;
    left->checkpoints_ = std::move(checkpoints_);
    left->out_ = std::move(out_);
    left->shared_ = shared_;
    left->done_ = done_;
    slot->left.insert(slot->left.begin(), std::move(left));
    if (slot->left.size() > kLeftLayouts) slot->left.pop_back();
  }
  // Whether the regions are of the kind it may resume over.
  bool resumes_over(const RegionSequence& regions) const {
    return !checkpoints_.empty() && flow::regions_resume_alike(regions, regions_);
  }
  // Where it leaves its states when it ends; the slot's styles are its own.
  void leave_in(const std::shared_ptr<GridInnerSlot>& slot) {
    if (slot_.lock() == slot) return;
    slot_ = slot;
    styles_ = slot->styles;
    run_.s.styles = styles_->chain();
    slot->live.push_back(this);
  }

  // Sizes the columns: the run stands before its first row; it leaves its states in `slot`.
  Result<void> begin(GridLayoutState state, const std::shared_ptr<GridInnerSlot>& slot, EngineContext& engine) {
    run_.s = std::move(state);
    if (slot) leave_in(slot);
    run_.s.reads = &reads_;
    // Begun through a slot, the cells' layouts of those begun there before.
    run_.s.cell_sessions = slot ? slot->cells : std::make_shared<GridCellSessions>();
    return grid_run_begin(run_, engine);
  }

  Result<void> extend(EngineContext& engine, std::size_t count) override {
    extended_ = true;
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
        // A resumed grid takes the backlog of its own regions, so the state keeps none.
        RegionHeights backlog = std::move(run_.s.regions.backlog);
        auto c = std::make_shared<Checkpoint>(Checkpoint{state_after_taken(), reads_, out_.size()});
        run_.s.regions.backlog = std::move(backlog);
        c->run.s.reads = nullptr;
        grid_row_pieces_kept(c->run.s);
        checkpoints_.push_back(std::move(c));
        grid_cell_sessions_reached(*run_.s.cell_sessions, region, earliest_open_row());
      }
      if (auto r = grid_run_row(run_, engine); !r) return r;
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
          next->styles_ = styles_;
          if (auto slot = slot_.lock()) next->leave_in(slot);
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

  // What its styles borrow, where it was begun through a slot (outlives the rest).
  std::shared_ptr<const OwnedStyles> styles_;
  std::shared_ptr<const ResolvedGrid> grid_;
  RegionSequence regions_;
  GridRun run_;
  GridRegionReads reads_;
  std::weak_ptr<GridInnerSlot> slot_;
  bool extended_ = false;  // laid out further since it was begun or resumed
};

// What a grid's cells' layouts depend on beside their regions, which each resume compares:
// the grid, its styles, its locator and its cells', its regions' width, height and expansion,
// and whether it is laid out to measure.
u128 inner_grid_key(const Content& element, const ResolvedGrid& grid, const Locator& locator,
                    const StyleCascade& styles, const RegionSequence& regions) {
  Hasher128 h;
  h.write_u64(0x696e6e657267726aULL);  // a key of its own kind
  hash_content(element, h, true);
  hash_style_cascade(styles, h);
  feed_locator(h, locator);
  h.write_f64(regions.size.x.v);
  h.write_f64(regions.full.v);
  h.write_bool(regions.expand.x);
  h.write_bool(regions.expand.y);
  h.write_bool(grid_measuring_columns());
  h.write_bool(measuring_narrowest());
  h.write_length_prefix(grid.entries.size());
  for (const GridEntry& e : grid.entries)
    if (const auto* cell = std::get_if<ResolvedCell>(&e)) h.write_u128(cell->locator.local);
  return h.finish();
}

}  // namespace

GridInnerSessions::GridInnerSessions(GridCellSessions& owner, const EngineContext& engine)
    : outer_(std::exchange(t_inner, this)),
      owner_(owner),
      world_(engine.world),
      sink_(engine.sink),
      introspector_(engine.introspector) {}

GridInnerSessions::~GridInnerSessions() { t_inner = outer_; }

std::shared_ptr<GridInnerSlot> grid_inner_slot(const EngineContext& engine, const std::function<u128()>& key) {
  GridInnerSessions* at = t_inner;
  if (!at || !g_keep_inner.load(std::memory_order_relaxed) || at->world_ != engine.world ||
      at->sink_ != engine.sink || at->introspector_ != engine.introspector)
    return nullptr;
  const u128 k = key();
  std::vector<GridCellSessions::Inner>& inner = at->owner_.inner;
  auto found = std::find_if(inner.begin(), inner.end(), [&](const auto& i) { return i.key == k; });
  if (found == inner.end()) {
    if (inner.size() >= kKeptInnerGrids) inner.pop_back();
    found = inner.insert(inner.begin(), {k, std::make_shared<GridInnerSlot>()});
  } else {
    std::rotate(inner.begin(), found, found + 1);
    found = inner.begin();
  }
  return found->slot;
}

bool grid_keep_inner_cell_sessions(bool on) { return g_keep_inner.exchange(on); }

std::uint64_t grid_checkpoint_regions_copied() { return g_checkpoint_regions.load(std::memory_order_relaxed); }
std::uint64_t grid_inner_layouts_begun() { return g_inner_begun.load(std::memory_order_relaxed); }

Result<std::unique_ptr<flow::ResumableLayout>> grid_resumable_body(const Content& element, EngineContext& engine,
                                                                   const Locator& locator, const StyleCascade& styles,
                                                                   const RegionSequence& regions) {
  using None = std::unique_ptr<flow::ResumableLayout>;
  static const TableElementKind& table = layout_element_kind("global", "table");
  static const TableElementKind& grid = layout_element_kind("global", "grid");
  static const TableElementKind& list = layout_element_kind("global", "list");
  static const TableElementKind& enumeration = layout_element_kind("global", "enum");
  Result<ResolvedGrid> resolved = std::unexpected(DiagnosticList{});
  if (table.is(element) || grid.is(element))
    resolved = grid_to_cellgrid(element, engine, locator, styles, table.is(element));
  else if (list.is(element))
    resolved = list_to_grid(element, engine, locator, styles);
  else if (enumeration.is(element))
    resolved = enum_to_grid(element, engine, locator, styles);
  else
    return None{};
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  auto shared = std::make_shared<const ResolvedGrid>(std::move(*resolved));
  auto slot = grid_inner_slot(engine, [&] { return inner_grid_key(element, *shared, locator, styles, regions); });
  if (slot && !slot->styles) slot->styles = std::make_shared<const OwnedStyles>(styles);
  if (slot) {
    // Of the latest few layouts alive or left over regions of the same kind, the one that goes
    // on from the furthest state (found first: a layout resumed joins those alive, and one let
    // go leaves them).
    std::vector<const GridSession*> tried;
    auto consider = [&](const GridSession& from) {
      if (tried.size() < kTriedLayouts && from.resumes_over(regions)) tried.push_back(&from);
    };
    for (std::size_t i = slot->live.size(); i-- > 0 && tried.size() < kTriedLayouts;) consider(*slot->live[i]);
    for (const auto& l : slot->left) consider(*l);
    std::vector<std::unique_ptr<flow::ResumableLayout>> resumed;
    for (const GridSession* from : tried)
      if (auto r = from->resume(regions)) resumed.push_back(std::move(r));
    std::unique_ptr<flow::ResumableLayout> best;
    for (auto& r : resumed)
      if (!best || r->shared() > best->shared()) best = std::move(r);
    if (best) {
      static_cast<GridSession&>(*best).leave_in(slot);
      return best;
    }
  }
  if (t_inner) g_inner_begun.fetch_add(1, std::memory_order_relaxed);
  auto session = std::make_unique<GridSession>(shared, regions);
  const StyleCascade& own = slot ? slot->styles->chain() : styles;
  if (auto r = session->begin(grid_layout_state_new(*shared, regions, own, element.span), slot, engine); !r)
    return std::unexpected(std::move(r.error()));
  return session;
}

}  // namespace setmark
