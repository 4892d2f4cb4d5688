// A flow laid out as far as its frames are asked for, keeping its position at the start of
// each region (the next piece, the rest of a block, what waits to be placed), so that a
// layout over regions whose heights it read are the same goes on from there instead of
// from its first child.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "layout/flow/flow_internal.hpp"
#include "realize/memo_call.hpp"
#include "realize/route.hpp"
#include "utils/fatal.hpp"

namespace setmark::flow {

std::optional<AbsLength> regions_height_at(const RegionSequence& r, std::size_t i) {
  if (i == 0) return r.size.y;
  if (i - 1 < r.backlog.size()) return r.backlog[i - 1];
  return r.last;
}

bool same_height(std::optional<AbsLength> a, std::optional<AbsLength> b) {
  return a.has_value() == b.has_value() && (!a || a->v == b->v);
}

namespace {
// Whether region i has the same height in both, and the one after it is in the backlog of
// both or of neither.
bool region_read_alike(const RegionSequence& a, const RegionSequence& b, std::size_t i) {
  return same_height(regions_height_at(a, i), regions_height_at(b, i)) &&
         (i < a.backlog.size()) == (i < b.backlog.size());
}
}  // namespace

std::size_t regions_read_alike_count(const RegionSequence& a, const RegionSequence& b) {
  // Past both backlogs every region has the last height, alike in both or in neither.
  const std::size_t past = std::max(a.backlog.size(), b.backlog.size()) + 1;
  if (!region_read_alike(a, b, 0)) return 0;
  // Regions 1 to both - 1 lie in both backlogs with the one after them: alike where their
  // heights are, compared as one run.
  std::size_t i = 1;
  if (const std::size_t both = std::min(a.backlog.size(), b.backlog.size()); both > 1)
    i += std::min(a.backlog.alike_prefix(b.backlog), both - 1);
  for (; i <= past; ++i)
    if (!region_read_alike(a, b, i)) return i;
  return std::numeric_limits<std::size_t>::max();
}

bool regions_tallest_after_alike(const RegionSequence& a, const RegionSequence& b, std::size_t far) {
  auto tallest = [far](const RegionSequence& r) {
    std::optional<AbsLength> t = r.last;
    for (std::size_t j = far; j < r.backlog.size(); ++j) t = t ? scalar_max(*t, r.backlog[j]) : r.backlog[j];
    return t;
  };
  return same_height(tallest(a), tallest(b));
}

bool regions_resume_alike(const RegionSequence& regions, const RegionSequence& from) {
  return same_height(regions.last, from.last) && regions.size.x.v == from.size.x.v &&
         regions.full.v == from.full.v;
}

namespace {

// The widths of a flow's frames from a region to its end, as its natural width gives them.
struct TailWidths {
  AbsLength first, widest;
  bool differ = false;     // two frames in a row of different widths
  std::size_t far = 0;     // the furthest region read, counted from the tail's first
  bool unbounded = false;  // later regions read without telling which
  bool beyond = false;
};

// The content, realized, and its collected pieces: shared by a layout and those resumed from it.
struct FlowSource {
  RealizedFlow realized;
  Content content;
  Locator locator;
  StyleCascade styles;
  FlowStatic flow;
  // The tail widths from positions whose frames depend only on the next piece and on regions
  // all of one height: lines, spacing and tags left, nothing waiting. Keyed by `tail_key`.
  std::mutex tails_mutex;  // guards the two below
  std::unordered_map<u128, TailWidths, U128Hash> tails;
  std::optional<std::size_t> plain_from;  // the first piece from which all are such
};

// At the start of a region, with the rest of a block whose frames all have one width and only
// spacing and tags after it: each frame left holds a frame of the rest, and has that width.
// What the rest reads of later regions is not known.
std::optional<TailWidths> rest_tail(const FlowPosition& at) {
  const FlowProgress& w = at.work;
  if (!w.rest || !w.rest->session || !w.floats.empty() || !w.footnotes.empty() || w.spill || !at.regions.last)
    return std::nullopt;
  for (std::size_t i = 0; i < w.remaining; ++i)
    if (w.pieces[i].kind != PieceKind::Spacing && w.pieces[i].kind != PieceKind::Tag) return std::nullopt;
  auto width = w.rest->session->layout->uniform_width();
  if (!width) return std::nullopt;
  TailWidths t;
  t.first = t.widest = scalar_min(*width, at.regions.size.x);
  t.unbounded = true;
  return t;
}

// Where the pieces from the position on are lines, spacing and tags alone, nothing waits, and
// every region left has one height: the key of its tail, from which its frames follow.
std::optional<u128> tail_key(FlowSource& source, const FlowPosition& at) {
  const FlowProgress& w = at.work;
  if (w.rest || !w.floats.empty() || !w.footnotes.empty() || w.spill) return std::nullopt;
  const RegionSequence& r = at.regions;
  if (!r.backlog.empty() || !r.last || r.size.y.v != r.last->v || r.full.v != r.last->v) return std::nullopt;
  const std::vector<FlowPiece>& pieces = source.flow.pieces;
  if (!source.plain_from) {
    std::size_t from = pieces.size();
    while (from > 0) {
      const PieceKind k = pieces[from - 1].kind;
      if (k != PieceKind::Line && k != PieceKind::Spacing && k != PieceKind::Tag) break;
      --from;
    }
    source.plain_from = from;
  }
  if (pieces.size() - w.remaining < *source.plain_from) return std::nullopt;
  Hasher128 h;
  h.write_u64(w.remaining);
  h.write_u64(at.stalled);
  h.write_u64(w.tags.size());
  for (const Tag* t : w.tags) h.write_u64(reinterpret_cast<std::uintptr_t>(t));
  h.write_f64(r.size.x.v);
  h.write_f64(r.size.y.v);
  h.write_u64(std::uint64_t(r.expand.x) | std::uint64_t(r.expand.y) << 1);
  return h.finish();
}

std::atomic<std::size_t> g_position_bytes{0}, g_position_bytes_peak{0};
std::atomic<bool> g_inline_sessions{true};
thread_local bool t_inline_sessions = false;

// Counts the bytes of a position while it is kept.
class PositionBytes {
 public:
  explicit PositionBytes(std::size_t bytes) : bytes_(bytes) {
    const std::size_t alive = g_position_bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t peak = g_position_bytes_peak.load(std::memory_order_relaxed);
    while (peak < alive && !g_position_bytes_peak.compare_exchange_weak(peak, alive, std::memory_order_relaxed)) {
    }
  }
  PositionBytes(const PositionBytes& o) : PositionBytes(o.bytes_) {}
  PositionBytes& operator=(const PositionBytes&) = delete;
  ~PositionBytes() { g_position_bytes.fetch_sub(bytes_, std::memory_order_relaxed); }

 private:
  std::size_t bytes_;
};

struct Checkpoint {
  Checkpoint(FlowPosition position, const FlowRegionReads& read) : at(std::move(position)), reads(read) {}
  FlowPosition at;
  FlowRegionReads reads;
  PositionBytes counted{sizeof(Checkpoint) + at.split.counts_bytes()};
};

class FlowSession final : public CheckpointedLayout<Checkpoint> {
 public:
  FlowSession(std::shared_ptr<FlowSource> source, FlowPosition at, const RegionSequence& regions)
      : source_(std::move(source)), at_(std::move(at)), regions_(regions) {}

  Result<void> extend(EngineContext& engine, std::size_t count) override {
    if (fallback_) {
      // Resumed at a position whose later reads were only a block's width decision: its next
      // step tells whether the block decides as before over these regions, else the layout
      // goes on from the latest position before those reads.
      reads_.check = FlowRegionReads::Check::Asked;
      auto r = steps(engine, out_.size() + 1);
      const bool alike = reads_.check == FlowRegionReads::Check::Alike;
      reads_.check = FlowRegionReads::Check::None;
      if (!r) return r;
      if (alike) {
        held_ = pending_held_;
        fallback_.reset();
      } else {
        take(std::move(*fallback_));
      }
    }
    return steps(engine, count);
  }
  std::size_t held_alike() const override { return std::max(shared_, held_); }
  // What the frames up to `count` read (the checkpoint at that region), else all it read.
  std::size_t reads_far_until(std::size_t count) const {
    auto it = std::lower_bound(checkpoints_.begin(), checkpoints_.end(), count,
                               [](const auto& c, std::size_t n) { return c->reads.region < n; });
    if (it == checkpoints_.end() || (*it)->reads.region != count) return reads_far();
    const FlowRegionReads& r = (*it)->reads;
    return r.all_unbounded() ? std::numeric_limits<std::size_t>::max() : std::max(r.all_far(), count);
  }
  bool reads_beyond_until(std::size_t count) const {
    auto it = std::lower_bound(checkpoints_.begin(), checkpoints_.end(), count,
                               [](const auto& c, std::size_t n) { return c->reads.region < n; });
    if (it == checkpoints_.end() || (*it)->reads.region != count) return reads_beyond();
    return (*it)->reads.all_beyond();
  }

 private:
  Result<void> steps(EngineContext& engine, std::size_t count) {
    EngineContext inner = engine;
    inner.route = engine.route.nested(1);
    FlowConfig& config = source_->flow.config;
    while (!done_ && out_.size() < count) {
      const std::size_t region = out_.size();
      if (!reads_.unbounded && (checkpoints_.empty() || checkpoints_.back()->reads.region < region)) {
        reads_.far = std::max(reads_.far, region);
        reads_.region = region;
        // A resumed layout takes the backlog of its own regions, so the checkpoint keeps none
        // (one per region, each as long as the regions left, would grow with their square).
        RegionHeights backlog = std::move(at_.regions.backlog);
        checkpoints_.push_back(std::make_shared<const Checkpoint>(at_, reads_));
        at_.regions.backlog = std::move(backlog);
        release_old_rest();
      }
      reads_.region = region;
      config.reads = &reads_;
      auto last = flow_step(inner, source_->flow, at_, out_);
      config.reads = nullptr;
      if (!last) return std::unexpected(std::move(last.error()));
      done_ = *last;
    }
    return {};
  }
  // A position some regions back keeps the rest of the block it stands in without the layout
  // that rest continues, which holds the block's frames up to there: a rest whose regions
  // change at each region is resumed anew there, so that positions keeping one each would
  // hold the square of the block's frames. A flow going back that far lays the block out
  // again from its start, but the positions at regions 0, 1, 2, 4, 8 and 16 keep theirs
  // however far back they lie, so that a flow going back to its first regions (a cell's whose
  // row is laid out again from its first page) goes on from the latest of them before where it
  // goes back to. A flow whose rest went past a region with no room and goes back to how it
  // waited there lays the block out again too.
  void release_old_rest() {
    if (checkpoints_.size() <= kRestKeptRegions) return;
    const std::size_t i = checkpoints_.size() - 1 - kRestKeptRegions;
    if ((i & (i - 1)) != 0 || i >= kRestKeptRegions) release_rest_at(checkpoints_[i]);
  }
  static void release_rest_at(std::shared_ptr<const Checkpoint>& c) {
    const HeldRest& rest = c->at.work.rest;
    if (!rest || !holds_rest_layout(*rest)) return;
    auto lighter = std::make_shared<Checkpoint>(*c);
    MultiBlockRest released = *rest;
    release_rest_layouts(released);
    lighter->at.work.rest = std::move(released);
    c = std::move(lighter);
  }
  // Whether the rest, or the one it waited as before a region it went past, holds a layout.
  static bool holds_rest_layout(const MultiBlockRest& rest) {
    return rest.session || (rest.plan && rest.plan_own) || (rest.waited && holds_rest_layout(*rest.waited));
  }
  static void release_rest_layouts(MultiBlockRest& rest) {
    rest.session.reset();
    if (rest.plan_own) {
      if (!rest.plan_for) rest.plan_for = rest.plan->over;
      rest.plan.reset();
      rest.plan_own = false;
    }
    if (rest.waited && holds_rest_layout(*rest.waited)) {
      auto waited = std::make_shared<MultiBlockRest>(*rest.waited);
      release_rest_layouts(*waited);
      rest.waited = std::move(waited);
    }
  }
  static constexpr std::size_t kRestKeptRegions = 32;

  // The state of `o`, laid out over the same regions.
  void take(FlowSession&& o) {
    at_ = std::move(o.at_);
    reads_ = o.reads_;
    checkpoints_ = std::move(o.checkpoints_);
    out_ = std::move(o.out_);
    shared_ = o.shared_;
    done_ = o.done_;
    held_ = 0;
    fallback_ = std::move(o.fallback_);
  }

 public:
  std::size_t reads_far() const override { return far_read(reads_.all_unbounded(), reads_.all_far()); }
  bool reads_beyond() const override { return reads_.all_beyond(); }
  // A line set already draws wherever it goes: the flow places every line it holds.
  bool draws_pending() const override {
    if (done_ || fallback_) return false;
    const FlowProgress& w = at_.work;
    if (w.spill)
      for (const Frame& f : *w.spill)
        if (frame_entry_count(f) != 0) return true;
    for (std::size_t i = 0; i < w.remaining; ++i)
      if (w.pieces[i].kind == PieceKind::Line && frame_entry_count(w.pieces[i].line()->frame) != 0) return true;
    // A block begun and not ended draws what its own layout has yet to.
    if (w.rest && w.rest->session && w.rest->session->layout->draws_pending()) return true;
    return false;
  }

  // The widths of the frames from the next region to the end, where they follow from the
  // position alone (`tail_key`): composed once per such position, the layouts over other
  // heights of the earlier regions meeting the positions of the ones before.
  Result<std::optional<TailWidths>> tail_widths(EngineContext& engine) {
    FlowSource& source = *source_;
    if (fallback_) return std::optional<TailWidths>{};
    if (auto t = rest_tail(at_)) return t;
    std::unique_lock lock(source.tails_mutex);
    auto key = tail_key(source, at_);
    if (!key) return std::optional<TailWidths>{};
    if (auto it = source.tails.find(*key); it != source.tails.end()) return std::optional<TailWidths>(it->second);
    EngineContext inner = engine;
    inner.route = engine.route.nested(1);
    FlowConfig& config = source.flow.config;
    FlowPosition at = at_;
    // The steps to a position already known (or the end), with each one's frame and reads.
    struct Step {
      u128 key;
      AbsLength width;
      FlowRegionReads reads;
    };
    std::vector<Step> steps;
    std::optional<TailWidths> known;
    std::vector<Frame> out;
    for (std::optional<u128> k = key; k;) {
      if (auto it = source.tails.find(*k); it != source.tails.end()) {
        known = it->second;
        break;
      }
      FlowRegionReads reads;
      config.reads = &reads;
      out.clear();
      auto last = flow_step(inner, source.flow, at, out);
      config.reads = nullptr;
      if (!last) return std::unexpected(std::move(last.error()));
      steps.push_back(Step{*k, out.back().size.x, reads});
      if (*last) break;
      k = tail_key(source, at);
      if (!k) fatal("a plain flow tail that stopped being plain");
    }
    for (std::size_t i = steps.size(); i-- > 0;) {
      const Step& st = steps[i];
      TailWidths t;
      t.first = st.width;
      t.widest = st.width;
      t.far = st.reads.all_far();
      t.unbounded = st.reads.all_unbounded();
      t.beyond = st.reads.all_beyond();
      if (known) {
        scalar_max_assign(t.widest, known->widest);
        t.differ = known->differ || !abs_approx_eq(st.width, known->first);
        t.far = std::max(t.far, known->far + 1);
        t.unbounded = t.unbounded || known->unbounded;
        t.beyond = t.beyond || known->beyond;
      }
      source.tails.emplace(st.key, t);
      known = t;
    }
    return known;
  }
  std::unique_ptr<ResumableLayout> resume(const RegionSequence& regions) const override {
    if (!regions_resume_alike(regions, regions_) || regions.expand.x != regions_.expand.x ||
        regions.expand.y != regions_.expand.y)
      return nullptr;
    // The latest position whose reads the new regions answer alike.
    const std::size_t alike = regions_read_alike_count(regions, regions_);
    auto from = [&](auto&& accepts) {
      auto r = resume_latest(
          regions, accepts, [](const Checkpoint& c) { return c.reads.region; },
          [&](const Checkpoint& c, RegionHeights backlog) {
            FlowPosition at = c.at;
            at.regions.backlog = std::move(backlog);
            if (at.work.rest)
              if (auto moved = rest_resumed_over(*at.work.rest, regions)) at.work.rest = std::move(*moved);
            auto next = std::make_unique<FlowSession>(source_, std::move(at), regions);
            next->reads_ = c.reads;
            return next;
          },
          [](const Checkpoint& c) { return c.reads.region; });
      return std::unique_ptr<FlowSession>(static_cast<FlowSession*>(r.release()));
    };
    auto strict_holds = [&](const Checkpoint& c) {
      return holds(c.reads.all_unbounded(), c.reads.all_far(), c.reads.all_beyond(), regions, alike);
    };
    // A later position whose reads beyond those were only the width decision of the block it
    // stands in, checked as the block's rest goes on.
    const Checkpoint* later = nullptr;
    for (std::size_t k = checkpoints_.size(); k-- > 0;) {
      const Checkpoint& c = *checkpoints_[k];
      if (strict_holds(c)) break;
      const FlowRegionReads& r = c.reads;
      if (r.decider && !r.mixed && c.at.work.rest && c.at.work.rest->piece == r.decider &&
          holds(r.unbounded, r.far, r.beyond, regions, alike)) {
        later = &c;
        break;
      }
    }
    auto strict = from(strict_holds);
    if (!strict || !later) return strict;
    auto latest = from([&](const Checkpoint& c) { return &c == later; });
    latest->pending_held_ = latest->shared_;
    latest->shared_ = strict->shared_;
    latest->fallback_ = std::move(strict);
    return latest;
  }
  bool resumes_filling(const RegionSequence& regions) const override {
    if (!same_breadth(regions)) return false;
    const bool same_last = same_height(regions.last, regions_.last);
    if (same_last && regions.expand.y == regions_.expand.y) return true;
    for (const auto& c : checkpoints_)
      if (!settled_for(*c, same_last)) return false;
    return true;
  }
  std::unique_ptr<ResumableLayout> resume_filling(const RegionSequence& regions) const override {
    const bool same_last = same_height(regions.last, regions_.last);
    if (fallback_ || !same_breadth(regions) || (same_last && regions.expand.y == regions_.expand.y)) return nullptr;
    const std::size_t alike = regions_read_alike_count(regions, regions_);
    auto settled = [&](const Checkpoint& c) { return settled_for(c, same_last); };
    std::size_t k = checkpoints_.size();
    while (k-- > 0) {
      const Checkpoint& c = *checkpoints_[k];
      if (holds(c.reads.all_unbounded(), c.reads.all_far(), c.reads.all_beyond(), regions, alike) && settled(c))
        break;
    }
    if (k == std::numeric_limits<std::size_t>::max()) return nullptr;
    const std::size_t region = std::min(checkpoints_[k]->reads.region, out_.size());
    for (std::size_t i = 0; i < region; ++i) {
      auto h = regions_height_at(regions, i);
      if (!h || out_[i].size.y.v != h->v) return nullptr;
    }
    // The position as it stands over the new regions: their filling and last height.
    auto refit = [&](const Checkpoint& c) {
      auto copy = std::make_shared<Checkpoint>(c);
      copy->at.regions.expand.y = regions.expand.y;
      copy->at.regions.last = regions.last;
      return copy;
    };
    const Checkpoint& c = *checkpoints_[k];
    FlowPosition at = refit(c)->at;
    at.regions.backlog = regions.backlog.from(c.reads.region);
    auto next = std::make_unique<FlowSession>(source_, std::move(at), regions);
    next->reads_ = c.reads;
    // The earlier positions that hold over such regions too.
    for (std::size_t j = 0; j <= k; ++j)
      if (settled(*checkpoints_[j])) next->checkpoints_.push_back(refit(*checkpoints_[j]));
    next->shared_ = region;
    next->out_.assign(out_.begin(), out_.begin() + std::ptrdiff_t(region));
    return next;
  }

 private:
  // Whether `regions` are as wide as this layout's, of its full height and horizontal filling.
  bool same_breadth(const RegionSequence& regions) const {
    return regions.size.x.v == regions_.size.x.v && regions.full.v == regions_.full.v &&
           regions.expand.x == regions_.expand.x;
  }
  // Whether nothing at a position waits to be placed, and a block under way there neither
  // fills the flow nor reads the last height (where `same_last` is not).
  static bool settled_for(const Checkpoint& c, bool same_last) {
    const FlowProgress& w = c.at.work;
    return w.floats.empty() && !w.spill && (!w.rest || (same_last && !w.rest->piece->alone));
  }
  // Whether the regions read up to a position are the same in `regions`, whose first `alike`
  // read alike.
  bool holds(bool unbounded, std::size_t far, bool beyond, const RegionSequence& regions, std::size_t alike) const {
    return !unbounded && far < alike && (!beyond || regions_tallest_after_alike(regions, regions_, far));
  }

  std::shared_ptr<FlowSource> source_;
  FlowPosition at_;
  RegionSequence regions_;
  FlowRegionReads reads_;
  // Resumed past a block's width decision: the layout from the latest position before it, with
  // the frames held alike once the decision is.
  std::unique_ptr<FlowSession> fallback_;
  std::size_t pending_held_ = 0, held_ = 0;
};

// A block's body over the block's regions, its own made from them by `pod`. Without an
// expanded width it is laid out again as wide as its widest frame, expanded, when its frames
// come out of different widths: that width depends on every region, so the natural layout
// goes on to its end each time, from its latest position that holds.
class FittedFlow final : public ResumableLayout {
 public:
  FittedFlow(std::unique_ptr<FlowSession> natural, std::shared_ptr<const FlowSource> body,
             std::function<RegionSequence(const RegionSequence&)> pod, const RegionSequence& regions, bool fits)
      : natural_(std::move(natural)), body_(std::move(body)), pod_(std::move(pod)), regions_(regions), fits_(fits),
        natural_only_(regions.expand.x || !fits) {}

  Result<void> extend(EngineContext& engine, std::size_t count) override {
    if (natural_only_) return natural_->extend(engine, count);
    if (!fitted_) {
      // The natural layout region by region until its end, or until the widths of its frames
      // from there on follow from where it stands.
      std::optional<TailWidths> tail;
      while (!natural_->done()) {
        auto t = natural_->tail_widths(engine);
        if (!t) return std::unexpected(std::move(t.error()));
        if ((tail = *t)) break;
        if (auto r = natural_->extend(engine, natural_->frames().size() + 1); !r) return r;
      }
      const std::vector<Frame>& frames = natural_->frames();
      AbsLength widest;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        scalar_max_assign(widest, frames[i].size.x);
        if (i > 0 && !abs_approx_eq(frames[i - 1].size.x, frames[i].size.x)) differ_ = true;
      }
      tail_at_ = frames.size();
      if (tail) {
        scalar_max_assign(widest, tail->widest);
        if (tail->differ || (!frames.empty() && !abs_approx_eq(frames.back().size.x, tail->first))) differ_ = true;
        tail_ = tail;
      }
      fitted_ = true;
      if (differ_) {
        if (!(expanded_ && width_ == widest.v)) {
          auto r = flow_resumable_entry(engine, body_->content, body_->locator, body_->styles, widened(widest));
          if (!r) return std::unexpected(std::move(r.error()));
          if (!*r) fatal("a fitted flow that cannot be laid out again");
          expanded_ = std::move(*r);
        }
        width_ = widest.v;
      } else {
        expanded_.reset();
      }
    }
    if (differ_) return expanded_->extend(engine, count);
    asked_ = std::max(asked_, count);
    return natural_->extend(engine, count);
  }
  const std::vector<Frame>& frames() const override { return differ_ ? expanded_->frames() : natural_->frames(); }
  bool done() const override {
    if (natural_only_) return natural_->done();
    return fitted_ && (differ_ ? expanded_->done() : natural_->done());
  }
  // Not widened, its frames past those asked for were laid out for its width alone.
  std::size_t frames_read_far() const override {
    if (natural_only_) return natural_->frames_read_far();
    if (!fitted_) return std::numeric_limits<std::size_t>::max();
    return differ_ ? expanded_->reads_far() : natural_->reads_far_until(std::min(asked_, natural_->frames().size()));
  }
  bool frames_read_beyond() const override {
    if (natural_only_) return natural_->frames_read_beyond();
    if (!fitted_) return reads_beyond();
    return differ_ ? expanded_->reads_beyond() : natural_->reads_beyond_until(std::min(asked_, natural_->frames().size()));
  }
  bool decided_alike() const override {
    if (natural_only_) return true;
    return fitted_ && prior_ && prior_->differ == differ_ && (!differ_ || prior_->width == width_);
  }
  bool draws_pending() const override {
    if (natural_only_ || !differ_) return natural_->draws_pending();
    return expanded_ && expanded_->draws_pending();
  }
  std::size_t shared() const override { return natural_only_ ? natural_->shared() : 0; }
  // Decided alike, its frames up to those its layout in use shares are the earlier ones.
  std::size_t held_alike() const override {
    if (natural_only_) return natural_->held_alike();
    if (!decided_alike()) return 0;
    return differ_ ? expanded_->held_alike() : natural_->held_alike();
  }
  // Fitted, its frames depend on all of the natural layout's and on the expanded one's.
  std::size_t reads_far() const override {
    if (natural_only_) return natural_->reads_far();
    if (!fitted_) return std::numeric_limits<std::size_t>::max();
    std::size_t far = natural_->reads_far();
    if (tail_)
      far = tail_->unbounded ? std::numeric_limits<std::size_t>::max() : std::max(far, tail_at_ + tail_->far);
    return differ_ ? std::max(far, expanded_->reads_far()) : far;
  }
  bool reads_beyond() const override {
    return natural_->reads_beyond() || (!natural_only_ && tail_ && tail_->beyond) ||
           (!natural_only_ && differ_ && expanded_->reads_beyond());
  }

  std::unique_ptr<ResumableLayout> resume(const RegionSequence& outer) const override {
    RegionSequence regions = pod_(outer);
    auto resumed = natural_->resume(regions);
    if (!resumed) return nullptr;
    std::unique_ptr<FlowSession> natural(static_cast<FlowSession*>(resumed.release()));
    auto next = std::make_unique<FittedFlow>(std::move(natural), body_, pod_, regions, fits_);
    if (expanded_) {
      next->expanded_ = expanded_->resume(next->widened(Scalar(width_)));
      next->width_ = width_;
    }
    if (fitted_) next->prior_ = Decision{differ_, width_};
    return next;
  }

 private:
  RegionSequence widened(AbsLength width) const {
    RegionSequence again = regions_;
    again.size.x = width;
    again.expand.x = true;
    return again;
  }

  std::unique_ptr<FlowSession> natural_;
  std::shared_ptr<const FlowSource> body_;
  std::function<RegionSequence(const RegionSequence&)> pod_;
  RegionSequence regions_;
  std::unique_ptr<ResumableLayout> expanded_;
  double width_ = 0;
  bool fitted_ = false;
  bool differ_ = false;
  bool fits_ = true;           // fitted to its widest frame where its width is not expanded
  bool natural_only_ = false;  // laid out as it comes
  // The widths of the natural frames from frame `tail_at_` on, where they were not laid out.
  std::optional<TailWidths> tail_;
  std::size_t tail_at_ = 0;
  // The width decided by the layout this one was resumed from.
  struct Decision {
    bool differ = false;
    double width = 0;
  };
  std::optional<Decision> prior_;
  std::size_t asked_ = 0;  // the most frames asked for
};

}  // namespace

namespace {

Result<std::unique_ptr<FlowSession>> flow_session(EngineContext& engine, const Content& content,
                                                  const Locator& locator, const StyleCascade& styles,
                                                  const RegionSequence& regions, std::size_t columns = 1,
                                                  ColumnGutter gutter = {}) {
  using None = std::unique_ptr<FlowSession>;
  // Asked for this flow alone: those realized and collected inside it are laid out as ever.
  const bool inline_here = t_inline_sessions;
  InlineFlowSessionsHere inside(false);
  // What the flow entry would refuse it lays out itself, with its errors.
  if (!std::isfinite(regions.size.x.v) || !std::isfinite(regions.size.y.v)) return None{};
  if (!engine.routines || !engine.routines->realize || !memo_usable(engine)) return None{};
  if (!route_depth_ok(engine.route, 1, kMaxLayoutDepth)) return None{};
  EngineContext inner = engine;
  inner.route = engine.route.nested(1);
  auto source = std::make_shared<FlowSource>();
  source->content = content;
  source->locator = locator;
  source->styles = styles;
  const LocatorKeys keys = flow_content_keys(content, styles, locator, columns, gutter);
  auto realized = realize_flow_kept(inner, keys, locator, content, source->styles);
  if (!realized) return std::unexpected(std::move(realized.error()));
  source->realized = std::move(*realized);
  const bool inline_only = source->realized.form == FragmentForm::Inline;
  if (inline_only && (!inline_here || !g_inline_sessions.load(std::memory_order_relaxed))) return None{};
  // Inline content alone (a cell's paragraph) goes region by region as the flow entry lays it out.
  auto at = flow_begin(inner, source->flow, source->realized.pairs, source->locator, source->styles, regions, columns,
                       gutter, inline_only ? FlowRole::Inline : FlowRole::Block);
  if (!at) return std::unexpected(std::move(at.error()));
  flow_pieces_lasting(source->flow);
  return std::make_unique<FlowSession>(std::move(source), std::move(*at), regions);
}

}  // namespace

bool set_inline_flow_sessions(bool on) { return g_inline_sessions.exchange(on); }

InlineFlowSessionsHere::InlineFlowSessionsHere(bool on) : before_(std::exchange(t_inline_sessions, on)) {}

InlineFlowSessionsHere::~InlineFlowSessionsHere() { t_inline_sessions = before_; }

std::size_t flow_position_bytes_alive() { return g_position_bytes.load(std::memory_order_relaxed); }
std::size_t flow_position_bytes_peak() { return g_position_bytes_peak.load(std::memory_order_relaxed); }
void flow_position_bytes_peak_reset() {
  g_position_bytes_peak.store(flow_position_bytes_alive(), std::memory_order_relaxed);
}

Result<std::unique_ptr<ResumableLayout>> flow_resumable_entry(EngineContext& engine, const Content& content,
                                                              const Locator& locator, const StyleCascade& styles,
                                                              const RegionSequence& regions, std::size_t columns,
                                                              ColumnGutter gutter) {
  auto r = flow_session(engine, content, locator, styles, regions, columns, gutter);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::unique_ptr<ResumableLayout>(std::move(*r));
}

}  // namespace setmark::flow

namespace setmark::flow {

Result<std::unique_ptr<ResumableLayout>> flow_fitted_resumable(
    EngineContext& engine, const Content& content, const Locator& locator, const StyleCascade& styles,
    const RegionSequence& regions, std::function<RegionSequence(const RegionSequence&)> pod, bool fits) {
  using None = std::unique_ptr<ResumableLayout>;
  RegionSequence own = pod(regions);
  auto natural = flow_session(engine, content, locator, styles, own);
  if (!natural) return std::unexpected(std::move(natural.error()));
  if (!*natural) return None{};
  // Fitted to its widest frame, the flow is laid out to its end at each region; a breakable
  // block in it (a table, a list) resumes its own latest layout there (`MultiBlockPiece::begun`).
  auto body = std::make_shared<FlowSource>();
  body->content = content;
  body->locator = locator;
  body->styles = styles;
  return std::unique_ptr<ResumableLayout>(
      std::make_unique<FittedFlow>(std::move(*natural), std::move(body), std::move(pod), own, fits));
}

}  // namespace setmark::flow
