// Bullet and numbered lists as grids of four columns: indent, marker, gap, body.
#include <atomic>
#include <limits>
#include <memory>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/memo_call.hpp"
#include "layout/grid/cell_layout.hpp"
#include "layout/grid/grid.hpp"
#include "layout/grid/layouter.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/numbering.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/content_links.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/memo_keys.hpp"
#include "library/model/list_settings.hpp"
#include "library/model/model_show.hpp"
#include "library/model/par_settings.hpp"
#include "library/text/text_style.hpp"
#include "utils/hash.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// A zero ratio and a zero second part leave the plain absolute length, so the track does not scale
// with the region: `abs` of 12 gives a 12 wide track in a region of any size.
TrackSize rel_track(AbsLength abs) { return TrackSize{TrackSize::Kind::Relative, Relative{Ratio{}, Length{abs, Scalar(0.0)}}, 0}; }

// The digest of a hasher fed nothing, so it is the same at each call. It keys cells that have no
// span of their own to offer: the empty indent and gap cells, and an enum's number cells.
u128 key_of_nothing() {
  Hasher128 h;
  return h.finish();
}
// Equal spans give equal keys, so a cell's key follows the source position of its content and not
// its index in the list.
u128 key_of_span(Span span) {
  Hasher128 h;
  feed(h, std::uint64_t(span.raw()));
  return h.finish();
}

// Joins the break even to an empty body. Callers read the body's span before calling, so that the
// cell's key comes from the item's own body and not from the joined content.
Content with_parbreak(Content body, bool tight, Span span) {
  if (tight) return body;
  content_join_assign(body, show_element("global", "parbreak", {}, span));
  return body;
}

// The spacing between items: the set spacing, else the leading (tight) or paragraph spacing.
TrackSize item_spacing(std::optional<Length> spacing, bool tight, const StyleCascade& styles) {
  // A set spacing goes into the track as it stands, unresolved, while the fallback below is
  // already an absolute length when it becomes a track.
  if (spacing) return TrackSize{TrackSize::Kind::Relative, Relative{Ratio{}, *spacing}, 0};
  return rel_track(tight ? par_leading(styles, flow::text_size_lookup) : par_spacing(styles, flow::text_size_lookup));
}

// Takes the cells as one flat run, four to an item in column order: item 2, counted from 0, owns
// cells 8 to 11. A caller that pushed fewer for some item would shift the later items into the
// wrong columns.
ResolvedGrid list_grid(std::vector<GridEntry> cells, AbsLength indent, AbsLength body_indent, TrackSize spacing) {
  std::vector<TrackSize> cols{rel_track(indent), TrackSize{}, rel_track(body_indent), TrackSize{}};
  // The first pair holds the column and row tracks, the second the gutters. `spacing` is given as
  // row gutter, so it separates items and needs no cells of its own.
  ResolvedGrid grid = resolve_grid_tracks({std::move(cols), {}}, {{}, {spacing}}, {}, {}, std::nullopt,
                                          std::nullopt, std::move(cells));
  // A list without a content child yields no cells; clearing the rows makes its grid truly empty,
  // whatever rows the resolver set up.
  if (grid.entries.empty()) grid.rows.clear();
  return grid;
}

// Looked up once, at the first call, and held by reference from then on.
const TableElementKind& enum_kind() {
  static const TableElementKind& k = layout_element_kind("global", "enum");
  return k;
}

// `name` must be a field of the enum element: the lookup is dereferenced without a test.
ScriptValue enum_field(const Content& e, std::string_view name, const StyleCascade& styles) {
  return element_field_in_chain(enum_kind(), e, *enum_kind().field(name), styles);
}

// Any value that is not a length counts as zero, so callers need no error path for the indents.
AbsLength length_at(const ScriptValue& v, const StyleCascade& styles) {
  if (!v.is<Length>()) return AbsLength(0.0);
  return nan_zero(resolve_length(v.as<Length>(), styles));
}

}  // namespace

// Builds four cells per content child, with one marker shared by all items. The regions are not an
// argument, which is what lets the grid be kept without them in its key. A marker that fails ends
// the conversion before any cell is made.
Result<ResolvedGrid> list_to_grid(const Content& element, EngineContext& engine, const Locator& locator,
                                  const StyleCascade& styles) {
  const TableElementKind& kind = layout_element_kind("global", "list");
  const TableElementKind& item_kind = layout_element_kind("elem:list", "item");
  AbsLength indent = list_indent(element, styles, flow::text_size_lookup);
  AbsLength body_indent = list_body_indent(element, styles, flow::text_size_lookup);
  bool tight = list_tight(element, styles);
  TrackSize spacing = item_spacing(list_spacing(element, styles), tight, styles);
  // The depth is read from the styles, where the bodies below set a depth property; a list nested
  // in a body thus picks its marker by its own depth.
  std::int64_t depth = list_depth(styles);
  CallContext ctx{std::nullopt, &styles, nullptr};
  auto marker = list_marker_for_depth(list_marker(element, styles), engine, ctx, depth, element.span);
  if (!marker) return std::unexpected(std::move(marker.error()));
  // Fixes the marker at the start and top of its cell, so an alignment set around the list does
  // not move it.
  Content aligned = content_aligned(*marker, Alignment{HAlign::Start, VAlign::Top});
  // Keys are drawn in the order the cells are pushed, four per item, so a change in that order
  // changes what the split locator is asked for.
  SplitLocator split = locator_new(locator);
  std::vector<GridEntry> cells;
  ScriptValue children = element_field_in_chain(kind, element, *kind.field("children"), styles);
  if (children.is<Array>()) {
    for (const ScriptValue& child : children.as<Array>()) {
      if (!child.is<Content>()) continue;
      const Content& item = child.as<Content>();
      // An item without a content body keeps an empty one, and so still fills its four columns.
      Content body = empty_content();
      if (const ScriptValue* b = item_kind.get(item, "body"); b && b->is<Content>()) body = b->as<Content>();
      Span body_span = body.span;
      body = with_parbreak(std::move(body), tight, element.span);
      cells.emplace_back(list_cell_new(empty_content(), split.next_key(key_of_nothing())));
      cells.emplace_back(list_cell_new(aligned, split.next_key(key_of_span(marker->span))));
      cells.emplace_back(list_cell_new(empty_content(), split.next_key(key_of_nothing())));
      // The depth property wraps the body alone; the marker cell stays at this list's depth.
      cells.emplace_back(list_cell_new(content_styled_with_property(std::move(body), list_depth_property(1)),
                                       split.next_key(key_of_span(body_span))));
    }
  }
  return list_grid(std::move(cells), indent, body_indent, spacing);
}

// Numbers the items in order and turns each number into a label, by function or by pattern. The
// body then carries the number in its styles for enums nested inside. A numbering that fails on
// any item ends the whole conversion.
Result<ResolvedGrid> enum_to_grid(const Content& element, EngineContext& engine, const Locator& locator,
                                  const StyleCascade& styles) {
  const TableElementKind& item_kind = layout_element_kind("elem:enum", "item");
  ScriptValue numbering = enum_field(element, "numbering", styles);
  bool reversed = value_as_bool(enum_field(element, "reversed", styles));
  AbsLength indent = length_at(enum_field(element, "indent", styles), styles);
  AbsLength body_indent = length_at(enum_field(element, "body-indent", styles), styles);
  bool tight = value_as_bool(enum_field(element, "tight", styles));
  ScriptValue spacing_v = enum_field(element, "spacing", styles);
  std::optional<Length> spacing;
  if (spacing_v.is<Length>()) spacing = spacing_v.as<Length>();
  TrackSize gap = item_spacing(spacing, tight, styles);
  ScriptValue start = enum_field(element, "start", styles);
  std::vector<std::uint64_t> parents = enum_parents(styles);
  bool full = value_as_bool(enum_field(element, "full", styles));
  Alignment number_align = value_as_alignment(enum_field(element, "number-align", styles));
  ScriptValue children = enum_field(element, "children", styles);
  std::size_t count = children.is<Array>() ? children.as<Array>().size() : 0;

  // A start of zero or more wins in both directions: reversed from 5 gives 5, 4, 3. Without one,
  // or with a negative one, a reversed list of three children begins at 3 and a forward list at 1.
  std::uint64_t running = start.is<std::int64_t>() && start.as<std::int64_t>() >= 0
                              ? std::uint64_t(start.as<std::int64_t>())
                          : reversed ? std::uint64_t(count)
                                     : 1;
  SplitLocator split = locator_new(locator);
  CallContext ctx{std::nullopt, &styles, nullptr};
  std::vector<GridEntry> cells;
  for (std::size_t i = 0; i < count; ++i) {
    const ScriptValue& child = children.as<Array>()[i];
    if (!child.is<Content>()) continue;
    const Content& item = child.as<Content>();
    // An item's own number replaces the running one, and the count goes on from it: with the
    // second item set to 7, a forward list reads 1, 7, 8.
    std::uint64_t n = running;
    if (const ScriptValue* own = item_kind.get(item, "number"); own && own->is<std::int64_t>() && own->as<std::int64_t>() >= 0)
      n = std::uint64_t(own->as<std::int64_t>());
    Content label;
    // Under a parent numbered 2, item 3 passes {2, 3} when `full` is set and {3} to a function
    // when it is not. A pattern without `full` gets 3 alone, with the level, here 1, telling which
    // part of the pattern applies.
    if (full || numbering.is<Function>()) {
      std::vector<std::uint64_t> numbers = full ? parents : std::vector<std::uint64_t>{};
      numbers.push_back(n);
      auto v = numbering_apply(numbering, engine, ctx, numbers, element.span);
      if (!v) return std::unexpected(std::move(v.error()));
      label = display_value(std::move(*v));
    } else {
      // Stays empty when the numbering is neither a function nor a string, so the marker cell is
      // then blank but still present.
      std::string text;
      if (const Str* s = numbering.get_if<Str>()) {
        auto pattern = parse_numbering_pattern(s->view());
        if (!pattern) return fail(element.span, pattern.error());
        auto formatted = numbering_pattern_apply_at_level(*pattern, parents.size(), n);
        if (!formatted) return fail(element.span, formatted.error());
        text = std::move(*formatted);
      }
      label = show_text(text, element.span);
    }
    // The overhang property is set on the number alone; the body keeps the setting of its
    // surroundings.
    Content marker = content_styled_with_property(content_aligned(std::move(label), number_align),
                                                  show_property("global", "text", "overhang", ScriptValue(false)));
    Content body = empty_content();
    if (const ScriptValue* b = item_kind.get(item, "body"); b && b->is<Content>()) body = b->as<Content>();
    Span body_span = body.span;
    body = with_parbreak(std::move(body), tight, element.span);
    Array own_number;
    // Script integers are signed, so the number is capped before the cast. After an item numbered
    // 2^63 - 1 the count reaches 2^63, which would turn negative here; the label above is made
    // from the uncapped number.
    own_number.push_back(ScriptValue(std::int64_t(std::min<std::uint64_t>(n, std::numeric_limits<std::int64_t>::max()))));
    // Holds this item's number alone, not the chain above it; a nested enum collects its ancestors
    // through `enum_parents` from the styles.
    StyleProperty parents_prop = table_field_property(enum_kind(), *enum_kind().field("parents"), ScriptValue(std::move(own_number)));
    cells.emplace_back(list_cell_new(empty_content(), split.next_key(key_of_nothing())));
    cells.emplace_back(list_cell_new(std::move(marker), split.next_key(key_of_nothing())));
    cells.emplace_back(list_cell_new(empty_content(), split.next_key(key_of_nothing())));
    cells.emplace_back(list_cell_new(content_styled_with_property(std::move(body), std::move(parents_prop)),
                                     split.next_key(key_of_span(body_span))));
    // Both directions stop at the end of the unsigned range instead of wrapping: reversed from 1
    // gives 1, 0, 0. Stepping from `n` and not from `running` is what makes an item's own number
    // carry on.
    if (reversed)
      running = n == 0 ? 0 : n - 1;
    else
      running = n == std::numeric_limits<std::uint64_t>::max() ? n : n + 1;
  }
  return list_grid(std::move(cells), indent, body_indent, gap);
}

namespace {

using ListToGrid = Result<ResolvedGrid> (*)(const Content&, EngineContext&, const Locator&, const StyleCascade&);

std::atomic<bool> g_keep_measured_lists{true};
// Counts real layouts, not answers from the cache. Relaxed order is enough, since no other data is
// published through the counter.
std::atomic<std::uint64_t> g_lists_laid{0};
std::atomic<bool> g_keep_list_grids{true};
// Raised inside the maker, so a grid found in the cache leaves it unchanged.
std::atomic<std::uint64_t> g_list_grids_made{0};

// Holds whole layout results, while `list_grids` below holds grids; a layout missing here can
// still find its grid there.
LayoutMemoCache<Result<LayoutFragment>>& measured_lists() {
  static LayoutMemoCache<Result<LayoutFragment>> cache;
  return cache;
}

// `make(e)` kept though made inside a measurement: what it lays out inside is kept as the
// measurement keeps it, settled by whether it asked the introspector.
template <class Make>
auto kept_as_measured(EngineContext& e, Make&& make) {
  MemoResultsUnkept unkept;
  MemoProvisional provisional;
  auto r = make(e);
  // Must follow `make`, since the answer depends on what was asked while it ran. An engine without
  // an introspector counts as not having asked.
  provisional.settle(e.introspector && e.introspector->asked());
  return r;
}

using KeptGrid = Result<std::shared_ptr<const ResolvedGrid>>;

// Entries are shared pointers to constant grids, so a hit copies no cells, and no user may alter
// the grid it gets.
LayoutMemoCache<KeptGrid>& list_grids() {
  static LayoutMemoCache<KeptGrid> cache;
  return cache;
}

// The list's grid, kept by the list, its styles and its locator (the cells' locators come
// from it): a list is laid out again at each try of a page and in each measurement around it.
KeptGrid list_grid_kept(ListToGrid to_grid, const Content& element, EngineContext& engine, const Locator& locator,
                        const StyleCascade& styles) {
  auto make = [&](EngineContext& e) -> KeptGrid {
    g_list_grids_made.fetch_add(1, std::memory_order_relaxed);
    auto grid = to_grid(element, e, locator, styles);
    if (!grid) return std::unexpected(std::move(grid.error()));
    return std::make_shared<const ResolvedGrid>(std::move(*grid));
  };
  // With the cache out of use the grid is made directly, without the scopes that
  // `kept_as_measured` sets up.
  if (!memo_usable(engine) || !g_keep_list_grids.load(std::memory_order_relaxed)) return make(engine);
  Hasher128 h;
  h.write_u64(0x6c69737467726964ULL);  // a key of its own kind
  // Separates the two converters, which share this cache.
  h.write_bool(to_grid == &enum_to_grid);
  hash_content(element, h, true);
  hash_style_cascade(styles, h);
  h.write_u128(locator_resolution(locator));
  // In force around the call, while `kept_as_measured` sets the opposite scope within it: this
  // grid is kept, but what is laid out to make it is treated as inside a measurement.
  MemoResultsKept kept;
  return memo_call(list_grids(), engine, h.finish(), [&](EngineContext& e) { return kept_as_measured(e, make); });
}

Result<LayoutFragment> lay_out_list_now(ListToGrid to_grid, const Content& element, EngineContext& engine,
                                        const Locator& locator, const StyleCascade& styles,
                                        const RegionSequence& regions) {
  g_lists_laid.fetch_add(1, std::memory_order_relaxed);
  // This pointer must live until the function returns, because the layout state is built from the
  // grid it points to.
  auto grid = list_grid_kept(to_grid, element, engine, locator, styles);
  if (!grid) return std::unexpected(std::move(grid.error()));
  GridLayoutState s = grid_layout_state_new(**grid, regions, styles, element.span);
  // In a cell measured for its width, a list in one region is as wide as its columns.
  if (grid_lists_columns_alone() && regions.backlog.empty() && !regions.last) {
    const std::uint64_t reads = memo_height_reads();
    auto frame = grid_columns_alone_frame(s, engine);
    if (!frame) return std::unexpected(std::move(frame.error()));
    if (*frame) {
      grid_list_given_columns_alone(memo_height_reads() - reads);
      LayoutFragment out;
      out.frames.push_back(std::move(**frame));
      return out;
    }
  }
  return grid_layouter_run(std::move(s), engine);
}

// A list laid out inside a cell measured for its columns: the measurement keeps its sizes
// alone, so a nested list reached again at the same width through another measurement around
// it (measured in one and laid out in the next, or the other way about) would be laid out anew
// with all the lists inside it. Its own layout is kept; what it lays out inside is kept as a
// measurement keeps it.
Result<LayoutFragment> lay_out_list(ListToGrid to_grid, const Content& element, EngineContext& engine,
                                    const Locator& locator, const StyleCascade& styles, const RegionSequence& regions) {
  if (t_memo_results_unkept == 0 || !memo_usable(engine) || !g_keep_measured_lists.load(std::memory_order_relaxed))
    return lay_out_list_now(to_grid, element, engine, locator, styles, regions);
  Hasher128 h;
  h.write_u64(0x6c697374730a0a0aULL);  // a key of its own kind
  hash_content(element, h, true);
  hash_style_cascade(styles, h);
  MemoResultsKept kept;
  return memo_call_located(measured_lists(), engine, flow::with_regions(locator_keys(h, locator), regions),
                           [&](EngineContext& e) {
                             return kept_as_measured(e, [&](EngineContext& inner) {
                               return lay_out_list_now(to_grid, element, inner, locator, styles, regions);
                             });
                           });
}

}  // namespace

bool list_keep_measured_layouts(bool on) { return g_keep_measured_lists.exchange(on); }
std::uint64_t lists_laid_out() { return g_lists_laid.load(std::memory_order_relaxed); }
bool list_keep_grids(bool on) { return g_keep_list_grids.exchange(on); }
std::uint64_t list_grids_made() { return g_list_grids_made.load(std::memory_order_relaxed); }

Result<std::shared_ptr<const ResolvedGrid>> list_grid_of(const Content& element, EngineContext& engine,
                                                         const Locator& locator, const StyleCascade& styles) {
  static const TableElementKind& list = layout_element_kind("global", "list");
  return list_grid_kept(list.is(element) ? &list_to_grid : &enum_to_grid, element, engine, locator, styles);
}

Result<LayoutFragment> layout_list(const Content& element, EngineContext& engine, Locator locator,
                                   const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_list", element.span);
  return lay_out_list(&list_to_grid, element, engine, locator, styles, regions);
}

Result<LayoutFragment> layout_enum(const Content& element, EngineContext& engine, Locator locator,
                                   const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_enum", element.span);
  return lay_out_list(&enum_to_grid, element, engine, locator, styles, regions);
}

}  // namespace setmark
