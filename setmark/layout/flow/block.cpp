// Block layout: one block into one region, or a breakable block over several, sized by
// its width, height and inset, its body laid out as a flow or through its callback.
#include <algorithm>
#include <cmath>

#include "layout/outline/box_outline.hpp"
#include "layout/flow/flow_internal.hpp"
#include "library/layout/container.hpp"
#include "library/layout/curve_path.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/layout_callback.hpp"
#include "library/layout/em_length.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/regions.hpp"
#include "utils/fatal.hpp"
#include "utils/timing.hpp"

namespace setmark::flow {

// Reads only the ratio and the absolute part, so a length in em has to be resolved before it gets
// here. 50% + 10pt against 200pt gives 110pt.
AbsLength rel_against(const Relative& r, AbsLength whole) {
  return scalar_add(ratio_of(r.rel, whole), r.abs.abs);
}

// Both heights take the next region's value, so a first region that was partly used (size.y below
// full) is followed by whole ones. With neither a backlog nor a last height the sequence stays as
// it was, which is why spread_fixed_height asks regions_can_break first.
void regions_advance(RegionSequence& r) {
  if (!r.backlog.empty()) {
    r.size.y = r.full = r.backlog.front();
    r.backlog.pop_front();
  } else if (r.last) {
    r.size.y = r.full = *r.last;
  }
}

// With a last height this stays true however often the sequence advances, so a loop resting on it
// needs a second way to stop.
bool regions_can_break(const RegionSequence& r) { return !r.backlog.empty() || r.last.has_value(); }

namespace {

// Whether a grid's or table's rows read the height of the region they are laid out in: a
// fraction row, or one relative to the region's height (its gutter rows as well).
bool rows_read_region_height(const TableElementKind& kind, const Content& element, const StyleCascade& styles) {
  for (std::string_view name : {"rows", "row-gutter"}) {
    auto tracks = cast_track_sizes(element_field_in_chain(kind, element, *kind.field(name), styles));
    // Tracks that cannot be cast count as reading the height, the answer that claims less about
    // the result.
    if (!tracks) return true;
    for (const TrackSize& t : *tracks)
      if (t.kind == TrackSize::Kind::Fraction || (t.kind == TrackSize::Kind::Relative && t.rel.rel.v.v != 0))
        return true;
  }
  return false;
}

// Whether padding reads the height of its region: a top or bottom inset relative to it.
bool padding_reads_region_height(const TableElementKind& kind, const Content& element, const StyleCascade& styles) {
  // An absolute inset takes the same amount off at any height and does not count; 10% does.
  for (std::string_view name : {"top", "bottom"})
    if (value_as_relative(element_field_in_chain(kind, element, *kind.field(name), styles)).rel.v.v != 0) return true;
  return false;
}

// Notes that the block reads its region's height beyond what its body reads of the regions
// it is handed (`MemoNote::ReadsRegionHeight`): a height relative to the region's, or a share
// of it, or a body laid out by a routine other than a list's, a grid's, a table's or padding's
// (those read heights through their cells or body, which note their own, through rows of a
// share or a ratio of the height and through insets of a ratio of it).
void note_height_read(const Sizing& height, const BlockBodyValue& body, const StyleCascade& styles) {
  // An unset height notes nothing here. Of the set ones, a fraction (the null pointer below) and a
  // nonzero ratio are noted: 50% is, 3cm is not.
  if (height) {
    const Relative* h = std::get_if<Relative>(&*height);
    if (!h || h->rel.v.v != 0) memo_note(MemoNote::ReadsRegionHeight);
  }
  // A content body or an empty one adds no note of its own here.
  if (auto* cb = std::get_if<std::shared_ptr<const LayoutCallback>>(&body)) {
    static const TableElementKind& list = layout_element_kind("global", "list");
    static const TableElementKind& enumeration = layout_element_kind("global", "enum");
    static const TableElementKind& grid = layout_element_kind("global", "grid");
    static const TableElementKind& table = layout_element_kind("global", "table");
    static const TableElementKind& pad = layout_element_kind("global", "pad");
    const Content& element = (*cb)->element();
    if (list.is(element) || enumeration.is(element)) return;
    if (pad.is(element)) {
      if (padding_reads_region_height(pad, element, styles)) memo_note(MemoNote::ReadsRegionHeight);
      return;
    }
    if (grid.is(element) || table.is(element)) {
      if (rows_read_region_height(grid.is(element) ? grid : table, element, styles))
        memo_note(MemoNote::ReadsRegionHeight);
      return;
    }
    memo_note(MemoNote::ReadsRegionHeight);
  }
}

// The block's width and height with lengths in em made absolute at its text size.
std::optional<Relative> sized_width(const Content& element, const StyleCascade& styles) {
  std::optional<Relative> w = block_width(element, styles);
  if (w) w = resolve_em_relative(*w, styles, text_size_lookup);
  return w;
}
Sizing sized_height(const Content& element, const StyleCascade& styles) {
  Sizing h = block_height(element, styles);
  // A fraction passes through unchanged; a relative height alone has an em part to resolve.
  if (h)
    if (auto* r = std::get_if<Relative>(&*h)) *r = resolve_em_relative(*r, styles, text_size_lookup);
  return h;
}

// An unset side counts as zero. The test is exact and looks at the em part too, and callers use it
// to skip both the shrinking and the growing.
bool inset_is_zero(const Sides<Relative>& s) {
  for (const auto& side : s)
    if (side && (side->rel.v.v != 0.0 || side->abs.abs.v != 0.0 || side->abs.em.v != 0.0)) return false;
  return true;
}
// Sides are indexed left, top, right, bottom; axis_sum and the offset in grow_by_inset depend on
// that order.
Relative side_or_zero(const Sides<Relative>& s, std::size_t i) { return s[i] ? *s[i] : Relative{}; }
// The two sides of an axis summed (0 horizontal, 1 vertical).
Relative axis_sum(const Sides<Relative>& s, int axis) {
  // The sum carries ratio and absolute part and sets em to zero, so an em part still in a side
  // would be lost.
  Relative a = side_or_zero(s, axis == 0 ? 0 : 1), b = side_or_zero(s, axis == 0 ? 2 : 3);
  return Relative{Ratio{scalar_add(a.rel.v, b.rel.v)}, Length{scalar_add(a.abs.abs, b.abs.abs), Scalar(0.0)}};
}
Size shrink_by_inset(Size size, const Sides<Relative>& inset) {
  // Ratios resolve against the size before the inset is taken off: 10% left and right of 200pt is
  // 40pt and leaves 160pt, which grow_by_inset turns back into 200pt.
  Size pad{rel_against(axis_sum(inset, 0), size.x), rel_against(axis_sum(inset, 1), size.y)};
  return sub_vec2(size, pad);
}

// Every region of the sequence less the inset: its size, and each height less the vertical
// inset resolved against it.
void shrink_regions_by_inset(RegionSequence& pod, const Sides<Relative>& inset) {
  pod.size = shrink_by_inset(pod.size, inset);
  // Each height loses the ratio of itself, not of the first region: with 10% in total, 100pt
  // becomes 90pt and 300pt becomes 270pt.
  Relative v = axis_sum(inset, 1);
  auto shrink = [&](AbsLength h) { return scalar_sub(h, rel_against(v, h)); };
  pod.full = shrink(pod.full);
  HeightsChange less;
  // The same formula as `shrink`, but capturing nothing: the ratio comes in as the first argument
  // and the absolute part as the second. The two must stay in step, or backlog regions would be
  // inset differently from the first and the last.
  less.apply = [](const std::array<double, 4>& a, AbsLength h) {
    return scalar_sub(h, rel_against(Relative{Ratio{Scalar(a[0])}, Length{AbsLength(a[1]), Scalar(0.0)}}, h));
  };
  less.args = {v.rel.v.v, v.abs.abs.v, 0.0, 0.0};
  pod.backlog = pod.backlog.changed(less);
  if (pod.last) pod.last = shrink(*pod.last);
}

// On each axis (inner + absolute insets) / (1 − relative insets); the content moves by
// the left and top insets resolved against the new size.
void grow_by_inset(Frame& f, const Sides<Relative>& inset) {
  Relative h = axis_sum(inset, 0), v = axis_sum(inset, 1);
  // Undoes shrink_by_inset: an inner width of 160pt with 10% on each side gives 160 / (1 − 0.2) =
  // 200pt.
  Size outer{scalar_div(scalar_add(f.size.x, h.abs.abs), 1.0 - h.rel.v.v),
             scalar_div(scalar_add(f.size.y, v.abs.abs), 1.0 - v.rel.v.v)};
  // Ratios that add up to 100% divide by zero; the axis then keeps its inner size.
  if (!std::isfinite(outer.x.v)) outer.x = f.size.x;
  if (!std::isfinite(outer.y.v)) outer.y = f.size.y;
  // Ratios refer to the outer size, so the offset can be found only after it: 10% left of 200pt
  // moves the content by 20pt.
  AbsPoint offset{rel_against(side_or_zero(inset, 0), outer.x), rel_against(side_or_zero(inset, 1), outer.y)};
  f.size = outer;
  frame_translate(f, offset);
}

BoxFinish read_finish(const Content& element, const StyleCascade& styles) {
  static constexpr BoxFinishFields fields{block_fill, block_stroke, block_clip, block_outset, block_radius};
  return read_box_finish(fields, element, styles, text_size_lookup);
}

}  // namespace

// Finds the region left for the body: width and height are resolved against the base first and the
// inset is then taken off, so a set width includes it. A width of 100pt with 10pt on each side
// leaves 80pt. A fraction height is not resolved here; the base's height stands, and the axis
// still expands.
LayoutRegion block_inner_region(const std::optional<Relative>& width, const Sizing& height,
                                const Sides<Relative>& inset, Size base) {
  Size size = base;
  if (width) size.x = rel_against(*width, base.x);
  const Relative* h = height ? std::get_if<Relative>(&*height) : nullptr;
  if (h) size.y = rel_against(*h, base.y);
  if (!inset_is_zero(inset)) size = shrink_by_inset(size, inset);
  // An axis expands where the block sets it and it came out finite; a ratio of an infinite region
  // gives no size to fill.
  Axes<bool> expand{width.has_value() && std::isfinite(size.x.v), height.has_value() && std::isfinite(size.y.v)};
  return LayoutRegion{size, expand};
}

// Lays the body out in the inner region, then brings the frame up to the block's set size, adds
// the inset, paints and labels. An error from the body is returned as it is.
Result<Frame> layout_single_block(const Content& element, EngineContext& engine, Locator locator,
                                  const StyleCascade& styles, const LayoutRegion& region) {
  TimedScope timing("block", element.span);
  std::optional<Relative> width = sized_width(element, styles);
  Sizing height = sized_height(element, styles);
  Sides<Relative> inset = block_inset(element, styles, text_size_lookup);
  LayoutRegion pod = block_inner_region(width, height, inset, region.size);
  BlockBodyValue body = block_body_value(element, styles);
  note_height_read(height, body, styles);
  Frame frame;
  // Stays true for content and for an empty body, whose frames become hard; frames from a callback
  // keep the kind they came with.
  bool explicit_body = true;
  if (const Content* c = std::get_if<Content>(&body)) {
    if (!engine.routines || !engine.routines->layout_frame) fatal("layout needs the routines table");
    auto r = engine.routines->layout_frame(engine, *c, locator, styles, pod);
    if (!r) return r;
    frame = std::move(*r);
  } else if (auto* cb = std::get_if<std::shared_ptr<const LayoutCallback>>(&body)) {
    explicit_body = false;
    if ((*cb)->single_region()) {
      auto r = (*cb)->call(engine, locator, styles, pod);
      if (!r) return r;
      frame = std::move(*r);
    } else {
      // One region with no backlog and no last height, so the body has nowhere to break to. It may
      // also expand where the outer region does, while `pod.expand` keeps to what the block itself
      // sets and decides the frame size below.
      RegionSequence seq{pod.size, pod.size.y, {}, std::nullopt,
                         {(pod.expand.x || region.expand.x) && std::isfinite(pod.size.x.v),
                          (pod.expand.y || region.expand.y) && std::isfinite(pod.size.y.v)}};
      auto r = (*cb)->call(engine, locator, styles, seq);
      if (!r) return std::unexpected(std::move(r.error()));
      frame = fragment_into_frame(std::move(*r));
    }
  } else {
    frame = frame_hard({Scalar(0.0), Scalar(0.0)});
  }
  if (explicit_body) frame.kind = FrameKind::Hard;
  // The pod is the inner size, so this has to come before the inset is added; otherwise the inset
  // would be lost from the outer size.
  if (pod.expand.x) frame.size.x = pod.size.x;
  if (pod.expand.y) frame.size.y = pod.size.y;
  if (!inset_is_zero(inset)) grow_by_inset(frame, inset);
  // Done after growing, so that fill and stroke take in the inset as well.
  box_finish_frame(frame, read_finish(element, styles), element.span, true);
  if (auto label = content_label(element)) frame_label(frame, *label);
  return frame;
}

// Splits a fixed height over the regions and returns the first part and the rest, which add up to
// the height. 250pt over regions of 100pt each gives 100 and {100, 50}. The sequence is taken by
// value because the loop uses it up.
std::pair<AbsLength, std::vector<AbsLength>> spread_fixed_height(AbsLength height, RegionSequence regions) {
  if (height.v <= 0) return {height, {}};
  AbsLength remaining = height;
  std::vector<AbsLength> heights;
  heights.reserve(2);
  while (true) {
    // A region of negative height counts as zero, and a part is no larger than what remains.
    AbsLength limited = Scalar(std::clamp(regions.size.y.v, 0.0, std::max(remaining.v, 0.0)));
    heights.push_back(limited);
    remaining = scalar_sub(remaining, limited);
    if (remaining.v <= kLengthTolerance) break;
    if (!regions_can_break(regions)) break;
    // A sequence that cannot advance and gave nothing here would give nothing again, and the loop
    // would not end.
    if (!regions_can_advance(regions) && limited.v <= kLengthTolerance) break;
    regions_advance(regions);
  }
  // What no region could hold goes onto the last part, which then overflows: 250pt over a single
  // region of 100pt returns 250 and an empty rest.
  if (remaining.v > kLengthTolerance) heights.back() = scalar_add(heights.back(), remaining);
  AbsLength first = heights.front();
  heights.erase(heights.begin());
  return {first, std::move(heights)};
}

Result<LayoutFragment> layout_multi_block(const Content& element, EngineContext& engine, Locator locator,
                                          const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("block", element.span);
  std::optional<Relative> width = sized_width(element, styles);
  Sizing height = sized_height(element, styles);
  Sides<Relative> inset = block_inset(element, styles, text_size_lookup);
  const Relative* fixed = height ? std::get_if<Relative>(&*height) : nullptr;
  // A ratio height refers to the region's full height, not to what is left of it: 50% on a 400pt
  // region with 100pt left is 200pt.
  Size base{regions.size.x, regions.full};
  RegionSequence pod;
  if (fixed) {
    AbsLength resolved = rel_against(*fixed, base.y);
    auto [first, backlog] = spread_fixed_height(resolved, regions);
    // No last height is set, so the body's regions end where the fixed height does.
    pod.full = resolved;
    pod.size.y = first;
    pod.backlog = std::move(backlog);
  } else {
    pod.size.y = regions.size.y;
    pod.full = regions.full;
    pod.backlog = regions.backlog;
    pod.last = regions.last;
  }
  pod.size.x = width ? rel_against(*width, base.x) : regions.size.x;
  if (!inset_is_zero(inset)) shrink_regions_by_inset(pod, inset);
  pod.expand = {width.has_value() && std::isfinite(pod.size.x.v), height.has_value() && std::isfinite(pod.size.y.v)};

  BlockBodyValue body = block_body_value(element, styles);
  note_height_read(height, body, styles);
  LayoutFragment fragment;
  bool explicit_body = true;
  if (const Content* c = std::get_if<Content>(&body)) {
    auto r = layout_flow_entry(engine, *c, locator, styles, pod);
    if (!r) return r;
    fragment = std::move(*r);
    // Without a set width the frames may come out at different widths, such as 80pt and 120pt. The
    // body is then laid out again at the widest, expanding, so that the boxes line up across
    // regions.
    if (!pod.expand.x) {
      bool differ = false;
      AbsLength widest;
      for (std::size_t i = 0; i < fragment.frames.size(); ++i) {
        scalar_max_assign(widest, fragment.frames[i].size.x);
        if (i > 0 && !abs_approx_eq(fragment.frames[i - 1].size.x, fragment.frames[i].size.x)) differ = true;
      }
      if (differ) {
        RegionSequence again = pod;
        again.size.x = widest;
        again.expand.x = true;
        auto r2 = layout_flow_entry(engine, *c, locator, styles, again);
        if (!r2) return r2;
        fragment = std::move(*r2);
      }
    }
  } else if (auto* cb = std::get_if<std::shared_ptr<const LayoutCallback>>(&body)) {
    explicit_body = false;
    if ((*cb)->single_region()) {
      // A body for a single region cannot break, so it is given the full height rather than what
      // is left, and yields one frame.
      auto r = (*cb)->call(engine, locator, styles, LayoutRegion{{pod.size.x, pod.full}, pod.expand});
      if (!r) return std::unexpected(std::move(r.error()));
      fragment = fragment_from_frame(std::move(*r));
    } else {
      RegionSequence seq = pod;
      seq.expand = {(pod.expand.x || regions.expand.x) && std::isfinite(pod.size.x.v),
                    (pod.expand.y || regions.expand.y) && std::isfinite(pod.size.y.v)};
      auto r = (*cb)->call(engine, locator, styles, seq);
      if (!r) return r;
      fragment = std::move(*r);
    }
  } else {
    fragment.frames.push_back(frame_hard({Scalar(0.0), Scalar(0.0)}));
    // An empty block of set height still gets a frame for each region it spans, so that its box is
    // drawn in all of them.
    if (pod.expand.y)
      for (std::size_t i = 0; i < pod.backlog.size(); ++i) fragment.frames.push_back(frame_hard({Scalar(0.0), Scalar(0.0)}));
  }

  BoxFinish finish = read_finish(element, styles);
  bool has_inset = !inset_is_zero(inset);
  // An empty first frame stays unpainted when a later one holds content, so no bare box is left
  // behind. If every frame is empty, the first is painted like the others.
  bool skip_first = false;
  if (finish.paint && !fragment.frames.empty() && frame_entry_count(fragment.frames[0]) == 0)
    for (std::size_t i = 1; i < fragment.frames.size(); ++i)
      if (frame_entry_count(fragment.frames[i]) > 0) skip_first = true;
  RegionSizes sizes = region_sizes_iter(pod);
  for (std::size_t i = 0; i < fragment.frames.size(); ++i) {
    auto s = sizes.next();
    // Frames past the last region are not sized, inset or painted; the label loop below still
    // reaches them.
    if (!s) break;
    Frame& f = fragment.frames[i];
    if (explicit_body) f.kind = FrameKind::Hard;
    if (pod.expand.x) f.size.x = s->x;
    if (pod.expand.y) f.size.y = s->y;
    if (has_inset) grow_by_inset(f, inset);
    box_finish_frame(f, finish, element.span, i > 0 || !skip_first);
  }
  if (auto label = content_label(element))
    for (Frame& f : fragment.frames) frame_label(f, *label);
  return fragment;
}

namespace {

std::vector<ResumableBodyFn>& resumable_bodies() {
  // Built on first call, so registering works at any point of program start. The order of
  // registration is the order in which the bodies are tried.
  static std::vector<ResumableBodyFn> fns;
  return fns;
}

// How many frames of a layout over the regions have a region: all with a last height.
std::size_t regions_held(const RegionSequence& regions) {
  return regions.last ? std::numeric_limits<std::size_t>::max() : regions.backlog.size() + 1;
}

// Wraps a layout that grows frame by frame and keeps finished copies of its frames, leaving the
// inner ones untouched. `out_` matches the inner frames from the first on, each finished once, in
// order.
class FinishedFrames final : public ResumableLayout {
 public:
  FinishedFrames(std::unique_ptr<ResumableLayout> inner, FrameFinish finish, std::size_t held, bool empty_first)
      : inner_(std::move(inner)), finish_(std::move(finish)), held_(held), empty_first_(empty_first) {}

  Result<void> extend(EngineContext& engine, std::size_t count) override {
    if (auto r = inner_->extend(engine, count); !r) return r;
    // A reference to the inner layout's own list: the search below extends that layout and reads
    // the new frames through it.
    const std::vector<Frame>& in = inner_->frames();
    // Only those asked for: the inner layout may have laid out more than it read for them.
    while (out_.size() < std::min(in.size(), count)) {
      FrameSpot spot{out_.size() < held_, false};
      if (out_.empty() && empty_first_ && frame_entry_count(in[0]) == 0) {
        // Whether a frame with content follows: laid out until one does or none is left.
        std::size_t j = 1;
        for (;; ++j) {
          // Asked for each frame it looks at, so that the inner layout knows what was read.
          if (auto r = inner_->extend(engine, j + 1); !r) return r;
          if (j >= in.size()) break;
          if (frame_entry_count(in[j]) != 0) break;
        }
        spot.empty_first = j < in.size();
        // The index of the first later frame with content, or the frame count if there is none.
        // The first frame's paint depends on every frame up to here.
        decided_at_ = j;
      }
      Frame f = in[out_.size()];
      finish_(f, spot);
      out_.push_back(std::move(f));
    }
    return {};
  }
  const std::vector<Frame>& frames() const override { return out_; }
  bool done() const override { return inner_->done() && out_.size() == inner_->frames().size(); }
  std::unique_ptr<ResumableLayout> resume(const RegionSequence& regions) const override {
    auto in = inner_->resume(regions);
    if (!in) return nullptr;
    auto out = std::make_unique<FinishedFrames>(std::move(in), finish_, regions_held(regions), empty_first_);
    // Finished frames can be taken over only where the inner ones are shared and were finished
    // here. With `decided_at_` 2 and two inner frames shared, frame 2 may differ and turn the
    // first one's paint, so none is kept.
    out->shared_ = std::min(out->inner_->shared(), out_.size());
    // The first frame was finished by what the frames up to `decided_at_` held.
    if (empty_first_ && out->inner_->shared() <= decided_at_) out->shared_ = 0;
    out->decided_at_ = decided_at_;
    out->out_.assign(out_.begin(), out_.begin() + std::ptrdiff_t(out->shared_));
    out->prior_count_ = out_.size();
    return out;
  }
  std::size_t shared() const override { return shared_; }
  std::size_t held_alike() const override {
    // Capped at the frame count of the layout resumed from, since later frames have nothing to
    // compare with.
    const std::size_t inner = inner_->held_alike();
    if (empty_first_ && inner <= decided_at_) return shared_;
    return std::max(shared_, std::min(inner, prior_count_));
  }
  std::size_t reads_far() const override { return inner_->reads_far(); }
  bool reads_beyond() const override { return inner_->reads_beyond(); }
  std::size_t frames_read_far() const override { return inner_->frames_read_far(); }
  bool frames_read_beyond() const override { return inner_->frames_read_beyond(); }
  bool decided_alike() const override { return inner_->decided_alike(); }
  bool draws_pending() const override { return inner_->draws_pending(); }
  // The inner width as a frame of it comes out finished, where every frame has a region.
  std::optional<AbsLength> uniform_width() const override {
    // With a limited number of regions, later frames skip the finish and could have another width,
    // so no single width is given.
    if (held_ != std::numeric_limits<std::size_t>::max()) return std::nullopt;
    auto w = inner_->uniform_width();
    if (!w) return std::nullopt;
    // An empty frame of the inner width goes through the real finish, so inset and set width count
    // exactly as they do for a laid-out frame.
    Frame f = frame_soft({*w, Scalar(0.0)});
    finish_(f, FrameSpot{true, false});
    return f.size.x;
  }

 private:
  std::unique_ptr<ResumableLayout> inner_;
  FrameFinish finish_;
  std::size_t held_ = 0;
  bool empty_first_ = false;
  std::size_t decided_at_ = 0;
  std::vector<Frame> out_;
  std::size_t shared_ = 0;
  std::size_t prior_count_ = 0;  // the frames of the layout resumed from
};

}  // namespace

void add_resumable_body(ResumableBodyFn fn) { resumable_bodies().push_back(fn); }

std::unique_ptr<ResumableLayout> resumable_finished(std::unique_ptr<ResumableLayout> inner, FrameFinish finish,
                                                    const RegionSequence& regions, bool empty_first) {
  return std::make_unique<FinishedFrames>(std::move(inner), std::move(finish), regions_held(regions), empty_first);
}

// The resumable counterpart of layout_multi_block. A null result without an error means the block
// cannot be laid out this way.
Result<std::unique_ptr<ResumableLayout>> layout_multi_block_resumable(const Content& element, EngineContext& engine,
                                                                      const Locator& locator,
                                                                      const StyleCascade& styles,
                                                                      const RegionSequence& regions, bool flows) {
  using None = std::unique_ptr<ResumableLayout>;
  // Only a block that adds nothing but its body's frames, their inset and their finish, finished
  // one by one (an empty first frame before one with content unpainted).
  if (sized_height(element, styles)) return None{};
  Sides<Relative> inset = block_inset(element, styles, text_size_lookup);
  const bool has_inset = !inset_is_zero(inset);
  BoxFinish finish = read_finish(element, styles);
  // The search for a later frame with content matters for paint alone, so without any it is left
  // out.
  const bool paint = finish.paint;
  BlockBodyValue body = block_body_value(element, styles);
  if (const Content* c = std::get_if<Content>(&body)) {
    if (!flows) return None{};
    std::optional<Relative> width = sized_width(element, styles);
    // Captures by value, so it can be applied to other outer regions after this call. It has to
    // derive the pod as layout_multi_block does for a block without a height.
    auto pod_of = [width, inset, has_inset](const RegionSequence& outer) {
      RegionSequence pod = outer;
      if (width) pod.size.x = rel_against(*width, outer.size.x);
      if (has_inset) shrink_regions_by_inset(pod, inset);
      pod.expand = {width.has_value() && std::isfinite(pod.size.x.v), false};
      return pod;
    };
    const RegionSequence pod = pod_of(regions);
    auto inner = flow_fitted_resumable(engine, *c, locator, styles, regions, pod_of);
    if (!inner || !*inner) return inner;
    std::optional<Label> label = content_label(element);
    Span span = element.span;
    bool expand = pod.expand.x;
    AbsLength w = pod.size.x;
    return resumable_finished(
        std::move(*inner),
        [finish, span, label, expand, w, inset, has_inset](Frame& f, FrameSpot spot) {
          // As in layout_multi_block, a frame without a region gets its label and nothing else.
          if (spot.in_region) {
            f.kind = FrameKind::Hard;
            if (expand) f.size.x = w;
            if (has_inset) grow_by_inset(f, inset);
            box_finish_frame(f, finish, span, !spot.empty_first);
          }
          if (label) frame_label(f, *label);
        },
        regions, paint);
  }
  if (has_inset || sized_width(element, styles)) return None{};
  auto* cb = std::get_if<std::shared_ptr<const LayoutCallback>>(&body);
  if (!cb || !(*cb)->multi_region()) return None{};
  // Noted once the block is known to qualify so far; the height is passed as unset because a set
  // one has already returned above.
  note_height_read(std::nullopt, body, styles);
  RegionSequence seq = regions;
  seq.expand = {regions.expand.x && std::isfinite(regions.size.x.v), regions.expand.y && std::isfinite(regions.size.y.v)};
  Result<std::unique_ptr<ResumableLayout>> inner = None{};
  // Stops at the first function that fails or returns a layout; a null one passes the body on to
  // the next.
  for (ResumableBodyFn fn : resumable_bodies())
    if (inner = fn((*cb)->element(), engine, locator, styles, seq); !inner || *inner) break;
  if (!inner || !*inner) return inner;
  std::optional<Label> label = content_label(element);
  Span span = element.span;
  return resumable_finished(
      std::move(*inner),
      [finish, span, label](Frame& f, FrameSpot spot) {
        if (spot.in_region) box_finish_frame(f, finish, span, !spot.empty_first);
        if (label) frame_label(f, *label);
      },
      regions, paint);
}

}  // namespace setmark::flow
