// The introspector: the index of every located element of a laid-out document (in
// document order, with positions, labels, keyed locations and the page settings), built
// once per layout pass and then read by the next pass's queries.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "library/foundations/selector.hpp"
#include "library/introspection/tracked.hpp"

namespace setmark {

// The document index of an element the introspector does not know: it sorts after every
// real index, so an element not yet located counts as lying after all known ones.
inline constexpr std::uint64_t kUnknownDocumentIndex = UINT64_MAX;

struct IntrospectorEntry {
  Content content;
  DocPosition position;
};
using IntrospectorElements = std::vector<IntrospectorEntry>;

struct LocationHash {
  std::size_t operator()(u128 v) const noexcept { return std::size_t(std::uint64_t(v) ^ std::uint64_t(v >> 64) * 0x9e3779b97f4a7c15ull); }
};

class Introspector;

// Collects the tags of a frame walk. Start tags go into a target list (the main list, or
// the list of a group that has a parent location); end tags go straight into the keys.
class IntrospectorBuilder {
 public:
  void add_page(std::optional<ScriptValue> numbering, Content supplement);
  // Only the first start tag of a location counts; its position is the element's.
  void add_start_tag(const Content& element, DocPosition position, IntrospectorElements& target);
  void add_end_tag(Location location, u128 key);
  // The elements of a group with a parent location, placed right after that parent.
  void insert_under(Location parent, IntrospectorElements elements);
  std::shared_ptr<const Introspector> finish(IntrospectorElements main);

 private:
  void visit(IntrospectorEntry entry, Introspector& out);
  std::vector<std::optional<ScriptValue>> numberings_;
  std::vector<Content> supplements_;
  std::unordered_map<u128, std::vector<Location>, LocationHash> keys_;
  std::unordered_set<u128, LocationHash> seen_;
  std::unordered_map<u128, std::vector<IntrospectorElements>, LocationHash> insertions_;
};

// Cached counter and state sequences of one introspector, with the questions asked while
// computing each.
struct SequenceCacheEntry {
  std::shared_ptr<const void> value;  // the sequence, or its diagnostics
  std::vector<IntrospectorCall> calls;
};

class Introspector final : public IntrospectorQueries {
 public:
  std::vector<Content> query(const ScriptValue& selector) const override;
  QueryAnswer query_answer(const ScriptValue& selector) const override;
  QueryTally query_tally(const ScriptValue& selector) const override;
  std::optional<Content> query_first(const ScriptValue& selector) const override;
  std::expected<Content, Str> query_unique(const ScriptValue& selector) const override;
  std::expected<Content, Str> query_label(Label label) const override;
  std::uint64_t query_count_before(const ScriptValue& selector, Location loc) const override;
  // The number of laid-out pages (0 for none; the tracked layer raises it to 1).
  std::uint64_t page_count() const override { return pages_; }
  DocPosition position(Location loc) const override;
  std::optional<ScriptValue> page_numbering(std::uint64_t page) const override;
  Content page_supplement(std::uint64_t page) const override;
  std::optional<Location> keyed_location(u128 key, Location anchor) const override;

  // Typed forms of the queries.
  std::shared_ptr<const std::vector<Content>> query_selector(const Selector& s) const;
  std::optional<Content> query_first_selector(const Selector& s) const;
  std::expected<IntrospectorEntry, Str> query_label_entry(Label label) const;
  std::uint64_t count_before(const Selector& s, Location loc) const;
  // The element number of a located content, or `kUnknownDocumentIndex`.
  std::uint64_t document_index(const Content& c) const;
  std::uint64_t location_index(Location loc) const;
  const IntrospectorElements& elements() const { return elements_; }

  // The sequence cache (process memo of counters and states for this introspector).
  std::shared_ptr<const SequenceCacheEntry> cached_sequence(u128 key) const;
  void store_sequence(u128 key, SequenceCacheEntry entry) const;

 private:
  friend class IntrospectorBuilder;
  std::shared_ptr<const std::vector<Content>> compute(const Selector& s) const;
  // A query's list, and the hash of it once a recorded query asked for it; the hashes of its
  // beginnings once a query of the elements before a place asked for one.
  struct KeptQuery {
    std::shared_ptr<const std::vector<Content>> elements;
    mutable std::once_flag hashed;
    mutable u128 hash = 0;
    mutable std::once_flag chained;
    mutable std::vector<u128> heads;  // [n]: of the first n elements
  };
  const KeptQuery& kept_query(const Selector& s) const;
  // The length and hash of `selector.before(location)` from the beginnings of the selector's
  // list, without making the shorter list: a reading of a counter asks one at each place.
  std::optional<QueryTally> tally_before_location(const Selector& s) const;

  std::vector<std::optional<ScriptValue>> page_numberings_;
  std::vector<Content> page_supplements_;
  IntrospectorElements elements_;
  std::unordered_map<u128, std::vector<Location>, LocationHash> keys_;
  std::unordered_map<u128, std::uint64_t, LocationHash> locations_;
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> labels_;
  std::uint64_t pages_ = 0;
  mutable std::shared_mutex queries_mutex_;
  mutable std::unordered_map<u128, std::unique_ptr<const KeptQuery>, LocationHash> queries_;
  mutable std::shared_mutex sequences_mutex_;
  mutable std::unordered_map<u128, std::shared_ptr<const SequenceCacheEntry>, LocationHash> sequences_;
};

// An introspector of an empty document: no pages, no located elements, no labels or keys.
std::shared_ptr<const Introspector> introspector_new_empty();
// One empty introspector for the process, tracked without a record: what module and string
// evaluation ask answers as for an empty document (no matches, one page) and is kept nowhere.
TrackedIntrospector& unrecorded_empty_introspector();

// The introspector's answer for a question asked of the interface (another implementation
// answers none).
const Introspector* introspector_of(const IntrospectorQueries& q);

// "page", "x", "y": the page number and the point as lengths.
Dictionary position_to_dict(const DocPosition& p);

}  // namespace setmark
