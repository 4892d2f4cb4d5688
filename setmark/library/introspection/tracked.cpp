/*
 * Answers questions about the laid-out document, notes each with a 128-bit hash of its answer, and
 * later checks whether the same hashes come out. The TrackedIntrospector methods ask the wrapped
 * queries and, when there is a recorder, append a call whose question is interned in a
 * process-wide table. share_questions bundles such calls, replay hands them on to an outer
 * recorder, and questions_hold asks them again through introspector_call_answer. Recording and
 * asking again must hash an answer in the same way, so a change to one side needs the same change
 * on the other.
 */
#include "library/introspection/tracked.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "library/foundations/aged_cache.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

namespace {

void feed_content(Hasher128& h, const Content& c) { hash_script_value(ScriptValue(c), h); }

void feed_optional_content(Hasher128& h, const std::optional<Content>& c) {
  // The presence mark goes in first, so that no element and some element feed different input.
  h.write_presence(c.has_value());
  if (c) feed_content(h, *c);
}

void feed_fallible_content(Hasher128& h, const std::expected<Content, Str>& c) {
  if (c) {
    // The leading 0 or 1 keeps a found element apart from an error message. The message is part of
    // the answer, so a query that fails for another reason counts as changed.
    h.write_u64(0);
    feed_content(h, *c);
  } else {
    h.write_u64(1);
    h.write_str(c.error().view());
  }
}

template <class F>
u128 digest(F&& f) {
  Hasher128 h;
  f(h);
  return h.finish();
}

u128 hash_position(const DocPosition& p) {
  return digest([&](Hasher128& h) {
    h.write_u64(p.page);
    h.write_f64(p.x);
    h.write_f64(p.y);
  });
}

std::optional<ScriptValue> numbering_of(const IntrospectorQueries& in, Location loc) {
  DocPosition p = in.position(loc);
  // The page count is used here without the minimum of 1 that page_count() applies. In a document
  // of 3 pages a position on page 4 has no numbering, and in an empty one even page 1 has none.
  if (p.page < 1 || p.page > in.page_count()) return std::nullopt;
  return in.page_numbering(p.page);
}

u128 hash_optional_value(const std::optional<ScriptValue>& v) {
  return digest([&](Hasher128& h) {
    h.write_presence(v.has_value());
    if (v) hash_script_value(*v, h);
  });
}

u128 hash_optional_location(const std::optional<Location>& l) {
  return digest([&](Hasher128& h) {
    h.write_presence(l.has_value());
    if (l) h.write_u128(l->hash);
  });
}

}  // namespace

u128 query_answer_hash(const std::vector<Content>& elements) {
  Hasher128 h;
  h.write_u64(elements.size());
  for (const Content& c : elements) feed_content(h, c);
  return h.finish();
}

bool query_before_place(const Selector& selector) {
  // The second operand is looked at only once the kind is known to be Before. A Before whose end
  // is another selector, not a location, is hashed as a plain list.
  return selector.kind == Selector::Kind::Before && selector.second->kind == Selector::Kind::Location;
}

bool query_before_place(const ScriptValue& selector) {
  // A value that holds no selector gives null here and counts as a plain query.
  const Selector* s = selector_of(selector);
  return s && query_before_place(*s);
}

u128 head_hash(u128 before, const Content& element) {
  Hasher128 h;
  h.write_u128(before);
  feed_content(h, element);
  return h.finish();
}

u128 before_place_hash(std::size_t length, u128 head) {
  Hasher128 h;
  // The leading text sets this hash apart from that of a plain list, which starts with its length.
  h.write_str("before a place");
  h.write_u64(length);
  h.write_u128(head);
  return h.finish();
}

u128 query_answer_hash(const ScriptValue& selector, const std::vector<Content>& elements) {
  if (!query_before_place(selector)) return query_answer_hash(elements);
  // For elements a and b the head is head_hash(head_hash(0, a), b), finished with length 2. The
  // head after a alone, finished with length 1, is the answer for the shorter list, so one pass
  // over the longer list yields both. An empty list gives before_place_hash(0, 0).
  u128 head = 0;
  for (const Content& c : elements) head = head_hash(head, c);
  return before_place_hash(elements.size(), head);
}

QueryAnswer IntrospectorQueries::query_answer(const ScriptValue& selector) const {
  auto elements = std::make_shared<const std::vector<Content>>(query(selector));
  u128 hash = query_answer_hash(selector, *elements);
  return {std::move(elements), hash};
}

QueryTally IntrospectorQueries::query_tally(const ScriptValue& selector) const {
  // This default still builds the whole list. An override must give the same hash as query_answer,
  // because query_shared records that one and introspector_call_answer compares it with the
  // tally's.
  QueryAnswer out = query_answer(selector);
  return {out.elements->size(), out.hash};
}

void TrackedIntrospector::record(IntrospectorQuestion question, u128 answer) {
  if (recorder_) recorder_->push_back(introspector_call(std::move(question), answer));
}

void TrackedIntrospector::replay(const SharedQuestions& questions) {
  // A null list stands for a result that asked nothing, as share_questions returns it.
  if (!questions || !recorder_) return;
  if (lists_) {
    lists_->push_back(questions);
    return;
  }
  // With no place for whole lists, the nested questions are spread into single calls. Their
  // recorded answers are copied along, so nothing is asked again.
  replay(flatten_questions(*questions));
}

SharedQuestions share_questions(std::vector<IntrospectorCall> calls, std::vector<SharedQuestions> nested) {
  std::erase(nested, nullptr);
  // Sorting by pointer brings copies of the same list together, which std::unique needs. The order
  // of nested lists therefore carries no meaning. Two separate lists with equal content both stay.
  std::sort(nested.begin(), nested.end());
  nested.erase(std::unique(nested.begin(), nested.end()), nested.end());
  if (calls.empty() && nested.empty()) return nullptr;
  // Passing the single list through avoids a wrapper around it and keeps its checked mark in use.
  if (calls.empty() && nested.size() == 1) return nested.front();
  auto out = std::make_shared<QueryQuestions>();
  dedupe_introspector_calls(calls);
  calls.shrink_to_fit();
  nested.shrink_to_fit();
  out->calls = std::move(calls);
  out->nested = std::move(nested);
  return out;
}

bool questions_hold(const QueryQuestions& questions, const IntrospectorQueries& queries) {
  const std::uint64_t id = queries.identity();
  // Identities start at 1, so the initial 0 never matches. Relaxed order is enough: the mark
  // guards no other data, and a thread that misses it merely repeats the check.
  if (questions.checked.load(std::memory_order_relaxed) == id) return true;
  if (!validate_recorded_answers_once(questions.calls, queries)) return false;
  for (const SharedQuestions& n : questions.nested)
    if (!questions_hold(*n, queries)) return false;
  // Stored only after the own calls and all nested lists have held, so a list reached again by
  // another path returns at once. A failure leaves no mark. There is room for one identity, so
  // checking against other queries replaces it.
  questions.checked.store(id, std::memory_order_relaxed);
  return true;
}

std::vector<IntrospectorCall> flatten_questions(const QueryQuestions& questions) {
  std::vector<IntrospectorCall> out;
  std::unordered_set<const QueryQuestions*> seen;
  // Raw pointers are enough, as the root list keeps everything below it alive during the walk.
  std::vector<const QueryQuestions*> stack{&questions};
  while (!stack.empty()) {
    const QueryQuestions* q = stack.back();
    stack.pop_back();
    if (!seen.insert(q).second) continue;
    out.insert(out.end(), q->calls.begin(), q->calls.end());
    // Pushed in reverse so that the first nested list is popped first. A list with nested B and C
    // gives its own calls, then those of B and what B holds, then those of C.
    for (auto n = q->nested.rbegin(); n != q->nested.rend(); ++n) stack.push_back(n->get());
  }
  dedupe_introspector_calls(out);
  return out;
}

std::shared_ptr<const std::vector<Content>> TrackedIntrospector::query_shared(const ScriptValue& selector) {
  // Without a recorder no hash is needed, so the plain query is used.
  if (!recorder_) return std::make_shared<const std::vector<Content>>(inner_.query(selector));
  QueryAnswer out = inner_.query_answer(selector);
  record({IntrospectorQuestion::Kind::Query, selector, {}, {}, 0}, out.hash);
  return std::move(out.elements);
}

std::size_t TrackedIntrospector::query_size(const ScriptValue& selector) {
  QueryTally out = inner_.query_tally(selector);
  // Recorded under the same kind and selector as the full query, so the two share one question and
  // deduplicate. A reader of the length alone is thus also outdated when the elements change but
  // their number does not.
  if (recorder_) record({IntrospectorQuestion::Kind::Query, selector, {}, {}, 0}, out.hash);
  return out.size;
}

std::vector<Content> TrackedIntrospector::query(const ScriptValue& selector) {
  if (!recorder_) return inner_.query(selector);
  return *query_shared(selector);
}

std::optional<Content> TrackedIntrospector::query_first(const ScriptValue& selector) {
  auto out = inner_.query_first(selector);
  if (recorder_)
    record({IntrospectorQuestion::Kind::QueryFirst, selector, {}, {}, 0},
            digest([&](Hasher128& h) { feed_optional_content(h, out); }));
  return out;
}

std::expected<Content, Str> TrackedIntrospector::query_unique(const ScriptValue& selector) {
  auto out = inner_.query_unique(selector);
  if (recorder_)
    record({IntrospectorQuestion::Kind::QueryUnique, selector, {}, {}, 0},
            digest([&](Hasher128& h) { feed_fallible_content(h, out); }));
  return out;
}

std::expected<Content, Str> TrackedIntrospector::query_label(Label label) {
  auto out = inner_.query_label(label);
  if (recorder_)
    record({IntrospectorQuestion::Kind::QueryLabel, {}, label, {}, 0},
            digest([&](Hasher128& h) { feed_fallible_content(h, out); }));
  return out;
}

std::uint64_t TrackedIntrospector::query_count_before(const ScriptValue& selector, Location loc) {
  auto out = inner_.query_count_before(selector, loc);
  if (recorder_)
    record({IntrospectorQuestion::Kind::CountBefore, selector, {}, loc, 0}, digest([&](Hasher128& h) { h.write_u64(out); }));
  return out;
}

std::uint64_t TrackedIntrospector::page_count() {
  // The clamped number is what gets hashed, here and when asked again, so going from 0 pages to 1
  // leaves the answer unchanged.
  std::uint64_t n = std::max<std::uint64_t>(1, inner_.page_count());
  if (recorder_) record({IntrospectorQuestion::Kind::PageCount, {}, {}, {}, 0}, digest([&](Hasher128& h) { h.write_u64(n); }));
  return n;
}

std::uint64_t TrackedIntrospector::page(Location loc) {
  std::uint64_t p = inner_.position(loc).page;
  // Only the page is hashed, so a reading stays valid when the location moves within its page,
  // unlike one made through position().
  if (recorder_) record({IntrospectorQuestion::Kind::Page, {}, {}, loc, 0}, digest([&](Hasher128& h) { h.write_u64(p); }));
  return p;
}

DocPosition TrackedIntrospector::position(Location loc) {
  DocPosition p = inner_.position(loc);
  if (recorder_) record({IntrospectorQuestion::Kind::Position, {}, {}, loc, 0}, hash_position(p));
  return p;
}

std::optional<ScriptValue> TrackedIntrospector::page_numbering(Location loc) {
  auto out = numbering_of(inner_, loc);
  if (recorder_) record({IntrospectorQuestion::Kind::PageNumbering, {}, {}, loc, 0}, hash_optional_value(out));
  return out;
}

Content TrackedIntrospector::page_supplement(Location loc) {
  Content c = inner_.page_supplement(inner_.position(loc).page);
  // The location is recorded, not the page found for it. Asking again looks up the position anew,
  // so the answer holds after a move to another page with an equal supplement.
  if (recorder_)
    record({IntrospectorQuestion::Kind::PageSupplement, {}, {}, loc, 0}, digest([&](Hasher128& h) { feed_content(h, c); }));
  return c;
}

std::optional<Location> TrackedIntrospector::keyed_location(u128 key, Location anchor) {
  auto out = inner_.keyed_location(key, anchor);
  if (recorder_) record({IntrospectorQuestion::Kind::KeyedLocation, {}, {}, anchor, key}, hash_optional_location(out));
  return out;
}

void TrackedIntrospector::counter_numbers_read(const ScriptValue& before, u128 answer, u128 key) {
  if (recorder_) record({IntrospectorQuestion::Kind::CounterNumbers, before, {}, {}, key}, answer);
}

u128 introspector_call_answer(const IntrospectorCall& call, const IntrospectorQueries& in) {
  using K = IntrospectorCall::Kind;
  switch (call.kind()) {
    case K::Query: return in.query_tally(call.selector()).hash;
    case K::QueryFirst: {
      auto out = in.query_first(call.selector());
      return digest([&](Hasher128& h) { feed_optional_content(h, out); });
    }
    case K::QueryUnique: {
      auto out = in.query_unique(call.selector());
      return digest([&](Hasher128& h) { feed_fallible_content(h, out); });
    }
    case K::QueryLabel: {
      auto out = in.query_label(call.label());
      return digest([&](Hasher128& h) { feed_fallible_content(h, out); });
    }
    case K::CountBefore: {
      auto n = in.query_count_before(call.selector(), call.location());
      return digest([&](Hasher128& h) { h.write_u64(n); });
    }
    case K::PageCount: {
      std::uint64_t n = std::max<std::uint64_t>(1, in.page_count());
      return digest([&](Hasher128& h) { h.write_u64(n); });
    }
    case K::Page: {
      std::uint64_t p = in.position(call.location()).page;
      return digest([&](Hasher128& h) { h.write_u64(p); });
    }
    case K::Position: return hash_position(in.position(call.location()));
    case K::PageNumbering: return hash_optional_value(numbering_of(in, call.location()));
    case K::PageSupplement: {
      Content c = in.page_supplement(in.position(call.location()).page);
      return digest([&](Hasher128& h) { feed_content(h, c); });
    }
    case K::KeyedLocation: return hash_optional_location(in.keyed_location(call.key(), call.location()));
    case K::CounterNumbers: return counter_numbers_answer(in, call.selector(), call.key());
  }
  // Reached only for a value outside the enum, since the switch handles each kind.
  return 0;
}

u128 introspector_question_hash(const IntrospectorQuestion& q) {
  using K = IntrospectorQuestion::Kind;
  Hasher128 h;
  // The kind comes first, so Query and QueryFirst with one selector get different identities.
  // After it only the arguments that the kind uses are fed.
  h.write_u64(std::uint64_t(q.kind));
  switch (q.kind) {
    case K::Query:
    case K::QueryFirst:
    case K::QueryUnique: h.write_u128(script_value_hash(q.selector)); break;
    case K::CounterNumbers:
      h.write_u128(script_value_hash(q.selector));
      if (q.key != 0) h.write_u128(q.key);
      break;
    case K::QueryLabel: h.write_u64(q.label.name); break;
    case K::CountBefore:
      h.write_u128(script_value_hash(q.selector));
      h.write_u128(q.location.hash);
      break;
    case K::PageCount: break;
    case K::Page:
    case K::Position:
    case K::PageNumbering:
    case K::PageSupplement: h.write_u128(q.location.hash); break;
    case K::KeyedLocation:
      h.write_u128(q.key);
      h.write_u128(q.location.hash);
      break;
  }
  return h.finish();
}

namespace {
// The questions recorded so far, by identity, for `introspector_call` to share (swept after
// each compile too, and as the table grows).
class QuestionTable final : public AgedCacheBase {
 public:
  std::shared_ptr<const IntrospectorQuestion> share(IntrospectorQuestion q) {
    // Taken before the call, because the order in which arguments are evaluated is not fixed and q
    // is moved from in the same call.
    const u128 id = q.identity;
    return questions_.intern(id, std::move(q), same_question);
  }
  void evict(std::size_t) override { questions_.sweep(); }
  std::size_t size() const override { return questions_.size(); }

 private:
  static bool same_question(const IntrospectorQuestion& a, const IntrospectorQuestion& b) {
    // Compares the arguments too, so different questions with colliding hashes are not equal here.
    // Fields that a kind does not use count as well and must keep their defaults for equal
    // questions to match.
    return a.kind == b.kind && a.identity == b.identity && a.label.name == b.label.name && a.location == b.location &&
           a.key == b.key && stored_values_equal(a.selector, b.selector);
  }
  InternTable<IntrospectorQuestion> questions_;
};

QuestionTable& question_table() {
  // Never deleted, so the table can still be used while other static objects are destroyed at
  // exit.
  static auto* table = new QuestionTable();
  return *table;
}
}  // namespace

IntrospectorCall introspector_call(IntrospectorQuestion question, u128 answer) {
  // The identity must be set before sharing, since the table looks questions up by it.
  question.identity = introspector_question_hash(question);
  return IntrospectorCall{question_table().share(std::move(question)), answer};
}

std::size_t introspector_questions_held() { return question_table().size(); }

void dedupe_introspector_calls(std::vector<IntrospectorCall>& calls) {
  if (calls.size() < 2) return;
  // Up to kCompared calls: a linear scan over the calls kept so far.
  constexpr std::size_t kCompared = 24;
  if (calls.size() <= kCompared) {
    auto kept = calls.begin();
    for (auto it = calls.begin(); it != calls.end(); ++it) {
      // Scans only up to kept, as the calls between kept and it may already have been moved from.
      if (std::any_of(calls.begin(), kept, [&](const IntrospectorCall& k) { return k.identity() == it->identity(); }))
        continue;
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
    calls.erase(kept, calls.end());
    return;
  }
  // More calls: an open-addressed hash set of call hashes (linear probing; 0 marks an empty
  // slot, so a hash of 0 is tracked by a flag).
  std::size_t slots = 64;
  while (slots < 2 * calls.size()) slots *= 2;
  // At most half of the slots fill up, so a probe always meets an empty one: 25 calls get 64
  // slots, 100 calls get 256. The size stays a power of two, which the mask below relies on.
  std::vector<u128> table(slots, 0);
  bool zero_seen = false;
  auto first_time = [&](u128 id) {
    if (id == 0) return !std::exchange(zero_seen, true);
    const std::size_t mask = slots - 1;
    // Both halves of the hash choose the starting slot, and the step wraps around: with 64 slots,
    // slot 63 is followed by slot 0.
    for (std::size_t i = std::size_t(std::uint64_t(id) ^ std::uint64_t(id >> 64)) & mask;; i = (i + 1) & mask) {
      if (table[i] == id) return false;
      if (table[i] == 0) {
        table[i] = id;
        return true;
      }
    }
  };
  std::erase_if(calls, [&](const IntrospectorCall& c) { return !first_time(c.identity()); });
}

bool validate_introspector_calls(const std::vector<IntrospectorCall>& calls, const IntrospectorQueries& in) {
  for (const auto& c : calls)
    if (introspector_call_answer(c, in) != c.answer) return false;
  return true;
}

namespace {
// Per-thread cache of results by call hash, valid for one `IntrospectorQueries` object
// (its `identity()`).
struct KnownAnswers {
  std::uint64_t queries = 0;
  std::unordered_map<u128, u128, U128Hash> answers;
};
thread_local KnownAnswers t_known_answers;
}  // namespace

bool validate_recorded_answers_once(const std::vector<IntrospectorCall>& calls, const IntrospectorQueries& in) {
  KnownAnswers& known = t_known_answers;
  // A new thread starts with 0, which no queries object has, so its first check sets the owner
  // here.
  if (known.queries != in.identity()) {
    known.answers.clear();
    known.queries = in.identity();
  }
  for (const auto& c : calls) {
    // An identity of 0 means unknown, so such calls cannot share a cache entry and are asked each
    // time.
    if (!c.identity()) {
      if (introspector_call_answer(c, in) != c.answer) return false;
      continue;
    }
    u128 answer;
    // Computing a result can recurse into another queries object on this thread and reset
    // the cache, so it is read and filled only while it still belongs to `in`.
    bool ours = known.queries == in.identity();
    if (auto it = known.answers.find(c.identity()); ours && it != known.answers.end()) {
      answer = it->second;
    } else {
      answer = introspector_call_answer(c, in);
      // What is kept is the answer, not the verdict, so another list with a different recorded
      // answer to this question is still judged correctly. If recursion gave the cache to other
      // queries, the remaining calls are worked out without it.
      if (known.queries == in.identity()) known.answers.emplace(c.identity(), answer);
    }
    if (answer != c.answer) return false;
  }
  return true;
}

}  // namespace setmark
