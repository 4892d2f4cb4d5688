// Distribution: the pieces of a flow into one region, with weak spacing collapsed,
// sticky blocks kept with what follows, lines kept by their need, and fractional
// spacing and blocks sharing what is left.
#include <cmath>

#include "layout/flow/flow_internal.hpp"
#include "realize/memo_call.hpp"
#include "layout/flow/drawn.hpp"
#include "library/foundations/data_source.hpp"
#include "library/layout/container.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/regions.hpp"

namespace setmark::flow {

namespace {

constexpr std::string_view kRestOverflow = "block broken across pages overflows the room left on a page";
constexpr std::string_view kBlockOverflow = "block that cannot break is taller than the page and overflows it";

// While alive, the engine's warnings pass through it: it notes those of a block's frame taller
// than its region. Laid out inside a breakable block, such a frame is what makes the block's own
// frame overflow, one fault, which is warned of where that frame is.
class OverflowWatch final : public EngineSink {
 public:
  OverflowWatch(EngineContext& engine, bool& seen)
      : engine_(engine), outer_(engine_sink(engine)), seen_(seen) {
    if (outer_) engine_.sink = this;
  }
  ~OverflowWatch() override {
    if (outer_) engine_.sink = outer_;
  }
  OverflowWatch(const OverflowWatch&) = delete;
  OverflowWatch& operator=(const OverflowWatch&) = delete;
  void add_warning(SourceDiagnostic warning) override {
    const std::string_view m = warning.message.view();
    if (m == kRestOverflow || m == kBlockOverflow) seen_ = true;
    outer_->add_warning(std::move(warning));
  }
  void delay(DiagnosticList errors) override { outer_->delay(std::move(errors)); }
  void push_value(ScriptValue value, std::optional<Styles> styles) override {
    outer_->push_value(std::move(value), std::move(styles));
  }

 private:
  EngineContext& engine_;
  EngineSink* outer_;
  bool& seen_;
};

struct Item {
  enum Kind : std::uint8_t { TagItem = 0, Abs = 1, Fr = 2, FrameItem = 3, Placed = 4 } kind = Abs;
  const Tag* tag = nullptr;
  AbsLength amount;
  SpacingWeakness weakness = 0;
  Fraction fr;
  SingleBlockPiece* block = nullptr;
  Frame frame;
  Axes<AxisAlignment> align;
  PlacedPiece* placed = nullptr;
};

// What a block's layout read of later regions, as the flow's reads note it: the tallest of
// them (its regions after the current one are the flow's, or known from those it read), or
// others. The last height, which the flow's regions share with any it goes on over, counts
// for neither.
struct LaterRead {
  bool tallest = false, other = false;
  std::size_t next = 0;
  static LaterRead of(const LaterRegionReads& probe) {
    return LaterRead{probe.read_tallest(), probe.read_other(), probe.read_next()};
  }
  // A layout that took `count` regions from the one being composed.
  void note(FlowRegionReads& reads, std::size_t count) const {
    if (tallest) reads.beyond = true;
    if (other) reads.unbounded = true;
    reads.took(count + next);
  }
};

struct Snapshot {
  FlowProgress progress;
  std::size_t items = 0;
};

// The first layout of a block in a resumable flow, from a resumable layout of its own where
// it has one (`multi_block_piece_resumed`); a block in columns asked for the first time is
// laid out whole (`FirstRegionOf`).
Result<std::optional<std::pair<Frame, std::optional<MultiBlockRest>>>> block_first_resumed(
    MultiBlockPiece& block, EngineContext& engine, const RegionSequence& regions, FlowRegionReads& reads) {
  FirstRegionOf first(block.asked_first ? nullptr : &block);
  block.asked_first = true;
  return multi_block_piece_resumed(block, engine, regions, reads);
}

struct Distributor {
  RegionComposer& composer;
  RegionSequence regions;
  std::vector<Item> items;
  std::optional<Snapshot> sticky;
  std::optional<bool> stickable;
  // A block's rest whose frame for this region came out empty: its layout leaves the
  // region to the next one (a header kept with its rows). A region left empty goes on
  // with this rest, so the next region takes the frame laid out for it instead of laying
  // the block out again from its start.
  std::optional<MultiBlockRest> past_empty;

  FlowProgress& work() { return *composer.work; }
  FlowRegionReads* reads() const { return composer.config->reads; }
  EngineContext& engine() { return *composer.engine; }

  // A block that cannot break, placed although it (or what it draws) runs past the region,
  // in a flow over pages: no page takes it. In a flow of one region (the body of a block
  // that cannot break), the block holding it says so when it is placed.
  void warn_if_overflowing(const SingleBlockPiece& block, const Frame& f) {
    if (!regions.last || !engine().sink) return;
    DrawnReach reach = frame_drawn_reach(f);
    AbsLength bottom = scalar_max(f.size.y, AbsLength(reach.any ? reach.bottom : 0.0));
    if (abs_fits(regions.size.y, bottom)) return;
    Span span = block.element.span;
    if (span.is_detached())
      if (BlockBodyValue body = block_body_value(block.element, block.styles); const Content* c = std::get_if<Content>(&body))
        span = c->span;
    emit_warning(*engine().sink, span, kBlockOverflow,
                 {"let it break across pages (`breakable: true`) or make it shorter"});
  }

  Snapshot snapshot() { return Snapshot{work(), items.size()}; }
  void restore(Snapshot s) {
    *composer.work = std::move(s.progress);
    items.resize(s.items);
  }

  void flush_tags() {
    for (const Tag* t : work().tags) {
      Item it;
      it.kind = Item::TagItem;
      it.tag = t;
      items.push_back(std::move(it));
    }
    work().tags.clear();
  }

  // Keep or drop a new weak spacing; true when it is to be appended.
  bool weak_spacing(AbsLength amount, SpacingWeakness w) {
    for (std::size_t i = items.size(); i-- > 0;) {
      Item& it = items[i];
      switch (it.kind) {
        case Item::TagItem:
        case Item::Placed: continue;
        case Item::Abs:
          if (it.weakness == 0) continue;
          if (w < it.weakness || (w == it.weakness && amount.v > it.amount.v)) {
            regions.size.y = scalar_sub(regions.size.y, scalar_sub(amount, it.amount));
            it.amount = amount;
            it.weakness = w;
          }
          return false;
        case Item::Fr:
          if (!it.block) return false;
          return true;
        case Item::FrameItem: return true;
      }
    }
    return false;
  }

  // The trailing weak spacing: its index, or nothing.
  std::optional<std::size_t> trailing_weak() const {
    for (std::size_t i = items.size(); i-- > 0;) {
      const Item& it = items[i];
      if (it.kind == Item::TagItem || it.kind == Item::Placed) continue;
      if (it.kind == Item::Abs) {
        if (it.weakness == 0) continue;
        return i;
      }
      return std::nullopt;
    }
    return std::nullopt;
  }
  void trim_weak() {
    if (auto i = trailing_weak()) {
      regions.size.y = scalar_add(regions.size.y, items[*i].amount);
      items.erase(items.begin() + std::ptrdiff_t(*i));
    }
  }

  // Whether moving the sticky blocks on with what follows them can give them more room: when
  // nothing is placed before them, only a taller next region does. A run of regions as tall
  // as this one (a list item's or a cell's) would otherwise move them on region after
  // region, each left empty.
  bool sticky_may_gain() const {
    if (!regions_can_advance(regions)) return false;
    for (const Item& it : items)
      if (it.kind == Item::FrameItem) return true;
    memo_note_reads_next_region();
    if (reads()) reads()->took(2);
    std::optional<AbsLength> next = regions.backlog.empty() ? regions.last : std::optional(regions.backlog.front());
    return next && !abs_fits(regions.size.y, *next);
  }

  StopOr frame(Frame f, Axes<AxisAlignment> align, bool is_sticky, bool breakable) {
    if (is_sticky) {
      if (!sticky) {
        if (!stickable) stickable = sticky_may_gain();
        if (*stickable) sticky = snapshot();
      }
    } else if (frame_entry_count(f) > 0) {
      sticky.reset();
      stickable.reset();
    }
    if (auto stop = composer_footnotes(composer, regions, f, f.size.y, breakable, true)) return stop;
    regions.size.y = scalar_sub(regions.size.y, f.size.y);
    flush_tags();
    Item it;
    it.kind = Item::FrameItem;
    it.frame = std::move(f);
    it.align = align;
    items.push_back(std::move(it));
    return std::nullopt;
  }

  // The height of the region after this one: the first of the backlog, else the last.
  std::optional<AbsLength> next_region_height() const {
    if (!regions.backlog.empty()) {
      memo_note_reads_next_region();
      if (reads()) reads()->took(2);
      return regions.backlog.front();
    }
    if (regions.last) memo_note_reads_last_region();
    return regions.last;
  }

  StopOr piece(const FlowPiece& p) {
    switch (p.kind) {
      case PieceKind::Tag: work().tags.push_back(p.tag()); return std::nullopt;
      case PieceKind::Spacing: {
        double prod = p.ratio * regions.full.v;
        AbsLength amount = scalar_add(Scalar(std::isfinite(prod) ? prod : 0.0), p.abs);
        if (p.byte > 0 && !weak_spacing(amount, p.byte)) return std::nullopt;
        regions.size.y = scalar_sub(regions.size.y, amount);
        Item it;
        it.kind = Item::Abs;
        it.amount = amount;
        it.weakness = p.byte;
        items.push_back(std::move(it));
        return std::nullopt;
      }
      case PieceKind::FrSpacing: {
        trim_weak();
        Item it;
        it.kind = Item::Fr;
        it.fr = Fraction{Scalar(p.ratio)};
        items.push_back(std::move(it));
        return std::nullopt;
      }
      case PieceKind::Line: {
        LinePiece& line = *p.line();
        AbsLength h = line.frame.size.y;
        if (!abs_fits(regions.size.y, h) && regions_can_advance(regions)) return FlowStop::finish(false);
        if (!abs_fits(regions.size.y, line.need)) {
          auto next = next_region_height();
          if (next && abs_fits(*next, line.need)) return FlowStop::finish(false);
        }
        return frame(line.frame, line.align, false, false);
      }
      case PieceKind::SingleBlock: {
        SingleBlockPiece& block = *p.single();
        auto f = single_block_piece_layout(block, engine(), LayoutRegion{{regions.size.x, regions.full}, regions.expand});
        if (!f) return FlowStop::error(std::move(f.error()));
        if (block.fr) {
          if (auto stop = composer_footnotes(composer, regions, *f, Scalar(0.0), false, true)) return stop;
          flush_tags();
          Item it;
          it.kind = Item::Fr;
          it.fr = *block.fr;
          it.block = &block;
          items.push_back(std::move(it));
          return std::nullopt;
        }
        if (!abs_fits(regions.size.y, f->size.y) && regions_can_advance(regions)) return FlowStop::finish(false);
        warn_if_overflowing(block, *f);
        return frame(std::move(*f), block.align, block.sticky, false);
      }
      case PieceKind::MultiBlock: {
        MultiBlockPiece& block = *p.multi();
        if (regions_current_full(regions)) return FlowStop::finish(false);
        LaterRead later;
        bool resumed = false;
        auto r = [&]() -> Result<std::pair<Frame, std::optional<MultiBlockRest>>> {
          LaterRegionReads probe;
          OverflowWatch watch(engine(), block.overflow_within);
          // In a resumable flow, laid out as far as its frames are asked for.
          if (reads()) {
            auto first = block_first_resumed(block, engine(), regions, *reads());
            if (!first) return std::unexpected(std::move(first.error()));
            // What it read, it noted itself.
            if (*first) {
              resumed = true;
              return std::move(**first);
            }
          }
          auto laid = multi_block_piece_layout(block, engine(), regions);
          later = LaterRead::of(probe);
          return laid;
        }();
        if (!r) return FlowStop::error(std::move(r.error()));
        if (reads() && !resumed) later.note(*reads(), r->second ? r->second->planned : 1);
        if (auto stop = frame(std::move(r->first), block.align, block.sticky, true)) return stop;
        if (r->second) {
          work().rest = std::move(r->second);
          work().advance();
          return FlowStop::finish(false);
        }
        return std::nullopt;
      }
      case PieceKind::Placement: {
        PlacedPiece& placed = *p.placed();
        if (placed.floating) {
          AbsLength w;
          if (auto i = trailing_weak()) w = items[*i].amount;
          bool has_content = false;
          for (const Item& it : items)
            if (it.kind == Item::FrameItem) has_content = true;
          regions.size.y = scalar_add(regions.size.y, w);
          if (auto stop = composer_float(composer, placed, regions, has_content, true)) return stop;
          regions.size.y = scalar_sub(regions.size.y, w);
          return std::nullopt;
        }
        auto f = placed_piece_layout(placed, engine(), {regions.size.x, regions.full});
        if (!f) return FlowStop::error(std::move(f.error()));
        if (auto stop = composer_footnotes(composer, regions, *f, Scalar(0.0), true, true)) return stop;
        flush_tags();
        Item it;
        it.kind = Item::Placed;
        it.placed = &placed;
        it.frame = std::move(*f);
        items.push_back(std::move(it));
        return std::nullopt;
      }
      case PieceKind::Flush:
        if (!work().floats.empty()) return FlowStop::finish(false);
        return std::nullopt;
      case PieceKind::ColBreak:
        if ((p.byte == 0 || !items.empty()) && regions_can_break(regions)) {
          work().advance();
          return FlowStop::finish(true);
        }
        return std::nullopt;
    }
    return std::nullopt;
  }

  static bool invisible(const Item& it) {
    switch (it.kind) {
      case Item::TagItem:
      case Item::Placed: return true;
      case Item::FrameItem: {
        if (it.frame.size.x.v != 0.0 || it.frame.size.y.v != 0.0) return false;
        for (const FrameEntry& e : frame_entries(it.frame))
          if (!frame_node_is<LinkItem>(e.node) && !frame_node_is<Tag>(e.node)) return false;
        return true;
      }
      default: return false;
    }
  }

  std::variant<Frame, FlowStop> finalize(const LayoutRegion& region, Snapshot initial, bool forced) {
    if (forced) {
      flush_tags();
    } else {
      bool all_invisible = !items.empty();
      for (const Item& it : items)
        if (!invisible(it)) all_invisible = false;
      if (all_invisible) {
        restore(std::move(initial));
        if (past_empty) work().rest = std::move(past_empty);
      } else if (sticky)
        restore(std::move(*sticky));
    }
    trim_weak();
    Size used;
    double frs = 0;
    for (const Item& it : items) {
      if (it.kind == Item::Abs) scalar_add_assign(used.y, it.amount);
      if (it.kind == Item::FrameItem) {
        scalar_add_assign(used.y, it.frame.size.y);
        scalar_max_assign(used.x, it.frame.size.x);
      }
      if (it.kind == Item::Fr) frs += it.fr.v.v;
    }
    AbsLength fr_space;
    if (frs > 0 && std::isfinite(region.size.y.v)) {
      fr_space = scalar_sub(region.size.y, used.y);
      used.y = region.size.y;
    }
    std::vector<Frame> fr_frames;
    for (const Item& it : items) {
      if (it.kind != Item::Fr || !it.block) continue;
      AbsLength length = fraction_share(it.fr, Fraction{Scalar(frs)}, fr_space);
      auto f = single_block_piece_layout(*it.block, engine(), LayoutRegion{{region.size.x, length}, region.expand});
      if (!f) return FlowStop::error(std::move(f.error()));
      scalar_max_assign(used.x, f->size.x);
      fr_frames.push_back(std::move(*f));
    }
    if (!region.expand.x) scalar_max_assign(used.x, composer.insertion_width());
    Size size{region.expand.x ? region.size.x : scalar_min(used.x, region.size.x),
              region.expand.y ? region.size.y : scalar_min(used.y, region.size.y)};
    double free = scalar_sub(size.y, used.y).v;
    Frame out = frame_soft(size);
    AxisAlignment ruler = AxisAlignment::Start;
    AbsLength offset;
    std::size_t next_fr = 0;
    for (Item& it : items) {
      switch (it.kind) {
        case Item::TagItem:
          frame_push(out, {Scalar(0.0), scalar_add(offset, Scalar(align_position(ruler, free)))}, *it.tag);
          break;
        case Item::Abs: scalar_add_assign(offset, it.amount); break;
        case Item::Fr: {
          AbsLength length = fraction_share(it.fr, Fraction{Scalar(frs)}, fr_space);
          if (it.block) {
            Frame f = std::move(fr_frames[next_fr++]);
            double x = align_position(it.block->align.x, scalar_sub(size.x, f.size.x).v);
            frame_push_frame(out, {Scalar(x), offset}, std::move(f));
          }
          scalar_add_assign(offset, length);
          break;
        }
        case Item::FrameItem: {
          if (std::uint8_t(it.align.y) > std::uint8_t(ruler)) ruler = it.align.y;
          double x = align_position(it.align.x, scalar_sub(size.x, it.frame.size.x).v);
          AbsLength h = it.frame.size.y;
          frame_push_frame(out, {Scalar(x), scalar_add(offset, Scalar(align_position(ruler, free)))}, std::move(it.frame));
          scalar_add_assign(offset, h);
          break;
        }
        case Item::Placed: {
          PlacedPiece& p = *it.placed;
          double x = align_position(p.align_x, scalar_sub(size.x, it.frame.size.x).v);
          AbsLength y = p.align_y.kind == PlaceAlignY::Set
                            ? Scalar(align_position(p.align_y.align, scalar_sub(size.y, it.frame.size.y).v))
                            : scalar_add(offset, Scalar(align_position(ruler, free)));
          AbsPoint at{scalar_add(Scalar(x), rel_against(p.dx, size.x)), scalar_add(y, rel_against(p.dy, size.y))};
          frame_push_frame(out, at, std::move(it.frame));
          break;
        }
      }
    }
    frame_compact(out);
    return out;
  }
};

}  // namespace

std::variant<Frame, FlowStop> flow_distribute(RegionComposer& composer, const RegionSequence& regions) {
  Distributor d{composer, regions, {}, std::nullopt, std::nullopt, std::nullopt};
  Snapshot initial = d.snapshot();
  LayoutRegion region{regions.size, regions.expand};
  bool forced = false;
  auto run = [&]() -> StopOr {
    if (auto rest = std::move(composer.work->rest)) {
      composer.work->rest.reset();
      const MultiBlockPiece* piece = rest->piece;
      Axes<AxisAlignment> align = piece->align;
      Span span = rest->piece->element.span;
      // The rest's frame for this region, with what its layout read noted.
      auto lay = [&](MultiBlockRest of) -> Result<RestLayout> {
        LaterRead later;
        auto laid = [&] {
          LaterRegionReads probe;
          OverflowWatch watch(*composer.engine, of.piece->overflow_within);
          auto l = multi_block_rest_layout(std::move(of), *composer.engine, d.regions, d.reads());
          later = LaterRead::of(probe);
          return l;
        }();
        if (!laid) return laid;
        if (FlowRegionReads* reads = d.reads()) {
          if (laid->untracked) later.note(*reads, laid->ahead + 1);
          if (laid->unbounded) reads->unbounded = true;
          if (laid->beyond) reads->beyond = true;
          reads->took(laid->ahead + 1);
          if (laid->decides)
            reads->decided(piece, laid->decided_unbounded, reads->region + laid->decided_ahead, laid->decided_beyond);
        }
        return laid;
      };
      if (regions_current_full(d.regions)) {
        // A region with less than no room (an inset took more than the notes left): where the
        // rest's layout was made for it and leaves it empty, the rest goes past it, so that the
        // next region is the one that layout made its next frame for; else it waits.
        if (d.regions.size.y.v >= 0 ||
            !same_height(regions_height_at(*rest->regions, rest->used.size() + 1), d.regions.size.y)) {
          composer.work->rest = std::move(rest);
          return FlowStop::finish(false);
        }
        auto laid = lay(*rest);
        if (!laid) return FlowStop::error(std::move(laid.error()));
        const bool past = laid->next && !(laid->kept_earlier && laid->overflows) && frame_entry_count(laid->frame) == 0;
        if (past) laid->next->waited = std::make_shared<const MultiBlockRest>(std::move(rest).take());
        composer.work->rest = past ? HeldRest(std::move(laid->next)) : std::move(rest);
        return FlowStop::finish(false);
      }
      auto r = lay(std::move(rest).take());
      if (!r) return FlowStop::error(std::move(r.error()));
      // A frame laid out afresh that overflows where a frame inside it did was warned of there.
      // One kept from an earlier layout is warned of still: the note may come from a layout
      // whose warnings are not among those given (one of an earlier pass).
      const bool within = piece->overflow_within && !r->kept_earlier;
      if (r->overflows && !within && composer.engine->sink)
        emit_warning(*composer.engine->sink, span, kRestOverflow,
                     {r->kept_earlier ? "footnotes or floats took room that its earlier pages were laid out with; a page "
                                        "break before the block or a shorter note avoids it"
                                      : "what is left of it is taller than the last room it can take; a page break "
                                        "before the block or shorter content avoids it"});
      if (r->next && frame_entry_count(r->frame) == 0) d.past_empty = r->next;
      if (auto stop = d.frame(std::move(r->frame), align, false, true)) return stop;
      if (r->next) {
        composer.work->rest = std::move(r->next);
        return FlowStop::finish(false);
      }
    }
    while (composer.work->remaining > 0) {
      if (auto stop = d.piece(composer.work->head())) return stop;
      composer.work->advance();
    }
    return std::nullopt;
  };
  StopOr stop = run();
  if (stop) {
    if (stop->kind != FlowStop::Finish) return std::move(*stop);
    forced = stop->forced;
  } else {
    forced = composer.work->done();
  }
  return d.finalize(region, std::move(initial), forced);
}

}  // namespace setmark::flow
