/*
 * Builds an index of located elements in document order and answers selector, label, position and
 * page queries from it. The builder gathers tags and grouped elements, then finish walks them once
 * and numbers each entry; labels, locations and ordered searches all refer to that number.
 * Afterwards the const queries add only to two caches, one for selector results and one for
 * counter and state sequences, each behind its own shared mutex. Composite selectors are solved
 * from the cached lists of their parts, and hashes of results are worked out on demand.
 */
#include "library/introspection/introspector.hpp"

#include "library/introspection/first_pass.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "library/foundations/content_build.hpp"
#include "utils/fatal.hpp"
#include "utils/hash.hpp"

namespace setmark {

namespace {

// The pointer leads either to the value's own selector or to storage, which is filled just when a
// cast is needed, so callers keep both alive while they use it.
const Selector* selector_in(const ScriptValue& v, Selector& storage) {
  if (const Selector* s = selector_of(v)) return s;
  auto cast = selector_from_value(v);
  invariant(cast.has_value(), "an introspector query holds a selector");
  storage = std::move(*cast);
  return &storage;
}

std::string label_name(Label l) { return std::string(pico_str_resolve(l.name).view()); }

// The position of document index `index` in a list in document order, or where it would go.
struct Found {
  std::size_t pos;
  bool exact;
};

}  // namespace

// --- Building -------------------------------------------------------------------------------

void IntrospectorBuilder::add_page(std::optional<ScriptValue> numbering, Content supplement) {
  // Both lists grow together, so page n has its settings at index n - 1 and pages must be added in
  // order.
  numberings_.push_back(std::move(numbering));
  supplements_.push_back(std::move(supplement));
}

void IntrospectorBuilder::add_start_tag(const Content& element, DocPosition position, IntrospectorElements& target) {
  auto loc = content_location(element);
  invariant(loc.has_value(), "a start tag carries a located element");
  if (!seen_.insert(loc->hash).second) return;
  target.push_back(IntrospectorEntry{element, position});
}

void IntrospectorBuilder::add_end_tag(Location location, u128 key) { keys_[key].push_back(location); }

void IntrospectorBuilder::insert_under(Location parent, IntrospectorElements elements) {
  insertions_[parent.hash].push_back(std::move(elements));
}

// Numbers entries depth-first: with A and B in the main list and a group C, D under A, the order
// becomes A 0, C 1, D 2, B 3.
void IntrospectorBuilder::visit(IntrospectorEntry entry, Introspector& out) {
  std::uint64_t number = out.elements_.size();
  auto loc = content_location(entry.content);
  invariant(loc.has_value(), "an introspected element has a location");
  out.locations_.emplace(loc->hash, number);
  if (auto label = content_label(entry.content)) out.labels_[label->name].push_back(number);
  out.elements_.push_back(std::move(entry));
  auto it = insertions_.find(loc->hash);
  if (it == insertions_.end()) return;
  // The groups leave the map before the recursion, so each is placed at most once and an entry
  // with its parent's own location cannot start them again.
  std::vector<IntrospectorElements> lists = std::move(it->second);
  insertions_.erase(it);
  for (IntrospectorElements& list : lists)
    for (IntrospectorEntry& e : list) visit(std::move(e), out);
}

std::shared_ptr<const Introspector> IntrospectorBuilder::finish(IntrospectorElements main) {
  auto out = std::make_shared<Introspector>();
  out->elements_.reserve(seen_.size());
  out->locations_.reserve(seen_.size());
  for (IntrospectorEntry& e : main) visit(std::move(e), *out);
  // Groups whose parent was never reached are still here and are dropped; their elements get no
  // index.
  insertions_.clear();
  seen_.clear();
  out->pages_ = numberings_.size();
  out->page_numberings_ = std::move(numberings_);
  out->page_supplements_ = std::move(supplements_);
  out->keys_ = std::move(keys_);
  return out;
}

// --- Queries --------------------------------------------------------------------------------

std::uint64_t Introspector::location_index(Location loc) const {
  auto it = locations_.find(loc.hash);
  return it == locations_.end() ? kUnknownDocumentIndex : it->second;
}

std::uint64_t Introspector::document_index(const Content& c) const {
  auto loc = content_location(c);
  invariant(loc.has_value(), "only located contents have a document index");
  return location_index(*loc);
}

namespace {

// Binary search by document index, which needs the list in ascending index order. In a list with
// indices 2, 5, 9, searching 5 gives position 1, exact, and searching 6 gives position 2, not
// exact.
Found search(const Introspector& in, const std::vector<Content>& list, std::uint64_t index) {
  auto it = std::lower_bound(list.begin(), list.end(), index,
                             [&](const Content& c, std::uint64_t i) { return in.document_index(c) < i; });
  std::size_t pos = std::size_t(it - list.begin());
  return {pos, it != list.end() && in.document_index(*it) == index};
}

}  // namespace

// The list is computed with no lock held, because composite selectors come back here for their
// members and need the same mutex. Entries sit behind unique_ptr and are neither replaced nor
// erased, so the returned reference lasts as long as the introspector.
const Introspector::KeptQuery& Introspector::kept_query(const Selector& s) const {
  u128 key = selector_hash128(s);
  {
    std::shared_lock lock(queries_mutex_);
    if (auto it = queries_.find(key); it != queries_.end()) return *it->second;
  }
  auto kept = std::make_unique<KeptQuery>();
  kept->elements = compute(s);
  // Threads that worked out the same query at once all get the list kept first.
  std::unique_lock lock(queries_mutex_);
  return *queries_.try_emplace(key, std::move(kept)).first->second;
}

std::shared_ptr<const std::vector<Content>> Introspector::query_selector(const Selector& s) const {
  return kept_query(s).elements;
}

// Each case yields its elements in document order, which search and the first-match queries rely
// on.
std::shared_ptr<const std::vector<Content>> Introspector::compute(const Selector& s) const {
  using K = Selector::Kind;
  auto out = std::make_shared<std::vector<Content>>();
  switch (s.kind) {
    case K::Elem:
      for (const IntrospectorEntry& e : elements_)
        if (selector_matches(s, e.content, nullptr)) out->push_back(e.content);
      break;
    case K::Location:
      if (auto it = locations_.find(s.location.hash); it != locations_.end())
        out->push_back(elements_[it->second].content);
      break;
    case K::Label:
      if (auto it = labels_.find(s.label.name); it != labels_.end()) {
        out->reserve(it->second.size());
        for (std::uint64_t i : it->second) out->push_back(elements_[i].content);
      }
      break;
    case K::Regex:
    case K::Can: break;
    case K::Or: {
      // The ordered set merges the members' matches: duplicates collapse and iteration restores
      // document order.
      std::set<std::uint64_t> indices;
      for (const Selector& m : *s.members) {
        // Held while it is read: a list another thread replaced in the cache has no other owner.
        auto list = query_selector(m);
        for (const Content& c : *list) indices.insert(document_index(c));
      }
      out->reserve(indices.size());
      for (std::uint64_t i : indices)
        if (i < elements_.size()) out->push_back(elements_[i].content);
      break;
    }
    case K::And: {
      if (!s.members || s.members->empty()) break;
      std::vector<std::shared_ptr<const std::vector<Content>>> results;
      for (const Selector& m : *s.members) results.push_back(query_selector(m));
      // An element in all lists must also be in the shortest, so walking that one costs the fewest
      // binary searches.
      std::size_t shortest = 0;
      for (std::size_t i = 1; i < results.size(); ++i)
        if (results[i]->size() < results[shortest]->size()) shortest = i;
      for (const Content& c : *results[shortest]) {
        std::uint64_t index = document_index(c);
        bool everywhere = true;
        for (std::size_t i = 0; i < results.size() && everywhere; ++i)
          if (i != shortest) everywhere = search(*this, *results[i], index).exact;
        if (everywhere) out->push_back(c);
      }
      break;
    }
    case K::Before:
    case K::After: {
      auto list = query_selector(*s.first);
      auto bound = query_first_selector(*s.second);
      // Without a bound in the document, both directions keep the whole list.
      if (!bound) {
        *out = *list;
        break;
      }
      // With matches at 2, 5, 9 and the bound at 5, before keeps 2, and 5 too when inclusive;
      // after keeps 9, and 5 too when inclusive. With the bound at 6, inclusive makes no
      // difference: before keeps 2 and 5, after keeps 9.
      Found f = search(*this, *list, document_index(*bound));
      if (s.kind == K::Before) {
        std::size_t end = f.pos + (f.exact && s.inclusive ? 1 : 0);
        out->assign(list->begin(), list->begin() + std::ptrdiff_t(end));
      } else {
        std::size_t begin = f.exact && !s.inclusive ? f.pos + 1 : f.pos;
        out->assign(list->begin() + std::ptrdiff_t(begin), list->end());
      }
      break;
    }
  }
  return out;
}

// Locations and labels are answered from the maps directly, without adding a cached query; other
// kinds work out the full list even though one element is needed.
std::optional<Content> Introspector::query_first_selector(const Selector& s) const {
  using K = Selector::Kind;
  if (s.kind == K::Location) {
    auto it = locations_.find(s.location.hash);
    if (it == locations_.end()) return std::nullopt;
    return elements_[it->second].content;
  }
  if (s.kind == K::Label) {
    auto it = labels_.find(s.label.name);
    if (it == labels_.end() || it->second.empty()) return std::nullopt;
    return elements_[it->second.front()].content;
  }
  auto list = query_selector(s);
  if (list->empty()) return std::nullopt;
  return list->front();
}

std::expected<IntrospectorEntry, Str> Introspector::query_label_entry(Label label) const {
  auto it = labels_.find(label.name);
  if (it == labels_.end() || it->second.empty())
    return std::unexpected(Str(fmt::format("label `{}` does not exist in the document", label_name(label))));
  if (it->second.size() > 1)
    return std::unexpected(Str(fmt::format("label `{}` occurs multiple times in the document", label_name(label))));
  return elements_[it->second.front()];
}

// Counts matches up to and including the one at loc. With matches at 2, 5, 9, a location at 5 or
// at 6 gives 2; a location not in the index gives the full count.
std::uint64_t Introspector::count_before(const Selector& s, Location loc) const {
  auto list = query_selector(s);
  auto it = locations_.find(loc.hash);
  if (it == locations_.end()) return list->size();
  Found f = search(*this, *list, it->second);
  return f.exact ? f.pos + 1 : f.pos;
}

std::vector<Content> Introspector::query(const ScriptValue& selector) const {
  Selector storage;
  return *query_selector(*selector_in(selector, storage));
}

std::optional<QueryTally> Introspector::tally_before_location(const Selector& s) const {
  if (!query_before_place(s)) return std::nullopt;
  const KeptQuery& kept = kept_query(*s.first);
  const std::vector<Content>& list = *kept.elements;
  std::size_t end = list.size();
  // A location not in the index leaves end at the full length, as the before case in compute does
  // without a bound.
  if (auto it = locations_.find(s.second->location.hash); it != locations_.end()) {
    Found f = search(*this, list, it->second);
    end = f.pos + (f.exact && s.inclusive ? 1 : 0);
  }
  // heads gets one entry more than the list, so each end from 0 to the list's size is a valid
  // index. An entry extends the previous one by one element, so the tally depends on the first end
  // elements and not on later ones.
  std::call_once(kept.chained, [&] {
    kept.heads.reserve(list.size() + 1);
    kept.heads.push_back(0);
    for (const Content& c : list) kept.heads.push_back(head_hash(kept.heads.back(), c));
  });
  return QueryTally{end, before_place_hash(end, kept.heads[end])};
}

QueryAnswer Introspector::query_answer(const ScriptValue& selector) const {
  Selector storage;
  const Selector& s = *selector_in(selector, storage);
  const KeptQuery& kept = kept_query(s);
  // Hashing waits until an answer is first asked for, and the once-flag in the shared entry makes
  // concurrent callers wait for one computation.
  std::call_once(kept.hashed, [&] { kept.hash = query_answer_hash(selector, *kept.elements); });
  return {kept.elements, kept.hash};
}

QueryTally Introspector::query_tally(const ScriptValue& selector) const {
  Selector storage;
  const Selector& s = *selector_in(selector, storage);
  if (auto tally = tally_before_location(s)) return *tally;
  QueryAnswer out = query_answer(selector);
  return {out.elements->size(), out.hash};
}

std::optional<Content> Introspector::query_first(const ScriptValue& selector) const {
  Selector storage;
  return query_first_selector(*selector_in(selector, storage));
}

std::expected<Content, Str> Introspector::query_unique(const ScriptValue& selector) const {
  Selector storage;
  const Selector& s = *selector_in(selector, storage);
  // The location map holds one element per location, so this case cannot be ambiguous; labels go
  // through query_label for messages that name the label.
  if (s.kind == Selector::Kind::Location) {
    auto it = locations_.find(s.location.hash);
    if (it == locations_.end()) return std::unexpected(Str("element does not exist in the document"));
    return elements_[it->second].content;
  }
  if (s.kind == Selector::Kind::Label) return query_label(s.label);
  auto list = query_selector(s);
  if (list->empty()) return std::unexpected(Str("selector does not match any element"));
  if (list->size() > 1) return std::unexpected(Str("selector matches multiple elements"));
  return list->front();
}

std::expected<Content, Str> Introspector::query_label(Label label) const {
  auto entry = query_label_entry(label);
  if (!entry) return std::unexpected(std::move(entry.error()));
  return entry->content;
}

std::uint64_t Introspector::query_count_before(const ScriptValue& selector, Location loc) const {
  Selector storage;
  return count_before(*selector_in(selector, storage), loc);
}

DocPosition Introspector::position(Location loc) const {
  auto it = locations_.find(loc.hash);
  if (it == locations_.end()) return DocPosition{};
  return elements_[it->second].position;
}

std::optional<ScriptValue> Introspector::page_numbering(std::uint64_t page) const {
  if (page < 1 || page > page_numberings_.size()) return std::nullopt;
  return page_numberings_[page - 1];
}

Content Introspector::page_supplement(std::uint64_t page) const {
  if (page < 1 || page > page_supplements_.size()) return empty_content();
  return page_supplements_[page - 1];
}

// Picks the key's location closest at or after the anchor, and failing that the earliest one. With
// the anchor at 10, candidates 4, 12 and 30 differ by 2^64 - 6, 2 and 20, so 12 wins; with just 4
// and 2, the differences 2^64 - 6 and 2^64 - 8 make 2 win.
std::optional<Location> Introspector::keyed_location(u128 key, Location anchor) const {
  std::uint64_t a = location_index(anchor);
  auto it = keys_.find(key);
  if (it == keys_.end() || it->second.empty()) return std::nullopt;
  std::optional<Location> best;
  std::uint64_t best_diff = 0;
  for (const Location& l : it->second) {
    std::uint64_t diff = location_index(l) - a;  // wraps: at or after the anchor first
    if (!best || diff < best_diff) {
      best = l;
      best_diff = diff;
    }
  }
  return best;
}

// Returns shared ownership, so a caller's entry stays alive if store_sequence replaces it
// meanwhile.
std::shared_ptr<const SequenceCacheEntry> Introspector::cached_sequence(u128 key) const {
  std::shared_lock lock(sequences_mutex_);
  auto it = sequences_.find(key);
  if (it == sequences_.end()) return nullptr;
  return it->second;
}

void Introspector::store_sequence(u128 key, SequenceCacheEntry entry) const {
  auto kept = std::make_shared<const SequenceCacheEntry>(std::move(entry));
  std::unique_lock lock(sequences_mutex_);
  sequences_[key] = std::move(kept);
}

std::shared_ptr<const Introspector> introspector_new_empty() { return IntrospectorBuilder().finish({}); }

TrackedIntrospector& unrecorded_empty_introspector() {
  // tracked is built from *empty, so empty is declared first and, as a static, destroyed last.
  static const std::shared_ptr<const Introspector> empty = introspector_new_empty();
  static TrackedIntrospector tracked(*empty);
  return tracked;
}

// A first pass is answered by its empty introspector, so introspector_memoised can cache there
// too; on a null result it computes without storing.
const Introspector* introspector_of(const IntrospectorQueries& q) {
  if (const auto* in = dynamic_cast<const Introspector*>(&q)) return in;
  if (const FirstPassQueries* first = first_pass_queries(q)) return &first->empty();
  return nullptr;
}

Dictionary position_to_dict(const DocPosition& p) {
  Dictionary d;
  d.insert(Str("page"), ScriptValue(std::int64_t(p.page)));
  d.insert(Str("x"), ScriptValue(Length{Scalar(p.x), Scalar(0.0)}));
  d.insert(Str("y"), ScriptValue(Length{Scalar(p.y), Scalar(0.0)}));
  return d;
}

}  // namespace setmark
