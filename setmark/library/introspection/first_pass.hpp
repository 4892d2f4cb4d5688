// The queries of a compile's first layout pass: an empty document's answers, but a counter
// read at a counted element of the content (a note's number at its note) gets the numbers of
// its changes in the content's order, the order they are laid out in unless a float or a note
// in a note moves them. Such a reading is recorded with the element's key (`first_pass_key`,
// `IntrospectorQuestion::key`) and asked of the next document as any other: where the orders
// agree, the first pass's layouts hold.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/introspector.hpp"

namespace setmark {

class FirstPassQueries final : public IntrospectorQueries {
 public:
  // Walks `content` under `styles` for the counted elements (counter updates and elements
  // that count themselves), their fields settled with `engine` as realization settles them
  // (a heading's level and numbering, a figure's kind); `engine` asks nothing that is kept.
  FirstPassQueries(std::shared_ptr<const Introspector> empty, EngineContext& engine, const Content& content,
                   const StyleCascade& styles);

  std::vector<Content> query(const ScriptValue& selector) const override { return empty_->query(selector); }
  QueryAnswer query_answer(const ScriptValue& selector) const override { return empty_->query_answer(selector); }
  QueryTally query_tally(const ScriptValue& selector) const override { return empty_->query_tally(selector); }
  std::optional<Content> query_first(const ScriptValue& selector) const override {
    return empty_->query_first(selector);
  }
  std::expected<Content, Str> query_unique(const ScriptValue& selector) const override {
    return empty_->query_unique(selector);
  }
  std::expected<Content, Str> query_label(Label label) const override { return empty_->query_label(label); }
  std::uint64_t query_count_before(const ScriptValue& selector, Location loc) const override {
    return empty_->query_count_before(selector, loc);
  }
  std::uint64_t page_count() const override { return empty_->page_count(); }
  DocPosition position(Location loc) const override { return empty_->position(loc); }
  std::optional<ScriptValue> page_numbering(std::uint64_t page) const override { return empty_->page_numbering(page); }
  Content page_supplement(std::uint64_t page) const override { return empty_->page_supplement(page); }
  std::optional<Location> keyed_location(u128 key, Location anchor) const override {
    return empty_->keyed_location(key, anchor);
  }

  const Introspector& empty() const { return *empty_; }
  // The numbers after the changes that `changes` selects, in the content's order, up to the
  // one counted element of them whose key, or whose own field's key, is `key` (itself
  // included); none for another key, or when a function is among those changes.
  std::optional<CounterNumbers> numbers_at(const ScriptValue& changes, u128 key) const;
  std::size_t counted() const { return counted_.size(); }

 private:
  struct Counted {
    Content element;                  // settled
    std::vector<u128> keys;  // its own and its fields' (a figure's caption reads its number)
  };
  // One counter's changes: the numbers after each, and how many there are up to an element.
  struct Changes {
    std::vector<CounterNumbers> numbers;
    std::unordered_map<u128, std::size_t, LocationHash> up_to;  // by key; SIZE_MAX: more than one element
  };
  const Changes& changes_of(const ScriptValue& changes) const;

  std::shared_ptr<const Introspector> empty_;
  std::vector<Counted> counted_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<u128, std::unique_ptr<const Changes>, LocationHash> by_changes_;
};

// What the first pass knows a reading's element by: its span; for one with no span of its own
// (a caption made from content), its body's span, else its body's hash; 0: nothing. Diagnostics
// keep the span they had.
u128 first_pass_key(const Content& c);
inline u128 first_pass_key(Span span) { return span.is_detached() ? 0 : span.raw(); }

// Whether first passes take the content's order (on unless a test turns it off); returns the
// setting before.
bool set_first_pass_content_order(bool on);

// The first pass's queries behind `queries`, if they are those.
const FirstPassQueries* first_pass_queries(const IntrospectorQueries& queries);

}  // namespace setmark
