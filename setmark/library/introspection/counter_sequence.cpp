/*
 * Works out what counters and states read at a place in the document or at its end. A counter key
 * is turned into a target, the target into a selector of its changes, and the changes are folded
 * in order into a sequence whose entry i holds the value after i changes; a reading counts the
 * changes before its place and takes that entry. Readings first try a narrow route that records
 * just what precedes the place, and fall back to the whole memoised sequence when a function or
 * the missing introspector rules that out. Page counters always use the whole sequence, since they
 * also advance with pages.
 */
#include "library/introspection/counter_sequence.hpp"

#include <fmt/format.h>

#include <limits>
#include <set>

#include "library/foundations/aged_cache.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/numbering.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/introspection/first_pass.hpp"
#include "library/introspection/introspector.hpp"
#include "library/introspection/introspector_memo.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// Each hint is attached to the message before it becomes an error at `span`.
DiagnosticList hinted_error_at(Span span, std::string message, std::vector<std::string> hints = {}) {
  HintedMessage m = hinted_message_from_string(std::move(message));
  for (const auto& h : hints) m = hinted_message_with_hint(std::move(m), h);
  return hinted_message_to_error(span, std::move(m));
}

const ElementRecord& update_record(std::string_view name) {
  const TableElementKind* kind = table_element_kind("none", name);
  invariant(kind != nullptr, "the update elements are described");
  return *kind->record;
}

// Matches the update elements whose `key` field equals `key`, so updates of other counters or
// states are left out.
Selector key_filtered(std::string_view element, ScriptValue key) {
  const ElementRecord& rec = update_record(element);
  auto id = rec.field_id("key");
  invariant(id.has_value(), "update elements have a key");
  return Selector::elem(rec, std::vector<FieldFilter>{FieldFilter{*id, std::move(key)}});
}

std::vector<Content> query_changes(EngineContext& engine, const Selector& s) {
  // Without an introspector there are no changes to find, so a sequence holds just its initial
  // entry.
  if (!engine.introspector) return {};
  return engine.introspector->query(selector_into_value(s));
}

// The count is used as an index into a sequence, so 0 without an introspector selects the initial
// entry.
std::uint64_t counter_changes_before(EngineContext& engine, const ScriptValue& selector, Location loc) {
  if (!engine.introspector) return 0;
  return engine.introspector->query_count_before(selector, loc);
}

// The selector of the changes under `key` as a value, made once: each reading records it with
// its question, and the questions kept by the memo share it.
template <class Make>
ScriptValue change_selector_value(u128 key, Make&& make) {
  // `make` runs only on a miss, so `key` has to cover everything the selector depends on. The
  // cache is allocated once and never destroyed, which keeps it usable during program exit.
  static auto* values = new AgedCache<ScriptValue>();
  return values->get(key, [&] { return selector_into_value(make()); });
}

std::uint64_t page_of(EngineContext& engine, Location loc) {
  return engine.introspector ? engine.introspector->page(loc) : 1;
}

// Passes each level as its own positional argument: numbers (2, 3) call the function with 2 and 3,
// not with one array.
Arguments numbers_as_arguments(const CounterNumbers& numbers, Span span) {
  Arguments args;
  args.span = span;
  for (std::uint64_t n : numbers) {
    // Script integers are signed 64-bit, so a number above 9223372036854775807 is passed as a
    // float instead of wrapping to a negative.
    ScriptValue v = n <= std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? ScriptValue(std::int64_t(n))
                                                                                 : ScriptValue(double(n));
    args.items.push_back(Argument{std::nullopt, std::move(v), span, span});
  }
  return args;
}

// Keeps the first level of each reading: (2, 3) here and (7) at the end give (2, 7). An empty
// reading counts as 1.
CounterNumbers first_numbers(const CounterNumbers& at, const CounterNumbers& end) {
  return {at.empty() ? 1 : at.front(), end.empty() ? 1 : end.front()};
}

}  // namespace

// --- Targets --------------------------------------------------------------------------------

CounterTarget counter_target_of(const Counter& counter) {
  // The forms are tried in order, and a key that matches none leaves the kind and selector at
  // their defaults. The key itself is kept in each case, since updates are found by it.
  CounterTarget t;
  t.key = counter.key;
  const ScriptValue& k = counter.key;
  if (k.is<Str>()) {
    t.kind = CounterTarget::Kind::Str;
  } else if (k.is<Label>()) {
    t.kind = CounterTarget::Kind::Selector;
    t.selector = Selector::of_label(k.as<Label>());
  } else if (k.is<Function>() && k.as<Function>().element()) {
    const ElementRecord* rec = k.as<Function>().element();
    // The page element is set apart because its counter advances with pages, not with matched
    // elements.
    if (rec->name == "page") {
      t.kind = CounterTarget::Kind::Page;
    } else {
      t.kind = CounterTarget::Kind::Selector;
      t.selector = Selector::elem(*rec);
    }
  } else if (const Selector* s = selector_of(k)) {
    t.kind = CounterTarget::Kind::Selector;
    t.selector = *s;
  } else if (auto loc = location_of(k)) {
    t.kind = CounterTarget::Kind::Selector;
    t.selector = Selector::of_location(*loc);
  }
  return t;
}

// Used as the memo key of the sequence and as part of other cache keys. A page target adds nothing
// beyond its kind, so page targets hash alike whichever form of the key they hold.
u128 counter_target_hash(const CounterTarget& target) {
  Hasher128 h;
  h.write_str("counter");
  h.write_u64(std::uint64_t(target.kind));
  if (target.kind == CounterTarget::Kind::Selector) h.write_u128(selector_hash128(target.selector));
  if (target.kind == CounterTarget::Kind::Str) h.write_str(target.key.as<Str>().view());
  return h.finish();
}

namespace {

// The key of page counter updates: the library's page element function, whichever
// form of it the target was made with.
ScriptValue page_counter_key(const ScriptValue& given) {
  auto def = library_registry().find(LibraryTarget::Global, "page");
  if (!def || !def->element) return given;
  return ScriptValue(Function{Function::Form::Element, def->element, {}, Span::detached()});
}

}  // namespace

// For string and page targets the changes are the explicit updates alone. For a selector target
// the matched elements count too: a heading counter changes at each heading as well as at each
// update made under its key.
Selector counter_change_selector(const CounterTarget& target) {
  Selector base =
      key_filtered("counter-update", target.kind == CounterTarget::Kind::Page ? page_counter_key(target.key) : target.key);
  if (target.kind != CounterTarget::Kind::Selector) return base;
  return Selector::any_of(Selector::Kind::Or, {std::move(base), target.selector});
}

// --- Numbers --------------------------------------------------------------------------------

void counter_numbers_step(CounterNumbers& numbers, std::uint64_t level, std::uint64_t amount) {
  // Level 0 is treated as level 1, since levels are counted from 1 and the index below subtracts
  // one.
  if (level == 0) level = 1;
  while (numbers.size() < level) numbers.push_back(0);
  std::uint64_t& n = numbers[level - 1];
  // The comparison is arranged so that it cannot overflow itself; a sum past the largest value
  // stays at that value.
  n = n > std::numeric_limits<std::uint64_t>::max() - amount ? std::numeric_limits<std::uint64_t>::max() : n + amount;
  // Deeper levels are dropped: (1, 2, 3) stepped at level 2 becomes (1, 3), while (1) stepped at
  // level 3 is first padded and becomes (1, 0, 1). This also happens for an amount of 0, so (3, 2)
  // stepped at level 1 by 0 becomes (3).
  numbers.resize(level);
}

// Uses the same bound as the call arguments: a number too large for a script integer becomes a
// float.
Array counter_numbers_to_array(const CounterNumbers& numbers) {
  Array out;
  for (std::uint64_t n : numbers)
    out.push_back(n <= std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? ScriptValue(std::int64_t(n))
                                                                               : ScriptValue(double(n)));
  return out;
}

namespace {

CastResult<CounterNumbers> numbers_from_value(ScriptValue v) {
  auto arr = cast_counter_state(std::move(v));
  if (!arr) return std::unexpected(std::move(arr.error()));
  CounterNumbers out;
  // Reading each item as an integer relies on the cast above having accepted the array.
  for (const ScriptValue& item : *arr) out.push_back(std::uint64_t(item.as<std::int64_t>()));
  return out;
}

}  // namespace

namespace {

// A step or the numbers set: the changes that call nothing.
void apply_plain_change(CounterNumbers& numbers, const ScriptValue& change) {
  // A dictionary is a step and carries its level under "step"; any other value replaces the
  // numbers whole. A malformed change here is a broken invariant, not an error shown to the user.
  if (change.is<Dictionary>()) {
    const ScriptValue* level = change.as<Dictionary>().get("step");
    invariant(level && level->is<std::int64_t>(), "a counter step holds its level");
    counter_numbers_step(numbers, std::uint64_t(level->as<std::int64_t>()), 1);
    return;
  }
  auto cast = numbers_from_value(change);
  invariant(cast.has_value(), "a counter set holds numbers");
  numbers = std::move(*cast);
}

}  // namespace

// Applies one change in place. A function gets the current numbers and returns the new ones; they
// are assigned only after the call and the cast succeed, so a failure leaves `numbers` as it was.
Result<void> counter_numbers_apply(CounterNumbers& numbers, EngineContext& engine, const ScriptValue& change) {
  if (change.is<Function>()) {
    const Function& f = change.as<Function>();
    // The context is empty, so the function gets no location or styles and its result depends on
    // the numbers it is given.
    auto out = call_function(f, engine, CallContext{}, numbers_as_arguments(numbers, f.span));
    if (!out) return std::unexpected(std::move(out.error()));
    auto cast = numbers_from_value(std::move(*out));
    // A result that is no counter state is reported at the function, where the wrong value came
    // from.
    if (!cast) return std::unexpected(hinted_message_to_error(f.span, std::move(cast.error())));
    numbers = std::move(*cast);
    return {};
  }
  apply_plain_change(numbers, change);
  return {};
}

// An explicit update gives the change it holds, a kind that counts itself decides its own, and any
// other matched element steps level 1. An empty result means the element matches but leaves the
// numbers alone.
std::optional<ScriptValue> counter_change_of(const Content& element) {
  if (const TableElementKind* kind = table_element_kind("none", "counter-update"); kind && kind->is(element)) {
    const ScriptValue* update = kind->get(element, "update");
    invariant(update != nullptr, "a counter update holds its change");
    return *update;
  }
  if (auto* count = content_capability_as<CountCapability>(element, kCountCapability)) return count->change(element);
  Dictionary step;
  step.insert(Str("step"), ScriptValue(std::int64_t(1)));
  return ScriptValue(std::move(step));
}

// --- Counter readings -----------------------------------------------------------------------

Result<std::shared_ptr<const CounterSequence>> counter_sequence(EngineContext& engine, const CounterTarget& target,
                                                               Span span) {
  // The sequence has one entry more than there are changes. Queries inside the callback go through
  // `e`, the engine the memo hands in, so that they are asked of the introspector it follows.
  return introspector_memoised<CounterSequence>(engine, counter_target_hash(target), span,
                                   [&](EngineContext& e) -> Result<std::shared_ptr<const CounterSequence>> {
    bool page_target = target.kind == CounterTarget::Kind::Page;
    // A page counter starts at 1 because the first page is already page 1; other counters start at
    // 0, before anything is counted.
    CounterNumbers numbers{page_target ? 1u : 0u};
    std::uint64_t page = 1;
    auto seq = std::make_shared<CounterSequence>();
    seq->push_back({numbers, page});
    for (const Content& element : query_changes(e, counter_change_selector(target))) {
      if (page_target) {
        auto loc = content_location(element);
        invariant(loc.has_value(), "a queried element has a location");
        std::uint64_t p = page_of(e, *loc);
        if (p != page) {
          // Pages passed since the last entry are added before the change applies. For a first
          // update on page 3, the counter goes from 1 to 3, and the update then works on 3.
          counter_numbers_step(numbers, 1, p - page);
          page = p;
        }
      }
      if (auto change = counter_change_of(element)) {
        auto applied = counter_numbers_apply(numbers, e, *change);
        if (!applied) return std::unexpected(std::move(applied.error()));
      }
      // Added even for an element that changed nothing, since readings index the sequence by the
      // number of matched elements. The page is stored so that a reading can add the pages after
      // it.
      seq->push_back({numbers, page});
    }
    return std::shared_ptr<const CounterSequence>(std::move(seq));
  });
}

// Like the whole sequence but without an engine, so it cannot call functions and knows nothing of
// pages. It starts at 0 and is not meant for page targets.
std::vector<CounterNumbers> counter_plain_numbers(const std::vector<Content>& changes) {
  std::vector<CounterNumbers> seq;
  seq.reserve(changes.size() + 1);
  CounterNumbers numbers{0};
  seq.push_back(numbers);
  for (const Content& element : changes) {
    if (auto change = counter_change_of(element)) {
      // Ends the sequence early instead of guessing. For step, step, function, step it holds (0),
      // (1), (2): readings after up to two changes are answered, later ones find no entry.
      if (change->is<Function>()) break;
      apply_plain_change(numbers, *change);
    }
    seq.push_back(numbers);
  }
  return seq;
}

namespace {

using PlainSequence = std::vector<CounterNumbers>;

// The plain sequence of all the changes `changes` selects, worked out once per introspector
// and unrecorded: a reading records what it reads of it.
std::shared_ptr<const PlainSequence> plain_sequence_of(const IntrospectorQueries& queries, const ScriptValue& changes) {
  const Introspector* in = introspector_of(queries);
  // With no introspector behind the queries there is nowhere to keep the result, so it is worked
  // out again each time.
  if (!in) return std::make_shared<const PlainSequence>(counter_plain_numbers(queries.query(changes)));
  Hasher128 h;
  // The prefix keeps this key apart from those of other sequences in the same cache. That matters
  // because the cast on a hit relies on the key alone to say what type is stored.
  h.write_str("plain counter");
  h.write_u128(script_value_hash(changes));
  const u128 key = h.finish();
  if (auto hit = in->cached_sequence(key)) return std::static_pointer_cast<const PlainSequence>(hit->value);
  auto seq = std::make_shared<const PlainSequence>(counter_plain_numbers(*in->query_answer(changes).elements));
  in->store_sequence(key, SequenceCacheEntry{seq, {}});
  return seq;
}

// The query of the changes up to `loc` (the one there included), made once per place.
template <class Make>
ScriptValue changes_before_value(std::string_view what, u128 changes_key, Location loc, Make&& changes) {
  // `what` separates counter and state queries that would otherwise share a key.
  Hasher128 h;
  h.write_str(what);
  h.write_u128(changes_key);
  h.write_u128(loc.hash);
  return change_selector_value(h.finish(),
                               [&] { return Selector::before(changes(), Selector::of_location(loc), true); });
}

// The number of changes up to `loc`, recorded as the query of those changes alone (`before`):
// a reading that takes its value from the changes' sequence by this count is kept by
// whatever happens after the place.
template <class Make>
std::size_t changes_up_to(EngineContext& engine, std::string_view what, u128 changes_key, Location loc,
                          Make&& changes) {
  // The query's size is what gets recorded, so the reading depends on how many changes there are,
  // not on what they contain.
  return engine.introspector->query_size(changes_before_value(what, changes_key, loc, changes));
}

const CounterNumbers* plain_numbers_after(const PlainSequence& seq, std::size_t count) {
  // Null means that a function cut the sequence short before `count` changes.
  return count < seq.size() ? &seq[count] : nullptr;
}

u128 plain_numbers_hash(const CounterNumbers* numbers) {
  Hasher128 h;
  // Presence is written first, so that no numbers and an empty list hash apart; the length then
  // separates lists of different depth.
  h.write_presence(numbers != nullptr);
  if (numbers) {
    h.write_u64(numbers->size());
    for (std::uint64_t n : *numbers) h.write_u64(n);
  }
  return h.finish();
}

// The numbers at `loc`: those of the plain sequence after as many changes as there are up to
// the place, recorded as those numbers alone, so that changes after the place, changes before
// it trading places or a change's content differing (a note's text) keep what read them. None
// when a function is among them (the whole sequence then calls it once per pass). In the first
// pass, a reading at a counted element of the content (`key`) takes the content's order.
std::optional<CounterNumbers> numbers_from_changes_before(EngineContext& engine, const CounterTarget& target,
                                                          Location loc, u128 key) {
  const u128 target_key = counter_target_hash(target);
  const ScriptValue changes = change_selector_value(target_key, [&] { return counter_change_selector(target); });
  const ScriptValue before = changes_before_value("counter changes before", target_key, loc,
                                                  [&] { return counter_change_selector(target); });
  // Works on the inner queries, past the tracker, so that building the sequence records nothing.
  // The one thing recorded is the explicit `counter_numbers_read` call.
  const IntrospectorQueries& queries = engine.introspector->inner();
  if (const FirstPassQueries* first = first_pass_queries(queries))
    if (auto guessed = first->numbers_at(changes, key)) {
      // The key is recorded with the numbers so that `counter_numbers_answer` can take the same
      // first-pass route when it checks this reading.
      engine.introspector->counter_numbers_read(before, plain_numbers_hash(&*guessed), key);
      return guessed;
    }
  auto seq = plain_sequence_of(queries, changes);
  // With the sequence (0), (1), (2) and two changes up to the place, the entry at index 2 is read.
  const CounterNumbers* numbers = plain_numbers_after(*seq, queries.query_tally(before).size);
  // Recorded before the null check, so a reading that goes on to the whole sequence also depends
  // on there having been no plain numbers here.
  engine.introspector->counter_numbers_read(before, plain_numbers_hash(numbers));
  if (!numbers) return std::nullopt;
  return *numbers;
}

}  // namespace

Result<CounterNumbers> counter_numbers_at(EngineContext& engine, const CounterTarget& target, Location loc, Span span) {
  // Derives the first-pass key from the span, for callers that have none of their own.
  return counter_numbers_at(engine, target, loc, span, first_pass_key(span));
}

Result<CounterNumbers> counter_numbers_at(EngineContext& engine, const CounterTarget& target, Location loc, Span span,
                                          u128 key) {
  // Page counters skip this route because the plain sequence carries no page numbers. The others
  // go on below when a function was among the changes before the place.
  if (engine.introspector && target.kind != CounterTarget::Kind::Page)
    if (auto plain = numbers_from_changes_before(engine, target, loc, key)) return std::move(*plain);
  auto seq = counter_sequence(engine, target, span);
  if (!seq) return std::unexpected(std::move(seq.error()));
  std::uint64_t n = counter_changes_before(
      engine, change_selector_value(counter_target_hash(target), [&] { return counter_change_selector(target); }), loc);
  // The index is held to the last entry. The sequence always has its initial one, so the
  // subtraction cannot wrap.
  const CounterEntry& entry = (**seq)[std::min<std::uint64_t>(n, (*seq)->size() - 1)];
  // A copy, because the entry belongs to the shared sequence and the page step below changes the
  // numbers.
  CounterNumbers out = entry.numbers;
  if (target.kind == CounterTarget::Kind::Page) {
    std::uint64_t p = page_of(engine, loc);
    // Adds the pages between the last change and the place: an entry of (5) from page 3 read on
    // page 6 gives 8. The comparison keeps the unsigned difference from wrapping.
    counter_numbers_step(out, 1, p > entry.page ? p - entry.page : 0);
  }
  return out;
}

// Takes the last entry, so changes after the reader's place count too. A page counter then adds
// the remaining pages: (5) from page 3 in a document of 10 pages ends at 12.
Result<CounterNumbers> counter_numbers_final(EngineContext& engine, const CounterTarget& target, Span span) {
  auto seq = counter_sequence(engine, target, span);
  if (!seq) return std::unexpected(std::move(seq.error()));
  const CounterEntry& last = (*seq)->back();
  CounterNumbers out = last.numbers;
  if (target.kind == CounterTarget::Kind::Page) {
    std::uint64_t pages = engine.introspector ? engine.introspector->page_count() : 1;
    counter_numbers_step(out, 1, pages > last.page ? pages - last.page : 0);
  }
  return out;
}

// Combines the reading at the place with the final one. Only the first level of each survives, so
// deeper levels do not show in a "both" display.
Result<CounterNumbers> counter_numbers_both_at(EngineContext& engine, const CounterTarget& target, Location loc,
                                               Span span) {
  auto at = counter_numbers_at(engine, target, loc, span);
  if (!at) return std::unexpected(std::move(at.error()));
  auto end = counter_numbers_final(engine, target, span);
  if (!end) return std::unexpected(std::move(end.error()));
  return first_numbers(*at, *end);
}

namespace {

// The numbering set for the counted element, else "1.1".
ScriptValue auto_numbering(const CounterTarget& target, const StyleCascade* styles) {
  // The fallback is returned whenever a step of the lookup gives nothing: no styles, a target
  // without a suitable element, no `numbering` field, or a value of none.
  ScriptValue fallback(Str("1.1"));
  if (!styles) return fallback;
  const ElementRecord* rec = nullptr;
  if (target.kind == CounterTarget::Kind::Page) {
    // The page element is the library's own record, not a table element.
    if (auto def = library_registry().find(LibraryTarget::Global, "page")) rec = def->element;
  } else if (target.kind == CounterTarget::Kind::Selector && target.selector.kind == Selector::Kind::Elem) {
    std::string_view name = target.selector.element->name;
    // Only these four names take their numbering from styles; a counter over any other element
    // uses the fallback.
    if (name == "heading" || name == "figure" || name == "equation" || name == "footnote") rec = target.selector.element;
  }
  // The two accessors are checked first because a record may lack them, and they are called just
  // below.
  if (!rec || !rec->field_id || !rec->field_from_styles) return fallback;
  auto id = rec->field_id("numbering");
  if (!id) return fallback;
  auto v = rec->field_from_styles(*id, *styles);
  if (!v || v->is<NoneValue>()) return fallback;
  return *v;
}

}  // namespace

// None and auto both stand for the numbering set on the counted element; anything else is used as
// given. The context passes the place and styles on, so a numbering function can make its own
// readings there.
Result<ScriptValue> counter_display_value(EngineContext& engine, const CounterTarget& target, Location loc,
                                          const ScriptValue& numbering, bool both, const StyleCascade* styles,
                                          Span span) {
  ScriptValue used = numbering.is<NoneValue>() || numbering.is<AutoValue>() ? auto_numbering(target, styles) : numbering;
  auto numbers = both ? counter_numbers_both_at(engine, target, loc, span) : counter_numbers_at(engine, target, loc, span);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  CallContext ctx{loc, styles, nullptr};
  return numbering_apply(used, engine, ctx, *numbers, span);
}

Result<Content> counter_display_at(EngineContext& engine, const CounterTarget& target, Location loc,
                                   const StyleCascade& styles, const ScriptValue& numbering, Span span) {
  return counter_display_at(engine, target, loc, styles, numbering, span, first_pass_key(span));
}

// Unlike `counter_display_value`, it applies `numbering` as given, without resolving auto, and
// turns the result into content. The caller's key goes along so that a first-pass reading is
// matched to its counted element.
Result<Content> counter_display_at(EngineContext& engine, const CounterTarget& target, Location loc,
                                   const StyleCascade& styles, const ScriptValue& numbering, Span span, u128 key) {
  auto numbers = counter_numbers_at(engine, target, loc, span, key);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  CallContext ctx{loc, &styles, nullptr};
  auto v = numbering_apply(numbering, engine, ctx, *numbers, span);
  if (!v) return std::unexpected(std::move(v.error()));
  return display_value(std::move(*v));
}

// Works out again what `numbers_from_changes_before` recorded, as a hash to compare with. Both
// must choose the same route and hash the same way: if one changes alone, kept readings stop
// matching or match wrongly.
u128 counter_numbers_answer(const IntrospectorQueries& queries, const ScriptValue& before, u128 key) {
  // The changes are unpacked from the `before` selector, whose first part selects them, so the
  // recorded question is enough to answer from.
  const Selector* s = selector_of(before);
  invariant(s && s->kind == Selector::Kind::Before && s->first, "a counter's numbers are read before a place");
  if (key != 0)
    if (const FirstPassQueries* first = first_pass_queries(queries)) {
      // A key says that the recorded numbers came from the first-pass order. If that order no
      // longer has them, the answer is the hash of no numbers, which does not match the recorded
      // ones.
      auto guessed = first->numbers_at(selector_into_value(*s->first), key);
      return plain_numbers_hash(guessed ? &*guessed : nullptr);
    }
  auto seq = plain_sequence_of(queries, selector_into_value(*s->first));
  return plain_numbers_hash(plain_numbers_after(*seq, queries.query_tally(before).size));
}

// --- States ---------------------------------------------------------------------------------

Selector state_change_selector(const Str& key) { return key_filtered("state-update", ScriptValue(key)); }

namespace {

// The initial value is part of the key because the sequence starts from it: two states with the
// same key but different initial values have separate sequences.
u128 state_sequence_key(const State& state) {
  Hasher128 h;
  h.write_str("state");
  h.write_str(state.key.view());
  hash_script_value(state.init, h);
  return h.finish();
}

// Leaves the initial value out, since the selector of a state's updates depends on the key alone.
u128 state_changes_key(const State& state) {
  Hasher128 key;
  key.write_str("state changes");
  key.write_str(state.key.view());
  return key.finish();
}

}  // namespace

// Entry 0 is the initial value and entry i the value after i updates. A function update gets the
// current value as its one argument, and any result is taken as the new value, without the cast
// that counters need. The first failing call ends the sequence with its error.
Result<std::shared_ptr<const std::vector<ScriptValue>>> state_sequence(EngineContext& engine, const State& state,
                                                                       Span span) {
  using Seq = std::vector<ScriptValue>;
  return introspector_memoised<Seq>(engine, state_sequence_key(state), span,
                                    [&](EngineContext& e) -> Result<std::shared_ptr<const Seq>> {
    const TableElementKind* kind = table_element_kind("none", "state-update");
    invariant(kind != nullptr, "the state update is described");
    ScriptValue value = state.init;
    auto seq = std::make_shared<Seq>();
    seq->push_back(value);
    for (const Content& element : query_changes(e, state_change_selector(state.key))) {
      const ScriptValue* update = kind->get(element, "update");
      invariant(update != nullptr, "a state update holds its change");
      if (update->is<Function>()) {
        const Function& f = update->as<Function>();
        Arguments args;
        args.span = f.span;
        args.items.push_back(Argument{std::nullopt, value, f.span, f.span});
        auto out = call_function(f, e, CallContext{}, std::move(args));
        if (!out) return std::unexpected(std::move(out.error()));
        value = std::move(*out);
      } else {
        value = *update;
      }
      seq->push_back(value);
    }
    return std::shared_ptr<const Seq>(std::move(seq));
  });
}

namespace {

// The value at `loc`, read as the query of the updates up to it alone: entry `count` of the
// state's sequence, worked out unrecorded, so that updates after the place keep what read it.
// A set value or a function there gives the same entry again for the same updates before the
// place, since a function is called without context. None when the sequence fails or its
// functions asked the document anything (their questions are not told apart by place): the
// whole sequence is then recorded.
std::optional<ScriptValue> state_from_updates_before(EngineContext& engine, const State& state, Location loc,
                                                     Span span) {
  const Introspector* in = introspector_of(engine.introspector->inner());
  if (!in) return std::nullopt;
  // This separate tracker takes in whatever is asked while the sequence is computed, so none of it
  // is recorded for the caller.
  TrackedIntrospector unrecorded(engine.introspector->inner());
  // A copy of the engine is redirected, leaving the caller's own introspector in place for the
  // count below.
  EngineContext quiet = engine;
  quiet.introspector = &unrecorded;
  auto seq = state_sequence(quiet, state, span);
  if (!seq) return std::nullopt;
  auto entry = in->cached_sequence(state_sequence_key(state));
  // One recorded call is the query for the updates themselves. More than one means that an update
  // function asked the document something, so reading by place alone would miss what the value
  // depends on.
  if (!entry || entry->calls.size() != 1) return std::nullopt;
  // Asked through the caller's engine, so this count is what the reading is recorded as.
  const std::size_t count = changes_up_to(engine, "state changes before", state_changes_key(state), loc,
                                          [&] { return state_change_selector(state.key); });
  if (count >= (*seq)->size()) return std::nullopt;
  return (**seq)[count];
}

}  // namespace

// A failure in the narrow route is not reported there. The whole sequence is then asked for
// through the caller's engine, and its error is the one returned.
Result<ScriptValue> state_at_location(EngineContext& engine, const State& state, Location loc, Span span) {
  if (engine.introspector)
    if (auto value = state_from_updates_before(engine, state, loc, span)) return std::move(*value);
  auto seq = state_sequence(engine, state, span);
  if (!seq) return std::unexpected(std::move(seq.error()));
  std::uint64_t n = counter_changes_before(
      engine, change_selector_value(state_changes_key(state), [&] { return state_change_selector(state.key); }), loc);
  // Held to the last entry in the same way as for counters; the initial value guarantees that
  // there is one.
  return (**seq)[std::min<std::uint64_t>(n, (*seq)->size() - 1)];
}

// --- The memo's guard -------------------------------------------------------------------------

namespace {
// The keys being computed on this thread: asking for one again would recurse forever.
thread_local std::set<u128> running_memos;
}  // namespace

// False means the key is already being computed on this thread. The set is per thread, so the same
// key running on another thread does not count as a self reference.
bool introspector_memo_enter(u128 key) { return running_memos.insert(key).second; }
// Belongs to an enter that returned true. Calling it after a refused enter would erase the mark of
// the computation still running.
void introspector_memo_leave(u128 key) { running_memos.erase(key); }
// The error for a refused enter, placed at the reading that closed the circle.
DiagnosticList introspector_memo_self_reference(Span span) {
  return hinted_error_at(span, "cannot read a state or counter while its own updates are computed",
                         {"check if any states or queries are updating themselves"});
}

}  // namespace setmark
