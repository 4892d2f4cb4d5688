// Document layout: realization into children, page items, the page runs laid out side by
// side on the work pool with a sink of their own each, the pages finalized in document
// order and the introspector of the pages.
#include "layout/pages/pages.hpp"

#include <atomic>
#include <functional>
#include <optional>

#include "layout/pages/page_memo.hpp"
#include "layout/pages/page_run.hpp"
#include "layout/pages/page_seams.hpp"
#include "library/foundations/realized.hpp"
#include "library/introspection/tracked.hpp"
#include "library/layout/memo_keys.hpp"
#include "library/layout/tag_element.hpp"
#include "realize/sink.hpp"
#include "realize/work_pool.hpp"
#include "utils/diag.hpp"
#include "utils/memory_budget.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

struct PageRunOutcome {
  Result<std::vector<RunPage>> pages;
  DiagnosticSink sink;
  std::vector<IntrospectorCall> questions;  // asked of the introspector, for the pass to replay
  std::vector<SharedQuestions> lists;       // those of the stored results taken in, handed on whole
};

// One run with a context of its own: its own sink and its own record of introspection
// questions, so that runs on different threads share nothing they write.
PageRunOutcome layout_page_run_task(const EngineContext& engine, const PageItem& run, std::size_t budget) {
  MemoryBudgetScope scope(budget);
  PageRunOutcome out{std::vector<RunPage>{}, DiagnosticSink{}, {}, {}};
  EngineContext own = engine;
  own.sink = &out.sink;
  own.diagnostics = &out.sink;
  std::optional<TrackedIntrospector> introspector;
  if (engine.introspector) own.introspector = &introspector.emplace(engine.introspector->inner(), &out.questions, &out.lists);
  out.pages = layout_page_run(own, run.children, run.locator, run.styles);
  return out;
}

// Runs `body` for every index on the threads `page_run_threads` asks for.
void for_each_run(std::size_t count, const std::function<void(std::size_t)>& body) {
  std::size_t threads = page_run_threads();
  if (threads == 1 || count < 2) {
    for (std::size_t i = 0; i < count; ++i) body(i);
  } else if (threads == 0) {
    engine_work_pool().parallel_for(count, body);
  } else {
    WorkPool pool(threads - 1);
    pool.parallel_for(count, body);
  }
}

// Runs `body` for every index on the calling thread and the pool's idle threads.
void for_each_page(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (page_run_threads() == 1 || count < 2) {
    for (std::size_t i = 0; i < count; ++i) body(i);
  } else {
    engine_work_pool().parallel_for_spare(count, body);
  }
}

// The runs side by side on the work pool, their outcomes in run order. The questions each
// run asked of the introspector join the pass's record in run order too.
std::vector<PageRunOutcome> layout_page_runs_parallel(EngineContext& engine, std::span<const PageItem> items) {
  std::vector<const PageItem*> runs;
  for (const PageItem& item : items)
    if (item.kind == PageItem::Kind::Run) runs.push_back(&item);
  std::vector<std::optional<PageRunOutcome>> slots(runs.size());
  std::size_t budget = memory_budget();
  for_each_run(runs.size(), [&](std::size_t i) { slots[i] = layout_page_run_task(engine, *runs[i], budget); });
  std::vector<PageRunOutcome> outcomes;
  outcomes.reserve(slots.size());
  for (auto& slot : slots) {
    if (engine.introspector) {
      engine.introspector->replay(slot->questions);
      for (const SharedQuestions& list : slot->lists) engine.introspector->replay(list);
    }
    outcomes.push_back(std::move(*slot));
  }
  return outcomes;
}

// Warnings, delayed errors and values of a run into the document's sink: the engine sink
// first, so that a memoised document layout records them.
void merge_sink(EngineContext& engine, DiagnosticSink& from) {
  if (auto* sink = dynamic_cast<EngineSink*>(engine.sink)) {
    for (auto& w : from.warnings) sink->add_warning(std::move(w));
    if (!from.delayed.empty()) {
      DiagnosticList delayed;
      for (auto& d : from.delayed) delayed.push_back(std::move(d));
      sink->delay(std::move(delayed));
    }
    for (auto& v : from.values) sink->push_value(std::move(v.value), std::move(v.styles));
  } else if (engine.diagnostics) {
    for (auto& w : from.warnings) engine.diagnostics->add_warning(std::move(w));
    if (!from.delayed.empty()) {
      DiagnosticList delayed;
      for (auto& d : from.delayed) delayed.push_back(std::move(d));
      engine.diagnostics->delay(std::move(delayed));
    }
    for (auto& v : from.values) engine.diagnostics->push_value(std::move(v.value), std::move(v.styles));
  } else if (engine.sink) {
    for (auto& w : from.warnings) engine.sink->add_warning(std::move(w));
  }
  from.warnings.clear();
  from.delayed.clear();
  from.values.clear();
}

void push_tags_of_children(std::span<const RealizedPair> children, std::vector<Tag>& pending) {
  for (const RealizedPair& c : children)
    if (const Tag* t = tag_element_tag(*c.content)) pending.push_back(*t);
}

}  // namespace

Result<std::vector<LaidOutPage>> layout_pages(EngineContext& engine, std::span<RealizedPair> children,
                                              const Locator& locator, const StyleCascade& initial) {
  std::vector<PageItem> items = collect_page_items(children, locator, initial);
  std::vector<PageRunOutcome> outcomes = layout_page_runs_parallel(engine, items);
  for (PageRunOutcome& o : outcomes) merge_sink(engine, o.sink);

  PageCounterState counter;
  std::vector<Tag> pending;
  std::vector<LaidOutPage> pages;
  std::size_t next = 0;
  for (const PageItem& item : items) {
    switch (item.kind) {
      case PageItem::Kind::Run: {
        PageRunOutcome& o = outcomes[next++];
        if (!o.pages) return std::unexpected(std::move(o.pages.error()));
        for (RunPage& p : *o.pages) {
          auto page = finalize_page(engine, counter, pending, std::move(p));
          if (!page) return std::unexpected(std::move(page.error()));
          pages.push_back(std::move(*page));
        }
        break;
      }
      case PageItem::Kind::Tags:
        push_tags_of_children(item.children, pending);
        break;
      case PageItem::Kind::Parity: {
        PageParity produced = pages.size() % 2 == 0 ? PageParity::Even : PageParity::Odd;
        if (produced != item.parity) break;
        auto blank = layout_page_run(engine, {}, item.locator, item.styles);
        if (!blank) return std::unexpected(std::move(blank.error()));
        auto page = finalize_page(engine, counter, pending, std::move(blank->front()));
        if (!page) return std::unexpected(std::move(page.error()));
        pages.push_back(std::move(*page));
        break;
      }
    }
  }
  if (!pending.empty() && !pages.empty()) {
    Frame& last = pages.back().frame;
    AbsPoint at{Scalar(0.0), last.size.y};
    for (Tag& t : pending) frame_push(last, at, FrameNode(std::move(t)));
    pending.clear();
  }
  if (engine.sink) {
    // Each page looked at on the pool, the warnings given in page order.
    std::vector<std::optional<Span>> lost(pages.size());
    for_each_page(pages.size(), [&](std::size_t i) { lost[i] = text_off_page(pages[i].frame); });
    for (const std::optional<Span>& at : lost) warn_text_off_page(engine, at);
  }
  return pages;
}

namespace {

std::atomic<std::size_t> g_documents_laid_out{0};

PageMemoCache<Result<LaidOutDocument>>& document_cache() {
  static auto* cache = new PageMemoCache<Result<LaidOutDocument>>();
  return *cache;
}

Result<LaidOutDocument> layout_document_memoized(EngineContext& engine, const Content& content,
                                                 const StyleCascade& styles) {
  g_documents_laid_out.fetch_add(1, std::memory_order_relaxed);
  Locator root;
  Styles base = styles_flag_all_entries(flatten_style_cascade(styles));
  StyleCascade base_chain = style_cascade_root(base);

  LaidOutDocument doc;
  RealizeTarget target{RealizeTarget::Document, &doc.info};
  RealizeArenas arenas;
  Locator realize_locator = root;
  auto children = engine.routines->realize(target, engine, realize_locator, arenas, content, base_chain);
  if (!children) return std::unexpected(std::move(children.error()));

  auto pages = layout_pages(engine, *children, root, base_chain);
  if (!pages) return std::unexpected(std::move(pages.error()));
  doc.pages = std::move(*pages);
  doc.introspector = introspector_of_pages(doc.pages);
  return doc;
}

}  // namespace

std::size_t documents_laid_out() { return g_documents_laid_out.load(); }

// Memoised by the content with its spans and the styles; a stored document is reused while
// the environment, the introspector and the route answer what it asked alike.
Result<LaidOutDocument> layout_document(EngineContext& engine, const Content& content, const StyleCascade& styles) {
  TimedScope timing("layout document");
  if (!engine.routines || !engine.routines->realize) return fail(content.span, "realization is not available");
  Hasher128 h;
  hash_content(content, h, true);
  hash_style_cascade(styles, h);
  return page_memoised<Result<LaidOutDocument>>(
      document_cache(), engine, h.finish(),
      [&](EngineContext& inner) { return layout_document_memoized(inner, content, styles); });
}

}  // namespace setmark
