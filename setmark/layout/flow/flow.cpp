// Flow layout: the entry points of content layout, the memoised flow, and the driver
// that collects a flow once and composes it region by region.
#include "layout/flow/flow.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/memo_call.hpp"
#include "library/foundations/content.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/element_page.hpp"
#include "library/layout/memo_keys.hpp"
#include "library/model/footnote.hpp"
#include "library/text/text_style.hpp"
#include "realize/memo.hpp"
#include "realize/route.hpp"
#include "utils/diag.hpp"
#include "utils/fatal.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

flow::FlowConfig make_config(const StyleCascade& shared, const RegionSequence& regions, std::size_t columns,
                             ColumnGutter gutter, FlowRole role) {
  using namespace flow;
  FlowConfig config;
  std::size_t count = std::isfinite(regions.size.x.v) ? std::max<std::size_t>(columns, 1) : 1;
  double g = gutter.ratio * regions.size.x.v;
  AbsLength gut = scalar_add(Scalar(std::isfinite(g) ? g : 0.0), gutter.abs);
  config.columns.count = count;
  config.columns.gutter = gut;
  config.columns.width = scalar_div(scalar_sub(regions.size.x, scalar_mul(gut, double(count - 1))), double(count));
  config.columns.dir = text_dir(shared);
  config.footnote.clearance = footnote_entry_clearance(shared, text_size_lookup);
  config.footnote.gap = footnote_entry_gap(shared, text_size_lookup);
  config.footnote.expand = regions.expand.x;
  if (role == FlowRole::Root) {
    LineNumberSetup ln;
    bool flipped = page_flipped_in_styles(shared);
    auto dim = flipped ? page_height_in_styles(shared, text_size_lookup) : page_width_in_styles(shared, text_size_lookup);
    AbsLength w = dim ? resolve_length_in(*dim, shared) : Scalar(0.0);
    double em = text_size(shared).v;
    double lo = std::max(0.75 * em, 0.0), hi = std::max(2.5 * em, 0.0);
    ln.default_clearance = Scalar(std::clamp(0.026 * w.v, lo, hi));
    ln.scope = par_line_numbering_scope(shared);
    config.line_numbers = ln;
  }
  config.shared = shared;
  config.role = role;
  return config;
}

RegionSequence from_region(const LayoutRegion& region) {
  return RegionSequence{region.size, region.size.y, {}, std::nullopt, region.expand};
}

// The realization routine of the table, or, without one, each top-level child of the
// content as it stands (sequences and styled content opened).
void flatten(const Content& c, const StyleCascade& chain, RealizeArenas& arenas, std::vector<RealizedPair>& out) {
  if (const auto* children = content_sequence_children(c)) {
    for (const Content& child : *children) flatten(child, chain, arenas, out);
  } else if (const StyledPayload* styled = content_as_styled(c)) {
    arenas.styles.push_back(styled->styles);
    const StyleCascade& inner = arenas.links.emplace_back(style_cascade_extend(chain, arenas.styles.back()));
    flatten(styled->child, inner, arenas, out);
  } else {
    out.push_back(RealizedPair{&c, chain});
  }
}

// `keys` are the memo keys of the content and its styles, and the locator's resolution;
// `question` the key of the layout with its regions.
Result<LayoutFragment> layout_flow_body(EngineContext& engine, const Content& content, Locator locator,
                                        const StyleCascade& styles, const RegionSequence& regions, std::size_t columns,
                                        ColumnGutter gutter, LocatorKeys keys, u128 question) {
  if (!std::isfinite(regions.size.x.v) && regions.expand.x) return fail(content.span, "cannot expand into infinite width");
  if (!std::isfinite(regions.size.y.v) && regions.expand.y)
    return fail(content.span, "cannot expand into infinite height");
  if (!route_depth_ok(engine.route, 1, kMaxLayoutDepth))
    return fail(SourceDiagnostic::error(content.span, "maximum layout depth exceeded")
                    .with_hint("try to reduce the amount of nesting in your layout"));
  EngineContext inner = engine;
  inner.route = engine.route.nested(1);
  RealizeArenas arenas;
  std::vector<RealizedPair> pairs;
  FragmentForm form = FragmentForm::Block;
  // A flow over several regions may be laid out again over other heights, one in one region at
  // each try of its page or at each width it is measured in: the memo keeps the realization of
  // the first, and of the second once it is realized again lately for other regions.
  flow::RealizedFlow kept;
  bool realizes = engine.routines && engine.routines->realize;
  bool several = !regions.backlog.empty() || regions.last;
  const std::uint64_t pass = engine.introspector ? engine.introspector->inner().identity() : 0;
  if (realizes && memo_usable(inner) && (several || flow::realized_lately(keys.free, question, pass))) {
    auto r = flow::realize_flow_kept(inner, keys, locator, content, styles);
    if (!r) return std::unexpected(std::move(r.error()));
    kept = std::move(*r);
    pairs = std::move(kept.pairs);
    form = kept.form;
  } else if (realizes) {
    RealizeTarget target{RealizeTarget::Fragment, &form};
    Locator realize_loc = locator;
    auto r = engine.routines->realize(target, inner, realize_loc, arenas, content, styles);
    if (!r) return std::unexpected(std::move(r.error()));
    pairs = std::move(*r);
  } else {
    flatten(content, styles, arenas, pairs);
  }
  FlowRole role = form == FragmentForm::Inline ? FlowRole::Inline : FlowRole::Block;
  auto out = flow_layout_driver(inner, pairs, locator, styles, regions, columns, gutter, role);
  // A flow that fit into its first region keeps its realization a while only: a large table has
  // a fitting flow in every cell.
  if (kept.owner && out) {
    if (out->frames.size() == 1) flow::kept_realization_fitted(keys.free, pass);
    else flow::kept_realization_broke(keys.free);
  }
  return out;
}

// How far the work of a flow has come: a region that leaves it unchanged took nothing.
struct WorkMark {
  std::size_t remaining = 0, rest_regions = 0, floats = 0, footnotes = 0, spill = 0;
  const void* rest = nullptr;
  bool operator==(const WorkMark&) const = default;
};

WorkMark work_mark(const flow::FlowProgress& work) {
  WorkMark m;
  m.remaining = work.remaining;
  if (work.rest) {
    m.rest = work.rest->piece;
    m.rest_regions = work.rest->used.size() + 1;
  }
  m.floats = work.floats.size();
  m.footnotes = work.footnotes.size();
  m.spill = work.spill ? work.spill->size() + 1 : 0;
  return m;
}

// The span of the content that could not be placed: the rest of a block, the next piece
// with an element of its own, else the flow's last child.
Span stalled_span(const flow::FlowProgress& work, std::span<const RealizedPair> children) {
  using namespace flow;
  if (work.rest && work.rest->piece) return work.rest->piece->element.span;
  for (std::size_t i = 0; i < work.remaining; ++i) {
    const FlowPiece& p = work.pieces[i];
    if (p.kind == PieceKind::SingleBlock) return p.single()->element.span;
    if (p.kind == PieceKind::MultiBlock) return p.multi()->element.span;
    if (p.kind == PieceKind::Placement) return p.placed()->element.span;
  }
  if (!work.floats.empty()) return work.floats.front()->element.span;
  if (!work.footnotes.empty()) return work.footnotes.front().span;
  if (!children.empty() && children.back().content) return children.back().content->span;
  return Span::detached();
}

LayoutMemoCache<Result<LayoutFragment>>& flow_cache() {
  static LayoutMemoCache<Result<LayoutFragment>> c;
  return c;
}
flow::RegionVariants& flow_variants() {
  static flow::RegionVariants v(flow::kKeptRegionVariants, flow::kMostRegionVariants);
  return v;
}

}  // namespace

Result<flow::FlowPosition> flow::flow_begin(EngineContext& engine, FlowStatic& flow,
                                            std::span<const RealizedPair> children, Locator& locator,
                                            const StyleCascade& shared, const RegionSequence& regions,
                                            std::size_t columns, ColumnGutter gutter, FlowRole role) {
  flow.config = make_config(shared, regions, columns, gutter, role);
  flow.children = children;
  FlowPosition at{{}, locator_new(locator), regions, 0};
  u128 unit = Hasher128().finish();
  Locator collect_loc = at.split.next_key(unit);
  {
    TimedScope timing("collect");
    auto r = collect_flow(engine, flow.arena, children, collect_loc, {flow.config.columns.width, regions.full},
                          regions.expand.x, role);
    if (!r) return std::unexpected(std::move(r.error()));
    flow.pieces = std::move(*r);
  }
  at.work.pieces = flow.pieces.data();
  at.work.remaining = flow.pieces.size();
  return at;
}

void flow::flow_pieces_lasting(FlowStatic& flow) {
  for (const FlowPiece& p : flow.pieces)
    if (p.kind == PieceKind::MultiBlock) p.multi()->lasting = true;
}

namespace {
std::atomic<std::size_t> g_composed_regions{0};
}  // namespace

std::size_t flow::flow_composed_regions() { return g_composed_regions.load(std::memory_order_relaxed); }

Result<bool> flow::flow_step(EngineContext& engine, FlowStatic& flow, FlowPosition& at, std::vector<Frame>& out) {
  g_composed_regions.fetch_add(1, std::memory_order_relaxed);
  u128 unit = Hasher128().finish();
  Locator region_loc = at.split.next_key(unit);
  WorkMark before = work_mark(at.work);
  // A block in columns counts the regions it reads in columns: they are noted as such and
  // given back to the flow's reads in its regions, as far as the column they reach.
  FlowRegionReads* outer = flow.config.reads;
  const std::size_t n = flow.config.columns.count;
  std::optional<FlowRegionReads> in_columns;
  if (outer && n > 1) {
    in_columns.emplace();
    in_columns->region = outer->region * n;
    in_columns->far = in_columns->region;
    in_columns->check = outer->check;
    in_columns->decider = outer->decider;
    flow.config.reads = &*in_columns;
  }
  auto frame = compose_region(engine, at.work, flow.config, region_loc, at.regions);
  if (in_columns) {
    flow.config.reads = outer;
    const FlowRegionReads& c = *in_columns;
    auto region_of = [n](std::size_t column) { return (column + n - 1) / n; };
    outer->far = std::max(outer->far, region_of(c.far));
    outer->unbounded = outer->unbounded || c.unbounded;
    outer->beyond = outer->beyond || c.beyond;
    if (c.decider) {
      outer->decided(c.decider, c.decided_unbounded, region_of(c.decided_far), c.decided_beyond);
      outer->mixed = outer->mixed || c.mixed;
    }
    outer->check = c.check;
  }
  if (!frame) return std::unexpected(std::move(frame.error()));
  out.push_back(std::move(*frame));
  if (at.work.done() && (!at.regions.expand.y || at.regions.backlog.empty())) return true;
  // A region that repeats itself must take what remains; regions in a row that take
  // nothing at all mean the rest can never be placed.
  at.stalled = work_mark(at.work) == before ? at.stalled + 1 : 0;
  if (!regions_can_advance(at.regions) && at.stalled > 2) {
    if (engine.sink)
      engine.sink->add_warning(SourceDiagnostic::warning(stalled_span(at.work, flow.children),
                                                         "content does not fit into its region and was cut"));
    return true;
  }
  regions_advance(at.regions);
  return false;
}

Result<LayoutFragment> flow_layout_driver(EngineContext& engine, std::span<const RealizedPair> children,
                                          Locator& locator, const StyleCascade& shared, RegionSequence regions,
                                          std::size_t columns, ColumnGutter gutter, FlowRole role) {
  using namespace flow;
  FlowStatic flow;
  auto at = flow_begin(engine, flow, children, locator, shared, regions, columns, gutter, role);
  if (!at) return std::unexpected(std::move(at.error()));
  if (role == FlowRole::Root) flow_pieces_lasting(flow);
  LayoutFragment out;
  while (true) {
    auto last = flow_step(engine, flow, *at, out.frames);
    if (!last) return std::unexpected(std::move(last.error()));
    if (*last) break;
  }
  return out;
}

LocatorKeys flow::flow_content_keys(const Content& content, const StyleCascade& styles, const Locator& locator,
                                    std::size_t columns, ColumnGutter gutter) {
  Hasher128 h;
  hash_content(content, h, true);
  hash_style_cascade(styles, h);
  h.write_u64(columns);
  h.write_f64(gutter.ratio);
  h.write_f64(gutter.abs.v);
  return flow::locator_keys(h, locator);
}

namespace {
std::atomic<bool> g_first_region_flows{true};
std::atomic<std::uint64_t> g_flows_laid{0};
std::atomic<std::uint64_t> g_columns_laid{0};

flow::FirstRegionCountsCache& flow_first_counts() {
  static flow::FirstRegionCountsCache c;
  return c;
}

Result<LayoutFragment> layout_columns_entry(EngineContext& engine, const Content& content, Locator locator,
                                            const StyleCascade& styles, const RegionSequence& regions,
                                            std::size_t columns, ColumnGutter gutter) {
  const LocatorKeys base = flow::flow_content_keys(content, styles, locator, columns, gutter);
  const LocatorKeys exact = flow::with_regions(base, regions);
  auto body = [&](EngineContext& e) {
    if (!regions.backlog.empty()) g_flows_laid.fetch_add(1, std::memory_order_relaxed);
    if (columns > 1) g_columns_laid.fetch_add(1, std::memory_order_relaxed);
    return layout_flow_body(e, content, locator, styles, regions, columns, gutter, base, exact.free);
  };
  if (regions.backlog.empty() || !g_first_region_flows.load(std::memory_order_relaxed))
    return flow::memo_call_bounded(flow_cache(), flow_variants(), engine, base, exact, body);
  // A cell's flow is laid out over the regions of each try of its page and of each pass, which
  // differ mostly further on than it reads: kept under the regions it read, one layout serves
  // them all, and the element's kept sequences are those.
  Hasher128 h;
  h.write_u128(base.free);
  const u128 first = flow::first_region_key(h, regions);
  const bool stored = flow::memo_next_stored();
  // One that expands into every region (a cell in its row's heights) is kept without the empty
  // regions after its content, and given them for the regions asked for.
  const bool padded = regions.expand.y;
  std::optional<u128> used;
  auto r = flow::memo_call_first_regions(flow_cache(), *flow_first_counts().get(first), engine, first, regions,
                                         exact.free, LocatorQuestion{base.locator, false}, {},
                                         [&](EngineContext& e) {
                                           auto laid = body(e);
                                           if (laid && padded) flow::drop_padding(*laid, regions);
                                           return laid;
                                         },
                                         nullptr, &used);
  if (used) flow::variants_keep(flow_cache(), flow_variants(), base.free, *used, stored);
  if (r && padded) flow::pad_to_regions(*r, regions);
  return r;
}
}  // namespace

bool flow::set_first_region_flows(bool on) { return g_first_region_flows.exchange(on); }
std::uint64_t flow::flows_laid_out() { return g_flows_laid.load(std::memory_order_relaxed); }
std::uint64_t flow::columns_laid_out() { return g_columns_laid.load(std::memory_order_relaxed); }

namespace {
thread_local const Locator* t_first_region_of = nullptr;
std::atomic<bool> g_columns_first_whole{true};
std::atomic<std::uint64_t> g_columns_begun{0};
}  // namespace

flow::FirstRegionOf::FirstRegionOf(const MultiBlockPiece* piece)
    : before_(std::exchange(t_first_region_of, piece ? &piece->locator : nullptr)) {}
flow::FirstRegionOf::~FirstRegionOf() { t_first_region_of = before_; }
bool flow::in_first_region_of(const Locator& locator) { return t_first_region_of == &locator; }
bool flow::set_columns_first_whole(bool on) { return g_columns_first_whole.exchange(on); }
std::uint64_t flow::columns_begun() { return g_columns_begun.load(std::memory_order_relaxed); }

std::size_t flow_layouts_held() { return flow_cache().size(); }

Result<LayoutFragment> layout_flow_entry(EngineContext& engine, const Content& content, Locator locator,
                                         const StyleCascade& styles, const RegionSequence& regions) {
  return layout_columns_entry(engine, content, std::move(locator), styles, regions, 1, ColumnGutter{});
}

Result<LayoutFragment> layout_fragment(EngineContext& engine, const Content& content, Locator locator,
                                       const StyleCascade& styles, const RegionSequence& regions) {
  return layout_flow_entry(engine, content, std::move(locator), styles, regions);
}

Result<Frame> layout_frame(EngineContext& engine, const Content& content, Locator locator, const StyleCascade& styles,
                           const LayoutRegion& region) {
  auto r = layout_flow_entry(engine, content, std::move(locator), styles, from_region(region));
  if (!r) return std::unexpected(std::move(r.error()));
  return fragment_into_frame(std::move(*r));
}

namespace {

// The body of a columns element, with its count and gutter.
struct ColumnsFields {
  Content body;
  std::size_t count = 2;
  ColumnGutter gutter;
};

ColumnsFields columns_fields(const TableElementKind& kind, const Content& element, const StyleCascade& styles) {
  ScriptValue count = element_field_in_chain(kind, element, *kind.field("count"), styles);
  ScriptValue gutter = element_field_in_chain(kind, element, *kind.field("gutter"), styles);
  ScriptValue body = element_field_in_chain(kind, element, *kind.field("body"), styles);
  ColumnsFields f;
  if (count.is<std::int64_t>()) f.count = std::size_t(std::max<std::int64_t>(count.as<std::int64_t>(), 1));
  Relative g = value_as_relative(gutter);
  f.gutter = ColumnGutter{g.rel.v.v, flow::resolve_length_in(g.abs, styles)};
  const Content* content = body.get_if<Content>();
  if (!content) fatal("columns without a body");
  f.body = *content;
  return f;
}

const TableElementKind& columns_kind() {
  static const TableElementKind& kind = layout_element_kind("global", "columns");
  return kind;
}

// Columns over the regions as a resumable layout: a block in columns broken over pages goes on
// from its position at the first region whose height differs, instead of being laid out again
// from its start at each of them.
Result<std::unique_ptr<flow::ResumableLayout>> columns_resumable_body(const Content& element, EngineContext& engine,
                                                                      const Locator& locator,
                                                                      const StyleCascade& styles,
                                                                      const RegionSequence& regions) {
  // Only where the columns' layout is this one (tests put others in its place).
  if (!columns_kind().is(element) || !engine.routines || engine.routines->layout_columns != &layout_columns)
    return std::unique_ptr<flow::ResumableLayout>{};
  // Asked for its first region the first time, the block is laid out whole: the memo keeps
  // that layout for the flows laid out anew over the same content (a cell's at each try of its
  // row) and for the next pass, where a resumable one would be laid out anew each time.
  if (flow::in_first_region_of(locator) && g_columns_first_whole.load(std::memory_order_relaxed))
    return std::unique_ptr<flow::ResumableLayout>{};
  ColumnsFields f = columns_fields(columns_kind(), element, styles);
  auto r = flow::flow_resumable_entry(engine, f.body, locator, styles, regions, f.count, f.gutter);
  if (r && *r) g_columns_begun.fetch_add(1, std::memory_order_relaxed);
  return r;
}

const bool g_columns_resumable_registered = (flow::add_resumable_body(&columns_resumable_body), true);

}  // namespace

Result<LayoutFragment> layout_columns(const Content& element, EngineContext& engine, Locator locator,
                                      const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_columns", element.span);
  ColumnsFields f = columns_fields(columns_kind(), element, styles);
  return layout_columns_entry(engine, f.body, std::move(locator), styles, regions, f.count, f.gutter);
}

}  // namespace setmark
