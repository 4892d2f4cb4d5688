// The layout-facing getters of move, scale, rotate and skew: the scale factor shorthand,
// defaults, set rules and the origin folded part by part.
#include "library/layout/transform_elements.hpp"

#include <gtest/gtest.h>

#include "library/foundations/cascade.hpp"
#include "library/foundations/styles.hpp"
#include "element_calls.hpp"

namespace setmark {
namespace {

using testing::construct_global;
using testing::named_arg;
using testing::percent_value;
using testing::pt_value;
using testing::set_rule_global;
using testing::positional_arg;
using testing::text_body;

// Angles are stored in radians, so 45 becomes about 0.785.
ScriptValue deg(double v) { return ScriptValue(Angle{Scalar{v * 3.14159265358979323846 / 180}}); }


// Turns a factor into text for comparison: no value means auto, a ratio prints as a percentage,
// and a length prints its absolute part only, so an em part would not show up here.
std::string scale_text(const std::optional<ScaleFactor>& f) {
  if (!f) return "auto";
  if (auto* r = std::get_if<Ratio>(&*f)) return fmt_ratio_percent(*r);
  return fmt_abs_pt(std::get<Length>(*f).abs);
}

TEST(TransformGetters, ScaleFactors) {
  // `own` holds the arguments of the element itself and `rule` those of a set rule around it; an
  // empty `rule` still makes a chain, just without entries.
  struct Case {
    std::string_view name;
    std::vector<Argument> own;
    std::vector<Argument> rule;
    std::string_view want;  // "x / y"
  };
  // The positional factor stands for both axes, and a named axis overrides it for that axis alone:
  // a factor of 50% with x at 200% gives 200% / 50%. An axis that neither the element nor the rule
  // sets reads as 100%, whereas an explicit auto stays auto.
  const Case cases[] = {
      {"factor for both", {positional_arg(percent_value(50)), positional_arg(text_body())}, {}, "50% / 50%"},
      {"explicit x wins over the factor",
       {positional_arg(percent_value(50)), named_arg("x", percent_value(200)), positional_arg(text_body())},
       {},
       "200% / 50%"},
      {"nothing: the default", {positional_arg(text_body())}, {}, "100% / 100%"},
      {"factor after the body", {positional_arg(text_body()), positional_arg(percent_value(-100))}, {},
       "-100% / -100%"},
      {"auto and a length",
       {named_arg("x", ScriptValue::auto_()), named_arg("y", pt_value(20)), positional_arg(text_body())},
       {},
       "auto / 20pt"},
      {"set rule factor", {positional_arg(text_body())}, {positional_arg(percent_value(30))}, "30% / 30%"},
      {"set rule y only", {positional_arg(text_body())}, {named_arg("y", percent_value(20))}, "100% / 20%"},
  };
  for (const Case& c : cases) {
    Content scale = construct_global("scale", c.own);
    Styles rule = set_rule_global("scale", c.rule);
    StyleCascade chain = style_cascade_root(rule);
    EXPECT_EQ(scale_text(scale_x(scale, chain)) + " / " + scale_text(scale_y(scale, chain)), c.want) << c.name;
    // No row sets reflow, so it must keep its default whatever the factors are.
    EXPECT_FALSE(scale_reflow(scale, chain)) << c.name;
  }
}

TEST(TransformGetters, OriginFoldsPartByPart) {
  const Alignment left = Alignment::horizontal(HAlign::Left);
  const Alignment top = Alignment::vertical(VAlign::Top);
  const Alignment bottom_right{HAlign::Right, VAlign::Bottom};
  // The two rules are nested, with `inner_rule` closest to the element.
  struct Case {
    std::string_view name;
    std::vector<Argument> own;
    std::vector<Argument> inner_rule;
    std::vector<Argument> outer_rule;
    Alignment want;
  };
  // The horizontal and vertical parts are looked up separately, each from the element, then the
  // inner rule, then the outer rule, then center or horizon. With left inside and top outside the
  // result is left + top; an own left alone still gets horizon from the default.
  const Case cases[] = {
      {"nothing set", {}, {}, {}, Alignment{HAlign::Center, VAlign::Horizon}},
      {"own top, rule left", {named_arg("origin", alignment_to_value(top))},
       {named_arg("origin", alignment_to_value(left))}, {},
       Alignment{HAlign::Left, VAlign::Top}},
      {"own with both parts ignores rules", {named_arg("origin", alignment_to_value(bottom_right))},
       {named_arg("origin", alignment_to_value(left))}, {named_arg("origin", alignment_to_value(top))}, bottom_right},
      {"inner rule left over outer rule top", {}, {named_arg("origin", alignment_to_value(left))},
       {named_arg("origin", alignment_to_value(top))}, Alignment{HAlign::Left, VAlign::Top}},
      {"own left only", {named_arg("origin", alignment_to_value(left))}, {}, {},
       Alignment{HAlign::Left, VAlign::Horizon}},
  };
  for (const Case& c : cases) {
    // The three elements must fold their origin alike, so each row runs once for each of them.
    for (std::string_view name : {"rotate", "scale", "skew"}) {
      std::vector<Argument> own = c.own;
      // The row is const, so its arguments are copied before the required body is added after the
      // optional origin.
      own.push_back(positional_arg(text_body()));
      Content e = construct_global(name, own);
      Styles outer = set_rule_global(name, c.outer_rule);
      Styles inner = set_rule_global(name, c.inner_rule);
      // Kept in a named variable because the extended chain links back to it and is read further
      // down.
      StyleCascade outer_chain = style_cascade_root(outer);
      StyleCascade chain = style_cascade_extend(outer_chain, inner);
      // Any name other than rotate and scale ends up at the skew getter, so a further element in
      // the loop needs its own branch here.
      Alignment got = name == "rotate" ? rotate_origin(e, chain)
                      : name == "scale" ? scale_origin(e, chain)
                                        : skew_origin(e, chain);
      EXPECT_EQ(alignment_repr(got), alignment_repr(c.want)) << c.name << " (" << name << ")";
    }
  }
}

TEST(TransformGetters, AnglesDisplacementAndReflow) {
  // The rule sets reflow alone, so the angle must still read as its default of 0 while reflow
  // comes from the chain.
  Styles rule = set_rule_global("rotate", {named_arg("reflow", ScriptValue(true))});
  StyleCascade chain = style_cascade_root(rule);
  Content unset = construct_global("rotate", {positional_arg(text_body())});
  EXPECT_EQ(rotate_angle(unset, chain).rad.v, 0.0);
  EXPECT_TRUE(rotate_reflow(unset, chain));
  // The angle may stand after the body.
  Content own = construct_global("rotate", {positional_arg(text_body()), positional_arg(deg(45))});
  EXPECT_NEAR(rotate_angle(own, chain).rad.v, deg(45).as<Angle>().rad.v, 1e-12);

  Styles none;
  StyleCascade empty = style_cascade_root(none);
  // Only `ay` is given; `ax` stays at 0, which shows that the two angles do not share a value.
  Content skew = construct_global("skew", {named_arg("ay", deg(10)), positional_arg(text_body())});
  EXPECT_EQ(skew_ax(skew, empty).rad.v, 0.0);
  EXPECT_NEAR(skew_ay(skew, empty).rad.v, deg(10).as<Angle>().rad.v, 1e-12);
  EXPECT_FALSE(skew_reflow(skew, empty));

  // The rule gives dy and the element gives dx. Both must survive: the element's own dx does not
  // hide the rule's dy.
  Styles move_rule = set_rule_global("move", {named_arg("dy", percent_value(10))});
  StyleCascade move_chain = style_cascade_root(move_rule);
  Content move = construct_global("move", {named_arg("dx", pt_value(5)), positional_arg(text_body())});
  EXPECT_EQ(fmt_abs_pt(move_dx(move, move_chain).abs.abs), "5pt");
  EXPECT_EQ(fmt_ratio_percent(move_dy(move, move_chain).rel), "10%");
  // A dy of 10% is a pure ratio, so its absolute part stays 0.
  EXPECT_EQ(move_dy(move, move_chain).abs.abs.v, 0.0);
}

}  // namespace
}  // namespace setmark
