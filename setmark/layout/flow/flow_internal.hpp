// The records flow layout shares between its steps: the pieces collection makes, the
// per-piece caches, the configuration and progress of one flow, and the composer that
// distribution calls back into.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "layout/flow/flow.hpp"
#include "layout/flow/shared_log.hpp"
#include "layout/inline/inline.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/regions.hpp"
#include "library/layout/length.hpp"
#include "library/model/par_settings.hpp"
#include "utils/memo_notes.hpp"
#include "utils/stable_list.hpp"

namespace setmark::flow {

// 0 never collapses; higher values are weaker.
using SpacingWeakness = std::uint8_t;
inline constexpr SpacingWeakness kWeakV = 1;
inline constexpr SpacingWeakness kWeakBlockSet = 3;
inline constexpr SpacingWeakness kWeakParagraph = 4;
inline constexpr SpacingWeakness kWeakLeading = 5;

// A one-entry cache keyed by the hash of the last input.
template <class T>
struct PieceCache {
  bool borrowed = false;
  u128 key = 0;
  std::optional<Result<T>> state;
};

struct LinePiece {
  Frame frame;
  AbsLength need;
  Axes<AxisAlignment> align;
};

struct SingleBlockPiece {
  std::optional<Fraction> fr;
  Locator locator;
  PieceCache<Frame> cache;
  Content element;
  StyleCascade styles;
  Axes<AxisAlignment> align;
  bool sticky = false;
  bool alone = false;
};

struct RestSession;

struct MultiBlockPiece {
  PieceCache<LayoutFragment> cache;
  // The marks of the cached fragment's leading frames: `marks[i]` covers its first i frames.
  std::vector<Hasher128> marks;
  // The entry the cache held before its last change, with its marks: a rest that continues
  // an earlier layout asks for it and for the relaid one in turn, region after region.
  struct Spare {
    u128 key = 0;
    std::optional<Result<LayoutFragment>> state;
    std::vector<Hasher128> marks;
    MemoNoteBits later = 0;
  } spare;
  // What the cached layout read of later regions beyond those it took (its notes of them).
  MemoNoteBits later = 0;
  // Whether a resumable layout of it was refused: its rests are laid out whole.
  bool whole_only = false;
  // The resumable layout of its latest first region, which a flow gone back to a position
  // before the block resumes over its new regions instead of laying the block out anew.
  std::shared_ptr<RestSession> begun;
  // Whether a first region of it was composed in a resumable flow already.
  bool asked_first = false;
  // Whether its flow goes on from layout to layout (a page run's, a resumable flow's), so
  // that a resumable layout of a body that is a flow lives on; one in a flow laid out whole
  // would die with that layout, and the memoised whole layout serves better.
  bool lasting = false;
  // Whether a layout of it warned of a frame inside it overflowing its region.
  bool overflow_within = false;
  Locator locator;
  StyleCascade styles;
  Content element;
  Axes<AxisAlignment> align;
  bool sticky = false;
  bool alone = false;
};

enum class PlaceScope : std::uint8_t { Column = 0, Parent = 1 };
// A placed element's vertical alignment: auto, none (horizontal only) or a side.
struct PlaceAlignY {
  enum Kind : std::uint8_t { Auto = 0, None = 1, Set = 2 } kind = Auto;
  AxisAlignment align = AxisAlignment::Start;
};

struct PlacedPiece {
  Relative dx, dy;  // em parts resolved
  Locator locator;
  PieceCache<Frame> cache;
  AbsLength clearance;
  StyleCascade styles;
  Content element;
  std::optional<Alignment> alignment;  // nothing: auto
  PlaceAlignY align_y;
  AxisAlignment align_x = AxisAlignment::Center;
  PlaceScope scope = PlaceScope::Column;
  bool floating = false;
  Styles align_styles;  // the alignment its body is laid out with
};

enum class PieceKind : std::uint8_t {
  Tag = 0, Spacing = 1, FrSpacing = 2, Line = 3, SingleBlock = 4, MultiBlock = 5, Placement = 6, Flush = 7,
  ColBreak = 8,
};

struct FlowPiece {
  PieceKind kind = PieceKind::Flush;
  std::uint8_t byte = 0;  // spacing: weakness; column break: weak
  double ratio = 0;       // spacing: relative part, fractional spacing: the fraction
  AbsLength abs;          // spacing: absolute part
  void* ref = nullptr;    // the record of tags, lines, blocks and placements

  const Tag* tag() const { return static_cast<const Tag*>(ref); }
  LinePiece* line() const { return static_cast<LinePiece*>(ref); }
  SingleBlockPiece* single() const { return static_cast<SingleBlockPiece*>(ref); }
  MultiBlockPiece* multi() const { return static_cast<MultiBlockPiece*>(ref); }
  PlacedPiece* placed() const { return static_cast<PlacedPiece*>(ref); }
};

// Holds the piece records of one flow, in lists that never move what they hold.
struct FlowArena {
  StableList<Tag> tags;
  StableList<LinePiece> lines;
  StableList<SingleBlockPiece> singles;
  StableList<MultiBlockPiece> multis;
  StableList<PlacedPiece> placed;
  StableList<StyleCascade> links;
  StableList<Styles> styles;
};

// A breakable layout whose frames are laid out as they are asked for, and which can go on
// over other regions from its latest state that did not depend on where those differ.
class ResumableLayout {
 public:
  virtual ~ResumableLayout() = default;
  // Lays out until `count` frames are final, or all are.
  virtual Result<void> extend(EngineContext& engine, std::size_t count) = 0;
  virtual const std::vector<Frame>& frames() const = 0;
  virtual bool done() const = 0;
  // The layout over `regions` from the latest such state, or null; its first `shared()`
  // frames are this layout's.
  virtual std::unique_ptr<ResumableLayout> resume(const RegionSequence& regions) const = 0;
  // As `resume`, over regions that differ from its own in whether they are filled or in their
  // last height: from the latest state where nothing under way depends on those, and whose
  // frames before it fill the new regions' heights; null where there is none.
  virtual std::unique_ptr<ResumableLayout> resume_filling(const RegionSequence&) const { return nullptr; }
  // Whether a layout over such regions can go on from every state it kept so far, where they
  // read alike.
  virtual bool resumes_filling(const RegionSequence&) const { return false; }
  virtual std::size_t shared() const = 0;
  // How many of its first frames hold what those of the layout it was resumed from held, once
  // laid out as far as they are asked: a layout that decides its frames' width over all its
  // regions knows it only then.
  virtual std::size_t held_alike() const { return shared(); }
  // The furthest of its regions whose height it read so far (counted from 0), or the
  // largest value where it cannot tell.
  virtual std::size_t reads_far() const { return std::numeric_limits<std::size_t>::max(); }
  // Whether it also read the tallest of the regions after that one.
  virtual bool reads_beyond() const { return false; }
  // The width that every frame it lays out has, where that is known before they are laid out.
  virtual std::optional<AbsLength> uniform_width() const { return std::nullopt; }
  // What its frames so far read apart from a decision over all its regions (the width of a
  // block of its widest frame): over regions read alike that far, a layout resumed that
  // decides as this one gives the same frames.
  virtual std::size_t frames_read_far() const { return reads_far(); }
  virtual bool frames_read_beyond() const { return reads_beyond(); }
  // Whether, laid out as far as asked, it decided as the layout it was resumed from.
  virtual bool decided_alike() const { return true; }
  // Whether what is left to lay out holds something that draws, over whatever regions follow
  // (false where it cannot tell).
  virtual bool draws_pending() const { return false; }
};
// Region i of a sequence: 0 the current one, then the backlog, then the last height.
std::optional<AbsLength> regions_height_at(const RegionSequence& r, std::size_t i);
bool same_height(std::optional<AbsLength> a, std::optional<AbsLength> b);
// How many regions of two sequences from the first on have the same heights, each one in the
// backlog of both or of neither (the largest value where all do): what a layout that read
// regions 0 to `far` of one found is the same in the other when `far` is below it.
std::size_t regions_read_alike_count(const RegionSequence& a, const RegionSequence& b);
// Whether the tallest of the regions after region `far` is the same in both (none in both
// counts as the same).
bool regions_tallest_after_alike(const RegionSequence& a, const RegionSequence& b, std::size_t far);
// Whether a layout over `from` may go on over `regions` at all: the same width, full height
// and last height (or none in both).
bool regions_resume_alike(const RegionSequence& regions, const RegionSequence& from);

// A resumable layout that keeps a checkpoint at the start of each region (where it stands
// and what it read up to there) and the frames it laid out.
template <class Checkpoint>
class CheckpointedLayout : public ResumableLayout {
 public:
  const std::vector<Frame>& frames() const override { return out_; }
  bool done() const override { return done_; }
  std::size_t shared() const override { return shared_; }

 protected:
  // The latest checkpoint that `holds` accepts, made a layout by `make` from the checkpoint
  // and the backlog of `regions` from the region it starts (`region_of`) on: that layout keeps
  // the checkpoints up to this one and the frames before its region that were final at the
  // checkpoint (`final_of`: a grid's region stays open while a rowspan begun in it runs on).
  template <class Holds, class RegionOf, class Make, class FinalOf>
  std::unique_ptr<ResumableLayout> resume_latest(const RegionSequence& regions, Holds&& holds, RegionOf&& region_of,
                                                 Make&& make, FinalOf&& final_of) const {
    for (std::size_t k = checkpoints_.size(); k-- > 0;) {
      const Checkpoint& c = *checkpoints_[k];
      if (!holds(c)) continue;
      const std::size_t region = region_of(c);
      auto next = make(c, regions.backlog.from(region));
      CheckpointedLayout& n = *next;
      n.checkpoints_.assign(checkpoints_.begin(), checkpoints_.begin() + std::ptrdiff_t(k + 1));
      n.shared_ = std::min({region, out_.size(), std::size_t(final_of(c))});
      n.out_.assign(out_.begin(), out_.begin() + std::ptrdiff_t(n.shared_));
      return next;
    }
    return nullptr;
  }
  // What `reads_far` gives for reads up to region `far`.
  std::size_t far_read(bool unbounded, std::size_t far) const {
    return unbounded ? std::numeric_limits<std::size_t>::max() : std::max(far, out_.size());
  }

  std::vector<std::shared_ptr<const Checkpoint>> checkpoints_;
  std::vector<Frame> out_;
  std::size_t shared_ = 0;
  bool done_ = false;
};

// The layout of a block body callback's element over the regions as a resumable layout, or
// null where that layout cannot be one. Added by the layouters that can (the grid, padding).
using ResumableBodyFn = Result<std::unique_ptr<ResumableLayout>> (*)(const Content& element, EngineContext& engine,
                                                                     const Locator& locator,
                                                                     const StyleCascade& styles,
                                                                     const RegionSequence& regions);
// Adds one; the first that gives a layout for an element lays it out.
void add_resumable_body(ResumableBodyFn fn);
// Whether rests lay their blocks out resumably where they can (tests compare both ways).
bool set_resumable_rests(bool on);
// Whether a resumable first layout answers for its plan while the rests continue it, instead
// of the plan laid out apart over the same regions (tests compare both ways).
bool set_shared_rest_plans(bool on);
// Whether a breakable block alone in a flow laid out whole leaves its layout to the flow's
// memo entry instead of storing it beside it (tests compare both ways).
bool set_alone_blocks_unkept(bool on);
// A breakable block laid out as `layout_multi_block_memoized` would lay it out, resumable;
// null where it cannot be, and where its body is a flow unless `flows`.
Result<std::unique_ptr<ResumableLayout>> flow_block_multi_resumable(const Content& element, EngineContext& engine,
                                                                    const Locator& locator,
                                                                    const StyleCascade& styles,
                                                                    const RegionSequence& regions, bool flows);
// The block of `layout_multi_block`, resumable where its body is a callback that can be and
// nothing of the block depends on more than one frame; null otherwise.
Result<std::unique_ptr<ResumableLayout>> layout_multi_block_resumable(const Content& element, EngineContext& engine,
                                                                      const Locator& locator,
                                                                      const StyleCascade& styles,
                                                                      const RegionSequence& regions, bool flows);
// Where a frame of a resumable layout stands: whether it has a region of the regions it is
// laid out over (those past a backlog without a last height have none), and whether it is an
// empty first frame before one with content.
struct FrameSpot {
  bool in_region = true;
  bool empty_first = false;
};
using FrameFinish = std::function<void(Frame&, FrameSpot)>;
// `inner` with `finish` applied to each frame as it becomes final; with `empty_first`, an empty
// first frame waits until a frame with content follows or none does.
std::unique_ptr<ResumableLayout> resumable_finished(std::unique_ptr<ResumableLayout> inner, FrameFinish finish,
                                                    const RegionSequence& regions, bool empty_first = false);
// Counts the rest layouts alive, for tests of what flows keep.
struct RestSessionCount {
  RestSessionCount();
  RestSessionCount(const RestSessionCount&) : RestSessionCount() {}
  RestSessionCount& operator=(const RestSessionCount&) { return *this; }
  ~RestSessionCount();
};
// A resumable layout with the frames it laid out and their marks (`marks[i]` covers the first i).
struct RestSession {
  RestSessionCount counted;
  std::unique_ptr<ResumableLayout> layout;
  std::vector<Hasher128> marks;
  // The marks are those of the layout it was resumed from, not yet cut to what it holds alike.
  bool unchecked = false;
  // The regions a rest's plan was laid out over.
  std::shared_ptr<const RegionSequence> over;
};

// What is left of a breakable block after one region. The block is laid out again from
// its start for each region, over the heights the earlier regions had; `placed` marks what
// the frames placed so far hold (their texts and tags, in order; the next frame extends it),
// and `regions` is the sequence the last of them came from, so that a layout whose earlier
// frames came out otherwise (a region further on got shorter, and a line or row kept with
// the next ones no longer moves) is not used.
// `planned` is the number of frames the block's first layout took: a rest carried far past
// it meets regions that keep coming out shorter than the ones it was laid out with (notes of
// a repeated header take each page's room), and is laid out as if no later region were
// taller than the current one, so that what it defers to a taller region is placed instead.
// `used` and `regions` are shared by the copies of a flow's progress (its checkpoints keep one
// per region), so a rest over many regions is not copied whole for each of them.
struct MultiBlockRest {
  SharedList<AbsLength> used;
  MultiBlockPiece* piece = nullptr;
  AbsLength first;
  AbsLength full;
  std::size_t min_backlog_len = 0;
  Hasher128 placed;
  std::shared_ptr<const RegionSequence> regions;
  std::size_t planned = 0;
  std::size_t failed = 0;  // regions in a row whose layout did not continue the placed frames
  // The resumable layout the placed frames came from, when not the piece's cached one.
  std::shared_ptr<RestSession> session;
  // The block's first layout, when it is a resumable one laid out as far as asked: `planned`
  // is then what it has laid out so far, and it is laid out further where that is asked.
  std::shared_ptr<RestSession> plan;
  std::size_t plan_region = 0;  // the region of its flow that the first layout began in
  // The block's regions (from its first region on) in the flow the rest stands in, where they
  // are not those the plan was laid out over (`RestSession::over`): a flow resumed over a longer
  // backlog shares the plan, and asked for frames past the end of its regions, the plan is laid
  // out again over these.
  std::shared_ptr<const RegionSequence> plan_for;
  // That first layout itself while the rests continue it: it answers for the plan until then.
  std::shared_ptr<RestSession> first_layout;
  // Whether `min_backlog_len` counts the backlog its flow had at the block's first region. A
  // first layout that reads no further learns it where the flow's backlog ends: until then
  // the backlogs of its rests are as long and none is trimmed.
  bool backlog_end_known = true;
  // The plan is one laid out again over `plan_for`, not the one the block began with: a position
  // that lets its rest's layouts go lets it go too, and it is laid out anew where it is asked.
  bool plan_own = false;
  u128 regions_key = 0;  // the memo key of `regions`
  // The heights its last regions began with before the trim, and the flow's backlog they end
  // with (`rest_heights`).
  RegionHeights made, made_from;
  // Gone past a region with no room that its layout left empty: the rest as it stood before
  // that region, which goes on instead where the next region does not continue that layout.
  std::shared_ptr<const MultiBlockRest> waited;
};
// How many regions a rest may take beyond twice its planned frames before no later region
// counts as taller than the current one.
inline constexpr std::size_t kRestSlack = 4;

// The locations of the insertions a flow has placed, shared by the copies of its progress
// (checkpoints, snapshots) as a `SharedLog`, so a page never copies all the document's.
class SkipSet {
 public:
  bool contains(u128 hash) const { return log_.contains(hash); }
  void extend(const std::vector<Location>& locations) {
    for (const Location& l : locations) log_.emplace(l.hash, true);
  }

 private:
  SharedLog<u128, bool, U128Hash> log_;
};

// The rest of the block a flow stands in, shared by the copies of its progress (a checkpoint
// at each region, a distributor's snapshots): a copy holds a pointer, not the rest, and one
// that stands in no block holds nothing.
class HeldRest {
 public:
  HeldRest() = default;
  HeldRest(std::nullopt_t) {}
  HeldRest(MultiBlockRest rest) : held_(std::make_shared<MultiBlockRest>(std::move(rest))) {}
  HeldRest(std::optional<MultiBlockRest> rest) {
    if (rest) held_ = std::make_shared<MultiBlockRest>(std::move(*rest));
  }
  explicit operator bool() const { return held_ != nullptr; }
  const MultiBlockRest& operator*() const { return *held_; }
  const MultiBlockRest* operator->() const { return held_.get(); }
  void reset() { held_.reset(); }
  // The rest to change: moved out where no other copy shares it, else copied.
  MultiBlockRest take() && {
    std::shared_ptr<MultiBlockRest> held = std::move(held_);
    if (held.use_count() == 1) return std::move(*held);
    return *held;
  }

 private:
  std::shared_ptr<MultiBlockRest> held_;  // changed only by `take` where no other copy shares it
};

struct FlowProgress {
  const FlowPiece* pieces = nullptr;  // the remaining pieces
  std::size_t remaining = 0;
  HeldRest rest;
  std::vector<PlacedPiece*> floats;
  std::vector<Content> footnotes;
  std::optional<std::vector<Frame>> spill;  // frames of a footnote entry still to place, in order
  std::vector<const Tag*> tags;
  SkipSet skips;

  const FlowPiece& head() const { return pieces[0]; }
  void advance() {
    ++pieces;
    --remaining;
  }
  bool done() const {
    return remaining == 0 && !rest && floats.empty() && !spill && footnotes.empty();
  }
};
// Adds locations to the skip set, copying a shared set first.
void flow_progress_extend_skips(FlowProgress& progress, const std::vector<Location>& locations);

struct ColumnSetup {
  std::size_t count = 1;
  AbsLength width;
  AbsLength gutter;
  Direction dir = Direction::Ltr;
};
struct LineNumberSetup {
  LineNumberScope scope = LineNumberScope::Document;
  AbsLength default_clearance;
};
// The separator is read from the shared styles when a region first holds a note.
struct FootnoteSetup {
  AbsLength clearance;
  AbsLength gap;
  bool expand = false;
};
// What composing a flow's regions read of the regions after the one being composed: a
// resumed flow goes on from the start of a region only over regions that answer these alike.
struct FlowRegionReads {
  std::size_t region = 0;  // the region being composed
  std::size_t far = 0;     // the furthest region whose height was read
  bool unbounded = false;  // a layout read later regions without telling which
  bool beyond = false;     // a layout read the tallest of the regions after `far`
  // A layout from the region being composed took `count` regions.
  void took(std::size_t count) { far = std::max(far, region + (count > 0 ? count - 1 : 0)); }
  // Read only by the width decision of the block of `decider` (all the heights its layout
  // knew): the frames placed are those over the new heights where it decides alike.
  std::size_t decided_far = 0;
  bool decided_unbounded = false, decided_beyond = false;
  const MultiBlockPiece* decider = nullptr;
  bool mixed = false;  // decisions of more than one block
  // Set while a flow resumed past such reads checks, at the block's rest, how it decides now.
  enum class Check : std::uint8_t { None, Asked, Alike, Otherwise } check = Check::None;
  void decided(const MultiBlockPiece* by, bool all, std::size_t until, bool tallest) {
    if (decider && decider != by) mixed = true;
    decider = by;
    if (all) decided_unbounded = true;
    else decided_far = std::max(decided_far, until);
    if (tallest) decided_beyond = true;
  }
  std::size_t all_far() const { return std::max(far, decided_far); }
  bool all_unbounded() const { return unbounded || decided_unbounded; }
  bool all_beyond() const { return beyond || decided_beyond; }
};

struct FlowConfig {
  ColumnSetup columns;
  std::optional<LineNumberSetup> line_numbers;
  StyleCascade shared;
  FootnoteSetup footnote;
  FlowRole role = FlowRole::Block;
  // Noted while a resumable flow composes a region.
  FlowRegionReads* reads = nullptr;
};

// What ends the handling of a piece early.
struct FlowStop {
  enum Kind : std::uint8_t { Finish = 0, Relayout = 1, Error = 2 } kind = Finish;
  bool forced = false;
  PlaceScope scope = PlaceScope::Column;
  DiagnosticList errors;

  static FlowStop finish(bool forced) { return FlowStop{Finish, forced, PlaceScope::Column, {}}; }
  static FlowStop relayout(PlaceScope s) { return FlowStop{Relayout, false, s, {}}; }
  static FlowStop error(DiagnosticList e) { return FlowStop{Error, false, PlaceScope::Column, std::move(e)}; }
};
// Nothing on success.
using StopOr = std::optional<FlowStop>;

// The out-of-flow content of one region: floats at the top and bottom, the footnote
// separator and the footnotes.
struct InsertionArea {
  std::vector<std::pair<PlacedPiece*, Frame>> top_floats, bottom_floats;
  std::vector<Frame> footnotes;
  std::optional<Frame> separator;
  AbsLength top_size, bottom_size, width;
  std::vector<Location> locations;

  AbsLength height() const { return scalar_add(top_size, bottom_size); }
};

struct RegionComposer {
  EngineContext* engine = nullptr;
  FlowProgress* work = nullptr;
  const FlowConfig* config = nullptr;
  std::size_t column = 0;
  Size page_base;
  InsertionArea page_area;
  InsertionArea column_area;
  std::optional<std::vector<Frame>> spill;
  std::vector<Content> footnote_queue;
  // Notes placed in this column for the markers met in it, and notes whose markers moved
  // on after their entries were placed: those go with their markers.
  std::vector<Location> met_notes, deferred_notes;
  // The notes of parent-scoped floats, placed in the first column after the float.
  std::vector<Content> parent_notes;
  // Whether a float over all the columns was warned of as taller than the page.
  bool page_float_too_tall = false;
  // The most room the rest of a note split on an earlier page took at the top of a column of
  // this one: a parent-scoped float that leaves a column less waits for the next page.
  AbsLength spilled;

  AbsLength insertion_width() const { return scalar_max(page_area.width, column_area.width); }
};

// A flow laid out region by region: what collection made of it, and where it stands. A copy
// of the position goes on alike.
struct FlowStatic {
  FlowConfig config;
  FlowArena arena;
  std::vector<FlowPiece> pieces;
  std::span<const RealizedPair> children;
};
struct FlowPosition {
  FlowProgress work;
  SplitLocator split;
  RegionSequence regions;
  std::size_t stalled = 0;
};
// Marks the breakable blocks of a flow that goes on from layout to layout.
void flow_pieces_lasting(FlowStatic& flow);
// Collects the children: the position before the first region.
Result<FlowPosition> flow_begin(EngineContext& engine, FlowStatic& flow, std::span<const RealizedPair> children,
                                Locator& locator, const StyleCascade& shared, const RegionSequence& regions,
                                std::size_t columns, ColumnGutter gutter, FlowRole role);
// Composes the next region into `out`; true when the flow ends with it.
Result<bool> flow_step(EngineContext& engine, FlowStatic& flow, FlowPosition& at, std::vector<Frame>& out);
// How many regions the flows of this process have composed, for tests of their work.
std::size_t flow_composed_regions();
// The memo keys of a flow's content, styles and columns, and its locator's resolution.
LocatorKeys flow_content_keys(const Content& content, const StyleCascade& styles, const Locator& locator,
                              std::size_t columns, ColumnGutter gutter);
// The flow of `content` over the regions in `columns` columns (as `layout_columns_entry` lays
// it out) as a resumable layout, keeping its position at the start of each region; null for
// regions of infinite size.
Result<std::unique_ptr<ResumableLayout>> flow_resumable_entry(EngineContext& engine, const Content& content,
                                                              const Locator& locator, const StyleCascade& styles,
                                                              const RegionSequence& regions,
                                                              std::size_t columns = 1, ColumnGutter gutter = {});
// Whether a flow of inline content alone may be laid out resumably too (tests compare both
// ways); gives the previous setting.
bool set_inline_flow_sessions(bool on);
// While alive, a flow of inline content alone begun resumably on this thread is laid out
// resumably where `on` (where it is laid out whole again and again: a cell in rows laid out
// whole). Only the flow begun next takes it: the flows laid out inside it do not.
class InlineFlowSessionsHere {
 public:
  explicit InlineFlowSessionsHere(bool on);
  ~InlineFlowSessionsHere();
  InlineFlowSessionsHere(const InlineFlowSessionsHere&) = delete;
  InlineFlowSessionsHere& operator=(const InlineFlowSessionsHere&) = delete;

 private:
  bool before_;
};

// The body of a block over the block's regions as a resumable layout, in the regions `pod`
// makes of them: as `flow_resumable_entry`, and, where it `fits`, without an expanded width
// laid out again as wide as its widest frame where its frames differ in width, as block
// layout does.
Result<std::unique_ptr<ResumableLayout>> flow_fitted_resumable(
    EngineContext& engine, const Content& content, const Locator& locator, const StyleCascade& styles,
    const RegionSequence& regions, std::function<RegionSequence(const RegionSequence&)> pod, bool fits = true);

// Collection: the pieces of the realized children, records in the arena.
Result<std::vector<FlowPiece>> collect_flow(EngineContext& engine, FlowArena& arena,
                                            std::span<const RealizedPair> children, Locator locator, Size base,
                                            bool expand, FlowRole role);

// Piece layout through the per-piece caches.
Result<Frame> single_block_piece_layout(SingleBlockPiece& piece, EngineContext& engine, const LayoutRegion& region);
Result<std::pair<Frame, std::optional<MultiBlockRest>>> multi_block_piece_layout(MultiBlockPiece& piece,
                                                                                EngineContext& engine,
                                                                                const RegionSequence& regions);
// While alive, the block laid out in its first region of a resumable flow for the first
// time, known by its locator (none: no block). A block in columns is laid out there whole,
// through the memo, which the flows laid out anew over the same content and a later pass find
// again; asked again, as a flow that goes on asks, and in its rests it goes on resumably.
class FirstRegionOf {
 public:
  explicit FirstRegionOf(const MultiBlockPiece* piece);
  ~FirstRegionOf();
  FirstRegionOf(const FirstRegionOf&) = delete;
  FirstRegionOf& operator=(const FirstRegionOf&) = delete;

 private:
  const Locator* before_;
};
// Whether the first layout of the block of this locator is running (`FirstRegionOf`).
bool in_first_region_of(const Locator& locator);
// Whether a block in columns is laid out whole in its first region (tests compare both ways),
// and the resumable layouts of blocks in columns begun so far.
bool set_columns_first_whole(bool on);
std::uint64_t columns_begun();
// The first layout of a block in a resumable flow (region `region` of it) taken from a
// resumable layout of its own, laid out as far as its first two frames, with what it read
// noted in `reads`; nothing where the block has none.
Result<std::optional<std::pair<Frame, std::optional<MultiBlockRest>>>> multi_block_piece_resumed(
    MultiBlockPiece& piece, EngineContext& engine, const RegionSequence& regions, FlowRegionReads& reads);
// The frame of a block's rest for one region, what is left after it, and whether the frame
// overflows the region: the earlier layout it continues was made for a taller one.
// `ahead` counts the regions after this one whose heights the layout read; `unbounded` says it
// read later ones without telling which, `beyond` that it read the tallest of those after them.
struct RestLayout {
  Frame frame;
  std::optional<MultiBlockRest> next;
  bool overflows = false;  // the frame is taller than its region
  std::size_t ahead = 0;
  bool unbounded = false;
  bool beyond = false;  // it read the tallest of the regions after those
  // What the block's width decision read beyond that (`FlowRegionReads::decided`).
  bool decides = false;
  std::size_t decided_ahead = 0;
  bool decided_unbounded = false, decided_beyond = false;
  // A layout laid out whole was looked at, whose reads only the notes it left tell; otherwise
  // the resumable layouts looked at told them all.
  bool untracked = false;
  bool kept_earlier = false;  // the layout the placed frames came from went on, not one over these regions
};
// The rest as a flow resumed over `after` (from its first region) holds it, its plan asked
// about the block's regions there; nothing where that changes nothing.
std::optional<MultiBlockRest> rest_resumed_over(const MultiBlockRest& rest, const RegionSequence& after);
// What the block's first layout read where a rest asks it for more is noted in `reads`.
Result<RestLayout> multi_block_rest_layout(MultiBlockRest rest, EngineContext& engine, const RegionSequence& regions,
                                          FlowRegionReads* reads = nullptr);
// How many frames the rests of this process have marked, for tests of their work.
std::size_t rest_marked_frames();
// The rest layouts alive, and the most alive at once since the last reset (tests).
std::size_t rest_sessions_alive();
std::size_t rest_sessions_peak();
void rest_sessions_peak_reset();
// The bytes the positions of resumable flows alive hold (each position, and its locator's
// counts), for tests of what flows keep.
std::size_t flow_position_bytes_alive();
std::size_t flow_position_bytes_peak();
void flow_position_bytes_peak_reset();
Result<Frame> placed_piece_layout(PlacedPiece& piece, EngineContext& engine, Size base);

// Block layout.
Result<Frame> layout_single_block(const Content& element, EngineContext& engine, Locator locator,
                                  const StyleCascade& styles, const LayoutRegion& region);
Result<LayoutFragment> layout_multi_block(const Content& element, EngineContext& engine, Locator locator,
                                          const StyleCascade& styles, const RegionSequence& regions);
// The memoised layouts of flow children.
Result<Frame> layout_single_block_memoized(const Content& element, EngineContext& engine, const Locator& locator,
                                           const StyleCascade& styles, const LayoutRegion& region);
// A breakable block over regions that more follow is kept under the first regions it read
// (`memo_call_first_regions`), so that over the regions of another try of its page, which differ
// only further on, it is found again.
Result<LayoutFragment> layout_multi_block_memoized(const Content& element, EngineContext& engine,
                                                   const Locator& locator, const StyleCascade& styles,
                                                   const RegionSequence& regions);
// Tests: whether breakable blocks are kept under their first regions (gives the previous
// setting), and the breakable blocks laid out through `layout_multi_block_memoized` so far.
bool set_first_region_blocks(bool on);
// Tests: whether flows over several regions are kept under the first regions they read (gives
// the previous setting), and the flows over several regions laid out through the flow memo so far.
bool set_first_region_flows(bool on);
std::uint64_t flows_laid_out();
// Tests: the flows in several columns laid out whole so far.
std::uint64_t columns_laid_out();
std::uint64_t multi_blocks_laid_out();
// The realized pairs of a flow's content, with what they point into (moved, never copied:
// the pairs' chains point into `links`).
struct RealizedFlow {
  std::vector<RealizedPair> pairs;
  FragmentForm form = FragmentForm::Block;
  StableList<StyleCascade> links;
  std::shared_ptr<const void> owner;

  RealizedFlow() = default;
  RealizedFlow(RealizedFlow&&) = default;
  RealizedFlow& operator=(RealizedFlow&&) = default;
  RealizedFlow(const RealizedFlow&) = delete;
  RealizedFlow& operator=(const RealizedFlow&) = delete;
};
// The realization of a flow's content through a cache of its own under `keys.free` (the
// content and its styles; the locator a question of a realization that drew a location from
// it): a flow laid out again over other region heights realizes its content once. The pairs'
// chains rest on `styles`.
Result<RealizedFlow> realize_flow_kept(EngineContext& engine, LocatorKeys keys, const Locator& locator,
                                       const Content& content, const StyleCascade& styles);
// Drops the realizations kept under `key` (a later layout realizes the content again).
void forget_kept_realization(u128 key);
// How many realizations the cache of `realize_flow_kept` holds.
std::size_t kept_realizations_held();
// The realization kept under `key` served a layout that fit its first region: it is kept only
// while it is among the latest `kRecentRealizations` such (and until the compile ends, or the
// introspector `pass` asks is another's). One
// that broke keeps it as long as the memo does.
void kept_realization_fitted(u128 key, std::uint64_t pass);
// Whether the flow under `key` was realized among the latest `kRecentRealizations` for other
// regions than `question` (the key of its layout with its regions), or keeps its realization;
// notes that it is now. A flow in one region realized once keeps nothing, nor one realized
// again for the same regions (its layout drew a location, and this locator is another's).
bool realized_lately(u128 key, u128 question, std::uint64_t pass);
void kept_realization_broke(u128 key);
inline constexpr std::size_t kRecentRealizations = 2048;
// How many region sequences of one element the layout caches of blocks and flows keep
// layouts for (the latest used), and how many for one that comes back to those it dropped.
inline constexpr std::size_t kKeptRegionVariants = 4;
inline constexpr std::size_t kMostRegionVariants = 16;
Result<LayoutFragment> layout_paragraph_memoized(EngineContext& engine, const Content& par, const Locator& locator,
                                                 const StyleCascade& chain, Size base, bool expand,
                                                 ParagraphPlacement placement);
// The lines of a flow of inline content alone (a cell's or an item's text), through a cache of
// their own: the flow laid out again over other regions sets its text once.
Result<LayoutFragment> layout_inline_memoized(EngineContext& engine, std::span<const RealizedPair> children,
                                              const Locator& locator, const StyleCascade& shared, Size base,
                                              bool expand, const ParagraphOptions& options);
// The threads on which a flow lays its paragraphs out ahead, the caller among them: 0 the
// engine's pool, 1 none (tests set it).
std::size_t& paragraph_ahead_threads();
// A paragraph's body realized and set into lines.
Result<LayoutFragment> layout_paragraph_body(EngineContext& engine, const Content& par, Locator locator,
                                             const StyleCascade& chain, Size base, bool expand,
                                             ParagraphPlacement placement);
// Block layout with the link and hide modifiers of the styles applied to each frame.
Result<Frame> flow_block_single_styled(const Content& element, EngineContext& engine, Locator locator,
                                       const StyleCascade& styles, const LayoutRegion& region);
Result<LayoutFragment> flow_block_multi_styled(const Content& element, EngineContext& engine, Locator locator,
                                               const StyleCascade& styles, const RegionSequence& regions);
// Content laid out into one region of `base` that does not expand, with the same modifiers.
Result<Frame> flow_single_styled(const StyleCascade& styles, EngineContext& engine, const Content& body,
                                 Locator locator, Size base);
// A link area over the whole frame when a destination is given, then, when hidden, only
// the frame's tags kept.
void frame_apply_modifiers(Frame& f, const std::optional<LinkDestination>& dest, bool hidden);
// The region of a sized block's body: width and height against the base, less the inset.
LayoutRegion block_inner_region(const std::optional<Relative>& width, const Sizing& height,
                                const Sides<Relative>& inset, Size base);
// The first height and the backlog of a fixed height spread over the regions.
std::pair<AbsLength, std::vector<AbsLength>> spread_fixed_height(AbsLength height, RegionSequence regions);

// Distribution of the pieces into one region.
std::variant<Frame, FlowStop> flow_distribute(RegionComposer& composer, const RegionSequence& regions);

// Composition of one region with its insertions.
Result<Frame> compose_region(EngineContext& engine, FlowProgress& work, const FlowConfig& config, Locator locator,
                             const RegionSequence& regions);
// The start tags of elements of the kind in a frame and its groups, by their offset from
// its top, in frame order.
void collect_start_tags(const Frame& f, AbsLength offset, const TableElementKind& kind,
                        std::vector<std::pair<AbsLength, Content>>& out);
// Line numbers: the numbers beside a page body's column for the paragraph line markers in it.
Result<std::monostate> compose_line_numbers(EngineContext& engine, const FlowConfig& config, Locator locator,
                                            std::size_t column, Frame& frame);
StopOr composer_footnotes(RegionComposer& composer, const RegionSequence& regions, const Frame& frame,
                          AbsLength need, bool breakable, bool migratable);
StopOr composer_float(RegionComposer& composer, PlacedPiece& piece, const RegionSequence& regions,
                      bool clearance, bool migratable);

// The paragraph settings collection reads (lengths resolved); `par` null reads the chain.
struct ParSettings {
  AbsLength spacing, leading, hanging_indent;
  bool justify = false;
  std::uint8_t linebreaks = 2;  // 0 simple, 1 optimized, 2 auto
  Length first_line_indent;
  bool first_line_indent_all = false;
};
ParSettings read_par_settings(const Content* par, const StyleCascade& chain);
const TableElementKind& par_kind();
const TableElementKind& footnote_kind();

// The tag a realized tag element carries, through the decoder of its stored value.
using TagDecoder = std::optional<Tag> (*)(const ScriptValue& stored);
void set_tag_decoder(TagDecoder decoder);
std::optional<Tag> tag_of_element(const Content& elem);

// Small shared helpers.
AbsLength resolve_length_in(const Length& l, const StyleCascade& chain);
Length text_size_lookup(const StyleCascade& chain);
// A relative length (em resolved) against a whole: abs + ratio × whole, a product that
// is not finite counting as 0.
AbsLength rel_against(const Relative& r, AbsLength whole);
// Advances to the next region: the first backlog height, else the last height.
void regions_advance(RegionSequence& r);
bool regions_can_break(const RegionSequence& r);

}  // namespace setmark::flow
