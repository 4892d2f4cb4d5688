// The introspector: its build from tags (document order, insertions under a parent,
// labels, keys) and its queries; counters and states replayed over it.
#include "library/introspection/introspector.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "library/foundations/capability.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/introspection/counter_sequence.hpp"

namespace setmark {
namespace {

// The owner and name must be in the element table, because the lookup's pointer is dereferenced
// directly.
const TableElementKind& kind(std::string_view owner, std::string_view name) { return *table_element_kind(owner, name); }

Content library_text(std::string_view s) { return content_makers().text(Str(s)); }

// A located heading (or figure) with a body text and an optional label.
Content located(std::string_view name, std::string_view body, std::uint64_t loc, std::string_view label = {}) {
  Content c = kind("global", name).make({{"body", ScriptValue(library_text(body))}});
  // Tests choose small numbers as locations, so that expected results can name an element by its
  // number.
  content_set_location(c, Location{u128(loc)});
  if (!label.empty()) content_set_label(c, Label{pico_str_intern(label)});
  return c;
}

// The key may be any script value, such as a string or a label. It is taken by value, so a test
// can pass the same key to several updates.
Content counter_update(ScriptValue key, ScriptValue change, std::uint64_t loc) {
  Content c = kind("none", "counter-update").make({{"key", std::move(key)}, {"update", std::move(change)}});
  content_set_location(c, Location{u128(loc)});
  return c;
}

Content state_update(std::string_view key, ScriptValue change, std::uint64_t loc) {
  Content c = kind("none", "state-update").make({{"key", ScriptValue(Str(key))}, {"update", std::move(change)}});
  content_set_location(c, Location{u128(loc)});
  return c;
}

// Bodies of the contents, joined.
std::string bodies(const std::vector<Content>& list) {
  std::string out;
  for (const Content& c : list) {
    auto body = content_field_by_name(c, "body");
    // An element without a content body shows up as a question mark, so an unexpected match
    // changes the joined text and does not vanish from it.
    std::string t = body && body->is<Content>() ? std::string(content_plain_text(body->as<Content>()).view()) : "?";
    out += (out.empty() ? "" : " ") + t;
  }
  return out;
}

// Builds an introspector from a flat list. Every element gets the same position on page 1,
// whatever the page count, so document order follows from the order of the start tags alone.
std::shared_ptr<const Introspector> build(const std::vector<Content>& elements, std::size_t pages = 1) {
  IntrospectorBuilder b;
  for (std::size_t p = 0; p < pages; ++p) b.add_page(std::nullopt, library_text("p" + std::to_string(p + 1)));
  IntrospectorElements main;
  for (const Content& c : elements) b.add_start_tag(c, DocPosition{1, 0, 0}, main);
  return b.finish(std::move(main));
}

Selector heading() { return Selector::elem(*kind("global", "heading").record); }
Selector figure() { return Selector::elem(*kind("global", "figure").record); }
Selector label(std::string_view l) { return Selector::of_label(Label{pico_str_intern(l)}); }

TEST(IntrospectorBuild, RecordsEachLocationOnceAndInsertsAfterTheParent) {
  IntrospectorBuilder b;
  IntrospectorElements main, inside, orphan;
  Content a = located("heading", "a", 1), b2 = located("heading", "b", 2), c = located("heading", "c", 3);
  b.add_start_tag(a, DocPosition{1, 0, 0}, main);
  // Content laid out in a group whose parent is `c`, met before `c` itself.
  b.add_start_tag(located("heading", "in", 4), DocPosition{1, 0, 0}, inside);
  // The group is handed over before location 3 has a start tag, so it has to be kept until its
  // parent is known.
  b.insert_under(Location{3}, std::move(inside));
  b.add_start_tag(located("heading", "lost", 5), DocPosition{1, 0, 0}, orphan);
  // No element has location 99, so this group is left out of the finished document, as the unknown
  // index of location 5 shows below.
  b.insert_under(Location{99}, std::move(orphan));
  b.add_start_tag(b2, DocPosition{2, 10, 20}, main);
  // The first tag wins: the position stays on page 2 and the heading is listed once.
  b.add_start_tag(b2, DocPosition{3, 0, 0}, main);  // repeated on a later page
  b.add_start_tag(c, DocPosition{3, 0, 0}, main);
  b.add_end_tag(Location{2}, 7);
  // A repeated end tag for the same location and key does not disturb the lookup by key 7 below.
  b.add_end_tag(Location{2}, 7);
  auto in = b.finish(std::move(main));
  // "in" was tagged before "b" and "c" but comes after "c", since a group takes its place behind
  // its parent.
  EXPECT_EQ(bodies(*in->query_selector(heading())), "a b c in");
  EXPECT_EQ(in->position(Location{2}).page, 2u);
  EXPECT_EQ(in->location_index(Location{5}), kUnknownDocumentIndex);
  EXPECT_EQ(in->keyed_location(7, Location{1}), std::optional<Location>(Location{2}));
}

TEST(IntrospectorQueries, LabelsLocationsAndCombinations) {
  // The layout is heading a, figure f, heading b, heading c at locations 1 to 4. Label x occurs
  // twice and y once, which gives the ambiguous and the unique case.
  auto in = build({located("heading", "a", 1, "x"), located("figure", "f", 2), located("heading", "b", 3, "x"),
                   located("heading", "c", 4, "y")});
  EXPECT_EQ(bodies(*in->query_selector(label("x"))), "a b");
  // Looking up a label needs exactly one match; several matches and no match are reported with
  // different messages.
  EXPECT_EQ(in->query_label(Label{pico_str_intern("x")}).error().view(), "label `x` occurs multiple times in the document");
  EXPECT_EQ(in->query_label(Label{pico_str_intern("nope")}).error().view(), "label `nope` does not exist in the document");
  EXPECT_EQ(bodies({*in->query_label(Label{pico_str_intern("y")})}), "c");
  // Headings a and b match both members of the union but are listed once, and the result is in
  // document order.
  EXPECT_EQ(bodies(*in->query_selector(Selector::any_of(Selector::Kind::Or, {label("x"), heading()}))), "a b c");
  EXPECT_EQ(bodies(*in->query_selector(Selector::any_of(Selector::Kind::And, {label("x"), heading()}))), "a b");
  // The last argument says whether the end itself is included: c carries y, so it is dropped here
  // and kept on the next line.
  EXPECT_EQ(bodies(*in->query_selector(Selector::before(heading(), label("y"), false))), "a b");
  EXPECT_EQ(bodies(*in->query_selector(Selector::before(heading(), label("y"), true))), "a b c");
  EXPECT_EQ(bodies(*in->query_selector(Selector::after(heading(), label("y"), false))), "");
  // An end that matches nothing sets no limit, so all headings remain.
  EXPECT_EQ(bodies(*in->query_selector(Selector::after(heading(), label("none"), false))), "a b c");
  // The figure is the bound but is not a heading, so including it adds nothing.
  EXPECT_EQ(bodies(*in->query_selector(Selector::after(heading(), figure(), true))), "b c");
  // A capability selector yields an empty list here, not a null pointer.
  EXPECT_TRUE(in->query_selector(Selector::can(kLocatableCapability))->empty());
  EXPECT_EQ(in->query_unique(selector_into_value(figure())).has_value(), true);
  EXPECT_EQ(in->query_unique(selector_into_value(heading())).error().view(), "selector matches multiple elements");
  // A label selector without a match gives the same message as the direct label lookup.
  EXPECT_EQ(in->query_unique(selector_into_value(label("z"))).error().view(), "label `z` does not exist in the document");
  // The element at the location counts itself; an unknown location counts every match.
  EXPECT_EQ(in->count_before(heading(), Location{3}), 2u);
  EXPECT_EQ(in->count_before(figure(), Location{3}), 1u);
  EXPECT_EQ(in->count_before(heading(), Location{1234}), 3u);
}

// `and` queries: a match may sit at either end of the other lists; a selector that matches
// nothing leaves nothing.
// The introspector of module and string evaluation answers as for an empty document, and
// what is asked of it is recorded nowhere.
TEST(IntrospectorQueries, TheEmptyOneAnswersAsAnEmptyDocument) {
  TrackedIntrospector& empty = unrecorded_empty_introspector();
  // Not tracked means that the questions below leave no call records behind.
  EXPECT_FALSE(empty.tracked());
  EXPECT_TRUE(empty.query(selector_into_value(heading())).empty());
  EXPECT_FALSE(empty.query_first(selector_into_value(heading())).has_value());
  EXPECT_EQ(empty.query_label(Label{pico_str_intern("z")}).error().view(), "label `z` does not exist in the document");
  EXPECT_EQ(empty.query_count_before(selector_into_value(heading()), Location{u128(1)}), 0u);
  // The tracked wrapper reports at least one page, while the plain empty introspector below
  // reports 0.
  EXPECT_EQ(empty.page_count(), 1u);
  EXPECT_FALSE(empty.keyed_location(u128(3), Location{u128(1)}).has_value());
  EXPECT_EQ(introspector_new_empty()->page_count(), 0u);
  EXPECT_TRUE(introspector_new_empty()->elements().empty());
}

TEST(IntrospectorQueries, IntersectionAtTheEndsOfTheOtherLists) {
  // Label x sits on the first and last headings, so an intersection has to find matches at both
  // ends of the longer list. The lone z lies beyond all headings.
  auto in = build({located("heading", "a", 1, "x"), located("heading", "b", 2), located("heading", "c", 3),
                   located("heading", "d", 4, "x"), located("figure", "f", 5, "z")});
  auto both = [&](std::vector<Selector> ms) {
    return bodies(*in->query_selector(Selector::any_of(Selector::Kind::And, std::move(ms))));
  };
  EXPECT_EQ(both({label("x"), heading()}), "a d");
  // Swapping the members changes nothing; the result stays in document order.
  EXPECT_EQ(both({heading(), label("x")}), "a d");
  // Naming a member twice neither duplicates nor removes matches.
  EXPECT_EQ(both({heading(), label("x"), heading()}), "a d");
  EXPECT_EQ(both({heading(), label("nothing")}), "");
  // Both lists have entries but share none: z is on the figure.
  EXPECT_EQ(both({label("z"), heading()}), "");
  EXPECT_EQ(both({label("z"), figure()}), "f");
}

// Page runs laid out side by side ask the same questions at once: every thread gets the one
// list kept for a query, so none reads a list another thread's answer replaced (a union read
// such a list after its last owner let it go).
TEST(QueryCache, ThreadsAskingAtOnceShareOneAnswer) {
  std::vector<Content> elements;
  // Every third heading carries x, 13 of the 40. The two sides of the union overlap there, and
  // counting them twice would give 53 where 40 is expected.
  for (std::uint64_t i = 1; i <= 40; ++i) elements.push_back(located("heading", "h" + std::to_string(i), i, i % 3 ? "" : "x"));
  const Selector either = Selector::any_of(Selector::Kind::Or, {label("x"), heading()});
  for (int round = 0; round < 20; ++round) {
    // A new introspector for each round starts without kept answers, so the threads compete again
    // to produce the first one.
    auto in = build(elements);
    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<const std::vector<Content>>> got(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // Each thread reports in and then spins until all eight have done so, which makes the
        // queries start close together. Without this, an early thread could finish before the next
        // one starts.
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        // Each thread writes to its own slot, and the slots are read after the joins, so the
        // vector needs no lock.
        got[t] = in->query_selector(either);
      });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
      // This compares shared pointers, so two equal but separate lists would fail.
      EXPECT_EQ(got[t], got[0]) << "round " << round << ", thread " << t;
      EXPECT_EQ(got[t]->size(), 40u);
    }
  }
}

// Answers the queries of another introspector through the interface's own query answer.
struct Forwarding final : IntrospectorQueries {
  // Held by reference, so the wrapped introspector must outlive this object. query_answer and
  // query_tally are not overridden here; that makes the inherited versions run on top of the
  // forwarded queries.
  const Introspector& in;
  explicit Forwarding(const Introspector& in) : in(in) {}
  std::vector<Content> query(const ScriptValue& s) const override { return in.query(s); }
  std::optional<Content> query_first(const ScriptValue& s) const override { return in.query_first(s); }
  std::expected<Content, Str> query_unique(const ScriptValue& s) const override { return in.query_unique(s); }
  std::expected<Content, Str> query_label(Label l) const override { return in.query_label(l); }
  std::uint64_t query_count_before(const ScriptValue& s, Location l) const override { return in.query_count_before(s, l); }
  std::uint64_t page_count() const override { return in.page_count(); }
  DocPosition position(Location l) const override { return in.position(l); }
  std::optional<ScriptValue> page_numbering(std::uint64_t p) const override { return in.page_numbering(p); }
  Content page_supplement(std::uint64_t p) const override { return in.page_supplement(p); }
  std::optional<Location> keyed_location(u128 k, Location a) const override { return in.keyed_location(k, a); }
};

TEST(QueryCache, KeptAnswersHashAsTheAskedList) {
  std::vector<Content> elements;
  // Elements 4, 8 and 12 are figures and the other nine are headings; 3, 6, 9 and 12 carry x. The
  // headings up to location 7 are 1, 2, 3, 5, 6 and 7, which gives 6 with the end included and 5
  // without it.
  for (std::uint64_t i = 1; i <= 12; ++i) elements.push_back(located(i % 4 ? "heading" : "figure", "e" + std::to_string(i), i, i % 3 ? "" : "x"));
  auto in = build(elements);
  Forwarding plain(*in);
  struct Case {
    const char* name;
    Selector selector;
    std::size_t count;
  } cases[] = {{"heading", heading(), 9},
               {"figure", figure(), 3},
               {"label", label("x"), 4},
               {"none", label("y"), 0},
               {"headings up to a place", Selector::before(heading(), Selector::of_location(Location{7}), true), 6},
               {"headings before a place", Selector::before(heading(), Selector::of_location(Location{7}), false), 5},
               {"headings before no place", Selector::before(heading(), Selector::of_location(Location{99}), true), 9},
               {"figures after a place", Selector::after(figure(), Selector::of_location(Location{5}), true), 2}};
  for (const Case& c : cases) {
    ScriptValue s = selector_into_value(c.selector);
    // The first answer comes from the introspector's kept list, the second is worked out from the
    // list returned by a plain query.
    QueryAnswer kept = in->query_answer(s), asked = plain.query_answer(s);
    EXPECT_EQ(kept.elements->size(), c.count) << c.name;
    // The hashes must agree, because a call recorded against one side may be checked against the
    // other.
    EXPECT_EQ(kept.hash, asked.hash) << c.name;
    EXPECT_EQ(kept.hash, query_answer_hash(s, in->query(s))) << c.name;
    // Its length alone, with the same hash, from either side.
    for (const IntrospectorQueries* side : {static_cast<const IntrospectorQueries*>(in.get()),
                                            static_cast<const IntrospectorQueries*>(&plain)}) {
      QueryTally tally = side->query_tally(s);
      EXPECT_EQ(tally.size, c.count) << c.name;
      EXPECT_EQ(tally.hash, kept.hash) << c.name;
    }
    // Asked again: the same list, not a new one.
    EXPECT_EQ(in->query_answer(s).elements, kept.elements) << c.name;
    // A recorded query holds the answer and checks against both sides.
    std::vector<IntrospectorCall> calls;
    TrackedIntrospector tracked(*in, &calls);
    EXPECT_EQ(tracked.query(s).size(), c.count) << c.name;
    EXPECT_EQ(tracked.query_shared(s), kept.elements) << c.name;
    // Two queries of the same selector leave two records: recording itself does not remove
    // duplicates.
    ASSERT_EQ(calls.size(), 2u) << c.name;
    EXPECT_EQ(calls[0].answer, kept.hash) << c.name;
    EXPECT_TRUE(validate_introspector_calls(calls, *in)) << c.name;
    EXPECT_TRUE(validate_introspector_calls(calls, plain)) << c.name;
  }
  // Another document answers differently: its last figure is gone.
  elements.pop_back();
  // Without element 12 the figure query finds two elements where three were recorded, so the
  // record no longer holds.
  auto fewer = build(elements);
  std::vector<IntrospectorCall> calls;
  TrackedIntrospector tracked(*in, &calls);
  tracked.query(selector_into_value(figure()));
  EXPECT_FALSE(validate_introspector_calls(calls, *fewer));
  // The length of the headings up to 7 read alone holds while those elements stay, whatever
  // comes after them, and not once one of them differs.
  std::vector<IntrospectorCall> before;
  TrackedIntrospector reading(*in, &before);
  // Asks for the length alone, which still records one call. The checks below show what that
  // record depends on.
  EXPECT_EQ(reading.query_size(selector_into_value(Selector::before(heading(), Selector::of_location(Location{7}), true))),
            6u);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(validate_introspector_calls(before, *fewer));
  // Index 9 is location 10, behind the bound at 7, so the recorded length is unaffected.
  elements[9] = located("heading", "other", 10);
  EXPECT_TRUE(validate_introspector_calls(before, *build(elements)));
  // Index 1 is location 2, inside the range. There are still six headings, so a check of the
  // number alone would pass; it fails because the recorded answer also covers the elements.
  elements[1] = located("heading", "other", 2);
  EXPECT_FALSE(validate_introspector_calls(before, *build(elements)));
}

TEST(IntrospectorQueries, KeyedLocationsPagesAndPositions) {
  std::vector<Content> list;
  for (std::uint64_t i = 0; i < 14; ++i) list.push_back(located("heading", std::to_string(i), 100 + i));
  IntrospectorBuilder b;
  IntrospectorElements main;
  for (const Content& c : list) b.add_start_tag(c, DocPosition{1, 0, 0}, main);
  // Key 55 ends at locations 104, 109 and 112, in a document running from 100 to 113.
  for (std::uint64_t i : {4, 9, 12}) b.add_end_tag(Location{100 + i}, 55);
  auto in = b.finish(std::move(main));
  // The search goes forward from the anchor: after 110 the next location with this key is 112.
  EXPECT_EQ(in->keyed_location(55, Location{110}), std::optional<Location>(Location{112}));
  // Nothing with this key follows 113, so the first one in the document, 104, is used.
  EXPECT_EQ(in->keyed_location(55, Location{113}), std::optional<Location>(Location{104}));
  EXPECT_EQ(in->keyed_location(55, Location{1}), std::optional<Location>(Location{104}));  // unknown anchor
  // A key without an end tag has no location, whatever the anchor.
  EXPECT_EQ(in->keyed_location(56, Location{110}), std::nullopt);
  // No page was added, so the count is 0; the tracked wrapper raises it to 1.
  EXPECT_EQ(in->page_count(), 0u);
  TrackedIntrospector tracked(*in);
  EXPECT_EQ(tracked.page_count(), 1u);
  // Asking for the supplement of a page that does not exist gives empty content.
  EXPECT_EQ(content_plain_text(in->page_supplement(3)).view(), "");
  Dictionary d = position_to_dict(DocPosition{3, 0, 0});
  EXPECT_EQ(repr_script_value_text(ScriptValue(d)), "(page: 3, x: 0pt, y: 0pt)");
}

// --- Counters and states over the introspector -----------------------------------------------

struct Reading {
  // Declared before tracked, since members are initialised in declaration order and tracked is
  // built from the object this pointer owns.
  std::shared_ptr<const Introspector> in;
  TrackedIntrospector tracked;
  EngineContext engine;
  // The engine points at this object's own tracked member, so a Reading has to stay where it was
  // constructed.
  explicit Reading(std::shared_ptr<const Introspector> i) : in(std::move(i)), tracked(*in) { engine.introspector = &tracked; }
};

std::string numbers(const Result<CounterNumbers>& r) {
  if (!r) return "error: " + r.error().front().message.str();
  return repr_script_value_text(ScriptValue(counter_numbers_to_array(*r)));
}

// A change written as a dictionary steps the counter at a level, while an array, as used further
// down, replaces its numbers.
ScriptValue step(std::int64_t level) {
  Dictionary d;
  d.insert(Str("step"), ScriptValue(level));
  return ScriptValue(std::move(d));
}

TEST(CounterNumbers, Stepping) {
  struct Case {
    CounterNumbers from;
    std::uint64_t level;
    CounterNumbers to;
  };
  // Stepping a deeper level fills the gap with zeros, as from 1 to 1, 0, 1; stepping a higher
  // level drops those below it, as from 1, 2, 3 to 2. The largest number stays as it is and does
  // not wrap to 0.
  const Case cases[] = {
      {{1}, 3, {1, 0, 1}}, {{1, 2, 3}, 1, {2}}, {{UINT64_MAX}, 1, {UINT64_MAX}}, {{}, 2, {0, 1}}, {{4, 5}, 2, {4, 6}},
  };
  for (const Case& c : cases) {
    CounterNumbers n = c.from;
    counter_numbers_step(n, c.level, 1);
    EXPECT_EQ(n, c.to);
  }
}

TEST(CounterSequence, ReplaysStepsSetsAndHeadingsInDocumentOrder) {
  ScriptValue key(Str("k"));
  Array set;
  set.push_back(ScriptValue(std::int64_t(5)));
  // Key k goes from 1 to 1, 0, 1 and is then set to 5. The update at location 4 belongs to another
  // key.
  Reading r(build({counter_update(key, step(1), 1), counter_update(key, step(3), 2), counter_update(key, ScriptValue(set), 3),
                   counter_update(ScriptValue(Str("other")), step(1), 4)}));
  Counter c{key};
  CounterTarget t = counter_target_of(c);
  // The update at the asked location is already applied.
  EXPECT_EQ(numbers(counter_numbers_at(r.engine, t, Location{1}, Span::detached())), "(1,)");
  EXPECT_EQ(numbers(counter_numbers_at(r.engine, t, Location{2}, Span::detached())), "(1, 0, 1)");
  EXPECT_EQ(numbers(counter_numbers_final(r.engine, t, Span::detached())), "(5,)");
  // Location 4 updates the other counter, so k still reads 5 there.
  EXPECT_EQ(numbers(counter_numbers_at(r.engine, t, Location{4}, Span::detached())), "(5,)");
  // Pairs the first number at the location with the first number at the end of the document.
  EXPECT_EQ(numbers(counter_numbers_both_at(r.engine, t, Location{1}, Span::detached())), "(1, 5)");
  // Without an introspector (the first pass) every counter reads its start.
  EngineContext first;
  EXPECT_EQ(numbers(counter_numbers_at(first, t, Location{2}, Span::detached())), "(0,)");
}

TEST(CounterSequence, ElementCountersCountMatchesAndUpdatesWithTheirKey) {
  // An element function as the key makes the counter follow elements of that kind.
  ScriptValue heading_key(Function{Function::Form::Element, kind("global", "heading").record, {}, Span::detached()});
  Reading r(build({located("heading", "a", 1), located("figure", "f", 2), located("heading", "b", 3)}));
  CounterTarget t = counter_target_of(Counter{heading_key});
  // Headings without numbering never step (their own routine says so).
  EXPECT_EQ(numbers(counter_numbers_final(r.engine, t, Span::detached())), "(0,)");
  // A label counter counts the labelled elements and the updates keyed by that label.
  ScriptValue x(Label{pico_str_intern("x")});
  // The labelled figure gives 1, and the step at level 2 gives 1, 1. The unlabelled heading
  // changes nothing, and the second figure steps level 1 to 2 and drops the lower level.
  Reading l(build({located("figure", "f", 1, "x"), counter_update(x, step(2), 2), located("heading", "h", 3),
                   located("figure", "g", 4, "x")}));
  CounterTarget lt = counter_target_of(Counter{x});
  EXPECT_EQ(numbers(counter_numbers_at(l.engine, lt, Location{3}, Span::detached())), "(1, 1)");
  EXPECT_EQ(numbers(counter_numbers_final(l.engine, lt, Span::detached())), "(2,)");
}

TEST(StateSequence, ReadsTheValueAfterEachUpdate) {
  Reading r(build({state_update("x", ScriptValue(std::int64_t(5)), 1), state_update("y", ScriptValue(std::int64_t(7)), 2),
                   located("heading", "h", 3)}));
  // Both states share the key x and differ in their initial value, so they see the same updates.
  State one{Str("x"), ScriptValue(std::int64_t(1))}, two{Str("x"), ScriptValue(std::int64_t(2))};
  auto show = [](const Result<ScriptValue>& v) { return v ? repr_script_value_text(*v) : "error"; };
  // The update to y lies between, but has another key and is skipped.
  EXPECT_EQ(show(state_at_location(r.engine, one, Location{3}, Span::detached())), "5");
  // The update at location 1 counts at its own location, so the initial 2 is already replaced by
  // 5.
  EXPECT_EQ(show(state_at_location(r.engine, two, Location{1}, Span::detached())), "5");
  // No update has the key z, so the state's own initial value is returned.
  EXPECT_EQ(show(state_at_location(r.engine, State{Str("z"), ScriptValue(std::int64_t(3))}, Location{3}, Span::detached())), "3");
  EngineContext first;
  // Without an introspector there are no updates to replay, and the initial value 2 is read.
  EXPECT_EQ(show(state_at_location(first, two, Location{3}, Span::detached())), "2");
}

}  // namespace
}  // namespace setmark
