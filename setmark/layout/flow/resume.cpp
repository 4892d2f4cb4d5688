// A flow laid out as far as its frames are asked for, keeping its position at the start of
// each region (the next piece, the rest of a block, what waits to be placed), so that a
// layout over regions whose heights it read are the same goes on from there instead of
// from its first child.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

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
  for (std::size_t i = 0; i <= past; ++i)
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

// The content, realized, and its collected pieces: shared by a layout and those resumed from it.
struct FlowSource {
  RealizedFlow realized;
  Content content;
  Locator locator;
  StyleCascade styles;
  FlowStatic flow;
};

struct Checkpoint {
  FlowPosition at;
  FlowRegionReads reads;
};

class FlowSession final : public CheckpointedLayout<Checkpoint> {
 public:
  FlowSession(std::shared_ptr<FlowSource> source, FlowPosition at, const RegionSequence& regions)
      : source_(std::move(source)), at_(std::move(at)), regions_(regions) {}

  Result<void> extend(EngineContext& engine, std::size_t count) override {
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
        std::vector<AbsLength> backlog = std::move(at_.regions.backlog);
        checkpoints_.push_back(std::make_shared<const Checkpoint>(Checkpoint{at_, reads_}));
        at_.regions.backlog = std::move(backlog);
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
  std::size_t reads_far() const override { return far_read(reads_.unbounded, reads_.far); }
  bool reads_beyond() const override { return reads_.beyond; }

  std::unique_ptr<ResumableLayout> resume(const RegionSequence& regions) const override {
    if (!regions_resume_alike(regions, regions_) || regions.expand.x != regions_.expand.x ||
        regions.expand.y != regions_.expand.y)
      return nullptr;
    // The latest position whose reads the new regions answer alike.
    const std::size_t alike = regions_read_alike_count(regions, regions_);
    return resume_latest(
        regions, [&](const Checkpoint& c) { return holds(c.reads, regions, alike); },
        [](const Checkpoint& c) { return c.reads.region; },
        [&](const Checkpoint& c, std::vector<AbsLength> backlog) {
          FlowPosition at = c.at;
          at.regions.backlog = std::move(backlog);
          auto next = std::make_unique<FlowSession>(source_, std::move(at), regions);
          next->reads_ = c.reads;
          return next;
        },
        [](const Checkpoint& c) { return c.reads.region; });
  }

 private:
  // Whether the regions read up to a position are the same in `regions`, whose first `alike`
  // read alike.
  bool holds(const FlowRegionReads& reads, const RegionSequence& regions, std::size_t alike) const {
    return !reads.unbounded && reads.far < alike &&
           (!reads.beyond || regions_tallest_after_alike(regions, regions_, reads.far));
  }

  std::shared_ptr<FlowSource> source_;
  FlowPosition at_;
  RegionSequence regions_;
  FlowRegionReads reads_;
};

// A block's body over the block's regions, its own made from them by `pod`. Without an
// expanded width it is laid out again as wide as its widest frame, expanded, when its frames
// come out of different widths: that width depends on every region, so the natural layout
// goes on to its end each time, from its latest position that holds.
class FittedFlow final : public ResumableLayout {
 public:
  FittedFlow(std::unique_ptr<ResumableLayout> natural, std::shared_ptr<const FlowSource> body,
             std::function<RegionSequence(const RegionSequence&)> pod, const RegionSequence& regions, bool fits)
      : natural_(std::move(natural)), body_(std::move(body)), pod_(std::move(pod)), regions_(regions), fits_(fits),
        natural_only_(regions.expand.x || !fits) {}

  Result<void> extend(EngineContext& engine, std::size_t count) override {
    if (natural_only_) return natural_->extend(engine, count);
    if (!fitted_) {
      if (auto r = natural_->extend(engine, std::numeric_limits<std::size_t>::max()); !r) return r;
      const std::vector<Frame>& frames = natural_->frames();
      AbsLength widest;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        scalar_max_assign(widest, frames[i].size.x);
        if (i > 0 && !abs_approx_eq(frames[i - 1].size.x, frames[i].size.x)) differ_ = true;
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
    return {};
  }
  const std::vector<Frame>& frames() const override { return differ_ ? expanded_->frames() : natural_->frames(); }
  bool done() const override {
    if (natural_only_) return natural_->done();
    return fitted_ && (differ_ ? expanded_->done() : natural_->done());
  }
  std::size_t shared() const override { return natural_only_ ? natural_->shared() : 0; }
  // Fitted, its frames depend on all of the natural layout's and on the expanded one's.
  std::size_t reads_far() const override {
    if (natural_only_) return natural_->reads_far();
    if (!fitted_) return std::numeric_limits<std::size_t>::max();
    return differ_ ? std::max(natural_->reads_far(), expanded_->reads_far()) : natural_->reads_far();
  }
  bool reads_beyond() const override {
    return natural_->reads_beyond() || (!natural_only_ && differ_ && expanded_->reads_beyond());
  }

  std::unique_ptr<ResumableLayout> resume(const RegionSequence& outer) const override {
    RegionSequence regions = pod_(outer);
    auto natural = natural_->resume(regions);
    if (!natural) return nullptr;
    auto next = std::make_unique<FittedFlow>(std::move(natural), body_, pod_, regions, fits_);
    if (expanded_) {
      next->expanded_ = expanded_->resume(next->widened(Scalar(width_)));
      next->width_ = width_;
    }
    return next;
  }

 private:
  RegionSequence widened(AbsLength width) const {
    RegionSequence again = regions_;
    again.size.x = width;
    again.expand.x = true;
    return again;
  }

  std::unique_ptr<ResumableLayout> natural_;
  std::shared_ptr<const FlowSource> body_;
  std::function<RegionSequence(const RegionSequence&)> pod_;
  RegionSequence regions_;
  std::unique_ptr<ResumableLayout> expanded_;
  double width_ = 0;
  bool fitted_ = false;
  bool differ_ = false;
  bool fits_ = true;           // fitted to its widest frame where its width is not expanded
  bool natural_only_ = false;  // laid out as it comes
};

}  // namespace

namespace {

Result<std::unique_ptr<FlowSession>> flow_session(EngineContext& engine, const Content& content,
                                                  const Locator& locator, const StyleCascade& styles,
                                                  const RegionSequence& regions) {
  using None = std::unique_ptr<FlowSession>;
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
  const LocatorKeys keys = flow_content_keys(content, styles, locator, 1, ColumnGutter{});
  auto realized = realize_flow_kept(inner, keys, locator, content, source->styles);
  if (!realized) return std::unexpected(std::move(realized.error()));
  source->realized = std::move(*realized);
  if (source->realized.form == FragmentForm::Inline) return None{};
  auto at = flow_begin(inner, source->flow, source->realized.pairs, source->locator, source->styles, regions, 1,
                       ColumnGutter{}, FlowRole::Block);
  if (!at) return std::unexpected(std::move(at.error()));
  flow_pieces_lasting(source->flow);
  return std::make_unique<FlowSession>(std::move(source), std::move(*at), regions);
}

}  // namespace

Result<std::unique_ptr<ResumableLayout>> flow_resumable_entry(EngineContext& engine, const Content& content,
                                                              const Locator& locator, const StyleCascade& styles,
                                                              const RegionSequence& regions) {
  auto r = flow_session(engine, content, locator, styles, regions);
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
  return std::make_unique<FittedFlow>(std::move(*natural), std::move(body), std::move(pod), own, fits);
}

}  // namespace setmark::flow
