// Questions about the document once it is laid out, recorded as they are asked: each is
// kept with a hash of its answer, so that a cached result can be checked on a later pass.
#pragma once
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "library/foundations/locator.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// Where a location landed: its page and its point on that page.
struct DocPosition {
  std::uint64_t page = 1;
  double x = 0, y = 0;  // in the engine's length units, from the page's top left
};

// The elements a selector matches, shared, with the hash that a recorded query keeps of them.
struct QueryAnswer {
  std::shared_ptr<const std::vector<Content>> elements;
  u128 hash = 0;
};
u128 query_answer_hash(const std::vector<Content>& elements);
// A query of the elements before a place (`selector.before(location)`) hashes its list as the
// beginning of the selector's: the hash of each element after the hash of those before it,
// then the length, so that an answering side can keep the hashes of every beginning of the
// longer list once instead of each shorter list.
bool query_before_place(const ScriptValue& selector);
bool query_before_place(const Selector& selector);
u128 head_hash(u128 before, const Content& element);  // the hash of no element: 0
u128 before_place_hash(std::size_t length, u128 head);
// The hash a recorded query keeps of its list, as the selector asks for it.
u128 query_answer_hash(const ScriptValue& selector, const std::vector<Content>& elements);
// The length of such a list and the same hash, for a reader of its length alone.
struct QueryTally {
  std::size_t size = 0;
  u128 hash = 0;
};

// What layout and scripts may ask about the pages made so far. Selectors come as script
// values.
class IntrospectorQueries {
 public:
  IntrospectorQueries() : identity_(next_identity()) {}
  // Copies and assignments get a fresh identity, since they may answer differently.
  IntrospectorQueries(const IntrospectorQueries&) : identity_(next_identity()) {}
  IntrospectorQueries& operator=(const IntrospectorQueries&) {
    identity_ = next_identity();
    return *this;
  }
  virtual ~IntrospectorQueries() = default;
  // Unique within the process. Answers never change while the identity stays the same, so
  // recorded questions checked once against it need not be checked again.
  std::uint64_t identity() const { return identity_; }
  virtual std::vector<Content> query(const ScriptValue& selector) const = 0;
  // The same list with its hash; an answering side that keeps its lists keeps the hash too.
  virtual QueryAnswer query_answer(const ScriptValue& selector) const;
  // Its length and hash; an answering side may give them without making the list.
  virtual QueryTally query_tally(const ScriptValue& selector) const;
  virtual std::optional<Content> query_first(const ScriptValue& selector) const = 0;
  virtual std::expected<Content, Str> query_unique(const ScriptValue& selector) const = 0;
  virtual std::expected<Content, Str> query_label(Label label) const = 0;
  virtual std::uint64_t query_count_before(const ScriptValue& selector, Location loc) const = 0;
  virtual std::uint64_t page_count() const = 0;
  virtual DocPosition position(Location loc) const = 0;
  // The numbering of a page (a value), when the page exists and has one.
  virtual std::optional<ScriptValue> page_numbering(std::uint64_t page) const = 0;
  virtual Content page_supplement(std::uint64_t page) const = 0;
  virtual std::optional<Location> keyed_location(u128 key, Location anchor) const = 0;

 private:
  static std::uint64_t next_identity() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  std::uint64_t identity_;
};

// A question about the laid-out document: its kind and arguments. Equal questions recorded
// by many stored results (every kept layout of a noted paragraph asks for its note's number)
// share one, interned by `identity`.
struct IntrospectorQuestion {
  enum class Kind : std::uint8_t {
    Query = 0, QueryFirst = 1, QueryUnique = 2, QueryLabel = 3, CountBefore = 4, PageCount = 5,
    Page = 6, Position = 7, PageNumbering = 8, PageSupplement = 9, KeyedLocation = 10, CounterNumbers = 11,
  };
  Kind kind = Kind::PageCount;
  ScriptValue selector;  // Query .. CountBefore; CounterNumbers: the changes before a place
  Label label;           // QueryLabel
  Location location;     // CountBefore, Page .. PageSupplement, anchor of KeyedLocation
  u128 key = 0;          // KeyedLocation; CounterNumbers: the first pass's element key, or 0
  // Its hash (kind and arguments, not the answer), set by `introspector_call`; 0: unknown.
  u128 identity = 0;
};

// One recorded question: the shared question and the hash of its answer.
struct IntrospectorCall {
  using Kind = IntrospectorQuestion::Kind;
  std::shared_ptr<const IntrospectorQuestion> question;
  u128 answer = 0;

  Kind kind() const { return question->kind; }
  const ScriptValue& selector() const { return question->selector; }
  Label label() const { return question->label; }
  Location location() const { return question->location; }
  u128 key() const { return question->key; }
  u128 identity() const { return question->identity; }
};
// The recorded call of a question and its answer's hash; the question is shared with an
// equal one still held elsewhere.
IntrospectorCall introspector_call(IntrospectorQuestion question, u128 answer);
// The questions `introspector_call` can still share.
std::size_t introspector_questions_held();

// The questions a stored result asked: its own, and the lists of the stored results it took
// in, shared with them rather than copied into every result around them.
struct QueryQuestions {
  std::vector<IntrospectorCall> calls;
  std::vector<std::shared_ptr<const QueryQuestions>> nested;
  // The identity of the queries the list was last found to hold for (0: none).
  mutable std::atomic<std::uint64_t> checked{0};
};
using SharedQuestions = std::shared_ptr<const QueryQuestions>;
// The list of `calls` and `nested` (null when both are empty; the one nested list itself when
// there is nothing else). `calls` are deduplicated, `nested` kept once each.
SharedQuestions share_questions(std::vector<IntrospectorCall> calls, std::vector<SharedQuestions> nested);
// Whether every question of the list and its nested lists gets its recorded answer from
// `queries`; a list found to hold is not asked again of the same queries.
bool questions_hold(const QueryQuestions& questions, const IntrospectorQueries& queries);
// The questions of the list and its nested lists, each list's once, deduplicated.
std::vector<IntrospectorCall> flatten_questions(const QueryQuestions& questions);

// The queries with an optional recorder of the questions asked, and of the stored lists
// taken in whole (without one, their questions are recorded one by one).
class TrackedIntrospector {
 public:
  explicit TrackedIntrospector(const IntrospectorQueries& inner, std::vector<IntrospectorCall>* recorder = nullptr,
                               std::vector<SharedQuestions>* lists = nullptr)
      : inner_(inner), recorder_(recorder), lists_(recorder ? lists : nullptr) {}

  std::vector<Content> query(const ScriptValue& selector);
  std::shared_ptr<const std::vector<Content>> query_shared(const ScriptValue& selector);
  // The length of the list, recorded as the query itself.
  std::size_t query_size(const ScriptValue& selector);
  std::optional<Content> query_first(const ScriptValue& selector);
  std::expected<Content, Str> query_unique(const ScriptValue& selector);
  std::expected<Content, Str> query_label(Label label);
  std::uint64_t query_count_before(const ScriptValue& selector, Location loc);
  // At least 1, also for an empty document.
  std::uint64_t page_count();
  std::uint64_t page(Location loc);
  DocPosition position(Location loc);
  std::optional<ScriptValue> page_numbering(Location loc);
  Content page_supplement(Location loc);
  std::optional<Location> keyed_location(u128 key, Location anchor);
  // Records that a reading took a counter's numbers after its plain changes up to a place
  // (`before`: the query of those changes), with `counter_numbers_answer` of them: the reading
  // holds while those numbers do, whatever the changes' own content. `key`: what the first pass
  // knew the counted element it took the numbers at by (`first_pass_key`; 0: none).
  void counter_numbers_read(const ScriptValue& before, u128 answer, u128 key = 0);

  const IntrospectorQueries& inner() const { return inner_; }
  bool tracked() const { return recorder_ != nullptr; }
  // Whether a question was recorded, asked or handed on.
  bool asked() const { return recorder_ && (!recorder_->empty() || (lists_ && !lists_->empty())); }
  // Records questions asked on its behalf (those of a cached result).
  void replay(const std::vector<IntrospectorCall>& calls) {
    if (recorder_) recorder_->insert(recorder_->end(), calls.begin(), calls.end());
  }
  void replay(const SharedQuestions& questions);

 private:
  void record(IntrospectorQuestion question, u128 answer);
  const IntrospectorQueries& inner_;
  std::vector<IntrospectorCall>* recorder_;
  std::vector<SharedQuestions>* lists_;
};

// The hash of the numbers after the plain changes `before` selects (steps and sets, from 0),
// or of none when a function is among them; the first pass answers a reading at the element
// it knows by `key` from the content (in `counter_sequence.cpp`).
u128 counter_numbers_answer(const IntrospectorQueries& queries, const ScriptValue& before, u128 key = 0);

// The answer hash of a recorded question, asked again of `introspector`.
u128 introspector_call_answer(const IntrospectorCall& call, const IntrospectorQueries& introspector);
// Whether every recorded question still gets the same answer.
bool validate_introspector_calls(const std::vector<IntrospectorCall>& calls, const IntrospectorQueries& introspector);
// The same for queries that keep to their identity's promise (their answers never change):
// the answer to a question with an `identity` is worked out once per queries' identity on
// each thread, however many recorded lists hold the question (the lists of nested calls
// repeat their children's questions).
bool validate_recorded_answers_once(const std::vector<IntrospectorCall>& calls,
                                    const IntrospectorQueries& queries);
// The identity of a question: its kind and arguments, not its answer.
u128 introspector_question_hash(const IntrospectorQuestion& question);
inline u128 introspector_call_hash(const IntrospectorCall& call) { return introspector_question_hash(*call.question); }
// Keeps the first of the questions that are asked more than once (one introspector gives
// one answer to a question), in their order.
void dedupe_introspector_calls(std::vector<IntrospectorCall>& calls);

}  // namespace setmark
