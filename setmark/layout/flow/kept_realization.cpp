// The realization of a breakable flow, kept apart from its caller: a block broken over pages
// of differing heights is laid out again over each longer sequence of heights, and its
// content realizes the same way each time. The kept form owns the content handles of its
// pairs and what realization made, and holds its style chains as a table of links whose
// outermost ones rest on the caller's chain, rebuilt over the chain of each later caller.
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/memo_call.hpp"

namespace setmark::flow {

namespace {

constexpr std::ptrdiff_t kNoOuter = -1, kCallerChain = -2;

// One link of a chain: its entries and the link outside it (an index into the table, no
// link, or the caller's chain); `caller` stands for the caller's chain itself.
struct KeptLink {
  const StyleEntry* entries = nullptr;
  std::size_t count = 0;
  std::ptrdiff_t outer = kNoOuter;
  bool caller = false;
  std::uint64_t fields = ~std::uint64_t(0);
};

struct KeptRealization {
  RealizeArenas arenas;
  Content input;
  std::vector<Content> contents;  // one per pair, filled before anything points into it
  std::vector<KeptLink> links;   // outer links before the links inside them
  std::vector<KeptLink> pairs;   // the chain of each pair
  FragmentForm form = FragmentForm::Block;
};
using KeptResult = Result<std::shared_ptr<const KeptRealization>>;

bool same_link(const StyleCascade& a, const StyleCascade& b) {
  return a.entries == b.entries && a.count == b.count && a.outer == b.outer;
}

// Fills the table from the pairs; false when a chain passes through a link that neither
// realization made nor the caller's chain is (it could not be rebuilt).
bool keep_pairs(KeptRealization& kept, std::span<const RealizedPair> pairs, const StyleCascade& styles) {
  std::unordered_set<const StyleCascade*> made;
  for (const StyleCascade& l : kept.arenas.links) made.insert(&l);
  std::unordered_map<const StyleCascade*, std::ptrdiff_t> index;
  std::vector<const StyleCascade*> path;
  auto link_of = [&](const StyleCascade& c, std::ptrdiff_t outer) {
    return same_link(c, styles) ? KeptLink{nullptr, 0, kNoOuter, true} : KeptLink{c.entries, c.count, outer, false, c.fields};
  };
  // The reference of an outer link, adding the links on the way to the table.
  auto reference = [&](const StyleCascade* node) -> std::optional<std::ptrdiff_t> {
    path.clear();
    std::ptrdiff_t base = kNoOuter;
    for (;; node = node->outer) {
      if (!node) break;
      if (node == &styles) {
        base = kCallerChain;
        break;
      }
      if (auto it = index.find(node); it != index.end()) {
        base = it->second;
        break;
      }
      if (!made.contains(node)) return std::nullopt;
      path.push_back(node);
      if (same_link(*node, styles)) break;
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      kept.links.push_back(link_of(**it, base));
      base = std::ptrdiff_t(kept.links.size() - 1);
      index.emplace(*it, base);
    }
    return base;
  };
  kept.contents.reserve(pairs.size());
  for (const RealizedPair& p : pairs) {
    kept.contents.push_back(*p.content);
    if (same_link(p.styles, styles)) {
      kept.pairs.push_back(link_of(p.styles, kNoOuter));
      continue;
    }
    auto outer = reference(p.styles.outer);
    if (!outer) return false;
    kept.pairs.push_back(link_of(p.styles, *outer));
  }
  return true;
}

std::vector<RealizedPair> unpack(const KeptRealization& kept, const StyleCascade& styles,
                                 StableList<StyleCascade>& made) {
  std::vector<const StyleCascade*> links;
  links.reserve(kept.links.size());
  auto build = [&](const KeptLink& l) {
    if (l.caller) return styles;
    const StyleCascade* outer = l.outer == kCallerChain ? &styles : l.outer == kNoOuter ? nullptr : links[l.outer];
    return StyleCascade{l.entries, l.count, outer, l.fields, {}};
  };
  for (const KeptLink& l : kept.links) links.push_back(&made.emplace_back(build(l)));
  std::vector<RealizedPair> out;
  out.reserve(kept.pairs.size());
  for (std::size_t i = 0; i < kept.pairs.size(); ++i) out.push_back(RealizedPair{&kept.contents[i], build(kept.pairs[i])});
  return out;
}

LayoutMemoCache<KeptResult>& kept_cache() {
  static LayoutMemoCache<KeptResult> cache;
  return cache;
}

// The flows realized lately and the realizations of those that fit their first region (a cell
// or an item laid out again at each try of its page, at each width it is measured in), kept
// while they are among the latest few: what they hold stays bounded whatever the document's
// length, and all of them go when the compile ends. A flow that broke since keeps its
// realization as any that breaks.
class RecentRealizations final : public MemoCacheBase {
 public:
  // Whether the flow was realized lately for other regions, or keeps its realization; it is now
  // realized for `question`.
  bool seen(u128 key, u128 question, std::uint64_t pass) {
    std::vector<u128> old;
    bool was;
    {
      std::lock_guard guard(lock_);
      begin(pass, old);
      auto it = held_.find(key);
      was = it != held_.end() && (it->second.kept || it->second.question != question);
      touch(key, old).question = question;
    }
    drop(old);
    return was;
  }
  void fitted(u128 key, std::uint64_t pass) {
    std::vector<u128> old;
    {
      std::lock_guard guard(lock_);
      begin(pass, old);
      Held& held = touch(key, old);
      held.kept = true;
      held.lasting = false;
    }
    drop(old);
  }
  void broke(u128 key) {
    std::lock_guard guard(lock_);
    if (auto it = held_.find(key); it != held_.end()) it->second.lasting = true;
  }
  void evict(std::size_t) override {
    std::vector<u128> old;
    {
      std::lock_guard guard(lock_);
      clear(old);
    }
    drop(old);
  }
  std::size_t size() const override { return 0; }

 private:
  struct Held {
    u128 question = 0;  // the regions it was realized for last
    std::uint64_t turn = 0;
    bool kept = false, lasting = false;
  };
  // With the lock held: the realizations of an earlier pass go (they hold on to its introspector).
  void begin(std::uint64_t pass, std::vector<u128>& old) {
    if (pass == pass_) return;
    pass_ = pass;
    clear(old);
  }
  void clear(std::vector<u128>& old) {
    for (const auto& [k, held] : held_)
      if (held.kept && !held.lasting) old.push_back(k);
    held_.clear();
    order_.clear();
  }
  // With the lock held: the key made the latest, the realizations that fall out into `old`.
  Held& touch(u128 key, std::vector<u128>& old) {
    auto [at, fresh] = held_.try_emplace(key);
    at->second.turn = ++turn_;
    order_.push_back({key, turn_});
    while (order_.size() > kRecentRealizations) {
      auto [k, turn] = order_.front();
      order_.pop_front();
      auto it = held_.find(k);
      if (it == held_.end() || it->second.turn != turn) continue;
      if (it->second.kept && !it->second.lasting) old.push_back(k);
      held_.erase(it);
    }
    return held_.find(key)->second;
  }
  static void drop(const std::vector<u128>& old) {
    for (u128 k : old) kept_cache().erase(k);
  }
  std::mutex lock_;
  std::uint64_t turn_ = 0, pass_ = 0;
  std::unordered_map<u128, Held, U128Hash> held_;
  std::deque<std::pair<u128, std::uint64_t>> order_;  // oldest first; a key's earlier turns stale
};

RecentRealizations& recent() {
  static RecentRealizations r;
  return r;
}

}  // namespace

void forget_kept_realization(u128 key) { kept_cache().erase(key); }

std::size_t kept_realizations_held() { return kept_cache().size(); }

bool realized_lately(u128 key, u128 question, std::uint64_t pass) { return recent().seen(key, question, pass); }

void kept_realization_fitted(u128 key, std::uint64_t pass) { recent().fitted(key, pass); }

void kept_realization_broke(u128 key) { recent().broke(key); }

Result<RealizedFlow> realize_flow_kept(EngineContext& engine, LocatorKeys keys, const Locator& locator,
                                       const Content& content, const StyleCascade& styles) {
  auto realize_into = [&](EngineContext& e, KeptRealization& into) {
    RealizeTarget target{RealizeTarget::Fragment, &into.form};
    Locator realize_loc = locator;
    into.input = content;
    return e.routines->realize(target, e, realize_loc, into.arenas, content, styles);
  };
  // A realization that cannot be kept serves only the call that made it.
  std::shared_ptr<KeptRealization> fresh;
  std::vector<RealizedPair> fresh_pairs;
  KeptResult kept = memo_call_located(kept_cache(), engine, keys, [&](EngineContext& e) -> KeptResult {
    auto made = std::make_shared<KeptRealization>();
    auto r = realize_into(e, *made);
    if (!r) return std::unexpected(std::move(r.error()));
    if (keep_pairs(*made, *r, styles)) return std::shared_ptr<const KeptRealization>(std::move(made));
    fresh = std::move(made);
    fresh_pairs = std::move(*r);
    return std::shared_ptr<const KeptRealization>();
  });
  if (!kept) return std::unexpected(std::move(kept.error()));
  RealizedFlow out;
  if (*kept) {
    out.form = (*kept)->form;
    out.pairs = unpack(**kept, styles, out.links);
    out.owner = *kept;
    return out;
  }
  kept_cache().erase(keys.free);
  if (!fresh) {
    // Another call's realization that could not be kept, found before it was dropped.
    fresh = std::make_shared<KeptRealization>();
    auto r = realize_into(engine, *fresh);
    if (!r) return std::unexpected(std::move(r.error()));
    fresh_pairs = std::move(*r);
  }
  out.form = fresh->form;
  out.pairs = std::move(fresh_pairs);
  out.owner = std::move(fresh);
  return out;
}

}  // namespace setmark::flow
