// Composition of one region of a flow: its columns, and the insertions beside the in-flow
// content (floats at the top and bottom, the footnote separator and the footnotes), each
// column laid out again when an insertion changes the space that is left.
#include <algorithm>
#include <cmath>
#include <utility>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/drawn.hpp"
#include "realize/memo_call.hpp"
#include "library/foundations/data_source.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/regions.hpp"
#include "library/model/footnote.hpp"
#include "utils/fatal.hpp"

namespace setmark::flow {

void flow_progress_extend_skips(FlowProgress& progress, const std::vector<Location>& locations) {
  progress.skips.extend(locations);
}

const TableElementKind& footnote_kind() {
  static const TableElementKind& k = layout_element_kind("global", "footnote");
  return k;
}

namespace {

const TableElementKind& entry_kind() {
  static const TableElementKind& k = layout_element_kind("elem:footnote", "entry");
  return k;
}

bool contains(const std::vector<Location>& list, Location loc) {
  return std::find(list.begin(), list.end(), loc) != list.end();
}

bool skipped(const RegionComposer& c, Location loc) {
  if (c.work->skips.contains(loc.hash)) return true;
  for (const Location& l : c.page_area.locations)
    if (l == loc) return true;
  for (const Location& l : c.column_area.locations)
    if (l == loc) return true;
  return false;
}

void area_add_float(InsertionArea& area, PlacedPiece* piece, Frame frame, bool top) {
  scalar_max_assign(area.width, frame.size.x);
  AbsLength amount = scalar_add(frame.size.y, piece->clearance);
  if (top) {
    scalar_add_assign(area.top_size, amount);
    area.top_floats.emplace_back(piece, std::move(frame));
  } else {
    scalar_add_assign(area.bottom_size, amount);
    area.bottom_floats.emplace_back(piece, std::move(frame));
  }
}
void area_add_footnote(InsertionArea& area, AbsLength gap, Frame frame) {
  scalar_max_assign(area.width, frame.size.x);
  scalar_add_assign(area.bottom_size, scalar_add(gap, frame.size.y));
  area.footnotes.push_back(std::move(frame));
}
void area_add_separator(InsertionArea& area, AbsLength clearance, Frame frame) {
  scalar_max_assign(area.width, frame.size.x);
  scalar_add_assign(area.bottom_size, scalar_add(clearance, frame.size.y));
  area.separator = std::move(frame);
}

Frame finish_area(InsertionArea area, FlowProgress& work, const FootnoteSetup& fn, Frame inner) {
  flow_progress_extend_skips(work, area.locations);
  if (area.top_floats.empty() && area.bottom_floats.empty() && !area.separator && area.footnotes.empty()) return inner;
  Size size{inner.size.x, scalar_add(scalar_add(inner.size.y, area.top_size), area.bottom_size)};
  Frame out = frame_soft(size);
  AbsLength top, bottom = scalar_sub(size.y, area.bottom_size);
  auto place = [&](PlacedPiece* p, Frame f, AbsLength y) {
    double x = align_position(p->align_x, scalar_sub(size.x, f.size.x).v);
    AbsPoint at{scalar_add(Scalar(x), rel_against(p->dx, size.x)), scalar_add(y, rel_against(p->dy, size.y))};
    frame_push_frame(out, at, std::move(f));
  };
  for (auto& [p, f] : area.top_floats) {
    AbsLength y = top;
    scalar_add_assign(top, scalar_add(f.size.y, p->clearance));
    place(p, std::move(f), y);
  }
  frame_push_frame(out, {Scalar(0.0), area.top_size}, std::move(inner));
  for (auto& [p, f] : area.bottom_floats) {
    scalar_add_assign(bottom, p->clearance);
    AbsLength y = bottom;
    scalar_add_assign(bottom, f.size.y);
    place(p, std::move(f), y);
  }
  if (area.separator) {
    scalar_add_assign(bottom, fn.clearance);
    AbsLength h = area.separator->size.y;
    frame_push_frame(out, {Scalar(0.0), bottom}, std::move(*area.separator));
    scalar_add_assign(bottom, h);
  }
  for (Frame& f : area.footnotes) {
    scalar_add_assign(bottom, fn.gap);
    AbsLength h = f.size.y;
    frame_push_frame(out, {Scalar(0.0), bottom}, std::move(f));
    scalar_add_assign(bottom, h);
  }
  return out;
}

void collect_markers(const Frame& f, AbsLength offset, std::vector<std::pair<AbsLength, Content>>& out) {
  collect_start_tags(f, offset, footnote_kind(), out);
}

Result<Frame> separator_frame(EngineContext& engine, const FlowConfig& config, Size base) {
  if (!engine.routines || !engine.routines->layout_frame) fatal("layout needs the routines table");
  return engine.routines->layout_frame(engine, footnote_entry_separator(config.shared), Locator{}, config.shared,
                                       LayoutRegion{base, {config.footnote.expand, false}});
}

StopOr compose_footnote(RegionComposer& c, const Content& element, RegionSequence& regions, AbsLength marker_need,
                        bool migratable) {
  auto loc = content_location(element);
  const ScriptValue* body = footnote_kind().get(element, "body");
  if (!loc || (body && body->is<Label>()) || skipped(c, *loc)) return std::nullopt;
  if (contains(c.deferred_notes, *loc)) {
    if (migratable && regions_can_advance(regions)) return FlowStop::finish(false);
    c.footnote_queue.push_back(element);
    return std::nullopt;
  }
  if (c.spill || !c.footnote_queue.empty()) {
    c.footnote_queue.push_back(element);
    return std::nullopt;
  }
  const FootnoteSetup& fn = c.config->footnote;
  std::optional<Frame> separator;
  AbsLength separator_need;
  if (c.column_area.footnotes.empty()) {
    auto s = separator_frame(*c.engine, *c.config, {regions.size.x, regions.full});
    if (!s) return FlowStop::error(std::move(s.error()));
    separator_need = scalar_add(fn.clearance, s->size.y);
    separator = std::move(*s);
  }
  RegionSequence pod = regions;
  pod.expand.y = false;
  pod.size.y = scalar_sub(pod.size.y, scalar_add(scalar_add(marker_need, separator_need), fn.gap));
  Content entry = entry_kind().make({{"note", ScriptValue(element)}});
  entry.span = element.span;
  if (!c.engine->routines || !c.engine->routines->layout_fragment) fatal("layout needs the routines table");
  auto fragment = c.engine->routines->layout_fragment(*c.engine, entry, Locator{loc->hash, nullptr}, c.config->shared, pod);
  if (!fragment) return FlowStop::error(std::move(fragment.error()));
  std::vector<Frame>& frames = fragment->frames;
  for (Frame& f : frames) frame_with_parent(f, *loc);
  std::vector<std::pair<AbsLength, Content>> nested;
  for (const Frame& f : frames) collect_markers(f, Scalar(0.0), nested);
  if (frames.empty()) fatal("a footnote entry without frames");
  AbsLength note_need = scalar_add(fn.gap, frames[0].size.y);
  bool any_items = false;
  for (const Frame& f : frames)
    if (frame_entry_count(f) > 0) any_items = true;
  if (frame_entry_count(frames[0]) == 0 && any_items) {
    if (migratable && regions_can_advance(regions)) return FlowStop::finish(false);
    if (regions_can_advance(regions) || marker_need.v != 0.0) {
      c.footnote_queue.push_back(element);
      return std::nullopt;
    }
  }
  if (separator) {
    area_add_separator(c.column_area, fn.clearance, std::move(*separator));
    regions.size.y = scalar_sub(regions.size.y, separator_need);
  }
  area_add_footnote(c.column_area, fn.gap, std::move(frames[0]));
  c.column_area.locations.push_back(*loc);
  regions.size.y = scalar_sub(regions.size.y, note_need);
  if (frames.size() > 1) c.spill = std::vector<Frame>(std::make_move_iterator(frames.begin() + 1), std::make_move_iterator(frames.end()));
  for (auto& [y, inner] : nested) {
    auto stop = compose_footnote(c, inner, regions, marker_need, migratable);
    if (stop && stop->kind != FlowStop::Relayout) return stop;
  }
  return FlowStop::relayout(PlaceScope::Column);
}

// The sum of the first n region heights, the last height repeating.
AbsLength sum_region_heights(const RegionSequence& r, std::size_t n) {
  AbsLength sum;
  RegionSizes sizes = region_sizes_iter(r);
  for (std::size_t i = 0; i < n; ++i) {
    auto s = sizes.next();
    if (!s) break;
    scalar_add_assign(sum, s->y);
  }
  return sum;
}

// Whether the note already waits for a later column.
bool queued(const RegionComposer& c, const Content& note) {
  auto loc = content_location(note);
  for (const std::vector<Content>* list : {&std::as_const(c.work->footnotes), &c.footnote_queue})
    for (const Content& q : *list)
      if (content_location(q) == loc) return true;
  return false;
}

// The notes whose markers are in what the column holds: its content, floats and notes.
std::vector<Location> present_notes(const RegionComposer& c, const Frame& inner) {
  std::vector<std::pair<AbsLength, Content>> markers;
  collect_markers(inner, Scalar(0.0), markers);
  for (const InsertionArea* area : {&c.column_area, &c.page_area}) {
    for (const auto* floats : {&area->top_floats, &area->bottom_floats})
      for (const auto& [piece, f] : *floats) collect_markers(f, Scalar(0.0), markers);
    for (const Frame& f : area->footnotes) collect_markers(f, Scalar(0.0), markers);
  }
  std::vector<Location> present;
  for (const auto& [y, element] : markers)
    if (auto loc = content_location(element)) present.push_back(*loc);
  return present;
}

// The notes placed for markers of this column whose markers are not in what it holds.
std::vector<Location> orphaned_notes(const RegionComposer& c, const Frame& inner) {
  if (c.met_notes.empty()) return {};
  std::vector<Location> present = present_notes(c, inner);
  std::vector<Location> out;
  for (const Location& l : c.met_notes)
    if (!contains(present, l) && !contains(out, l)) out.push_back(l);
  return out;
}

namespace {

// Content placed in the last region although it does not fit runs past the room the floats
// at the bottom leave it (those of its column, or of all its columns), over them, inside the
// region: nothing past its edge shows it.
void warn_if_over_bottom_floats(RegionComposer& c, const InsertionArea& area, const RegionSequence& regions,
                                const Frame& inner) {
  if (area.bottom_floats.empty() || regions_can_advance(regions) || !c.engine->sink) return;
  DrawnReach reach = frame_drawn_reach(inner);
  if (!reach.any || abs_fits(inner.size.y, AbsLength(reach.bottom))) return;
  emit_warning(*c.engine->sink, area.bottom_floats.front().first->element.span,
               "content that cannot fit beside a float overflows it",
               {"let the block holding them break across pages (`breakable: true`), or make the float or the content shorter"});
}

}  // namespace

std::variant<Frame, FlowStop> compose_column(RegionComposer& c, Locator locator, const RegionSequence& regions) {
  c.column_area = InsertionArea{};
  const FootnoteSetup& fn = c.config->footnote;
  if (c.work->spill) {
    std::vector<Frame> spill = std::move(*c.work->spill);
    c.work->spill.reset();
    auto s = separator_frame(*c.engine, *c.config, {regions.size.x, regions.full});
    if (!s) return FlowStop::error(std::move(s.error()));
    area_add_separator(c.column_area, fn.clearance, std::move(*s));
    area_add_footnote(c.column_area, fn.gap, std::move(spill.front()));
    spill.erase(spill.begin());
    if (!spill.empty()) c.spill = std::move(spill);
    scalar_max_assign(c.spilled, c.column_area.height());
  }
  // Notes that came waiting from earlier columns: their markers are behind.
  std::vector<Location> carried;
  for (const std::vector<Content>* list : {&std::as_const(c.work->footnotes), &std::as_const(c.parent_notes)})
    for (const Content& f : *list)
      if (auto loc = content_location(f)) carried.push_back(*loc);
  FlowProgress checkpoint = *c.work;
  InsertionArea start_area = c.column_area;
  std::optional<std::vector<Frame>> start_spill = c.spill;
  std::vector<Content> start_queue = c.footnote_queue;
  c.met_notes.clear();
  c.deferred_notes.clear();
  std::optional<Frame> inner;
  while (true) {
    RegionSequence pod = regions;
    pod.size.y = scalar_sub(pod.size.y, c.column_area.height());
    StopOr outcome;
    for (const Content& f : c.parent_notes) {
      if (queued(c, f)) continue;
      RegionSequence fpod = pod;
      outcome = compose_footnote(c, f, fpod, Scalar(0.0), false);
      if (outcome) break;
    }
    std::vector<Content> footnotes = std::move(c.work->footnotes);
    c.work->footnotes.clear();
    for (const Content& f : footnotes) {
      if (outcome) break;
      RegionSequence fpod = pod;
      outcome = compose_footnote(c, f, fpod, Scalar(0.0), false);
    }
    if (!outcome) {
      std::vector<PlacedPiece*> floats = std::move(c.work->floats);
      c.work->floats.clear();
      for (PlacedPiece* p : floats) {
        outcome = composer_float(c, *p, pod, false, false);
        if (outcome) break;
      }
    }
    if (!outcome) {
      auto r = flow_distribute(c, pod);
      if (Frame* f = std::get_if<Frame>(&r)) {
        // An entry placed for a marker that then moved on (the column laid out again with
        // less room) would print before its reference: lay the column out once more with
        // that entry going along with its marker.
        std::vector<Location> orphans = orphaned_notes(c, *f);
        if (orphans.empty() || c.deferred_notes.size() > 64) {
          inner = std::move(*f);
          break;
        }
        c.deferred_notes.insert(c.deferred_notes.end(), orphans.begin(), orphans.end());
        c.met_notes.clear();
        c.column_area = start_area;
        c.spill = start_spill;
        c.footnote_queue = start_queue;
        *c.work = checkpoint;
        continue;
      }
      outcome = std::move(std::get<FlowStop>(r));
    }
    if (outcome->kind == FlowStop::Relayout && outcome->scope == PlaceScope::Column) {
      *c.work = checkpoint;
      continue;
    }
    if (outcome->kind == FlowStop::Finish) fatal("a finish stop reached the column loop");
    return std::move(*outcome);
  }
  // A note waits for the next column only when its marker is in this one or behind it; the
  // note of a marker that moved on is met again with its marker, never before it.
  if (!c.footnote_queue.empty()) {
    std::vector<Location> present = present_notes(c, *inner);
    for (Content& f : c.footnote_queue) {
      auto loc = content_location(f);
      if (!loc || contains(carried, *loc) || contains(present, *loc)) c.work->footnotes.push_back(std::move(f));
    }
  }
  c.footnote_queue.clear();
  if (c.spill) {
    c.work->spill = std::move(c.spill);
    c.spill.reset();
  }
  InsertionArea area = std::move(c.column_area);
  c.column_area = InsertionArea{};
  warn_if_over_bottom_floats(c, area, regions, *inner);
  Frame out = finish_area(std::move(area), *c.work, fn, std::move(*inner));
  if (c.config->line_numbers) {
    auto numbered = compose_line_numbers(*c.engine, *c.config, std::move(locator), c.column, out);
    if (!numbered) return FlowStop::error(std::move(numbered.error()));
  }
  return out;
}

// The heights of a page's columns after the first: the page's, then each later page's
// `count` times. Those of the latest page composed on this thread serve again, less its
// first page, where this page begins at the height that one gave it.
RegionHeights column_backlog(const RegionSequence& regions, std::size_t count) {
  struct Kept {
    std::size_t count = 0;
    AbsLength height;
    RegionHeights page, made;
  };
  thread_local Kept kept;
  const AbsLength h = regions.size.y;
  if (kept.count == count) {
    if (abs_same_bits(kept.height, h) && regions.backlog.same_bits(kept.page)) return kept.made;
    if (!kept.page.empty() && abs_same_bits(kept.page.front(), h) && regions.backlog.same_bits(kept.page.from(1))) {
      kept.height = h;
      kept.page = regions.backlog;
      kept.made = kept.made.from(count);
      return kept.made;
    }
  }
  std::vector<AbsLength> backlog;
  backlog.reserve(count * (regions.backlog.size() + 1) - 1);
  for (std::size_t i = 1; i < count; ++i) backlog.push_back(h);
  for (AbsLength x : regions.backlog)
    for (std::size_t i = 0; i < count; ++i) backlog.push_back(x);
  kept = {count, h, regions.backlog, RegionHeights(std::move(backlog))};
  return kept.made;
}

std::variant<Frame, FlowStop> compose_page(RegionComposer& c, Locator locator, const RegionSequence& regions) {
  const ColumnSetup& cols = c.config->columns;
  if (cols.count == 1) return compose_column(c, locator, regions);
  AbsLength h = regions.size.y;
  RegionSequence column{{cols.width, h}, regions.full, column_backlog(regions, cols.count), regions.last,
                        {true, regions.expand.y}};
  Frame out = frame_hard({regions.size.x, regions.expand.y ? h : Scalar(0.0)});
  SplitLocator split = locator_new(locator);
  AbsLength offset;
  for (std::size_t i = 0; i < cols.count; ++i) {
    c.column = i;
    Hasher128 unit;
    auto r = compose_column(c, split.next_key(unit.finish()), column);
    if (FlowStop* stop = std::get_if<FlowStop>(&r)) return std::move(*stop);
    Frame f = std::move(std::get<Frame>(r));
    if (!regions.expand.y) scalar_max_assign(out.size.y, f.size.y);
    AbsLength x = direction_is_forward(cols.dir) ? offset : scalar_sub(scalar_sub(regions.size.x, offset), f.size.x);
    offset = scalar_add(offset, scalar_add(f.size.x, cols.gutter));
    frame_push_frame(out, {x, Scalar(0.0)}, std::move(f));
    regions_advance(column);
  }
  return out;
}

}  // namespace

StopOr composer_footnotes(RegionComposer& c, const RegionSequence& regions, const Frame& frame, AbsLength need,
                          bool breakable, bool migratable) {
  if (c.config->role != FlowRole::Root) return std::nullopt;
  std::vector<std::pair<AbsLength, Content>> markers;
  for (const Tag* t : c.work->tags)
    if (t->kind == Tag::Kind::Start && t->element.ops && footnote_kind().is(t->element))
      markers.emplace_back(Scalar(0.0), t->element);
  collect_markers(frame, Scalar(0.0), markers);
  if (markers.empty()) return std::nullopt;
  RegionSequence copy = regions;
  bool migrate = migratable && !breakable;
  bool relayout = false;
  for (auto& [y, element] : markers) {
    AbsLength marker_need = breakable ? y : need;
    auto loc = content_location(element);
    bool placed_before = loc && contains(c.column_area.locations, *loc);
    StopOr stop = compose_footnote(c, element, copy, marker_need, migrate);
    if (loc && !placed_before && contains(c.column_area.locations, *loc)) c.met_notes.push_back(*loc);
    if (stop) {
      if (stop->kind == FlowStop::Relayout)
        relayout = true;
      else
        return stop;
    }
    migrate = false;
  }
  if (relayout) return FlowStop::relayout(PlaceScope::Column);
  return std::nullopt;
}

StopOr composer_float(RegionComposer& c, PlacedPiece& piece, const RegionSequence& regions, bool clearance,
                      bool migratable) {
  // Realized placed elements are located; an unlocated one stands for itself by its locator.
  auto loc = content_location(piece.element);
  if (!loc) {
    loc = Location{piece.locator.local};
    memo_note(MemoNote::DrawsLocation);
  }
  if (skipped(c, *loc)) return std::nullopt;
  if (!c.work->floats.empty()) {
    c.work->floats.push_back(&piece);
    return std::nullopt;
  }
  Size base = piece.scope == PlaceScope::Column ? Size{regions.size.x, regions.full} : c.page_base;
  auto frame = placed_piece_layout(piece, *c.engine, base);
  if (!frame) return FlowStop::error(std::move(frame.error()));
  std::size_t count = c.config->columns.count;
  if (piece.scope == PlaceScope::Parent && count > 1) memo_note_reads_later_regions();
  AbsLength remaining = piece.scope == PlaceScope::Column
                            ? regions.size.y
                            : scalar_div(sum_region_heights(regions, count - c.column), double(count));
  AbsLength need = scalar_add(frame->size.y, clearance ? piece.clearance : Scalar(0.0));
  // The rest of a split note was laid out for a whole column and cannot shrink beside it; the
  // next page starts with no such rest, or with less of the note.
  bool squeezes_spill = piece.scope == PlaceScope::Parent && c.spilled.v > 0 &&
                        !abs_fits(scalar_sub(scalar_sub(c.page_base.y, c.page_area.height()), need), c.spilled);
  if ((!abs_fits(remaining, need) && regions_can_advance(regions)) || squeezes_spill) {
    c.work->floats.push_back(&piece);
    return std::nullopt;
  }
  if (piece.scope == PlaceScope::Parent) {
    // The page is laid out again with the float: its notes would be lost with the column
    // that met them, so the columns place them first.
    if (c.config->role == FlowRole::Root) {
      std::vector<std::pair<AbsLength, Content>> markers;
      collect_markers(*frame, Scalar(0.0), markers);
      for (auto& [y, element] : markers) c.parent_notes.push_back(std::move(element));
    }
  } else if (auto stop = composer_footnotes(c, regions, *frame, need, false, migratable)) {
    return stop;
  }
  // A float that no region holds is placed here anyway and overflows it; so does one whose
  // content runs past its frame, which is no taller than the page: below it, or above it
  // when the content is aligned to its bottom.
  DrawnReach reach = frame_drawn_reach(*frame);
  double above = reach.any ? std::max(0.0, -reach.top) : 0.0;
  AbsLength drawn = scalar_add(scalar_max(frame->size.y, AbsLength(reach.any ? reach.bottom : 0.0)),
                               scalar_add(AbsLength(above), clearance ? piece.clearance : Scalar(0.0)));
  // A float that fills the page may be cut to it, its content drawn over itself inside
  // (aligned to its bottom): measured without a bound, it shows whether it needs more.
  bool cut = false;
  if (std::isfinite(base.y.v) && abs_fits(frame->size.y, base.y) && abs_fits(base.y, drawn) && c.engine->sink) {
    auto whole = placed_piece_layout(piece, *c.engine, Size{base.x, Scalar(INFINITY)});
    if (!whole) return FlowStop::error(std::move(whole.error()));
    cut = !abs_fits(base.y, whole->size.y);
  }
  const bool too_tall = (!abs_fits(remaining, need) || !abs_fits(base.y, drawn) || cut) && c.engine->sink;
  if (too_tall)
    emit_warning(*c.engine->sink, piece.element.span, "float that is taller than the page overflows it",
                 {"make it shorter or let it flow with the text (`float: false`)"});
  bool top;
  if (piece.align_y.kind == PlaceAlignY::Set) {
    top = piece.align_y.align == AxisAlignment::Start;
  } else {
    AbsLength used = scalar_sub(base.y, remaining);
    double ratio = (used.v + need.v / 2) / base.y.v;
    top = ratio <= 0.5;
  }
  InsertionArea& area = piece.scope == PlaceScope::Parent ? c.page_area : c.column_area;
  area_add_float(area, &piece, std::move(*frame), top);
  area.locations.push_back(*loc);
  if (piece.scope == PlaceScope::Parent && too_tall) c.page_float_too_tall = true;
  return FlowStop::relayout(piece.scope);
}

Result<Frame> compose_region(EngineContext& engine, FlowProgress& work, const FlowConfig& config, Locator locator,
                             const RegionSequence& regions) {
  RegionComposer c;
  c.engine = &engine;
  c.work = &work;
  c.config = &config;
  c.page_base = {regions.size.x, regions.full};
  FlowProgress checkpoint = work;
  std::optional<Frame> contents;
  while (true) {
    RegionSequence copy = regions;
    copy.size.y = scalar_sub(copy.size.y, c.page_area.height());
    auto r = compose_page(c, locator, copy);
    if (Frame* f = std::get_if<Frame>(&r)) {
      contents = std::move(*f);
      break;
    }
    FlowStop stop = std::move(std::get<FlowStop>(r));
    if (stop.kind == FlowStop::Relayout && stop.scope == PlaceScope::Parent) {
      // The columns start again, so the notes they placed or deferred are met again: the
      // rest of a note split in the abandoned pass would be printed once more beside it.
      work = checkpoint;
      c.spill.reset();
      c.footnote_queue.clear();
      continue;
    }
    if (stop.kind == FlowStop::Error) return std::unexpected(std::move(stop.errors));
    fatal("a column stop reached the page loop");
  }
  // Nothing fits beside a float taller than the page: its own warning tells of it.
  if (!c.page_area.bottom_floats.empty() && !c.page_float_too_tall)
    warn_if_over_bottom_floats(c, c.page_area, regions, *contents);
  return finish_area(std::move(c.page_area), work, config.footnote, std::move(*contents));
}

}  // namespace setmark::flow
