// Alignments resolved for the text direction, positions in free space, and the align,
// hide and repeat settings read from style chains.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/foundations/content.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "element_args.hpp"

namespace setmark {
namespace {

using testing::named_arg;

using A = AxisAlignment;

// Sets one axis only, leaving the other to the defaults or to an outer style.
Alignment h(HAlign x) { return Alignment::horizontal(x); }
Alignment v(VAlign y) { return Alignment::vertical(y); }

// One row of the table: an alignment, a text direction and the expected result per axis.
struct DirCase {
  Alignment align;
  Direction dir;
  A x, y;
};

TEST(AlignmentResolve, PerDirection) {
  // Start and End follow the direction, while Left and Right do not: under Rtl, Start resolves to
  // End but Left stays Start. An axis left out acts as start, so Bottom alone under Rtl expects x
  // at End, and a horizontal value alone expects y at Start.
  const DirCase cases[] = {
      {h(HAlign::Start), Direction::Ltr, A::Start, A::Start},
      {h(HAlign::Start), Direction::Rtl, A::End, A::Start},
      {h(HAlign::Left), Direction::Rtl, A::Start, A::Start},
      {h(HAlign::Right), Direction::Rtl, A::End, A::Start},
      {h(HAlign::End), Direction::Rtl, A::Start, A::Start},
      {h(HAlign::End), Direction::Ltr, A::End, A::Start},
      {h(HAlign::Center), Direction::Rtl, A::Center, A::Start},
      {v(VAlign::Bottom), Direction::Rtl, A::End, A::End},
      {v(VAlign::Horizon), Direction::Ltr, A::Start, A::Center},
      {Alignment{HAlign::End, VAlign::Bottom}, Direction::Btt, A::Start, A::End},
      {Alignment{HAlign::Start, VAlign::Top}, Direction::Ttb, A::Start, A::Start},
  };
  for (const DirCase& c : cases) {
    Axes<A> r = resolve_alignment_dir(c.align, c.dir);
    // The alignment and direction are printed because one loop runs all rows and the values alone
    // would not tell which one failed.
    EXPECT_EQ(r.x, c.x) << alignment_repr(c.align) << " " << direction_name(c.dir);
    EXPECT_EQ(r.y, c.y) << alignment_repr(c.align) << " " << direction_name(c.dir);
  }
}

// The boolean says whether the language runs right to left, and it matters only while no direction
// is set.
TEST(AlignmentResolve, DirectionFromLanguage) {
  EXPECT_EQ(text_direction(std::nullopt, true), Direction::Rtl);
  EXPECT_EQ(text_direction(std::nullopt, false), Direction::Ltr);
  // A set direction wins over the language.
  EXPECT_EQ(text_direction(Direction::Ltr, true), Direction::Ltr);
  // Feeds the derived direction into the resolver: a right-to-left language alone moves Start to
  // the End side.
  EXPECT_EQ(resolve_axis_alignment_dir(HAlign::Start, text_direction(std::nullopt, true)), A::End);
}

TEST(AlignmentResolve, PositionInFreeSpace) {
  EXPECT_EQ(align_position(A::Start, 10), 0);
  EXPECT_EQ(align_position(A::Center, 10), 5);
  EXPECT_EQ(align_position(A::End, 10), 10);
  // Half of NaN would be NaN; the position is expected to be 0 instead.
  EXPECT_EQ(align_position(A::Center, std::numeric_limits<double>::quiet_NaN()), 0);
}

// A set rule of the alignment alone, as its property.
Styles align_rule(Alignment a) { return styles_push_property(Styles{}, align_property(a)); }
// Builds styles through the element's own set function, so arguments are parsed as they would be
// for a script's set rule. A failure becomes an exception carrying the first message, which ends
// the test with a readable reason.
Styles set_rule(std::string_view name, std::vector<Argument> items) {
  EngineContext engine;
  Arguments args = testing::args_of({});
  for (auto& i : items) args.items.push_back(std::move(i));
  auto s = table_element_kind("global", name)->record->set(engine, args);
  if (!s) throw std::runtime_error(s.error()[0].message.str());
  return *s;
}
// The counterpart of `set_rule` for constructing an element, with the same handling of errors.
Content make(std::string_view name, std::vector<Argument> items) {
  EngineContext engine;
  Arguments args = testing::args_of({});
  for (auto& i : items) args.items.push_back(std::move(i));
  auto c = table_element_kind("global", name)->record->construct(engine, args);
  if (!c) throw std::runtime_error(c.error()[0].message.str());
  return *c;
}
Argument pos(ScriptValue value) { return testing::positional_arg(std::move(value)); }
ScriptValue al(Alignment a) { return alignment_to_value(a); }
ScriptValue empty_body() { return ScriptValue(Content()); }

// Each axis folds on its own: the innermost style that sets an axis decides it, and an axis set
// nowhere falls back to Start or Top.
TEST(AlignSettings, FoldsAlongTheChain) {
  StyleCascade empty{};
  EXPECT_EQ(style_alignment(empty), (Alignment{HAlign::Start, VAlign::Top}));

  Styles bottom = align_rule(v(VAlign::Bottom));
  // Only the vertical axis is set, so the horizontal one still comes from the default.
  EXPECT_EQ(style_alignment(style_cascade_root(bottom)), (Alignment{HAlign::Start, VAlign::Bottom}));

  Styles top = align_rule(v(VAlign::Top));
  Styles center = align_rule(h(HAlign::Center));
  StyleCascade top_chain = style_cascade_root(top);  // the extended chain points to it
  StyleCascade center_in_top = style_cascade_extend(top_chain, center);
  // Neither rule sets both axes; the result takes Center from the inner rule and Top from the
  // outer one.
  EXPECT_EQ(style_alignment(center_in_top), (Alignment{HAlign::Center, VAlign::Top}));

  Styles both = align_rule(Alignment{HAlign::Right, VAlign::Horizon});
  EXPECT_EQ(style_alignment(style_cascade_extend(center_in_top, both)), (Alignment{HAlign::Right, VAlign::Horizon}));

  // An own one-axis value takes the other axis from the chain.
  Content own = make("align", {pos(al(h(HAlign::Center))), pos(empty_body())});
  EXPECT_EQ(align_alignment_in(own, style_cascade_root(bottom)), (Alignment{HAlign::Center, VAlign::Bottom}));
  // With no alignment of its own, the element takes Bottom from the chain and Start from the
  // default.
  Content unset = make("align", {pos(empty_body())});
  EXPECT_EQ(align_alignment_in(unset, style_cascade_root(bottom)), (Alignment{HAlign::Start, VAlign::Bottom}));

}

TEST(AlignSettings, MaterializeStoresTheFold) {
  Styles bottom = align_rule(v(VAlign::Bottom));
  // The body comes before the alignment here, the reverse of the previous test, and the arguments
  // are still told apart.
  Content c = make("align", {pos(empty_body()), pos(al(h(HAlign::Center)))});
  const TableElementKind* k = table_element_kind("global", "align");
  // Field 0 is the alignment. Reading it through the chain returns the fold without storing it,
  // which the plain `field` read afterwards confirms by still giving Center alone.
  auto fold = k->ops->field_in_cascade(content_payload(c), 0, style_cascade_root(bottom));
  ASSERT_TRUE(fold);
  EXPECT_EQ(cast_alignment(*fold).value(), (Alignment{HAlign::Center, VAlign::Bottom}));
  auto own = k->ops->field(content_payload(c), 0);
  ASSERT_TRUE(own);
  EXPECT_EQ(cast_alignment(*own).value(), h(HAlign::Center));

  // The next call writes into the payload through a `const_cast`, so the content must first stop
  // sharing it with other holders.
  content_make_unique(c);
  c.ops->fill_from_cascade(const_cast<void*>(content_payload(c)), style_cascade_root(bottom));
  auto filled = k->ops->field(content_payload(c), 0);
  ASSERT_TRUE(filled);
  // After filling, the plain read without any chain gives what the fold gave before.
  EXPECT_EQ(cast_alignment(*filled).value(), (Alignment{HAlign::Center, VAlign::Bottom}));
}

// Hiding comes from a style property that only code pushes, so both a chain without it and a set
// rule with no arguments must read as visible.
TEST(HideSettings, HiddenOnlyUnderItsProperty) {
  StyleCascade empty{};
  EXPECT_FALSE(style_hidden(empty));
  Styles hidden = styles_push_property(Styles{}, hidden_property());
  EXPECT_TRUE(style_hidden(style_cascade_root(hidden)));
  // No argument sets it: a set rule on hide stores nothing.
  EXPECT_FALSE(style_hidden(style_cascade_root(set_rule("hide", {}))));
}

// Checks the three sources in order of precedence, using values that make each one recognisable.
TEST(RepeatSettings, OwnValueThenChainThenDefault) {
  StyleCascade empty{};
  Content plain = make("repeat", {pos(empty_body())});
  EXPECT_TRUE(repeat_gap(plain, empty).is_zero());
  EXPECT_TRUE(repeat_justify(plain, empty));

  // Both values differ from the defaults of zero gap and true, so reading them back shows that
  // they came from the chain.
  Styles rule = set_rule("repeat", {named_arg("gap", ScriptValue(Length{abs_pt(3), Scalar(0.0)})),
                                    named_arg("justify", ScriptValue(false))});
  StyleCascade chain = style_cascade_root(rule);
  EXPECT_EQ(repeat_gap(plain, chain).abs.v, abs_pt(3).v);
  EXPECT_FALSE(repeat_justify(plain, chain));

  Content own = make("repeat", {pos(empty_body()), named_arg("gap", ScriptValue(Length{Scalar(0.0), Scalar(1.0)})),
                                named_arg("justify", ScriptValue(true))});
  // The element's gap replaces the chain's as a whole: the result is 0 absolute and 1 em, not the
  // chain's 3 pt plus 1 em.
  Length gap = repeat_gap(own, chain);
  EXPECT_EQ(gap.abs.v, 0);
  EXPECT_EQ(gap.em.v, 1);
  // True is also the default, but the chain says false, so this result can only come from the
  // element's own value.
  EXPECT_TRUE(repeat_justify(own, chain));
}

}  // namespace
}  // namespace setmark
