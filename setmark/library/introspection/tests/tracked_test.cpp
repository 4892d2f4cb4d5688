// TrackedIntrospector's call records and SplitLocator's derived locations.
#include "library/introspection/tracked.hpp"

#include <gtest/gtest.h>

#include <map>

#include "library/foundations/cascade.hpp"
#include "library/foundations/context.hpp"
#include "library/introspection/split_locator.hpp"

namespace setmark {
namespace {

TEST(ContextChecks, TrackedAccessesAreRecorded) {
  ContextRecorder rec;
  CallContext a{Location{1}, nullptr, &rec};
  CallContext b{Location{2}, nullptr, &rec};
  (void)context_location(a);
  (void)context_location(b);
  (void)context_styles(a);
  (void)context_require_known(a);
  ASSERT_EQ(rec.calls().size(), 4u);
  EXPECT_EQ(rec.calls()[0].kind, ContextAccess::Kind::Location);
  EXPECT_NE(rec.calls()[0].answer_hash, rec.calls()[1].answer_hash);
  EXPECT_EQ(rec.calls()[2].kind, ContextAccess::Kind::Styles);
  EXPECT_EQ(rec.calls()[3].kind, ContextAccess::Kind::Known);
  // The styles access and the known check are recorded with different hashes.
  EXPECT_NE(rec.calls()[2].answer_hash, rec.calls()[3].answer_hash);
}

// `context_location_known` hashes the same for any location and differently for none.
TEST(ContextChecks, ALocationKnownAnswersAlikeAtEveryLocation) {
  ContextRecorder rec;
  CallContext a{Location{1}, nullptr, &rec};
  CallContext b{Location{2}, nullptr, &rec};
  const CallContext none{std::nullopt, nullptr, nullptr};
  EXPECT_TRUE(context_location_known(a));
  EXPECT_TRUE(context_location_known(b));
  EXPECT_FALSE(context_location_known(none));
  ASSERT_EQ(rec.calls().size(), 1u);
  EXPECT_EQ(rec.calls()[0].kind, ContextAccess::Kind::LocationKnown);
  EXPECT_EQ(rec.calls()[0].answer_hash, context_answer_hash(b, ContextAccess::Kind::LocationKnown));
  EXPECT_NE(rec.calls()[0].answer_hash, context_answer_hash(none, ContextAccess::Kind::LocationKnown));
  EXPECT_NE(rec.calls()[0].answer_hash, context_answer_hash(a, ContextAccess::Kind::Location));
}

// A styles access stores the cascade pointer and hashes it lazily; a repeated access with the
// same cascade is recorded once.
TEST(ContextChecks, StylesAreHashedWhenTheAnswerIsNeeded) {
  const StyleCascade inner{nullptr, 0, nullptr};
  const StyleCascade outer{nullptr, 0, &inner};
  ContextRecorder rec;
  CallContext c{std::nullopt, &outer, &rec};
  (void)context_styles(c);
  (void)context_styles(c);
  ASSERT_EQ(rec.calls().size(), 1u);
  EXPECT_EQ(rec.calls()[0].styles, &outer);
  EXPECT_EQ(context_access_hash(rec.calls()[0]), context_answer_hash(c, ContextAccess::Kind::Styles));
  const CallContext other{std::nullopt, &inner, nullptr}, none{std::nullopt, nullptr, nullptr};
  EXPECT_NE(context_access_hash(rec.calls()[0]), context_answer_hash(other, ContextAccess::Kind::Styles));
  EXPECT_NE(context_access_hash(rec.calls()[0]), context_answer_hash(none, ContextAccess::Kind::Styles));
}

TEST(Locators, RepeatedKeysCountUp) {
  Locator root{u128(99), nullptr};
  SplitLocator split(root);
  Locator first = split.next_key(7);
  Locator second = split.next_key(7);
  Locator other = split.next_key(8);
  EXPECT_NE(first.local, second.local);
  EXPECT_EQ(first.local, hash_key_index_copy(7, 0, 99));
  EXPECT_EQ(second.local, hash_key_index_copy(7, 1, 99));
  EXPECT_EQ(other.local, hash_key_index_copy(8, 0, 99));
  SplitLocator again(root);
  EXPECT_EQ(again.next_key(7).local, first.local);
  EXPECT_EQ(again.next_key(7).local, second.local);
  // Without a link the location is the derived key itself.
  SplitLocator third(root);
  EXPECT_EQ(third.next_location(nullptr, 7).hash, first.local);
  EXPECT_EQ(std::get<u128>(locator_resolve(root)), u128(99));
}

struct FakeIntrospector final : IntrospectorQueries {
  std::map<u128, Location> keyed;
  std::uint64_t pages = 0;
  std::uint64_t before = 0;
  std::vector<Content> query(const ScriptValue&) const override { return {}; }
  std::optional<Content> query_first(const ScriptValue&) const override { return std::nullopt; }
  std::expected<Content, Str> query_unique(const ScriptValue&) const override { return std::unexpected(Str("none")); }
  std::expected<Content, Str> query_label(Label) const override { return std::unexpected(Str("none")); }
  std::uint64_t query_count_before(const ScriptValue&, Location) const override { return before; }
  std::uint64_t page_count() const override { return pages; }
  DocPosition position(Location loc) const override { return DocPosition{std::uint64_t(loc.hash), 1, 2}; }
  std::optional<ScriptValue> page_numbering(std::uint64_t page) const override { return ScriptValue(std::int64_t(page)); }
  Content page_supplement(std::uint64_t) const override { return Content{}; }
  std::optional<Location> keyed_location(u128 key, Location) const override {
    auto it = keyed.find(key);
    if (it == keyed.end()) return std::nullopt;
    return it->second;
  }
};

TEST(Locators, LinksAndMeasuring) {
  FakeIntrospector fake;
  std::vector<IntrospectorCall> calls;
  TrackedIntrospector tracked(fake, &calls);

  Location anchor{555};
  Locator measuring{u128(1), LocatorLink::measuring(anchor)};
  SplitLocator split(measuring);
  // Never recorded: the anchor itself.
  EXPECT_EQ(split.next_location(&tracked, 10), anchor);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind(), IntrospectorCall::Kind::KeyedLocation);
  fake.keyed[hash_key_index_copy(10, 1, 1)] = Location{777};
  EXPECT_EQ(split.next_location(&tracked, 10), Location{777});

  Locator fixed{u128(1), LocatorLink::fixed(u128(5))};
  SplitLocator f(fixed);
  Location l = f.next_location(&tracked, 10);
  EXPECT_NE(l.hash, hash_key_index_copy(10, 0, 1));
  EXPECT_TRUE(std::holds_alternative<u128>(locator_resolve(fixed)));
  EXPECT_TRUE(std::holds_alternative<LocatorLink::Measure>(locator_resolve(measuring)));
}

TEST(TrackedIntrospection, RecordedCallsValidate) {
  FakeIntrospector fake;
  std::vector<IntrospectorCall> calls;
  TrackedIntrospector tracked(fake, &calls);
  EXPECT_EQ(tracked.page_count(), 1u);  // an empty document still has one page
  EXPECT_EQ(tracked.page(Location{3}), 3u);
  EXPECT_EQ(tracked.page_numbering(Location{1}), std::nullopt);  // page 1 is past the end
  fake.pages = 4;
  EXPECT_FALSE(validate_introspector_calls(calls, fake));  // page count and numbering changed
  calls.clear();
  EXPECT_EQ(tracked.page_numbering(Location{2})->as<std::int64_t>(), 2);
  (void)tracked.position(Location{2});
  (void)tracked.query_unique(ScriptValue(1));
  EXPECT_TRUE(validate_introspector_calls(calls, fake));
  fake.pages = 1;
  EXPECT_FALSE(validate_introspector_calls(calls, fake));
}

// `dedupe_introspector_calls` keeps the first of equal calls, in order, also when already
// deduplicated lists are replayed into an outer list and deduplicated again.
TEST(RecordedCalls, DeduplicationKeepsTheFirstOfEqualCalls) {
  FakeIntrospector fake;
  std::vector<IntrospectorCall> inner, outer;
  TrackedIntrospector a(fake, &inner), b(fake, &outer);
  a.page(Location{3});
  a.page(Location{4});
  a.page(Location{3});
  a.position(Location{3});
  dedupe_introspector_calls(inner);
  ASSERT_EQ(inner.size(), 3u);
  EXPECT_EQ(inner[0].location(), Location{3});
  EXPECT_EQ(inner[1].location(), Location{4});
  EXPECT_EQ(inner[2].kind(), IntrospectorCall::Kind::Position);
  b.page(Location{4});
  b.replay(inner);
  b.page(Location{5});
  b.replay(inner);
  dedupe_introspector_calls(outer);
  ASSERT_EQ(outer.size(), 4u);
  EXPECT_EQ(outer[0].location(), Location{4});
  EXPECT_EQ(outer[1].location(), Location{3});
  EXPECT_EQ(outer[2].kind(), IntrospectorCall::Kind::Position);
  EXPECT_EQ(outer[3].location(), Location{5});
  for (const IntrospectorCall& c : outer) EXPECT_EQ(c.identity(), introspector_call_hash(c));
}

// The linear scan (short lists) and the hash set (long lists) keep the same calls in order.
TEST(RecordedCalls, DeduplicationOfLongListsKeepsTheSameCalls) {
  FakeIntrospector fake;
  for (std::size_t n : {std::size_t(12), std::size_t(24), std::size_t(25), std::size_t(80)}) {
    std::vector<IntrospectorCall> calls;
    TrackedIntrospector tracked(fake, &calls);
    for (std::size_t i = 0; i < n; ++i) tracked.page(Location{i % 11 + 1});
    (void)tracked.page_count();
    dedupe_introspector_calls(calls);
    ASSERT_EQ(calls.size(), std::min<std::size_t>(n, 11) + 1) << n;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].location(), Location{i + 1}) << n;
    EXPECT_EQ(calls.back().kind(), IntrospectorCall::Kind::PageCount) << n;
  }
}

// Equal questions recorded in different lists, and under different answers, share one
// question; each list keeps its own answer, and a changed answer fails each list.
TEST(RecordedCalls, EqualQuestionsAreSharedAndEachListKeepsItsAnswer) {
  FakeIntrospector fake;
  std::vector<IntrospectorCall> first, second, later;
  TrackedIntrospector a(fake, &first), b(fake, &second), c(fake, &later);
  const ScriptValue selector(Str("note"));
  for (std::uint64_t at = 1; at <= 3; ++at) {
    (void)a.query_count_before(selector, Location{at});
    (void)b.query_count_before(selector, Location{at});
  }
  (void)a.page_count();
  (void)b.page_count();
  fake.before = 7;
  for (std::uint64_t at = 1; at <= 3; ++at) (void)c.query_count_before(selector, Location{at});
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(first[i].question, second[i].question) << i;
    EXPECT_EQ(first[i].question, later[i].question) << i;
    EXPECT_EQ(first[i].answer, second[i].answer) << i;
    EXPECT_NE(first[i].answer, later[i].answer) << i;
    EXPECT_EQ(first[i].location(), Location{i + 1});
    EXPECT_EQ(first[i].kind(), IntrospectorCall::Kind::CountBefore);
  }
  EXPECT_NE(first[0].question, first[1].question);
  EXPECT_EQ(first[3].question, second[3].question);
  // The answers now are those of `later`: the lists recorded before fail, `later` holds.
  EXPECT_FALSE(validate_introspector_calls(first, fake));
  EXPECT_FALSE(validate_introspector_calls(second, fake));
  EXPECT_TRUE(validate_introspector_calls(later, fake));
  fake.before = 0;
  EXPECT_TRUE(validate_introspector_calls(first, fake));
  EXPECT_FALSE(validate_introspector_calls(later, fake));
}

// `validate_recorded_answers_once` caches results per queries object: a cached call is not
// recomputed, each list is still compared with its own recorded results, and a different
// object (a copy) is computed afresh.
TEST(RecordedCalls, ValidationOnceComputesACallOncePerQueriesObject) {
  FakeIntrospector fake;
  std::vector<IntrospectorCall> calls;
  TrackedIntrospector tracked(fake, &calls);
  (void)tracked.page_count();
  (void)tracked.page(Location{3});
  dedupe_introspector_calls(calls);
  ASSERT_TRUE(calls[0].identity() != 0 && calls[1].identity() != 0);
  EXPECT_TRUE(validate_recorded_answers_once(calls, fake));
  std::vector<IntrospectorCall> wrong = calls;
  wrong[0].answer ^= 1;
  EXPECT_FALSE(validate_recorded_answers_once(wrong, fake));  // same call, different recorded result
  EXPECT_TRUE(validate_recorded_answers_once(calls, fake));
  // The fake's results change under the same identity, so the cache still serves them; a
  // copy has a new identity and is computed again.
  fake.pages = 4;
  EXPECT_TRUE(validate_recorded_answers_once(calls, fake));
  FakeIntrospector changed = fake;
  EXPECT_FALSE(validate_recorded_answers_once(calls, changed));
  EXPECT_FALSE(validate_introspector_calls(calls, changed));
  // Calls without a hash are always computed.
  std::vector<IntrospectorCall> plain = {calls[0]};
  IntrospectorQuestion unhashed = *plain[0].question;
  unhashed.identity = 0;
  plain[0].question = std::make_shared<const IntrospectorQuestion>(unhashed);
  EXPECT_FALSE(validate_recorded_answers_once(plain, fake));
}
}  // namespace
}  // namespace setmark
