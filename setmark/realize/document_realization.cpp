/*
 * Wraps `realize` so that the outermost realization of a document can be taken over by the next
 * layout pass. A `PassRealizations` object installs its state as this thread's current one, and
 * `realize_across_passes` looks there, going straight to `realize` when there is none. On a hit
 * the caller gets copies of the stored pairs and document info, while `in_use` keeps alive what
 * those pairs borrow from.
 */
#include "realize/document_realization.hpp"

#include <atomic>
#include <memory>

#include "library/foundations/cascade.hpp"
#include "library/layout/memo_keys.hpp"
#include "library/model/document_info.hpp"
#include "realize/memo_call.hpp"
#include "realize/pipeline/realize.hpp"

namespace setmark {

namespace {

// A realization with what its pairs borrow from: its own copy of the styles it was made
// under (the caller's list lives only for its pass) and its arenas.
struct KeptRealization {
  // Members are destroyed in reverse order, so the pairs go before the arenas and styles they
  // borrow from. Keep `pairs` declared after them.
  Styles base;
  StyleCascade chain;
  RealizeArenas arenas;
  std::vector<RealizedPair> pairs;
  DocumentInfo info;
};
using Kept = Result<std::shared_ptr<const KeptRealization>>;

thread_local PassRealizations::State* t_current = nullptr;
std::atomic<std::size_t> g_kept{0};

}  // namespace

struct PassRealizations::State {
  LayoutMemoCache<Kept> cache;
  // The realization whose pairs the running pass lays out.
  std::shared_ptr<const KeptRealization> in_use;
};

// The state before is remembered and put back by the destructor, so scopes may nest but must end
// in reverse order, on the thread that made them.
PassRealizations::PassRealizations() : outer_(t_current), state_(new State()) { t_current = state_; }

PassRealizations::~PassRealizations() {
  t_current = outer_;
  delete state_;
}

std::size_t document_realizations_kept() { return g_kept.load(std::memory_order_relaxed); }

Result<std::vector<RealizedPair>> realize_across_passes(RealizeTarget& target, EngineContext& engine,
                                                        Locator& locator, RealizeArenas& arenas,
                                                        const Content& content, const StyleCascade& styles) {
  PassRealizations::State* state = t_current;
  // Only the outermost call qualifies: a document target with an info to fill, a locator still at
  // its start and styles without an outer level. Anything nested is realized afresh.
  if (!state || target.kind != RealizeTarget::Document || !target.out || locator.local != 0 || locator.link ||
      styles.outer)
    return realize(target, engine, locator, arenas, content, styles);
  DocumentInfo& info = *static_cast<DocumentInfo*>(target.out);
  Hasher128 h;
  hash_content(content, h, true);
  hash_style_cascade(styles, h);
  const u128 key = h.finish();
  // Set only if the callback runs, so false after the call means that a stored realization was
  // taken over.
  bool made = false;
  Kept kept = memo_call(state->cache, engine, key, [&](EngineContext& inner) -> Kept {
    made = true;
    // The last pass's realization goes before this one is made.
    state->in_use.reset();
    state->cache.erase(key);
    auto fresh = std::make_shared<KeptRealization>();
    fresh->info = info;
    fresh->base = flatten_style_cascade(styles);
    fresh->chain = style_cascade_root(fresh->base);
    RealizeTarget own{RealizeTarget::Document, &fresh->info};
    Locator root = locator;
    auto pairs = realize(own, inner, root, fresh->arenas, content, fresh->chain);
    if (!pairs) return std::unexpected(std::move(pairs.error()));
    fresh->pairs = std::move(*pairs);
    return std::shared_ptr<const KeptRealization>(std::move(fresh));
  });
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (!made) g_kept.fetch_add(1, std::memory_order_relaxed);
  // The returned pairs are copies that still point into the kept arenas and styles, so this
  // reference must last as long as the pass uses them, even if the cache drops its entry.
  state->in_use = *kept;
  info = (*kept)->info;
  return (*kept)->pairs;
}

}  // namespace setmark
