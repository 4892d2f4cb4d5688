// Page run layout: the page styles and settings of a run, its body through the flow driver
// and the marginals of every page.
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "layout/flow/laid_ahead.hpp"
#include "layout/flow/memo_call.hpp"
#include "layout/pages/page_memo.hpp"
#include "layout/pages/page_run.hpp"
#include "layout/pages/page_seams.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/numbering.hpp"
#include "library/introspection/counter_state.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/content_links.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/em_length.hpp"
#include "library/layout/memo_keys.hpp"
#include "library/layout/tag_element.hpp"
#include "library/text/lang.hpp"
#include "library/text/text_style.hpp"
#include "realize/work_pool.hpp"
#include "utils/memory_budget.hpp"
#include "utils/timing.hpp"

namespace setmark {

// Turns the children of one page run into pages that are not yet placed in the document.
// `layout_page_run` asks the run memo first; on a miss the page styles are derived, resolved into
// settings, and the body goes through the replaceable flow driver. Up to four marginals are then
// laid out for each body frame. Idle threads may lay these out into the memo beforehand, which
// works only because both passes draw the same locator keys in the same order. The driver and the
// thread counts are statics handed out by reference, so a write through them holds for later runs
// too.
PageFlowDriver& page_flow_driver() {
  static PageFlowDriver driver = &flow_layout_driver;
  return driver;
}

std::size_t& page_run_threads() {
  static std::size_t threads = 0;
  return threads;
}

std::size_t& marginal_ahead_threads() {
  static std::size_t threads = 0;
  return threads;
}

namespace {
std::atomic<std::size_t> g_runs_laid_out{0};
}  // namespace

std::size_t page_runs_laid_out() { return g_runs_laid_out.load(); }

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

Length text_size_length(const StyleCascade& chain) { return Length{text_size(chain), Scalar(0.0)}; }

// Hashes the span alone, so one header gives the same key on every page of the run.
u128 run_span_key(Span span) {
  Hasher128 h;
  h.write_u64(span.raw());
  return h.finish();
}

// Whether two links are the same list continuing with the same outer link.
bool same_link(const StyleCascade& a, const StyleCascade& b) {
  // Compares identity, not content: two separately built lists with equal styles count as
  // different links.
  return a.entries == b.entries && a.count == b.count && a.outer == b.outer;
}

// The links of a chain, outermost first.
std::vector<const StyleCascade*> links_outermost_first(const StyleCascade& chain) {
  // The pointers lead to `chain` itself and its outer links, so the result is valid only as long
  // as those live.
  std::vector<const StyleCascade*> out;
  for (const StyleCascade* l = &chain; l; l = l->outer) out.push_back(l);
  return {out.rbegin(), out.rend()};
}

// Takes the ratio of `whole` plus the absolute part: 30% + 2pt against 50pt gives 17pt. An em part
// is not looked at, so callers resolve em lengths beforehand.
AbsLength resolve_against(const Relative& r, AbsLength whole) { return scalar_add(ratio_of(r.rel, whole), r.abs.abs); }

// The page counter's display with the page numbering.
Content page_number_content(const ScriptValue& numbering) {
  // The flag is set for any function and for a pattern with at least two pieces. A pattern that
  // does not parse leaves it false.
  bool both = false;
  if (numbering.is<Function>()) {
    both = true;
  } else if (const Str* s = numbering.get_if<Str>()) {
    auto pattern = parse_numbering_pattern(s->view());
    both = pattern && pattern->pieces->size() >= 2;
  }
  static const TableElementKind& display = *table_element_kind("none", "counter-display");
  return display.make({{"counter", counter_into_value(Counter{ScriptValue(element_function(page_element_record()))})},
                       {"numbering", numbering},
                       {"both", ScriptValue(both)}});
}

// Any value other than a string or a function means no numbering, and `run_settings` then makes no
// default page number either.
std::optional<Numbering> numbering_of(const ScriptValue& v) {
  if (const Str* s = v.get_if<Str>()) return Numbering(*s);
  if (const Function* f = v.get_if<Function>()) return Numbering(*f);
  return std::nullopt;
}

// The page styles of a run, resolved once and shared by all its pages. An infinite side of `size`
// stands for an automatic dimension, and an empty marginal means that none is laid out.
struct RunSettings {
  Size size;
  AbsLength left{0.0}, top{0.0}, right{0.0}, bottom{0.0};
  AbsLength header_ascent{0.0}, footer_descent{0.0};
  std::uint8_t binding = 0;
  bool two_sided = false;
  std::optional<Content> header, footer, background, foreground;
  std::variant<LaidOutPage::AutoFill, LaidOutPage::NoFill, Paint> fill = LaidOutPage::AutoFill{};
  std::optional<Numbering> numbering;
  Content supplement;
  std::size_t columns = 1;
  ColumnGutter gutter;
};

RunSettings run_settings(const StyleCascade& chain) {
  RunSettings s;
  std::optional<Length> w = page_width_in_styles(chain, &text_size_length);
  std::optional<Length> h = page_height_in_styles(chain, &text_size_length);
  // An automatic width or height becomes infinity here; `layout_page_run_body` later turns that
  // into a region that does not expand on the axis.
  double width = w ? w->abs.v : kInf, height = h ? h->abs.v : kInf;
  double smaller = std::min(width, height);
  // The smaller side is infinite only when both are, and then the width of 210mm stands in for it.
  if (!std::isfinite(smaller)) smaller = abs_pt(210.0 / 25.4 * 72.0).v;  // 210mm
  // The default margin is 2.5/21 of the smaller side: 210mm gives 25mm.
  AbsLength default_margin = Scalar(2.5 / 21.0 * smaller);
  // Flipping swaps the sides only after the default margin was computed, which does not depend on
  // it. Relative margins below are taken of the flipped size.
  s.size = page_flipped_in_styles(chain) ? Size{Scalar(height), Scalar(width)} : Size{Scalar(width), Scalar(height)};

  Margin margin = page_margin_in_styles(chain);
  // The order must match `margin.sides`: even indices are the horizontal sides, resolved against
  // the width, and odd ones the vertical sides, resolved against the height.
  AbsLength* out[4] = {&s.left, &s.top, &s.right, &s.bottom};
  for (std::size_t i = 0; i < 4; ++i) {
    const MarginSide& side = margin.sides[i];
    if (!side || side->is_auto()) {
      *out[i] = default_margin;
      continue;
    }
    Relative r = resolve_em_relative(*side->value, chain, &text_size_length);
    *out[i] = resolve_against(r, i % 2 == 0 ? s.size.x : s.size.y);
  }
  s.two_sided = margin.two_sided.value_or(false);

  auto fill = page_fill_in_styles(chain);
  if (fill.is_auto()) s.fill = LaidOutPage::AutoFill{};
  else if (!*fill.value) s.fill = LaidOutPage::NoFill{};
  else s.fill = **fill.value;
  s.background = page_background_in_styles(chain);
  s.foreground = page_foreground_in_styles(chain);

  // The ascent is relative to the top margin, so the margins must be resolved before this. With a
  // margin of 100pt, 30% gives 30pt and leaves a header 70pt high.
  s.header_ascent = resolve_against(page_header_ascent_in_styles(chain, &text_size_length), s.top);
  s.footer_descent = resolve_against(page_footer_descent_in_styles(chain, &text_size_length), s.bottom);

  auto supplement = page_supplement_in_styles(chain);
  if (supplement.is_auto()) {
    static const TableElementKind& text = *table_element_kind("global", "text");
    std::string_view term = localized_term_lookup(text_lang(chain), text_region(chain), "page");
    s.supplement = text.make({{"text", ScriptValue(Str(term))}});
  } else if (!*supplement.value) {
    s.supplement = empty_content();
  } else {
    s.supplement = **supplement.value;
  }

  std::optional<PageBinding> binding = page_binding_in_styles(chain);
  // Without an explicit binding, left-to-right text binds on the left and any other direction on
  // the right.
  if (binding) s.binding = *binding == PageBinding::Left ? 0 : 1;
  else s.binding = text_dir(chain) == Direction::Ltr ? 0 : 1;

  ScriptValue numbering = page_numbering_in_styles(chain);
  s.numbering = numbering_of(numbering);
  std::optional<Content> header_default, footer_default;
  if (s.numbering) {
    Content number = page_number_content(numbering);
    Alignment align = value_as_alignment(page_number_align_in_styles(chain));
    if (align.h) number = content_aligned(std::move(number), Alignment::horizontal(*align.h));
    // Only a top alignment puts the page number into the header; every other vertical alignment,
    // or none, puts it into the footer.
    if (align.v && *align.v == VAlign::Top) header_default = std::move(number);
    else footer_default = std::move(number);
  }
  auto header = page_header_in_styles(chain);
  // The default with the page number is used only while the header is automatic. An explicit
  // header replaces it, and an explicit none stays empty even when the pages are numbered. The
  // footer follows the same rule.
  s.header = header.is_auto() ? header_default : *header.value;
  auto footer = page_footer_in_styles(chain);
  s.footer = footer.is_auto() ? footer_default : *footer.value;

  std::int64_t columns = page_columns_in_styles(chain);
  // Values below 1 are raised before the cast, since a negative number would become a huge
  // unsigned count.
  s.columns = columns < 1 ? 1 : std::size_t(columns);
  static const TableElementKind& cols = layout_element_kind("global", "columns");
  // An empty columns element is made only to look its gutter field up through the chain, so the
  // run follows the style set for columns.
  Content probe = cols.make({{"body", ScriptValue(empty_content())}});
  Relative gutter = resolve_em_relative(value_as_relative(element_field_in_chain(cols, probe, 1, chain)), chain,
                                        &text_size_length);
  // The ratio and the absolute part stay apart here, and the flow driver receives both.
  s.gutter = ColumnGutter{gutter.rel.v.v, gutter.abs.abs};
  return s;
}

// A marginal of one page, as the pages of a run lay it out.
struct MarginalJob {
  // Points into the run's settings, which must outlive the jobs.
  const Content* content;
  Locator locator;
  Size size;
  Alignment align;
};

// Both the pass ahead and the page loop lay marginals out through this function. They have to pass
// equal arguments, or the loop would not find the entries made ahead.
Result<Frame> layout_marginal_at(EngineContext& engine, const Content& content, Locator loc, Size size,
                                 Alignment align, const StyleCascade& styles) {
  Content styled = content_styled_with_property(content, align_property(align));
  LayoutRegion region{size, Axes<bool>{true, true}};
  // The engine's own routine is preferred when it has one; otherwise `layout_frame` is called
  // directly.
  auto routine = engine.routines && engine.routines->layout_frame ? engine.routines->layout_frame : &layout_frame;
  return routine(engine, styled, std::move(loc), styles, region);
}

// Lays the marginals of a run's pages out on the threads of the pool that are idle, into the
// memo, each with its own sink and question record, which are dropped: the pages then take
// them in page order as memo hits, which replay their warnings and hand on their questions,
// so the run is what one thread makes of it.
void lay_marginals_ahead(EngineContext& engine, std::span<const MarginalJob> jobs, const StyleCascade& styles) {
  const std::size_t threads = marginal_ahead_threads();
  // The memo is the only way results get from here to the pages, so without a usable one the work
  // would be done twice.
  if (threads == 1 || jobs.size() < 2 || !memo_usable(engine)) return;
  std::unique_ptr<WorkPool> own_pool;
  WorkPool* pool = &engine_work_pool();
  // The requested count includes the calling thread, so 4 threads make a pool of 3 workers.
  // `own_pool` keeps that pool alive until the function returns.
  if (threads > 1) pool = (own_pool = std::make_unique<WorkPool>(WorkPool::Workers{threads - 1})).get();
  // With no idle thread there is nobody to help, and the page loop can just as well do the work
  // itself.
  if (pool->thread_count() == 0 || pool->spare_threads() == 0) return;
  // Read once on the calling thread and passed to each task, as the tasks may run on other
  // threads.
  const std::size_t budget = memory_budget();
  pool->parallel_for_spare(jobs.size(), [&](std::size_t i) {
    const MarginalJob& job = jobs[i];
    flow::lay_out_ahead_into_memo(engine, budget, [&](EngineContext& own) {
      return layout_marginal_at(own, *job.content, job.locator, job.size, job.align, styles);
    });
  });
}

Result<std::optional<Frame>> layout_page_marginal(EngineContext& engine, SplitLocator& locator,
                                                  const StyleCascade& styles, const std::optional<Content>& content,
                                                  Size size, Alignment align) {
  // Missing content returns before a key is drawn, just as the job list in `layout_page_run_body`
  // skips it. The two must agree, or their key sequences would drift apart.
  if (!content) return std::optional<Frame>();
  auto frame = layout_marginal_at(engine, *content, locator.next_key(run_span_key(content->span)), size, align, styles);
  if (!frame) return std::unexpected(std::move(frame.error()));
  return std::optional<Frame>(std::move(*frame));
}

}  // namespace

// Finds the style links shared by all children, flattens them, and keeps the entries that may
// apply to a whole page. Styles set on only part of the run's content therefore do not reach the
// page settings.
Styles page_run_styles(std::span<const RealizedPair> children, const StyleCascade& initial) {
  // The common outer part of the children's chains.
  std::optional<std::vector<const StyleCascade*>> trunk;
  for (const RealizedPair& c : children) {
    // Tags do not narrow the shared part. A run holding nothing but tags is treated like an empty
    // one.
    if (is_tag_element(*c.content)) continue;
    std::vector<const StyleCascade*> links = links_outermost_first(c.styles);
    if (!trunk) {
      trunk = std::move(links);
      continue;
    }
    // Cuts the trunk to the common prefix: links A, B, C against A, B, D leave A, B.
    std::size_t n = 0;
    while (n < trunk->size() && n < links.size() && same_link(*(*trunk)[n], *links[n])) ++n;
    trunk->resize(n);
  }
  Styles base_list;
  // Without any child that counts, the initial styles are used. A trunk cut down to nothing leaves
  // the list empty instead. Otherwise the innermost shared link is enough, because flattening it
  // takes in its outer links.
  if (!trunk) base_list = flatten_style_cascade(initial);
  else if (!trunk->empty()) base_list = flatten_style_cascade(*trunk->back());
  Styles initial_list = flatten_style_cascade(initial);

  auto base = styles_entries(base_list);
  auto init = styles_entries(initial_list);
  // Counts the leading entries that the base shares with the initial styles, compared by hash.
  // Entries before `k` were already in force when the run began.
  std::size_t k = 0;
  while (k < base.size() && k < init.size() && style_entry_cached_hash(base[k]) == style_entry_cached_hash(init[k])) ++k;

  std::vector<StyleEntry> kept;
  for (std::size_t i = 0; i < base.size(); ++i) {
    const StyleEntry& e = base[i];
    if (const StyleProperty* p = e.property()) {
      // A property must be top level, and beyond the shared prefix it must also come from a set
      // rule. With `k` = 2, entries 0 and 1 need only be top level, while entry 2 needs both.
      if (p->top_level && (i < k || p->from_set_rule)) kept.push_back(clone_style(e));
    } else if (const ShowRecipe* r = e.recipe()) {
      // Recipes need only be top level, whether or not they belong to the shared prefix.
      if (r->top_level) kept.push_back(clone_style(e));
    }
  }
  return styles_from_entries(std::move(kept));
}

namespace {

Result<LayoutFragment> layout_page_body(EngineContext& engine, std::span<const RealizedPair> children,
                                        const Locator& locator, const StyleCascade& chain, const RegionSequence& regions,
                                        std::size_t columns, ColumnGutter gutter);

// The work behind a miss in the run memo: styles, settings, body, then marginals page by page. The
// first error ends the run, and no partial pages are returned.
Result<std::vector<RunPage>> layout_page_run_body(EngineContext& engine, std::span<const RealizedPair> children,
                                                  const Locator& locator, const StyleCascade& initial) {
  g_runs_laid_out.fetch_add(1, std::memory_order_relaxed);
  Styles page_styles = page_run_styles(children, initial);
  StyleCascade chain = style_cascade_root(page_styles);
  RunSettings s = run_settings(chain);

  // What the margins leave of the page. An infinite side stays infinite.
  Size area = sub_vec2(s.size, Size{scalar_add(s.left, s.right), scalar_add(s.top, s.bottom)});
  RegionSequence regions;
  regions.size = area;
  regions.full = area.y;
  regions.last = area.y;
  // The body fills a fixed side of the page and takes only the room it needs along an automatic
  // one.
  regions.expand = Axes<bool>{std::isfinite(area.x.v), std::isfinite(area.y.v)};

  SplitLocator split = locator_new(locator);
  // The body's key is drawn before `split` is copied for the jobs below, so the copy and the
  // original go on from the same state.
  Locator body_locator = split.next_key(run_span_key(Span::detached()));
  auto body = layout_page_body(engine, children, body_locator, chain, regions, s.columns, s.gutter);
  if (!body) return std::unexpected(std::move(body.error()));

  const Alignment centre{HAlign::Center, VAlign::Horizon};
  {
    // The marginals of every page with the keys the pages draw below, in their order.
    SplitLocator keys = split;
    std::vector<MarginalJob> jobs;
    // Draws from a copy of the locator, which leaves `split` where the page loop expects it. Empty
    // marginals draw nothing.
    auto job = [&](const std::optional<Content>& content, Size size, Alignment align) {
      if (content) jobs.push_back({&*content, keys.next_key(run_span_key(content->span)), size, align});
    };
    for (const Frame& frame : body->frames) {
      // Computed from the frame and not from the page settings, since an automatic side is known
      // only now: a body 300pt high with margins of 50pt each makes a page of 400pt.
      Size page_size = add_vec2(frame.size, Size{scalar_add(s.left, s.right), scalar_add(s.top, s.bottom)});
      // Header, footer, background, foreground: the page loop below must keep this order and these
      // sizes and alignments. The header is aligned to the bottom of its area and the footer to
      // the top of its own, so both lie towards the body.
      job(s.header, Size{frame.size.x, scalar_sub(s.top, s.header_ascent)}, Alignment::vertical(VAlign::Bottom));
      job(s.footer, Size{frame.size.x, scalar_sub(s.bottom, s.footer_descent)}, Alignment::vertical(VAlign::Top));
      job(s.background, page_size, centre);
      job(s.foreground, page_size, centre);
    }
    // Returns nothing: a marginal that fails here is reported by the loop below, which asks for
    // each one again in page order.
    lay_marginals_ahead(engine, jobs, chain);
  }

  std::vector<RunPage> pages;
  for (Frame& frame : body->frames) {
    Size page_size = add_vec2(frame.size, Size{scalar_add(s.left, s.right), scalar_add(s.top, s.bottom)});
    Size header_size{frame.size.x, scalar_sub(s.top, s.header_ascent)};
    Size footer_size{frame.size.x, scalar_sub(s.bottom, s.footer_descent)};
    auto header = layout_page_marginal(engine, split, chain, s.header, header_size, Alignment::vertical(VAlign::Bottom));
    if (!header) return std::unexpected(std::move(header.error()));
    auto footer = layout_page_marginal(engine, split, chain, s.footer, footer_size, Alignment::vertical(VAlign::Top));
    if (!footer) return std::unexpected(std::move(footer.error()));
    auto background = layout_page_marginal(engine, split, chain, s.background, page_size, centre);
    if (!background) return std::unexpected(std::move(background.error()));
    auto foreground = layout_page_marginal(engine, split, chain, s.foreground, page_size, centre);
    if (!foreground) return std::unexpected(std::move(foreground.error()));

    RunPage page;
    // The frame is moved away here, so the sizes taken from it have to be computed earlier in the
    // loop.
    page.body = std::move(frame);
    page.header = std::move(*header);
    page.footer = std::move(*footer);
    page.background = std::move(*background);
    page.foreground = std::move(*foreground);
    page.fill = s.fill;
    page.numbering = s.numbering;
    page.supplement = s.supplement;
    page.left = s.left;
    page.top = s.top;
    page.right = s.right;
    page.bottom = s.bottom;
    page.binding = s.binding;
    page.two_sided = s.two_sided;
    pages.push_back(std::move(page));
  }
  if (pages.empty()) {
    // The flow driver gives at least one frame; an empty answer still makes one page.
    RunPage page;
    // Infinite sides become zero, because a frame needs a finite size. This page gets no
    // marginals.
    Size empty{std::isfinite(area.x.v) ? area.x : Scalar(0.0), std::isfinite(area.y.v) ? area.y : Scalar(0.0)};
    page.body = frame_soft(empty);
    page.fill = s.fill;
    page.numbering = s.numbering;
    page.supplement = s.supplement;
    page.left = s.left, page.top = s.top, page.right = s.right, page.bottom = s.bottom;
    page.binding = s.binding;
    page.two_sided = s.two_sided;
    pages.push_back(std::move(page));
  }
  return pages;
}

void feed_children(Hasher128& h, std::span<const RealizedPair> children) {
  // The count goes first, so that a list of children cannot be confused with a shorter one
  // followed by other hashed data.
  h.write_size(children.size());
  for (const RealizedPair& c : children) {
    hash_content(*c.content, h, true);
    hash_style_cascade(c.styles, h);
  }
}

// A run by its children (each content with its span, and its style chain) and its initial
// styles; its locator is a question of the entries that drew a location from it.
LocatorKeys page_run_keys(std::span<const RealizedPair> children, const Locator& locator, const StyleCascade& initial) {
  Hasher128 h;
  feed_children(h, children);
  hash_style_cascade(initial, h);
  return flow::locator_keys(h, locator);
}

// Allocated once and never destroyed, so the cache stays usable while the process shuts down.
PageMemoCache<Result<LayoutFragment>>& page_body_cache() {
  static auto* cache = new PageMemoCache<Result<LayoutFragment>>();
  return *cache;
}

// The body of a run, memoised apart from its marginals: when only the page numbers of a
// run change (an edit earlier in the book), its body is taken from the memo and only the
// headers and footers are laid out again.
Result<LayoutFragment> layout_page_body(EngineContext& engine, std::span<const RealizedPair> children,
                                        const Locator& locator, const StyleCascade& chain, const RegionSequence& regions,
                                        std::size_t columns, ColumnGutter gutter) {
  // The key must cover everything the driver is given that can change the body; a new parameter
  // has to be hashed here too, or stale bodies would be reused. The locator is left to
  // `locator_keys`. Counts and presence flags precede the variable parts, so different regions do
  // not feed the same sequence.
  Hasher128 h;
  feed_children(h, children);
  hash_style_cascade(chain, h);
  h.write_f64(regions.size.x.v);
  h.write_f64(regions.size.y.v);
  h.write_f64(regions.full.v);
  h.write_size(regions.backlog.size());
  for (AbsLength b : regions.backlog) h.write_f64(b.v);
  h.write_presence(regions.last.has_value());
  if (regions.last) h.write_f64(regions.last->v);
  h.write_bool(regions.expand.x);
  h.write_bool(regions.expand.y);
  h.write_size(columns);
  h.write_f64(gutter.ratio);
  h.write_f64(gutter.abs.v);
  return page_memoised<Result<LayoutFragment>>(page_body_cache(), engine, flow::locator_keys(h, locator),
                                               [&](EngineContext& inner) {
    // The driver takes its locator by mutable reference, so it gets a copy and the caller's stays
    // unchanged, as it does on a memo hit.
    Locator own = locator;
    return page_flow_driver()(inner, children, own, chain, regions, columns, gutter, FlowRole::Root);
  });
}

PageMemoCache<Result<std::vector<RunPage>>>& page_run_cache() {
  static auto* cache = new PageMemoCache<Result<std::vector<RunPage>>>();
  return *cache;
}

}  // namespace

// A hit returns complete pages with their marginals. After a miss the body may still come from its
// own memo. `layout_pages` also calls this without children for the blank page of a parity break;
// the page styles then come from `initial`.
Result<std::vector<RunPage>> layout_page_run(EngineContext& engine, std::span<const RealizedPair> children,
                                             const Locator& locator, const StyleCascade& initial) {
  TimedScope timing("page run");
  return page_memoised<Result<std::vector<RunPage>>>(
      page_run_cache(), engine, page_run_keys(children, locator, initial),
      [&](EngineContext& inner) { return layout_page_run_body(inner, children, locator, initial); });
}

}  // namespace setmark
