// Set rules of elements whose settable fields are positional (align's alignment,
// rotate's angle, columns' count, a container's body): the set rule takes them as
// construction does, and the getters read them through the chain.
#include <gtest/gtest.h>

#include "element_calls.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/container.hpp"
#include "library/layout/transform_elements.hpp"

namespace setmark {
namespace {

using testing::named_arg;
using testing::positional_arg;
using testing::text_body;

constexpr double kPi = 3.14159265358979323846;

TEST(SetPositional, AlignmentOfAlign) {
  Styles rule = testing::set_rule_global("align", {positional_arg(alignment_to_value(Alignment::vertical(VAlign::Bottom)))});
  StyleCascade chain = style_cascade_root(rule);
  Content plain = testing::construct_global("align", {positional_arg(text_body())});
  EXPECT_EQ(alignment_repr(align_alignment_in(plain, chain)), "start + bottom");
  // The element's own horizontal part folds over the rule's vertical one.
  Content own = testing::construct_global(
      "align", {positional_arg(alignment_to_value(Alignment::horizontal(HAlign::Right))), positional_arg(text_body())});
  EXPECT_EQ(alignment_repr(align_alignment_in(own, chain)), "right + bottom");
}

TEST(SetPositional, AngleOfRotateFoundByItsKind) {
  Styles rule = testing::set_rule_global("rotate", {positional_arg(ScriptValue(Angle{Scalar{kPi / 4}}))});
  StyleCascade chain = style_cascade_root(rule);
  Content plain = testing::construct_global("rotate", {positional_arg(text_body())});
  EXPECT_DOUBLE_EQ(rotate_angle(plain, chain).rad.v, kPi / 4);
  // A value of another kind is no angle: it stays and the caller refuses it.
  EngineContext engine;
  Arguments args = testing::args_from({positional_arg(testing::pt_value(1))});
  auto s = layout_element_kind("global", "rotate").record->set(engine, args);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(styles_entries(*s).size(), 0u);
  EXPECT_EQ(args.items.size(), 1u);
}

TEST(SetPositional, DefaultBodyOfABox) {
  Styles rule = testing::set_rule_global("box", {positional_arg(ScriptValue(Str("d")))});
  StyleCascade chain = style_cascade_root(rule);
  Content empty = testing::construct_global("box", {});
  auto b = box_body(empty, chain);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(content_plain_text(*b).str(), "d");
}

}  // namespace
}  // namespace setmark
