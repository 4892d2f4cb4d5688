// Stacks: children one after another along an axis, with spacing and fractions, over
// regions; laid out whole, or as far as their frames are asked for (the rests of a block
// holding one, a cell's resumable flow), going on from the start of a region.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "layout/flow/drawn.hpp"
#include "layout/flow/flow_internal.hpp"
#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"
#include "realize/memo_call.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

u128 span_key(Span span) {
  Hasher128 h;
  h.write_u64(span.raw());
  return h.finish();
}

struct StackItem {
  enum class Kind { Abs, Fr, Frame } kind = Kind::Abs;
  AbsLength amount{0.0};  // spacing, or what a frame takes along the stack
  Fraction fr{};
  Frame frame;
  Axes<AxisAlignment> align{};
};

struct StackLayouter {
  bool horizontal = false;
  bool reversed = false;
  RegionSequence regions;
  Axes<bool> expand;
  Size initial;
  AbsLength used_main{0.0}, used_cross{0.0};
  double fr_total = 0;
  std::vector<StackItem> items;
  std::vector<Frame> finished;
  Span span;
  const StyleCascade* styles = nullptr;

  AbsLength main(Size s) const { return horizontal ? s.x : s.y; }
  AbsLength cross(Size s) const { return horizontal ? s.y : s.x; }

  void add_spacing(const Spacing& spacing) {
    if (auto* f = std::get_if<Fraction>(&spacing)) {
      fr_total += f->v.v;
      items.push_back(StackItem{StackItem::Kind::Fr, Scalar(0.0), *f, {}, {}});
      return;
    }
    const Relative& r = std::get<Relative>(spacing);
    AbsLength base = horizontal ? regions.size.x : regions.full;
    AbsLength amount = scalar_add(scalar_add(r.abs.abs, resolve_em(r.abs.em.v, *styles)), ratio_of(r.rel, base));
    // Spacing takes no more than what is left, and nothing once children overflow the region
    // (never a negative amount, which would draw the next child over the last).
    amount = scalar_min(amount, scalar_max(main(regions.size), Scalar(0.0)));
    if (!horizontal) regions.size.y = scalar_sub(regions.size.y, amount);
    used_main = scalar_add(used_main, amount);
    items.push_back(StackItem{StackItem::Kind::Abs, amount, {}, {}, {}});
  }

  Result<void> finish_region() {
    Size size{expand.x ? initial.x : (horizontal ? used_main : used_cross),
              expand.y ? initial.y : (horizontal ? used_cross : used_main)};
    size = Size{scalar_min(size.x, initial.x), scalar_min(size.y, initial.y)};
    // Children that overflow the region still count along the stack: what holds it puts what
    // follows after them, and a float that holds it knows its real height.
    if (horizontal)
      size.x = scalar_max(size.x, used_main);
    else
      size.y = scalar_max(size.y, used_main);
    AbsLength remaining = scalar_sub(main(initial), used_main);
    if (fr_total > 0 && std::isfinite(main(initial).v)) {
      used_main = main(initial);
      (horizontal ? size.x : size.y) = main(initial);
    }
    if (!size_is_finite(size)) return fail(span, "stack spacing is infinite");
    Frame frame = frame_hard(size);
    AbsLength free = scalar_sub(main(size), used_main);
    AbsLength cursor{0.0};
    AxisAlignment ruler = reversed ? AxisAlignment::End : AxisAlignment::Start;
    for (StackItem& item : items) {
      if (item.kind == StackItem::Kind::Abs) {
        cursor = scalar_add(cursor, item.amount);
      } else if (item.kind == StackItem::Kind::Fr) {
        cursor = scalar_add(cursor, fraction_share(item.fr, Fraction{Scalar(fr_total)}, remaining));
      } else {
        AxisAlignment a = horizontal ? item.align.x : item.align.y;
        ruler = reversed ? std::min(ruler, a) : std::max(ruler, a);
        AbsLength extent = item.amount;  // along the stack: what the child takes
        double along = align_position(ruler, free.v) +
                       (reversed ? scalar_sub(scalar_sub(used_main, extent), cursor).v : cursor.v);
        AxisAlignment ca = horizontal ? item.align.y : item.align.x;
        double across = align_position(ca, scalar_sub(cross(size), cross(item.frame.size)).v);
        AbsPoint at = horizontal ? AbsPoint{Scalar(along), Scalar(across)} : AbsPoint{Scalar(across), Scalar(along)};
        frame_push_frame(frame, at, std::move(item.frame));
        cursor = scalar_add(cursor, extent);
      }
    }
    items.clear();
    // The next region.
    AbsLength height = regions.size.y;
    if (!regions.backlog.empty()) {
      height = regions.backlog.front();
      regions.backlog.erase(regions.backlog.begin());
    } else if (regions.last) {
      height = *regions.last;
    } else {
      height = initial.y;
    }
    regions.size.y = height;
    regions.full = height;
    initial = Size{regions.size.x, height};
    fr_total = 0;
    used_main = used_cross = Scalar(0.0);
    finished.push_back(std::move(frame));
    return {};
  }
};

Axes<AxisAlignment> child_alignment(const Content& child, const StyleCascade& styles) {
  static const TableElementKind& align = layout_element_kind("global", "align");
  Alignment a;
  if (align.is(child)) {
    a = align_alignment_in(child, styles);
  } else if (const StyledPayload* s = content_as_styled(child)) {
    StyleCascade inner = style_cascade_extend(styles, s->styles);
    a = style_alignment(inner);
  } else {
    a = style_alignment(styles);
  }
  return resolve_alignment_dir(a, text_dir(styles));
}

std::optional<Spacing> spacing_of(const ScriptValue& v) {
  if (v.is<NoneValue>()) return std::nullopt;
  if (const Fraction* f = v.get_if<Fraction>()) return Spacing(*f);
  return Spacing(value_as_relative(v));
}

// What a stack lays out: its children, their locators (drawn in order) and its spacing.
struct StackSource {
  Content element;
  StyleCascade styles;
  ScriptValue children;
  std::vector<Locator> locators;  // per child; those that are not content hold none
  std::optional<Spacing> spacing;
  Direction dir = Direction::Ttb;
};

std::shared_ptr<const StackSource> stack_source(const Content& element, const Locator& locator,
                                                const StyleCascade& styles) {
  const TableElementKind& k = layout_element_kind("global", "stack");
  auto src = std::make_shared<StackSource>();
  src->element = element;
  src->styles = styles;
  auto dir = cast_direction(element_field_in_chain(k, element, 0, styles));
  src->dir = dir ? *dir : Direction::Ttb;
  src->spacing = spacing_of(element_field_in_chain(k, element, 1, styles));
  const ScriptValue* own = k.get(element, "children");
  src->children = own ? *own : ScriptValue(Array{});
  SplitLocator split = locator_new(locator);
  if (const Array* list = src->children.get_if<Array>()) {
    src->locators.resize(list->size());
    for (std::size_t i = 0; i < list->size(); ++i)
      if (const Content* c = (*list)[i].get_if<Content>()) src->locators[i] = split.next_key(span_key(c->span));
  }
  return src;
}

// What a stack's layout read of its regions so far.
struct StackReads {
  std::size_t far = 0;
  bool unbounded = false;
  bool beyond = false;

  // A child begun in region `begun` that read up to its own region `child_far`.
  void note(std::size_t begun, std::size_t child_far, bool child_beyond) {
    if (child_far == std::numeric_limits<std::size_t>::max()) {
      unbounded = true;
      return;
    }
    far = std::max(far, begun + child_far);
    beyond = beyond || child_beyond;
  }
};

// A stack laid out one step at a time: a child begun, or one frame of the current child placed.
// Its copies go on apart, the current child's resumable layout shared.
struct StackRun {
  std::shared_ptr<const StackSource> src;
  StackLayouter s;
  std::size_t next = 0;  // the next child
  bool pending = false;  // a child was placed since the last spacing
  // The current child: laid out whole, or resumably over the regions it began in.
  bool in_child = false;
  std::shared_ptr<const LayoutFragment> whole;
  std::shared_ptr<flow::ResumableLayout> child;
  RegionSequence child_regions;  // without a backlog
  std::size_t child_region = 0;  // the region it began in
  std::size_t taken = 0;         // its frames placed
  Axes<AxisAlignment> align{};
  StackReads reads;
  bool done = false;
  std::size_t handed = 0;  // the finished frames handed on and taken out of `s.finished`

  std::size_t region() const { return handed + s.finished.size(); }

  // Lays the child out from the regions left; resumably where its body can be and `resumable`.
  Result<void> begin_child(EngineContext& engine, const Content& c, bool resumable) {
    in_child = true;
    taken = 0;
    whole.reset();
    child.reset();
    child_region = region();
    // Its first region; a resumed stack gives it the backlog of its own regions.
    child_regions = s.regions;
    child_regions.backlog.clear();
    const Locator& locator = src->locators[next];
    if (resumable && shapes_flow_entry() == &layout_flow_entry) {
      auto r = flow::flow_resumable_entry(engine, c, locator, src->styles, s.regions);
      if (!r) return std::unexpected(std::move(r.error()));
      if (*r) {
        child = std::shared_ptr<flow::ResumableLayout>(std::move(*r));
        return {};
      }
    }
    LaterRegionReads probe;
    auto fragment = shapes_flow_entry()(engine, c, locator, src->styles, s.regions);
    if (!fragment) return std::unexpected(std::move(fragment.error()));
    // Laid out whole, it read the regions of its frames and those it noted.
    if (probe.read_other())
      reads.unbounded = true;
    else
      reads.note(child_region, (fragment->frames.empty() ? 0 : fragment->frames.size() - 1) + probe.read_next(),
                 probe.read_tallest());
    whole = std::make_shared<const LayoutFragment>(std::move(*fragment));
    return {};
  }

  void end_child() {
    in_child = false;
    whole.reset();
    child.reset();
    pending = true;
  }

  // Places the current child's next frame, finishing the region where another follows.
  Result<void> place_child_frame(EngineContext& engine) {
    const Frame* f = nullptr;
    bool more = false;
    if (whole) {
      if (taken < whole->frames.size()) f = &whole->frames[taken];
      more = taken + 1 < whole->frames.size();
    } else {
      if (auto r = child->extend(engine, taken + 2); !r) return r;
      reads.note(child_region, child->reads_far(), child->reads_beyond());
      const std::vector<Frame>& frames = child->frames();
      if (taken < frames.size()) f = &frames[taken];
      more = taken + 1 < frames.size();
    }
    if (!f) {
      end_child();
      return {};
    }
    // A child's last frame cut to what was left of the region (or less than none) draws
    // past it: the next child goes after what it draws.
    AbsLength extent = s.main(f->size);
    if (!more && !s.horizontal && abs_fits(extent, s.regions.size.y)) {
      DrawnReach reach = frame_drawn_reach(*f);
      if (reach.any && reach.bottom > extent.v) extent = Scalar(reach.bottom);
    }
    if (!s.horizontal) s.regions.size.y = scalar_sub(s.regions.size.y, extent);
    s.used_main = scalar_add(s.used_main, extent);
    s.used_cross = scalar_max(s.used_cross, s.cross(f->size));
    s.items.push_back(StackItem{StackItem::Kind::Frame, extent, {}, *f, align});
    ++taken;
    if (!more) {
      end_child();
      return {};
    }
    return s.finish_region();
  }

  // `resumable`: the children laid out resumably (null: none).
  Result<void> step(EngineContext& engine, const std::vector<bool>* resumable) {
    if (in_child) return place_child_frame(engine);
    const Array* list = src->children.get_if<Array>();
    if (!list || next >= list->size()) {
      done = true;
      return s.finish_region();
    }
    const ScriptValue& v = (*list)[next];
    const Content* c = v.get_if<Content>();
    if (!c) {
      s.add_spacing(*spacing_of(v));
      pending = false;
      ++next;
      return {};
    }
    static const TableElementKind& h_kind = layout_element_kind("global", "h");
    static const TableElementKind& v_kind = layout_element_kind("global", "v");
    const TableElementKind* spacer = s.horizontal ? &h_kind : &v_kind;
    if (spacer->is(*c)) {
      s.add_spacing(*spacing_of(*spacer->get(*c, "amount")));
      pending = false;
      ++next;
      return {};
    }
    if (pending && src->spacing) s.add_spacing(*src->spacing);
    if (regions_current_full(s.regions))
      if (auto r = s.finish_region(); !r) return r;
    align = child_alignment(*c, src->styles);
    auto r = begin_child(engine, *c, resumable && next < resumable->size() && (*resumable)[next]);
    ++next;
    return r;
  }
};

StackRun stack_run(std::shared_ptr<const StackSource> src, const RegionSequence& regions) {
  StackRun run;
  StackLayouter& s = run.s;
  s.horizontal = src->dir == Direction::Ltr || src->dir == Direction::Rtl;
  s.reversed = src->dir == Direction::Rtl || src->dir == Direction::Btt;
  s.regions = regions;
  s.expand = regions.expand;
  (s.horizontal ? s.regions.expand.x : s.regions.expand.y) = false;
  s.initial = regions.size;
  s.span = src->element.span;
  s.styles = &src->styles;
  run.src = std::move(src);
  return run;
}

struct StackCheckpoint {
  StackRun run;
};

class StackSession final : public flow::CheckpointedLayout<StackCheckpoint> {
 public:
  StackSession(StackRun run, const RegionSequence& regions) : run_(std::move(run)), regions_(regions) {}

  Result<void> extend(EngineContext& engine, std::size_t count) override {
    while (!done_ && out_.size() < count) {
      const std::size_t region = run_.region();
      if (!run_.reads.unbounded && (checkpoints_.empty() || checkpoints_.back()->run.region() < region)) {
        run_.reads.far = std::max(run_.reads.far, region);
        // A resumed stack takes the backlog of its own regions, so the state keeps none.
        RegionHeights backlog = std::move(run_.s.regions.backlog);
        checkpoints_.push_back(std::make_shared<const StackCheckpoint>(StackCheckpoint{run_}));
        run_.s.regions.backlog = std::move(backlog);
      }
      if (auto r = run_.step(engine, &resumable_); !r) return r;
      // The states keep no finished frames.
      for (Frame& f : run_.s.finished) out_.push_back(std::move(f));
      run_.handed += run_.s.finished.size();
      run_.s.finished.clear();
      done_ = run_.done;
    }
    return {};
  }
  std::size_t reads_far() const override { return far_read(run_.reads.unbounded, run_.reads.far); }
  bool reads_beyond() const override { return run_.reads.beyond; }

  std::unique_ptr<flow::ResumableLayout> resume(const RegionSequence& regions) const override {
    if (!flow::regions_resume_alike(regions, regions_) || regions.expand.x != regions_.expand.x ||
        regions.expand.y != regions_.expand.y)
      return nullptr;
    // The latest state whose reads the new regions answer alike.
    const std::size_t alike = flow::regions_read_alike_count(regions, regions_);
    // The latest state passed over, for the child it was laying out whole.
    const StackCheckpoint* passed = nullptr;
    // The current child of the state that holds, gone on over its own regions as they are now:
    // its first one, then the stack's from the next on.
    std::shared_ptr<flow::ResumableLayout> child;
    RegionSequence own;
    return resume_latest(
        regions,
        [&](const StackCheckpoint& c) {
          const StackReads& r = c.run.reads;
          bool holds = !r.unbounded && r.far < alike &&
                       (!r.beyond || flow::regions_tallest_after_alike(regions, regions_, r.far));
          if (holds && c.run.child) {
            own = c.run.child_regions;
            own.backlog = regions.backlog.from(c.run.child_region);
            own.last = regions.last;
            child = c.run.child->resume(own);
            holds = child != nullptr;
          }
          if (!holds) passed = &c;
          return holds;
        },
        [](const StackCheckpoint& c) { return c.run.region(); },
        [&](const StackCheckpoint& c, RegionHeights backlog) -> std::unique_ptr<StackSession> {
          StackRun run = c.run;
          run.s.regions.backlog = std::move(backlog);
          if (run.child) run.child = std::move(child);
          auto next = std::make_unique<StackSession>(std::move(run), regions);
          next->resumable_ = resumable_;
          // A child laid out whole in the region passed over is laid out anew from an earlier
          // one: from then on it is laid out resumably, so that it goes on from a region of its own.
          if (passed && passed->run.in_child && passed->run.whole && passed->run.next > 0) {
            const std::size_t child = passed->run.next - 1;
            if (next->resumable_.size() <= child) next->resumable_.resize(child + 1);
            next->resumable_[child] = true;
          }
          return next;
        },
        [](const StackCheckpoint& c) { return c.run.region(); });
  }

 private:
  StackRun run_;
  RegionSequence regions_;
  // The children laid out resumably: those a resumed layout would otherwise lay out whole again.
  std::vector<bool> resumable_;
};

// A stack over the regions as a resumable layout; null for other elements.
Result<std::unique_ptr<flow::ResumableLayout>> stack_resumable_body(const Content& element, EngineContext&,
                                                                    const Locator& locator, const StyleCascade& styles,
                                                                    const RegionSequence& regions) {
  using None = std::unique_ptr<flow::ResumableLayout>;
  static const TableElementKind& k = layout_element_kind("global", "stack");
  if (!k.is(element)) return None{};
  return std::make_unique<StackSession>(stack_run(stack_source(element, locator, styles), regions), regions);
}

// The rests of blocks holding a stack lay it out resumably.
const bool g_stack_resumable_registered = (flow::add_resumable_body(&stack_resumable_body), true);

}  // namespace

Result<LayoutFragment> layout_stack(const Content& element, EngineContext& engine, Locator locator,
                                    const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_stack", element.span);
  StackRun run = stack_run(stack_source(element, locator, styles), regions);
  while (!run.done)
    if (auto r = run.step(engine, nullptr); !r) return std::unexpected(std::move(r.error()));
  return LayoutFragment{std::move(run.s.finished)};
}

}  // namespace setmark
