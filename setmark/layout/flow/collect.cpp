// Flow collection: realized children into flow pieces, once per flow; and the layout of
// blocks and placed elements through their one-entry caches.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "library/layout/tag_element.hpp"
#include "layout/flow/flow_internal.hpp"
#include "layout/flow/inline_seam.hpp"
#include "layout/flow/laid_ahead.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/function_record.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/container.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/regions.hpp"
#include "library/text/text_style.hpp"
#include "library/introspection/tracked.hpp"
#include "realize/memo_call.hpp"
#include "realize/sink.hpp"
#include "realize/work_pool.hpp"
#include "utils/diag.hpp"
#include "utils/fatal.hpp"
#include "utils/memory_budget.hpp"

namespace setmark::flow {

namespace {

InlineLayoutFn g_inline = nullptr;
std::atomic<std::size_t> g_marked_frames{0};
TagDecoder g_tag_decoder = nullptr;


const TableElementKind& kind_of(std::string_view owner, std::string_view name) {
  return layout_element_kind(owner, name);
}
const TableElementKind& v_kind() {
  static const TableElementKind& k = kind_of("global", "v");
  return k;
}
const TableElementKind& block_kind() {
  static const TableElementKind& k = kind_of("global", "block");
  return k;
}
const TableElementKind& place_kind() {
  static const TableElementKind& k = kind_of("global", "place");
  return k;
}
const TableElementKind& flush_kind() {
  static const TableElementKind& k = kind_of("elem:place", "flush");
  return k;
}
const TableElementKind& colbreak_kind() {
  static const TableElementKind& k = kind_of("global", "colbreak");
  return k;
}
const TableElementKind& tag_kind() {
  static const TableElementKind& k = kind_of("none", "tag");
  return k;
}

ScriptValue field(const TableElementKind& kind, const Content& c, std::string_view name, const StyleCascade& chain) {
  return element_field_in_chain(kind, c, *kind.field(name), chain);
}

u128 span_key(Span span) {
  Hasher128 h;
  h.write_u64(span.raw());
  return h.finish();
}

Axes<AxisAlignment> styles_align(const StyleCascade& chain) {
  return resolve_alignment_dir(style_alignment(chain), text_dir(chain));
}

// Fewer paragraphs than this are laid out where collection meets them.
constexpr std::size_t kParagraphsAheadMin = 4;

// The paragraphs of one flow, laid out ahead by the threads of the pool that fall idle while
// collection runs: each into the paragraph memo, with the locator and position that collection
// gives it and with a sink and a question record of its own, both dropped. Collection takes
// every paragraph in document order: one no thread took yet it lays out itself (as without
// any pool), one laid out ahead comes from the memo, whose hit replays its warnings and hands
// its questions on as the layout itself would; one being laid out ahead it waits for.
struct ParagraphsAhead {
  enum : std::uint8_t { Free, Taken, Running, Done };
  struct Item {
    const Content* par;
    const StyleCascade* chain;
    Locator locator;
    ParagraphPlacement position;
  };
  EngineContext engine;
  Size base;
  bool expand = false;
  std::size_t budget = 0;
  bool narrowest = false;  // the flow is laid out to find its narrowest (`measuring_narrowest`)
  std::vector<Item> items;
  std::unique_ptr<std::atomic<std::uint8_t>[]> state;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable done;

  // Lays out the next paragraph nobody took; false when none is left. It touches nothing of
  // the flow once every paragraph is taken, so a helper starting after collection is harmless.
  bool help_one() {
    for (std::size_t i; (i = next.fetch_add(1)) < items.size();) {
      std::uint8_t free = Free;
      if (!state[i].compare_exchange_strong(free, Running)) continue;
      // A failure is collection's to meet: it lays the paragraph out again in its turn (no
      // memo entry was made) and meets it in its place.
      lay_out(items[i]);
      {
        std::lock_guard guard(lock);
        state[i].store(Done);
      }
      done.notify_all();
      return true;
    }
    return false;
  }
  void help() {
    while (help_one()) {
    }
  }
  void lay_out(const Item& a) {
    std::optional<NarrowestMeasure> measuring;
    if (narrowest) measuring.emplace();
    lay_out_ahead_into_memo(engine, budget, [&](EngineContext& own) {
      return layout_paragraph_memoized(own, *a.par, a.locator, *a.chain, base, expand, a.position);
    });
  }
  // Collection's turn at paragraph `i`: taken, or waited for while a helper lays it out.
  void take(std::size_t i) {
    if (i >= items.size()) return;
    std::uint8_t seen = Free;
    if (state[i].compare_exchange_strong(seen, Taken) || seen != Running) return;
    // While a helper lays it out, the next ones nobody took are laid out here.
    while (state[i].load() != Done)
      if (!help_one()) {
        std::unique_lock guard(lock);
        done.wait(guard, [&] { return state[i].load() == Done; });
      }
  }
  // Every paragraph taken, none still laid out: the flow may go.
  void close() {
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::uint8_t free = Free;
      state[i].compare_exchange_strong(free, Taken);
    }
    std::unique_lock guard(lock);
    for (std::size_t i = 0; i < items.size(); ++i) done.wait(guard, [&] { return state[i].load() != Running; });
  }
};

// The helpers of one collection, closed when it ends (also on an error).
struct AheadRun {
  std::unique_ptr<WorkPool> own_pool;  // tests' thread count
  std::shared_ptr<ParagraphsAhead> ahead;
  std::size_t taken = 0;
  ~AheadRun() {
    if (ahead) ahead->close();
  }
  void take() {
    if (ahead) ahead->take(taken);
    ++taken;
  }
};

struct Collector {
  EngineContext& engine;
  FlowArena& arena;
  std::span<const RealizedPair> children;
  Size base;
  bool expand;
  SplitLocator locator;
  std::vector<FlowPiece> output;
  ParagraphPlacement position = ParagraphPlacement::First;
  AheadRun* ahead = nullptr;  // the paragraphs laid out ahead, if any

  void spacing(Relative amount, const StyleCascade& chain, SpacingWeakness w) {
    FlowPiece p;
    p.kind = PieceKind::Spacing;
    p.byte = w;
    p.ratio = amount.rel.v.v;
    p.abs = resolve_length_in(amount.abs, chain);
    output.push_back(p);
  }
  void abs_spacing(AbsLength amount, SpacingWeakness w) {
    FlowPiece p;
    p.kind = PieceKind::Spacing;
    p.byte = w;
    p.abs = amount;
    output.push_back(p);
  }
  void fr_spacing(Fraction fr) {
    FlowPiece p;
    p.kind = PieceKind::FrSpacing;
    p.ratio = fr.v.v;
    output.push_back(p);
  }

  // A line's need covers the lines that must stay with it in one region: the first line
  // needs the second (orphans), the second-to-last the last (widows), and of three lines the
  // first needs all of them.
  void push_lines(LayoutFragment lines, AbsLength leading, const StyleCascade& chain) {
    Axes<AxisAlignment> align = styles_align(chain);
    std::size_t n = lines.frames.size();
    auto has_items = [&](std::size_t i) { return i < n && frame_entry_count(lines.frames[i]) > 0; };
    const LineCostFactors costs = text_costs(chain);
    bool orphans = costs.orphan > 0 && n >= 2 && has_items(1);
    bool widows = costs.widow > 0 && n >= 2 && has_items(n >= 2 ? n - 2 : 0);
    bool all = n == 3 && orphans && widows;
    auto height = [&](std::size_t i) { return i < n ? lines.frames[i].size.y : AbsLength{}; };
    auto joined = [&](AbsLength a, AbsLength b) { return scalar_add(scalar_add(a, leading), b); };
    AbsLength first = height(0), second = height(1);
    AbsLength before_last = height(n >= 2 ? n - 2 : 0), last = height(n >= 1 ? n - 1 : 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) abs_spacing(leading, kWeakLeading);
      AbsLength need = lines.frames[i].size.y;
      if (i == 0 && all)
        need = joined(joined(first, second), last);
      else if (i == 0 && orphans)
        need = joined(first, second);
      else if (i + 2 == n && i >= 2 && widows)
        need = joined(before_last, last);
      LinePiece& lp = arena.lines.emplace_back(LinePiece{std::move(lines.frames[i]), need, align});
      FlowPiece p;
      p.kind = PieceKind::Line;
      p.ref = &lp;
      output.push_back(p);
    }
  }

  Result<void> paragraph(const Content& par, const StyleCascade& chain) {
    if (ahead) ahead->take();
    Locator loc = locator.next_key(span_key(par.span));
    auto lines = layout_paragraph_memoized(engine, par, loc, chain, base, expand, position);
    if (!lines) return std::unexpected(std::move(lines.error()));
    ParSettings s = read_par_settings(&par, chain);
    abs_spacing(s.spacing, kWeakParagraph);
    push_lines(std::move(*lines), s.leading, chain);
    abs_spacing(s.spacing, kWeakParagraph);
    position = ParagraphPlacement::Consecutive;
    return {};
  }

  void block_spacing(const Sizing& s, const StyleCascade& chain, std::optional<AbsLength>& par_spacing) {
    if (!s) {
      if (!par_spacing) par_spacing = read_par_settings(nullptr, chain).spacing;
      abs_spacing(*par_spacing, kWeakParagraph);
    } else if (const Fraction* f = std::get_if<Fraction>(&*s)) {
      fr_spacing(*f);
    } else {
      spacing(std::get<Relative>(*s), chain, kWeakBlockSet);
    }
  }

  void block(const Content& elem, const StyleCascade& chain) {
    Locator loc = locator.next_key(span_key(elem.span));
    Axes<AxisAlignment> align = styles_align(chain);
    bool alone = children.size() == 1;
    bool sticky = block_sticky(elem, chain);
    bool breakable = block_breakable(elem, chain);
    Sizing height = block_height(elem, chain);
    std::optional<AbsLength> par_spacing;
    block_spacing(block_above(elem, chain), chain, par_spacing);
    std::optional<Fraction> fr;
    if (height)
      if (const Fraction* f = std::get_if<Fraction>(&*height)) fr = *f;
    // A share of the room its regions leave.
    if (fr) memo_note(MemoNote::ReadsRegionHeight);
    FlowPiece p;
    if (fr || !breakable) {
      SingleBlockPiece& piece = arena.singles.emplace_back();
      piece.fr = fr;
      piece.locator = loc;
      piece.element = elem;
      piece.styles = chain;
      piece.align = align;
      piece.sticky = sticky;
      piece.alone = alone;
      p.kind = PieceKind::SingleBlock;
      p.ref = &piece;
    } else {
      MultiBlockPiece& piece = arena.multis.emplace_back();
      piece.locator = loc;
      piece.element = elem;
      piece.styles = chain;
      piece.align = align;
      piece.sticky = sticky;
      piece.alone = alone;
      p.kind = PieceKind::MultiBlock;
      p.ref = &piece;
    }
    output.push_back(p);
    block_spacing(block_below(elem, chain), chain, par_spacing);
    position = ParagraphPlacement::Other;
  }

  Result<void> placement(const Content& elem, const StyleCascade& chain) {
    PlacedPiece piece;
    piece.floating = value_as_bool(field(place_kind(), elem, "float", chain));
    // A float is placed, flushed or deferred by the room its regions give; other placed
    // content is as wide at any height, where the height moves it up or down alone.
    memo_note(piece.floating ? MemoNote::ReadsRegionHeight : MemoNote::PlacesByRegionHeight);
    ScriptValue a = field(place_kind(), elem, "alignment", chain);
    Direction dir = text_dir(chain);
    if (!a.is<AutoValue>()) {
      Alignment al = value_as_alignment(a);
      piece.alignment = al;
      piece.align_x = resolve_axis_alignment_dir(al.h.value_or(HAlign::Start), dir);
      if (al.v) {
        piece.align_y.kind = PlaceAlignY::Set;
        piece.align_y.align = *al.v == VAlign::Top       ? AxisAlignment::Start
                              : *al.v == VAlign::Horizon ? AxisAlignment::Center
                                                         : AxisAlignment::End;
      } else {
        piece.align_y.kind = PlaceAlignY::None;
      }
    }
    const ScriptValue scope = field(place_kind(), elem, "scope", chain);
    piece.scope = scope.is<Str>() && scope.as<Str>().view() == "parent" ? PlaceScope::Parent : PlaceScope::Column;
    const char* hint = "you can enable floating placement with `place(float: true, ..)`";
    if (piece.floating && (piece.align_y.kind == PlaceAlignY::None ||
                           (piece.align_y.kind == PlaceAlignY::Set && piece.align_y.align == AxisAlignment::Center)))
      return fail(elem.span, "vertical floating placement must be `auto`, `top`, or `bottom`");
    if (!piece.floating && piece.align_y.kind == PlaceAlignY::Auto)
      return fail(SourceDiagnostic::error(elem.span, "automatic positioning is only available for floating placement")
                      .with_hint(hint));
    if (!piece.floating && piece.scope == PlaceScope::Parent)
      return fail(
          SourceDiagnostic::error(elem.span, "parent-scoped positioning is currently only available for floating placement")
              .with_hint(hint));
    piece.locator = locator.next_key(span_key(elem.span));
    ScriptValue clearance = field(place_kind(), elem, "clearance", chain);
    if (const Length* l = clearance.get_if<Length>()) piece.clearance = resolve_length_in(*l, chain);
    Relative dx = value_as_relative(field(place_kind(), elem, "dx", chain));
    Relative dy = value_as_relative(field(place_kind(), elem, "dy", chain));
    dx.abs = Length{resolve_length_in(dx.abs, chain), Scalar(0.0)};
    dy.abs = Length{resolve_length_in(dy.abs, chain), Scalar(0.0)};
    piece.dx = dx;
    piece.dy = dy;
    piece.styles = chain;
    piece.element = elem;
    PlacedPiece& stored = arena.placed.emplace_back(std::move(piece));
    FlowPiece p;
    p.kind = PieceKind::Placement;
    p.ref = &stored;
    output.push_back(p);
    return {};
  }

  void tag(const Content& elem) {
    if (auto t = tag_of_element(elem)) {
      Tag& stored = arena.tags.emplace_back(std::move(*t));
      FlowPiece p;
      p.kind = PieceKind::Tag;
      p.ref = &stored;
      output.push_back(p);
    }
  }

  Result<void> block_children() {
    for (const RealizedPair& pair : children) {
      const Content& c = *pair.content;
      const StyleCascade& chain = pair.styles;
      if (tag_kind().is(c)) {
        tag(c);
      } else if (v_kind().is(c)) {
        Sizing amount = value_as_sizing(field(v_kind(), c, "amount", chain));
        bool weak = value_as_bool(field(v_kind(), c, "weak", chain));
        if (amount && std::holds_alternative<Fraction>(*amount))
          fr_spacing(std::get<Fraction>(*amount));
        else if (amount)
          spacing(std::get<Relative>(*amount), chain, weak ? kWeakV : 0);
      } else if (par_kind().is(c)) {
        if (auto r = paragraph(c, chain); !r) return r;
      } else if (block_kind().is(c)) {
        block(c, chain);
      } else if (place_kind().is(c)) {
        if (auto r = placement(c, chain); !r) return r;
      } else if (flush_kind().is(c)) {
        memo_note(MemoNote::ReadsRegionHeight);
        FlowPiece p;
        p.kind = PieceKind::Flush;
        output.push_back(p);
      } else if (colbreak_kind().is(c)) {
        memo_note(MemoNote::ReadsRegionHeight);
        FlowPiece p;
        p.kind = PieceKind::ColBreak;
        p.byte = value_as_bool(field(colbreak_kind(), c, "weak", chain)) ? 1 : 0;
        output.push_back(p);
      } else if (content_element_data(c).name == "pagebreak") {
        return fail(SourceDiagnostic::error(c.span, "pagebreaks are not allowed inside of containers")
                        .with_hint("try using a `#colbreak()` instead"));
      } else {
        std::string message = fmt::format("{} was ignored during paged export", content_element_data(c).name);
        if (engine.sink) engine.sink->add_warning(SourceDiagnostic::warning(c.span, message));
      }
    }
    return {};
  }

  Result<void> inline_children() {
    std::size_t first = 0, last = children.size();
    while (first < last && tag_kind().is(*children[first].content)) ++first;
    while (last > first && tag_kind().is(*children[last - 1].content)) --last;
    std::span<const RealizedPair> inner = children.subspan(first, last - first);
    StyleCascade shared = inner.empty() ? StyleCascade{} : shared_trunk(inner);
    ParSettings s = read_par_settings(nullptr, shared);
    ParagraphOptions options;
    options.justify = s.justify;
    options.linebreaks = s.linebreaks;
    options.first_line_indent = {s.first_line_indent, s.first_line_indent_all};
    options.hanging_indent = s.hanging_indent;
    auto lines = layout_inline_memoized(engine, inner, Locator{locator.local(), nullptr}, shared, base, expand, options);
    if (!lines) return std::unexpected(std::move(lines.error()));
    for (std::size_t i = 0; i < first; ++i) tag(*children[i].content);
    push_lines(std::move(*lines), s.leading, shared);
    for (std::size_t i = last; i < children.size(); ++i) tag(*children[i].content);
    return {};
  }

  // The longest outer part that every chain shares, compared by identity.
  static StyleCascade shared_trunk(std::span<const RealizedPair> pairs) {
    auto depth = [](const StyleCascade* c) {
      std::size_t d = 0;
      for (; c; c = c->outer) ++d;
      return d;
    };
    auto same = [](const StyleCascade* a, const StyleCascade* b) {
      return a == b || (a && b && a->entries == b->entries && a->count == b->count && a->outer == b->outer);
    };
    const StyleCascade* trunk = &pairs[0].styles;
    for (const RealizedPair& p : pairs.subspan(1)) {
      const StyleCascade* other = &p.styles;
      std::size_t da = depth(trunk), db = depth(other);
      while (da > db) trunk = trunk->outer, --da;
      while (db > da) other = other->outer, --db;
      while (trunk && !same(trunk, other)) trunk = trunk->outer, other = other->outer;
      if (!trunk) return StyleCascade{};
    }
    return *trunk;
  }
};

}  // namespace

InlineLayoutFn flow_inline_layout() { return g_inline ? g_inline : &layout_inline; }
void set_flow_inline_layout(InlineLayoutFn fn) { g_inline = fn; }

Result<LayoutFragment> layout_paragraph_body(EngineContext& engine, const Content& par, Locator locator,
                                             const StyleCascade& chain, Size base, bool expand,
                                             ParagraphPlacement placement) {
  ScriptValue body = field(par_kind(), par, "body", chain);
  RealizeArenas arenas;
  std::vector<RealizedPair> pairs;
  if (const Content* c = body.get_if<Content>()) {
    if (engine.routines && engine.routines->realize) {
      RealizeTarget target{RealizeTarget::Paragraph, nullptr};
      Locator realize_loc = locator;
      auto r = engine.routines->realize(target, engine, realize_loc, arenas, *c, chain);
      if (!r) return std::unexpected(std::move(r.error()));
      pairs = std::move(*r);
    } else {
      pairs.push_back(RealizedPair{c, chain});
    }
  }
  ParSettings s = read_par_settings(&par, chain);
  ParagraphOptions options;
  options.justify = s.justify;
  options.linebreaks = s.linebreaks;
  options.first_line_indent = {s.first_line_indent, s.first_line_indent_all};
  options.hanging_indent = s.hanging_indent;
  return flow_inline_layout()(engine, pairs, locator, chain, base.x, base.y, expand, placement, options);
}

void set_tag_decoder(TagDecoder decoder) { g_tag_decoder = decoder; }

std::optional<Tag> tag_of_element(const Content& elem) {
  if (const Tag* t = tag_element_tag(elem)) return *t;
  const ScriptValue* v = tag_kind().get(elem, "tag");
  if (!v || !g_tag_decoder) return std::nullopt;
  return g_tag_decoder(*v);
}

std::size_t& paragraph_ahead_threads() {
  static std::size_t threads = 0;
  return threads;
}

namespace {

// Starts the helpers of a flow's collection, when the flow has paragraphs enough and the
// memo can serve their layouts.
void lay_paragraphs_ahead(AheadRun& run, EngineContext& engine, std::span<const RealizedPair> children,
                          const SplitLocator& locator, Size base, bool expand) {
  const std::size_t threads = paragraph_ahead_threads();
  if (threads == 1 || !memo_usable(engine)) return;
  WorkPool* pool = &engine_work_pool();
  if (threads > 1) pool = (run.own_pool = std::make_unique<WorkPool>(WorkPool::Workers{threads - 1})).get();
  if (pool->thread_count() == 0) return;
  auto ahead = std::make_shared<ParagraphsAhead>();
  // The keys drawn as collection draws them: a paragraph, a block or a placement each.
  SplitLocator keys = locator;
  ParagraphPlacement position = ParagraphPlacement::First;
  for (const RealizedPair& pair : children) {
    const Content& c = *pair.content;
    if (par_kind().is(c)) {
      ahead->items.push_back({&c, &pair.styles, keys.next_key(span_key(c.span)), position});
      position = ParagraphPlacement::Consecutive;
    } else if (block_kind().is(c)) {
      keys.next_key(span_key(c.span));
      position = ParagraphPlacement::Other;
    } else if (place_kind().is(c)) {
      keys.next_key(span_key(c.span));
    } else if (!tag_kind().is(c) && content_element_data(c).name == "pagebreak") {
      break;  // collection ends here with its error
    }
  }
  if (ahead->items.size() < kParagraphsAheadMin) return;
  ahead->engine = engine;
  ahead->base = base;
  ahead->expand = expand;
  ahead->budget = memory_budget();
  ahead->narrowest = measuring_narrowest();
  ahead->state = std::make_unique<std::atomic<std::uint8_t>[]>(ahead->items.size());
  for (std::size_t i = 0; i < ahead->items.size(); ++i) ahead->state[i].store(ParagraphsAhead::Free);
  run.ahead = ahead;
  const std::size_t helpers = std::min(pool->thread_count(), ahead->items.size() - 1);
  for (std::size_t i = 0; i < helpers; ++i) pool->post([ahead] { ahead->help(); });
}

}  // namespace

Result<std::vector<FlowPiece>> collect_flow(EngineContext& engine, FlowArena& arena,
                                            std::span<const RealizedPair> children, Locator locator, Size base,
                                            bool expand, FlowRole role) {
  Collector c{engine, arena, children, base, expand, locator_new(locator), {}, ParagraphPlacement::First};
  c.output.reserve(children.size());
  AheadRun ahead;
  if (role != FlowRole::Inline) lay_paragraphs_ahead(ahead, engine, children, c.locator, base, expand);
  c.ahead = &ahead;
  auto r = role == FlowRole::Inline ? c.inline_children() : c.block_children();
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(c.output);
}

// ---- Piece layout through the caches.

namespace {

// The cache's result for `key`, laid out again only when the key changed; held by the cache
// until its next call.
template <class T, class F>
Result<const T*> cached_ref(PieceCache<T>& cache, u128 key, F&& layout) {
  if (cache.borrowed) fatal("a flow piece cache is already in use");
  if (!cache.state || cache.key != key) {
    cache.borrowed = true;
    cache.state.reset();
    cache.state = layout();
    cache.key = key;
    cache.borrowed = false;
  }
  if (!*cache.state) return std::unexpected(cache.state->error());
  return &**cache.state;
}

template <class T, class F>
Result<T> cached(PieceCache<T>& cache, u128 key, F&& layout) {
  auto held = cached_ref(cache, key, std::forward<F>(layout));
  if (!held) return std::unexpected(std::move(held.error()));
  return **held;
}

u128 region_key(const LayoutRegion& r) {
  Hasher128 h;
  h.write_f64(r.size.x.v);
  h.write_f64(r.size.y.v);
  h.write_bool(r.expand.x);
  h.write_bool(r.expand.y);
  return h.finish();
}

// The heights are hashed as one run of bytes: the same bytes as height by height, in a
// fraction of the time (a rest's backlog grows with the regions it took).
static_assert(sizeof(AbsLength) == sizeof(double));
u128 regions_key(const RegionSequence& r) {
  Hasher128 h;
  h.write_f64(r.size.x.v);
  h.write_f64(r.size.y.v);
  h.write_bool(r.expand.x);
  h.write_bool(r.expand.y);
  h.write_f64(r.full.v);
  h.write_size(r.backlog.size());
  h.write_bytes(r.backlog.data(), r.backlog.size() * sizeof(AbsLength));
  h.write_presence(r.last.has_value());
  if (r.last) h.write_f64(r.last->v);
  return h.finish();
}

// Whether two sequences have the same key: the same fields, heights compared by their bits
// as the key hashes them.
bool same_regions(const RegionSequence& a, const RegionSequence& b) {
  return abs_same_bits(a.size.x, b.size.x) && abs_same_bits(a.size.y, b.size.y) && a.expand.x == b.expand.x &&
         a.expand.y == b.expand.y && abs_same_bits(a.full, b.full) && a.backlog.size() == b.backlog.size() &&
         a.last.has_value() == b.last.has_value() && (!a.last || abs_same_bits(*a.last, *b.last)) &&
         a.backlog.same_bits(b.backlog);
}

std::atomic<bool> g_alone_blocks_unkept{true};

// The block's fragment for `regions`, held by its cache until the next call: a rest takes
// one frame of it per region and must not copy all of them each time.
Result<const LayoutFragment*> multi_block_layout_cached(MultiBlockPiece& piece, EngineContext& engine,
                                                       const RegionSequence& regions, u128 key) {
  PieceCache<LayoutFragment>& cache = piece.cache;
  if (!cache.borrowed && !(cache.state && cache.key == key)) {
    // The entry held before the last change comes back in place of the current one;
    // another key lays out anew and the current entry becomes the spare.
    if (piece.spare.state && piece.spare.key == key) {
      std::swap(cache.key, piece.spare.key);
      std::swap(cache.state, piece.spare.state);
      std::swap(piece.marks, piece.spare.marks);
      std::swap(piece.later, piece.spare.later);
    } else if (cache.state) {
      piece.spare.key = cache.key;
      piece.spare.state = std::move(cache.state);
      piece.spare.marks = std::move(piece.marks);
      piece.spare.later = piece.later;
      cache.state.reset();
    piece.marks.clear();
    }
  }
  bool laid = false;
  auto held = cached_ref(cache, key, [&]() -> Result<LayoutFragment> {
    laid = true;
    piece.marks.clear();
    RegionSequence pod = regions;
    pod.expand.y = regions.expand.y && piece.alone;
    LaterRegionReads probe;
    // Alone in a flow laid out whole over one region and the height it repeats, the block's
    // layout is the flow's, under the same regions, which the flow's entry keeps (over a
    // backlog, its entry is kept under the first regions it read and serves other flows).
    std::optional<MemoNextResultUnkept> unkept;
    if (piece.alone && !piece.lasting && pod.backlog.empty() && g_alone_blocks_unkept.load(std::memory_order_relaxed))
      unkept.emplace();
    auto r = layout_multi_block_memoized(piece.element, engine, piece.locator, piece.styles, pod);
    piece.later = probe.bits();
    return r;
  });
  // A layout found in the cache read what it read when it was made.
  memo_note_bits(laid ? 0 : piece.later);
  return held;
}

}  // namespace

Result<Frame> single_block_piece_layout(SingleBlockPiece& piece, EngineContext& engine, const LayoutRegion& region) {
  return cached(piece.cache, region_key(region), [&]() -> Result<Frame> {
    LayoutRegion pod = region;
    pod.expand.y = region.expand.y && piece.alone;
    return layout_single_block_memoized(piece.element, engine, piece.locator, piece.styles, pod);
  });
}

namespace {
// What a frame holds, in order, apart from where it sits: its texts and its tags. Two frames
// with the same mark end their region at the same place of the content.
void hash_held(const Frame& f, Hasher128& h) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (const auto* g = frame_node_if<FrameGroup>(&e.node)) {
      hash_held(g->frame, h);
    } else if (const auto* run = frame_node_if<GlyphRun>(&e.node)) {
      h.write_str(run->text.view());
    } else if (const auto* tag = frame_node_if<Tag>(&e.node)) {
      h.write_u8(std::uint8_t(tag->kind));
      if (tag->kind == Tag::Kind::End)
        h.write_u128(tag->location.hash);
      else if (auto loc = content_location(tag->element))
        h.write_u128(loc->hash);
    }
  }
}
// The mark of a block's frames in order: what they hold, each frame closed by a separator.
// An empty frame holds nothing, so the mark covers every frame placed, not only the last.
void mark_frame(const Frame& f, Hasher128& h) {
  hash_held(f, h);
  h.write_u8(0xff);
}
// The mark of the first `count` frames of the piece's cached fragment, extending the marks
// kept with it: a rest asks for one more frame per region.
Hasher128 held_mark(MultiBlockPiece& piece, const LayoutFragment& f, std::size_t count) {
  if (piece.marks.empty()) piece.marks.emplace_back();
  while (piece.marks.size() <= count) {
    Hasher128 h = piece.marks.back();
    mark_frame(f.frames[piece.marks.size() - 1], h);
    ++g_marked_frames;
    piece.marks.push_back(h);
  }
  return piece.marks[count];
}
}  // namespace

std::size_t rest_marked_frames() { return g_marked_frames.load(std::memory_order_relaxed); }

namespace {
std::atomic<std::size_t> g_rest_sessions{0}, g_rest_sessions_peak{0};
}  // namespace

RestSessionCount::RestSessionCount() {
  const std::size_t alive = g_rest_sessions.fetch_add(1, std::memory_order_relaxed) + 1;
  std::size_t peak = g_rest_sessions_peak.load(std::memory_order_relaxed);
  while (peak < alive && !g_rest_sessions_peak.compare_exchange_weak(peak, alive, std::memory_order_relaxed)) {
  }
}
RestSessionCount::~RestSessionCount() { g_rest_sessions.fetch_sub(1, std::memory_order_relaxed); }
std::size_t rest_sessions_alive() { return g_rest_sessions.load(std::memory_order_relaxed); }
std::size_t rest_sessions_peak() { return g_rest_sessions_peak.load(std::memory_order_relaxed); }
void rest_sessions_peak_reset() { g_rest_sessions_peak.store(rest_sessions_alive(), std::memory_order_relaxed); }

Result<std::pair<Frame, std::optional<MultiBlockRest>>> multi_block_piece_layout(MultiBlockPiece& piece,
                                                                                EngineContext& engine,
                                                                                const RegionSequence& regions) {
  const u128 key = regions_key(regions);
  auto fragment = multi_block_layout_cached(piece, engine, regions, key);
  if (!fragment) return std::unexpected(std::move(fragment.error()));
  const LayoutFragment& f = **fragment;
  if (f.frames.empty()) fatal("a block fragment without frames");
  std::optional<MultiBlockRest> rest;
  if (f.frames.size() > 1) {
    rest.emplace();
    rest->piece = &piece;
    rest->first = regions.size.y;
    rest->full = regions.full;
    rest->min_backlog_len = regions.backlog.size();
    rest->placed = held_mark(piece, f, 1);
    rest->regions = std::make_shared<const RegionSequence>(regions);
    rest->planned = f.frames.size();
    rest->regions_key = key;
    rest->made = rest->made_from = regions.backlog;
  }
  return std::pair{f.frames[0], std::move(rest)};
}

namespace {

std::atomic<bool> g_resumable_rests{true};
std::atomic<bool> g_shared_plans{true};

// The mark of the session's first `count` frames, extending the marks kept with it.
Hasher128 session_mark(RestSession& session, std::size_t count) {
  if (session.unchecked) {
    // Those of the layout it was resumed from that it knows it holds alike, now it is laid out.
    session.unchecked = false;
    session.marks.resize(std::min(session.layout->held_alike() + 1, session.marks.size()));
  }
  if (session.marks.empty()) session.marks.emplace_back();
  const std::vector<Frame>& frames = session.layout->frames();
  while (session.marks.size() <= count) {
    Hasher128 h = session.marks.back();
    mark_frame(frames[session.marks.size() - 1], h);
    ++g_marked_frames;
    session.marks.push_back(h);
  }
  return session.marks[count];
}

// A resumable layout of the rest's block over `pod`: the one its placed frames came from,
// continued from its latest state that holds for `pod`, else one from the start; null
// where the block cannot be laid out so.
Result<std::shared_ptr<RestSession>> rest_session(const MultiBlockRest& rest, EngineContext& engine,
                                                  const RegionSequence& pod) {
  if (rest.piece->whole_only) return std::shared_ptr<RestSession>{};
  RegionSequence laid = pod;
  laid.expand.y = pod.expand.y && rest.piece->alone;
  auto session = std::make_shared<RestSession>();
  if (rest.session) {
    if (auto resumed = rest.session->layout->resume(laid)) {
      session->marks = rest.session->marks;
      session->unchecked = true;
      session->layout = std::move(resumed);
      return session;
    }
  }
  auto fresh = flow_block_multi_resumable(rest.piece->element, engine, rest.piece->locator, rest.piece->styles, laid,
                                          rest.piece->lasting);
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  if (!*fresh) {
    rest.piece->whole_only = true;
    return std::shared_ptr<RestSession>{};
  }
  session->layout = std::move(*fresh);
  return session;
}

}  // namespace

bool set_resumable_rests(bool on) { return g_resumable_rests.exchange(on); }
bool set_shared_rest_plans(bool on) { return g_shared_plans.exchange(on); }
bool set_alone_blocks_unkept(bool on) { return g_alone_blocks_unkept.exchange(on); }

namespace {

// Notes in `reads` (the flow composing region `region`) what `layout`, begun in region
// `begun` of the flow over the flow's regions from there, read so far.
// What only the block's width decision read is noted apart, as read for `piece`.
void note_session_reads(const ResumableLayout& layout, std::size_t begun, FlowRegionReads& reads,
                        const MultiBlockPiece* piece) {
  constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  const std::size_t framed = layout.frames_read_far();
  const bool framed_beyond = layout.frames_read_beyond();
  if (framed == kAll)
    reads.unbounded = true;
  else
    reads.far = std::max(reads.far, begun + framed);
  if (framed_beyond) reads.beyond = true;
  const std::size_t far = layout.reads_far();
  const bool beyond = layout.reads_beyond();
  if (framed != kAll && (far != framed || beyond != framed_beyond))
    reads.decided(piece, far == kAll, far == kAll ? 0 : begun + far, beyond);
}

// Whether the rest's block took fewer than `n` frames in its first layout; a first layout
// laid out as far as asked is laid out that far, and what it read is noted in `reads`.
Result<bool> rest_planned_below(MultiBlockRest& rest, EngineContext& engine, std::size_t n, FlowRegionReads* reads) {
  // A plan let go with an old position's layouts, or one laid out over regions that end sooner
  // than the block's here (no last height, a shorter backlog) and asked for frames past their
  // end, where there is no region: laid out again over the block's regions here.
  const RegionSequence* over = rest.plan ? rest.plan->over.get() : nullptr;
  const bool past_end = over && rest.plan_for && !over->last && n > over->backlog.size() + 1 &&
                        (rest.plan_for->last || rest.plan_for->backlog.size() > over->backlog.size());
  if ((!rest.plan && rest.plan_for) || past_end) {
    auto again = std::make_shared<RestSession>();
    if (rest.plan) again->layout = rest.plan->layout->resume(*rest.plan_for);
    if (!again->layout) {
      auto fresh = flow_block_multi_resumable(rest.piece->element, engine, rest.piece->locator, rest.piece->styles,
                                              *rest.plan_for, rest.piece->lasting);
      if (!fresh) return std::unexpected(std::move(fresh.error()));
      again->layout = std::move(*fresh);
    }
    if (again->layout) {
      again->over = std::move(rest.plan_for);
      rest.plan_for.reset();
      rest.plan = std::move(again);
      rest.plan_own = true;
      rest.first_layout.reset();
    }
  }
  if (!rest.plan) return rest.planned < n;
  if (rest.first_layout && rest.first_layout == rest.session) {
    // The rests continue the first layout over its own regions: it has laid out the plan's
    // frames already (what it read holds what they read).
    ResumableLayout& first = *rest.first_layout->layout;
    if (auto r = first.extend(engine, n); !r) return std::unexpected(std::move(r.error()));
    rest.planned = first.frames().size();
    if (reads) note_session_reads(first, rest.plan_region, *reads, rest.piece);
    return rest.planned < n;
  }
  rest.first_layout.reset();
  ResumableLayout& plan = *rest.plan->layout;
  if (auto r = plan.extend(engine, n); !r) return std::unexpected(std::move(r.error()));
  rest.planned = plan.frames().size();
  if (reads) note_session_reads(plan, rest.plan_region, *reads, rest.piece);
  return rest.planned < n;
}

}  // namespace

Result<std::optional<std::pair<Frame, std::optional<MultiBlockRest>>>> multi_block_piece_resumed(
    MultiBlockPiece& piece, EngineContext& engine, const RegionSequence& regions, FlowRegionReads& reads) {
  using First = std::optional<std::pair<Frame, std::optional<MultiBlockRest>>>;
  if (!piece.lasting || piece.whole_only || !g_resumable_rests.load(std::memory_order_relaxed)) return First{};
  RegionSequence laid = regions;
  laid.expand.y = regions.expand.y && piece.alone;
  auto session = std::make_shared<RestSession>();
  if (piece.begun && (session->layout = piece.begun->layout->resume(laid))) {
    session->marks = piece.begun->marks;
    session->unchecked = true;
  }
  if (!session->layout) {
    auto fresh = flow_block_multi_resumable(piece.element, engine, piece.locator, piece.styles, laid, piece.lasting);
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    if (!*fresh) return First{};
    session->layout = std::move(*fresh);
  }
  piece.begun = session;
  if (auto r = session->layout->extend(engine, 2); !r) return std::unexpected(std::move(r.error()));
  const std::vector<Frame>& frames = session->layout->frames();
  if (frames.empty()) fatal("a block fragment without frames");
  note_session_reads(*session->layout, reads.region, reads, &piece);
  std::optional<MultiBlockRest> rest;
  std::shared_ptr<RestSession> rest_first;
  if (frames.size() > 1) {
    // The plan goes on apart from the layout the rests continue, so that what it read is
    // what its frames asked for; while the rests continue the first layout itself, that
    // layout answers for it.
    auto plan = std::make_shared<RestSession>();
    plan->layout = session->layout->resume(laid);
    if (!plan->layout) return First{};
    if (g_shared_plans.load(std::memory_order_relaxed)) rest_first = session;
    rest.emplace();
    rest->piece = &piece;
    rest->first = regions.size.y;
    rest->full = regions.full;
    rest->placed = session_mark(*session, 1);
    rest->regions = std::make_shared<const RegionSequence>(regions);
    rest->planned = frames.size();
    rest->session = session;
    plan->over = std::make_shared<const RegionSequence>(laid);
    rest->plan = std::move(plan);
    rest->first_layout = std::move(rest_first);
    rest->plan_region = reads.region;
    rest->backlog_end_known = regions.backlog.empty();
    rest->regions_key = regions_key(regions);
    rest->made = rest->made_from = regions.backlog;
  }
  return First{std::pair{frames[0], std::move(rest)}};
}

std::optional<MultiBlockRest> rest_resumed_over(const MultiBlockRest& rest, const RegionSequence& after) {
  std::optional<MultiBlockRest> waited;
  if (rest.waited) waited = rest_resumed_over(*rest.waited, after);
  const RegionSequence* over = rest.plan ? rest.plan->over.get() : nullptr;
  const RegionSequence* was = rest.plan_for ? rest.plan_for.get() : over;
  std::shared_ptr<const RegionSequence> wanted = rest.plan_for;
  // Only a plan over regions without a last height is asked about regions it did not have.
  if (was && !(over ? over : was)->last) {
    // The block's regions are the flow's from its first region on.
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    RegionSequence now = *was;
    now.backlog = after.backlog.from(rest.plan_region);
    now.last = after.last;
    if (over && regions_read_alike_count(now, *over) == kAll)
      wanted.reset();
    else if (regions_read_alike_count(now, *was) != kAll)
      wanted = std::make_shared<const RegionSequence>(std::move(now));
  }
  if (wanted == rest.plan_for && !waited) return std::nullopt;
  MultiBlockRest out = rest;
  out.plan_for = std::move(wanted);
  if (waited) out.waited = std::make_shared<const MultiBlockRest>(std::move(*waited));
  return out;
}

namespace {
// The heights a rest's regions begin with: those it took, then `flow` (the flow's backlog, or
// none). Those made for its last region serve again where the flow went on by one region of
// the height they gave it, and gain the height taken and the flow's where they held no flow
// backlog (a column before a page's last, a region before one of a backlog of its own). A rest
// begins with the backlog of the block's first region as made, all of it the flow's.
RegionHeights rest_heights(MultiBlockRest& rest, const RegionHeights& flow) {
  const std::size_t k = rest.used.size();
  const AbsLength* used = rest.used.begin();
  if (k >= 1 && rest.made.size() == k - 1 + rest.made_from.size() && (k == 1 || abs_same_bits(rest.made[k - 2], used[k - 2]))) {
    if (rest.made_from.empty()) {
      rest.made.push_back(used[k - 1]);
      for (AbsLength h : flow) rest.made.push_back(h);
      rest.made_from = flow;
      return rest.made;
    }
    // A flow's backlog made anew (a page's columns) often holds the same heights.
    if (abs_same_bits(rest.made_from.front(), used[k - 1]) &&
        flow.same_bits(rest.made_from.from(1))) {
      rest.made_from = flow;
      return rest.made;
    }
  }
  std::vector<AbsLength> heights;
  heights.reserve(2 * (k + flow.size()));  // room for the heights of the regions it takes next
  heights.assign(used, used + k);
  heights.insert(heights.end(), flow.begin(), flow.end());
  rest.made = RegionHeights(std::move(heights));
  rest.made_from = flow;
  return rest.made;
}
}  // namespace

Result<RestLayout> multi_block_rest_layout(MultiBlockRest rest, EngineContext& engine, const RegionSequence& regions,
                                          FlowRegionReads* reads) {
  if (auto waited = std::move(rest.waited)) {
    rest.waited.reset();
    auto past = multi_block_rest_layout(std::move(rest), engine, regions, reads);
    if (!past || !past->kept_earlier) return past;
    return multi_block_rest_layout(*waited, engine, regions, reads);
  }
  rest.used.push_back(regions.size.y);
  // Carried far past its plan, the rest no longer waits for a taller region: the regions
  // after this one repeat its height.
  bool stalled = false;
  if (rest.used.size() > kRestSlack) {
    auto below = rest_planned_below(rest, engine, (rest.used.size() - kRestSlack + 1) / 2, reads);
    if (!below) return std::unexpected(std::move(below.error()));
    stalled = *below;
  }
  std::optional<AbsLength> last = regions.last;
  if (stalled) last = regions.size.y;
  RegionHeights backlog = rest_heights(rest, stalled ? RegionHeights() : regions.backlog);
  if (!rest.backlog_end_known && regions.backlog.empty()) {
    rest.backlog_end_known = true;
    rest.min_backlog_len = std::max(rest.min_backlog_len, rest.used.size());
  }
  while (rest.backlog_end_known && backlog.size() > rest.min_backlog_len && last && backlog.back().v == last->v)
    backlog.pop_back();
  RegionSequence pod{{regions.size.x, rest.first}, rest.full, std::move(backlog), last, regions.expand};
  std::size_t index = rest.used.size();
  // The layout the frame comes from: the piece's cached fragment, laid out whole, or a
  // resumable one, laid out as far as asked. Heights that differ from those the placed
  // frames were laid out over go to a resumable layout where the block has one, so that
  // its earlier regions are not laid out again.
  std::shared_ptr<RestSession> session;
  const LayoutFragment* whole = nullptr;
  auto has_frames = [&](std::size_t n) -> Result<bool> {
    if (!session) return whole->frames.size() >= n;
    if (auto r = session->layout->extend(engine, n); !r) return std::unexpected(std::move(r.error()));
    return session->layout->frames().size() >= n;
  };
  auto frame_at = [&](std::size_t i) -> const Frame& {
    return session ? session->layout->frames()[i] : whole->frames[i];
  };
  auto mark_of = [&](std::size_t count) {
    return session ? session_mark(*session, count) : held_mark(*rest.piece, *whole, count);
  };
  // The regions after this one that the layout in use read: those it laid frames out for,
  // while it is one over this flow's regions.
  std::size_t ahead = 0, decided_ahead = 0;
  bool unbounded = false, beyond = false, decides = false, decided_unbounded = false, decided_beyond = false;
  auto note_ahead = [&] {
    std::size_t n = whole ? whole->frames.size() : session->layout->frames().size();
    if (session) {
      constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
      const ResumableLayout& l = *session->layout;
      const std::size_t far = l.frames_read_far();
      if (far == kAll) unbounded = true;
      else n = std::max(n, far + 1);
      if (l.frames_read_beyond()) beyond = true;
      // What its width decision read further.
      const std::size_t all = l.reads_far();
      if (far != kAll && (all != far || l.reads_beyond() != l.frames_read_beyond())) {
        decides = true;
        if (all == kAll) decided_unbounded = true;
        else if (all + 1 > index + 1) decided_ahead = std::max(decided_ahead, all - index);
        if (l.reads_beyond()) decided_beyond = true;
      }
    }
    if (n > index + 1) ahead = std::max(ahead, n - index - 1);
  };
  // Whether the layout in use is one resumed here (not the one the placed frames came from).
  bool resumed_here = false;
  // Whether a layout laid out whole was looked at: what it read is known only from the notes
  // it left.
  bool untracked = false;
  auto use = [&](const RegionSequence& seq, std::shared_ptr<RestSession> s) -> Result<void> {
    session = std::move(s);
    whole = nullptr;
    if (session) return {};
    untracked = true;
    // The regions the placed frames came from keep their key.
    const u128 key = same_regions(seq, *rest.regions) ? rest.regions_key : regions_key(seq);
    auto f = multi_block_layout_cached(*rest.piece, engine, seq, key);
    if (!f) return std::unexpected(std::move(f.error()));
    whole = *f;
    return {};
  };
  // A layout continues what was placed when its earlier frames hold what the placed ones did;
  // `held` is then their mark.
  Hasher128 held;
  // After a layout over the heights met so far failed to continue the placed frames, the
  // next ones are tried after 1, 2, 4, ... regions: each try lays the block out from its start.
  bool attempt = rest.failed == 0 || std::has_single_bit(rest.failed);
  bool kept_earlier = true;
  if (attempt) {
    bool same = same_regions(pod, *rest.regions);
    std::shared_ptr<RestSession> s;
    if (same) {
      s = rest.session;
    } else if (g_resumable_rests.load(std::memory_order_relaxed)) {
      auto r = rest_session(rest, engine, pod);
      if (!r) return std::unexpected(std::move(r.error()));
      s = std::move(*r);
      resumed_here = s != nullptr;
    }
    if (auto r = use(pod, std::move(s)); !r) return std::unexpected(std::move(r.error()));
    auto enough = has_frames(index + 1);
    if (!enough) return std::unexpected(std::move(enough.error()));
    note_ahead();
    if (*enough) {
      held = mark_of(index);
      kept_earlier = held.finish() != rest.placed.finish();
    }
  }
  rest.failed = kept_earlier ? rest.failed + 1 : 0;
  if (kept_earlier) {
    // The earlier frames came out otherwise: continue the layout they came from, in the
    // height it gave this region (which may overflow what is left of it) rather than lose
    // or repeat what lies between.
    pod = *rest.regions;
    // A resumable layout over the heights of an earlier region goes on reading them.
    if (rest.session) unbounded = true;
    if (auto r = use(pod, rest.session); !r) return std::unexpected(std::move(r.error()));
    auto enough = has_frames(index + 1);
    if (!enough) return std::unexpected(std::move(enough.error()));
    if (!*enough) fatal("a block fragment is missing the frame of a region");
    RegionSizes sizes = region_sizes_iter(pod);
    for (std::size_t i = 0; i < index; ++i) sizes.next();
    if (auto h = sizes.next(); h && !abs_same_bits(h->y, rest.used.back()))
      rest.used.replace_back(h->y);
    // The layout the placed frames came from: their mark.
    held = rest.placed;
  }
  rest.min_backlog_len = std::max(rest.min_backlog_len, pod.backlog.size());
  auto more = has_frames(index + 2);
  if (!more) return std::unexpected(std::move(more.error()));
  if (!kept_earlier) note_ahead();
  std::optional<MultiBlockRest> next;
  if (*more) {
    if (kept_earlier)
      mark_frame(frame_at(index), held);
    else
      held = mark_of(index + 1);
    rest.placed = held;
  }
  if (reads && reads->check == FlowRegionReads::Check::Asked && reads->decider == rest.piece) {
    // A flow resumed past this block's width decision: alike only where the layout in use
    // is the placed frames' own or one resumed from it that decided as it did.
    const bool alike = !kept_earlier && session && (!resumed_here || session->layout->decided_alike());
    reads->check = alike ? FlowRegionReads::Check::Alike : FlowRegionReads::Check::Otherwise;
  }
  Frame frame = frame_at(index);
  // Whichever layout it came from, a placed frame taller than its region overflows it.
  bool overflows = !abs_fits(regions.size.y, frame.size.y);
  if (*more) {
    if (!same_regions(pod, *rest.regions)) {
      rest.regions_key = regions_key(pod);
      rest.regions = std::make_shared<const RegionSequence>(std::move(pod));
    }
    rest.session = std::move(session);
    next = std::move(rest);
  }
  RestLayout out{.frame = std::move(frame), .next = std::move(next), .overflows = overflows, .ahead = ahead,
                 .unbounded = unbounded, .beyond = beyond};
  out.decides = decides;
  out.decided_ahead = decided_ahead;
  out.decided_unbounded = decided_unbounded;
  out.decided_beyond = decided_beyond;
  out.untracked = untracked;
  out.kept_earlier = kept_earlier;
  return out;
}

Result<Frame> placed_piece_layout(PlacedPiece& piece, EngineContext& engine, Size base) {
  Hasher128 h;
  h.write_f64(base.x.v);
  h.write_f64(base.y.v);
  return cached(piece.cache, h.finish(), [&]() -> Result<Frame> {
    Alignment a = piece.alignment ? *piece.alignment : Alignment::horizontal(HAlign::Center);
    piece.align_styles = styles_push_property(Styles{}, align_property(a));
    StyleCascade chain = style_cascade_extend(piece.styles, piece.align_styles);
    ScriptValue body = field(place_kind(), piece.element, "body", piece.styles);
    const Content* content = body.get_if<Content>();
    Frame frame = frame_soft({Scalar(0.0), Scalar(0.0)});
    if (content) {
      auto r = flow_single_styled(chain, engine, *content, piece.locator, base);
      if (!r) return r;
      frame = std::move(*r);
    }
    if (piece.floating) {
      auto loc = content_location(piece.element);
      if (loc) frame_with_parent(frame, *loc);
    }
    return frame;
  });
}

}  // namespace setmark::flow
