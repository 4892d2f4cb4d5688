// Selectors: matching against content, locatability, equality and hashing.
#include "library/foundations/selector.hpp"

#include <gtest/gtest.h>

#include "library/foundations/capability.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/styles.hpp"
#include "test_values.hpp"

namespace setmark {
namespace {

// An unknown element throws, which fails the test with a clear message instead of dereferencing
// null.
const TableElementKind& kind(std::string_view owner, std::string_view name) {
  const TableElementKind* k = table_element_kind(owner, name);
  if (!k) throw std::runtime_error("no element " + std::string(name));
  return *k;
}

// The level is passed only when given, so heading() leaves that field unset. The style chain test
// depends on this difference.
Content heading(std::optional<std::int64_t> level = std::nullopt) {
  ScriptValue body(content_makers().text(Str("Title")));
  if (level) return kind("global", "heading").make({{"body", body}, {"level", ScriptValue(*level)}});
  return kind("global", "heading").make({{"body", body}});
}

// Passes a filter list even when it is empty. That is not the same as an element selector without
// a list, as the equality test shows.
Selector heading_where(std::vector<FieldFilter> filters) {
  return Selector::elem(*kind("global", "heading").record, std::move(filters));
}

TEST(Selectors, ElementSelectorsMatchByKindAndFilters) {
  const ElementRecord& h = *kind("global", "heading").record;
  EXPECT_TRUE(selector_matches(Selector::elem(h), heading(), nullptr));
  EXPECT_FALSE(selector_matches(Selector::elem(*kind("global", "figure").record), heading(), nullptr));
  // An empty filter list holds.
  EXPECT_TRUE(selector_matches(heading_where({}), heading(), nullptr));
  // Filters name a field by its numeric id, looked up here, and compare the value held by the
  // element.
  EXPECT_TRUE(selector_matches(heading_where({{kind("global", "heading").field("level").value(), ScriptValue(2)}}),
                               heading(2), nullptr));
  EXPECT_FALSE(selector_matches(heading_where({{kind("global", "heading").field("level").value(), ScriptValue(2)}}),
                                heading(1), nullptr));
}

TEST(Selectors, FiltersReadTheChainOnlyWhenGiven) {
  std::uint8_t level = kind("global", "heading").field("level").value();
  Selector s = heading_where({{level, ScriptValue(3)}});
  EngineContext engine;
  // Builds the styles of a set rule with level: 3, as a named argument would. The chain made from
  // them is the only place where the level is found.
  Arguments args{Span::detached(), {}};
  Argument a;
  a.name = Str("level");
  a.value = ScriptValue(3);
  args.items.push_back(a);
  auto set = kind("global", "heading").record->set(engine, args);
  ASSERT_TRUE(set);
  StyleCascade chain = style_cascade_root(*set);
  // The heading has no level of its own, so the filter takes 3 from the chain. Without a chain
  // there is nothing to compare, and the filter fails.
  EXPECT_TRUE(selector_matches(s, heading(), &chain));
  EXPECT_FALSE(selector_matches(s, heading(), nullptr));
}

TEST(Selectors, LabelsLocationsAndCombinations) {
  Content plain = heading();
  Content labelled = content_labelled(heading(), label_of("x"));
  Selector by_label = Selector::of_label(label_of("x"));
  EXPECT_TRUE(selector_matches(by_label, labelled, nullptr));
  EXPECT_FALSE(selector_matches(by_label, plain, nullptr));
  // The label pseudo-field.
  Selector label_filter = heading_where({{kLabelFieldId, ScriptValue(label_of("x"))}});
  // A filter under this id is compared with the label attached to the content rather than with an
  // ordinary field.
  EXPECT_TRUE(selector_matches(label_filter, labelled, nullptr));
  EXPECT_FALSE(selector_matches(label_filter, plain, nullptr));
  // Content without a location matches no location selector. It has to be set first, as is done
  // next.
  EXPECT_FALSE(selector_matches(Selector::of_location(Location{7}), plain, nullptr));
  Content located = heading();
  content_set_location(located, Location{7});
  EXPECT_TRUE(selector_matches(Selector::of_location(Location{7}), located, nullptr));

  // A figure with the label satisfies by_label but not the heading selector, and plain does the
  // reverse. Each therefore passes Or and fails And.
  Content labelled_figure = content_labelled(
      kind("global", "figure").make({{"body", ScriptValue(content_makers().text(Str("f")))}}), label_of("x"));
  Selector h = Selector::elem(*kind("global", "heading").record);
  Selector any = Selector::any_of(Selector::Kind::Or, {h, by_label});
  Selector both = Selector::any_of(Selector::Kind::And, {h, by_label});
  EXPECT_TRUE(selector_matches(any, plain, nullptr));
  EXPECT_TRUE(selector_matches(any, labelled_figure, nullptr));
  EXPECT_FALSE(selector_matches(both, plain, nullptr));
  EXPECT_FALSE(selector_matches(both, labelled_figure, nullptr));
  EXPECT_TRUE(selector_matches(both, labelled, nullptr));
  // With no members, Or matches nothing and And matches everything.
  EXPECT_FALSE(selector_matches(Selector::any_of(Selector::Kind::Or, {}), plain, nullptr));
  EXPECT_TRUE(selector_matches(Selector::any_of(Selector::Kind::And, {}), plain, nullptr));
  // Regex, before and after are resolved elsewhere.
  EXPECT_FALSE(selector_matches(*text_selector("Title"), plain, nullptr));
  // The result is false although plain matches the first operand: this matcher does not evaluate
  // positions.
  EXPECT_FALSE(selector_matches(Selector::before(h, by_label, true), plain, nullptr));
}

TEST(Selectors, Locatability) {
  // The check returns the reason for a refusal, or nullopt when the selector can be located.
  EXPECT_EQ(check_locatable(*text_selector("a")), "text is not locatable");
  EXPECT_EQ(check_locatable(Selector::can(kLocatableCapability)), "capability is not locatable");
  EXPECT_EQ(check_locatable(Selector::of_label(label_of("a"))), std::nullopt);
  // The check looks inside compound selectors: the label is fine, but the text selector used as
  // the end is refused.
  Selector nested = Selector::before(Selector::of_label(label_of("a")), *text_selector("b"), true);
  EXPECT_EQ(check_locatable(nested), "text is not locatable");
  // A string gets past the type check and is refused for being text, whereas a number gets the
  // list of accepted types.
  auto string = cast_selector(ScriptValue(Str("x")));
  ASSERT_FALSE(string);
  EXPECT_EQ(string.error().message.view(), "text is not locatable");
  auto number = cast_selector(ScriptValue(1));
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message.view(), "expected label, function, location, or selector, found integer");
}

TEST(Selectors, ShowRuleSelectors) {
  Selector regex = *text_selector("a");
  Selector lab = Selector::of_label(label_of("a"));
  // A regex is accepted on its own but not as a member of Or. Labels and elements may be combined.
  EXPECT_TRUE(check_show_selector(regex, false));
  EXPECT_FALSE(check_show_selector(Selector::any_of(Selector::Kind::Or, {lab, regex}), false));
  EXPECT_TRUE(check_show_selector(Selector::any_of(Selector::Kind::Or, {lab, heading_where({})}), false));
  EXPECT_FALSE(check_show_selector(Selector::of_location(Location{1}), false));
  // The selector is wrapped as a script value to test the path from values, which reports the
  // refusal as a message.
  auto loc = show_selector_from_value(ScriptValue(selector_into_value(Selector::of_location(Location{1}))));
  ASSERT_FALSE(loc);
  EXPECT_EQ(loc.error().message.view(), "this selector cannot be used with show");
}

u128 value_hash(const Selector& s) { return selector_hash128(s); }

TEST(Selectors, EqualityAndHash) {
  const ElementRecord& h = *kind("global", "heading").record;
  Selector plain = Selector::elem(h);
  Selector where = heading_where({});
  // Both selectors match the same headings, yet no filter list and an empty one count as
  // different, in equality and in the hash.
  EXPECT_FALSE(selector_eq(plain, where));
  EXPECT_NE(value_hash(plain), value_hash(where));
  // The two patterns are built separately, so equality depends on their text and not on a shared
  // object.
  EXPECT_TRUE(selector_eq(*text_selector("a.b"), *text_selector("a.b")));
  EXPECT_EQ(value_hash(*text_selector("a.b")), value_hash(*text_selector("a.b")));
  Selector a = Selector::of_label(label_of("a")), b = Selector::of_label(label_of("b")), c = Selector::of_label(label_of("c"));
  // Or inside Or is not flattened. The nesting stays part of the selector's identity and of its
  // printed form, even though both forms match the same content.
  Selector nested = Selector::any_of(Selector::Kind::Or, {a, Selector::any_of(Selector::Kind::Or, {b, c})});
  Selector flat = Selector::any_of(Selector::Kind::Or, {a, b, c});
  EXPECT_FALSE(selector_eq(nested, flat));
  EXPECT_NE(value_hash(nested), value_hash(flat));
  EXPECT_EQ(repr_selector(nested), "or(<a>, or(<b>, <c>))");
  // These differ only in the inclusive flag, which has to enter both the comparison and the hash.
  Selector before = Selector::before(a, b, true), before_exclusive = Selector::before(a, b, false);
  EXPECT_FALSE(selector_eq(before, before_exclusive));
  EXPECT_NE(value_hash(before), value_hash(before_exclusive));
  // Or and And of the same members differ.
  EXPECT_FALSE(selector_eq(flat, Selector::any_of(Selector::Kind::And, {a, b, c})));
  // Copies share the member list.
  Selector copy = flat;
  // The pointers are equal, so a change made to the list through one copy would show in the other.
  EXPECT_EQ(copy.members.get(), flat.members.get());
}

TEST(Selectors, TextForms) {
  // The id is padded with zeros to 32 hex digits, the full width of 128 bits.
  EXPECT_EQ(repr_selector(Selector::can(u128(0xab))), "TypeId(0x000000000000000000000000000000ab)");
  // A location prints as a placeholder, so the printed form cannot be used to tell two locations
  // apart.
  EXPECT_EQ(repr_selector(Selector::of_location(Location{5})), "..");
  EXPECT_EQ(debug_selector(Selector::elem(*kind("global", "heading").record)), "Elem(Element(heading), None)");
  EXPECT_EQ(debug_selector(Selector::before(Selector::of_label(label_of("a")), Selector::of_label(label_of("b")), false)),
            "Before { selector: Label(Label(\"a\")), end: Label(Label(\"b\")), inclusive: false }");
  // Empty text is refused when the selector is built, so the result must be checked unless the
  // text is known not to be empty.
  auto empty = text_selector("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().view(), "text selector is empty");
}

TEST(Selectors, ElementCasts) {
  auto closure_like = cast_element_function(ScriptValue(Str("x")));
  ASSERT_FALSE(closure_like);
  EXPECT_EQ(closure_like.error().message.view(), "expected function, found string");
  // The cast has two outcomes. An element function yields its record, compared here by address; a
  // string yields a null element and keeps the name, so callers have to test the element first.
  auto heading_fn = cast_element_or_name(ScriptValue(element_function(*kind("global", "heading").record)));
  ASSERT_TRUE(heading_fn);
  EXPECT_EQ(heading_fn->element, kind("global", "heading").record);
  auto name = cast_element_or_name(ScriptValue(Str("diagram")));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->element, nullptr);
  EXPECT_EQ(name->name.view(), "diagram");
}

}  // namespace
}  // namespace setmark
