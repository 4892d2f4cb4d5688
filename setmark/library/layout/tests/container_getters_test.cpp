// The layout-facing getters of box and block: own value, set rules, defaults, folded
// per-side values and strokes, em parts resolved at the text size, and the baseline shift.
#include "library/layout/container.hpp"

#include <gtest/gtest.h>

#include "library/foundations/cascade.hpp"
#include "element_calls.hpp"

namespace setmark {
namespace {

using testing::construct_global;
using testing::named_arg;
using testing::percent_value;
using testing::pt_value;
using testing::set_rule_global;

// Passed to the getters as the way to find the text size. It ignores the styles, so em parts
// resolve to fixed numbers: 0.5em becomes 5pt.
Length text_size_10pt(const StyleCascade&) { return Length{abs_pt(10), Scalar{0.0}}; }

// A length with no absolute part, so whatever points show up after resolving come from the text
// size.
ScriptValue em(double v) { return ScriptValue(Length{Scalar{0.0}, Scalar{v}}); }
ScriptValue red() { return ScriptValue(Color{3, {1.0f, 0.0f, 0.0f, 1.0f}}); }


// "auto", "<ratio>% + <abs>pt + <em>em" or "<fr>fr".
std::string size_text(const Relative& r) {
  // The em part is printed even when zero, so a length that was not resolved stands out.
  // std::to_string writes six decimals, hence "0.000000em" in the expected texts.
  return fmt_ratio_percent(r.rel) + " + " + fmt_abs_pt(r.abs.abs) + " + " + std::to_string(r.abs.em.v) + "em";
}
// An empty Sizing means auto; otherwise it holds either a fraction or a relative length.
std::string size_text(const Sizing& s) {
  if (!s) return "auto";
  if (auto* f = std::get_if<Fraction>(&*s)) return std::to_string(f->v.v) + "fr";
  return size_text(std::get<Relative>(*s));
}
std::string size_text(const std::optional<Relative>& r) { return r ? size_text(*r) : "auto"; }
template <class T>
std::string show_parts(const std::array<std::optional<T>, 4>& parts) {
  // Missing entries print as "unset" to set them apart from a zero length. Sides come in the order
  // left, top, right, bottom, and corners run from top-left through top-right and bottom-right to
  // bottom-left.
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " | ") + (p ? size_text(*p) : std::string("unset"));
  return out;
}

TEST(ContainerGetters, DefaultsWithNothingSet) {
  Styles none;
  StyleCascade chain = style_cascade_root(none);
  Content box = construct_global("box", {});
  EXPECT_EQ(size_text(box_width(box, chain)), "auto");
  EXPECT_EQ(size_text(box_height(box, chain)), "auto");
  // Unlike the sizes, the baseline defaults to a zero length and not to auto.
  EXPECT_EQ(size_text(box_baseline(box, chain, text_size_10pt)), "0% + 0pt + 0.000000em");
  EXPECT_FALSE(box_fill(box, chain));
  EXPECT_EQ(show_parts(box_inset(box, chain, text_size_10pt)), "unset | unset | unset | unset");
  EXPECT_EQ(show_parts(box_radius(box, chain, text_size_10pt)), "unset | unset | unset | unset");
  for (const auto& side : box_stroke(box, chain, text_size_10pt)) EXPECT_FALSE(side);
  EXPECT_FALSE(box_clip(box, chain));
  EXPECT_FALSE(box_body(box, chain));

  Content block = construct_global("block", {});
  EXPECT_EQ(size_text(block_width(block, chain)), "auto");
  EXPECT_EQ(size_text(block_height(block, chain)), "auto");
  EXPECT_TRUE(block_breakable(block, chain));
  // This variant takes no element and reads the setting from the styles alone, so it must agree
  // with the block getter when nothing is set.
  EXPECT_TRUE(block_breakable_in_styles(chain));
  EXPECT_EQ(size_text(block_above(block, chain)), "auto");
  EXPECT_EQ(size_text(block_below(block, chain)), "auto");
  EXPECT_FALSE(block_sticky(block, chain));
  EXPECT_FALSE(block_clip(block, chain));
  EXPECT_FALSE(block_body(block, chain));
}

TEST(ContainerGetters, OwnValueOverSetRuleOverDefault) {
  // The own arguments go to the element and the rule arguments to a set rule around it. The reader
  // is a plain function pointer, so its lambdas cannot capture anything.
  struct Case {
    std::string_view name;
    std::vector<Argument> own;
    std::vector<Argument> rule;
    std::string (*read)(const Content&, const StyleCascade&);
    std::string_view want;
  };
  // Spacing fills above and below, but a more specific key wins: spacing 2em with above 1em gives
  // 1em above and 2em below. Those two getters take no text size, so their em parts stay
  // unresolved, while outset turns 0.5em into 5pt. For the inset, the own left of 1pt folds over
  // the rule's 2pt, which remains on the other three sides.
  const Case cases[] = {
      {"spacing gives both", {named_arg("spacing", em(2)), named_arg("above", em(1))}, {},
       [](const Content& c, const StyleCascade& s) { return size_text(block_above(c, s)) + " / " + size_text(block_below(c, s)); },
       "0% + 0pt + 1.000000em / 0% + 0pt + 2.000000em"},
      {"spacing auto", {named_arg("spacing", ScriptValue::auto_())}, {},
       [](const Content& c, const StyleCascade& s) { return size_text(block_above(c, s)) + " / " + size_text(block_below(c, s)); },
       "auto / auto"},
      {"set rule reaches an unset field", {}, {named_arg("breakable", ScriptValue(false))},
       [](const Content& c, const StyleCascade& s) { return std::string(block_breakable(c, s) ? "yes" : "no"); },
       "no"},
      {"own value wins", {named_arg("breakable", ScriptValue(true))}, {named_arg("breakable", ScriptValue(false))},
       [](const Content& c, const StyleCascade& s) { return std::string(block_breakable(c, s) ? "yes" : "no"); },
       "yes"},
      {"fractional height", {named_arg("height", ScriptValue(Fraction{Scalar{1.0}}))}, {},
       [](const Content& c, const StyleCascade& s) { return size_text(block_height(c, s)); }, "1.000000fr"},
      {"width from the rule", {}, {named_arg("width", percent_value(50))},
       [](const Content& c, const StyleCascade& s) { return size_text(block_width(c, s)); }, "50% + 0pt + 0.000000em"},
      {"inset folds side by side", {named_arg("inset", [] {
         Dictionary d;
         d.insert(Str("left"), pt_value(1));
         return ScriptValue(d);
       }())}, {named_arg("inset", pt_value(2))},
       [](const Content& c, const StyleCascade& s) { return show_parts(block_inset(c, s, text_size_10pt)); },
       "0% + 1pt + 0.000000em | 0% + 2pt + 0.000000em | 0% + 2pt + 0.000000em | 0% + 2pt + 0.000000em"},
      {"outset em resolved", {named_arg("outset", em(0.5))}, {},
       [](const Content& c, const StyleCascade& s) { return show_parts(block_outset(c, s, text_size_10pt)); },
       "0% + 5pt + 0.000000em | 0% + 5pt + 0.000000em | 0% + 5pt + 0.000000em | 0% + 5pt + 0.000000em"},
      {"radius from the rule, per corner", {}, {named_arg("radius", [] {
         Dictionary d;
         // Top covers both top corners and beats left at top-left, so left shows just at
         // bottom-left. Bottom-right has no matching key and stays unset.
         d.insert(Str("top"), pt_value(1));
         d.insert(Str("left"), pt_value(2));
         return ScriptValue(d);
       }())},
       [](const Content& c, const StyleCascade& s) { return show_parts(block_radius(c, s, text_size_10pt)); },
       "0% + 1pt + 0.000000em | 0% + 1pt + 0.000000em | unset | 0% + 2pt + 0.000000em"},
      {"sticky", {named_arg("sticky", ScriptValue(true))}, {},
       [](const Content& c, const StyleCascade& s) { return std::string(block_sticky(c, s) ? "yes" : "no"); }, "yes"},
  };
  for (const Case& c : cases) {
    Content block = construct_global("block", c.own);
    Styles rule = set_rule_global("block", c.rule);
    StyleCascade chain = style_cascade_root(rule);
    EXPECT_EQ(c.read(block, chain), c.want) << c.name;
  }
}

TEST(ContainerGetters, BoxSizesBaselineAndBody) {
  // The width comes from the rule alone, while baseline, height and body are the element's own, so
  // one read covers both sources.
  Styles rule = set_rule_global("box", {named_arg("width", ScriptValue(Fraction{Scalar{2.0}}))});
  StyleCascade chain = style_cascade_root(rule);
  Content box = construct_global("box", {named_arg("baseline", em(1)), named_arg("height", pt_value(3)),
                             testing::positional_arg(ScriptValue(Str("x")))});
  EXPECT_EQ(size_text(box_width(box, chain)), "2.000000fr");
  EXPECT_EQ(size_text(box_height(box, chain)), "0% + 3pt + 0.000000em");
  // 1em at a 10pt text size becomes 10pt, and the em part drops to zero.
  EXPECT_EQ(size_text(box_baseline(box, chain, text_size_10pt)), "0% + 10pt + 0.000000em");
  EXPECT_TRUE(box_body(box, chain));
}

TEST(ContainerGetters, StrokesFoldPartByPartAndResolve) {
  // The own 0.5em thickness over the rule's red paint: both parts, the thickness absolute.
  Styles rule = set_rule_global("box", {named_arg("stroke", red())});
  StyleCascade chain = style_cascade_root(rule);
  Content box = construct_global("box", {named_arg("stroke", em(0.5))});
  for (const auto& side : box_stroke(box, chain, text_size_10pt)) {
    // The outer optional says whether the side is set, the inner one whether it is a stroke or
    // none. Both must hold before the double dereference below.
    ASSERT_TRUE(side && *side);
    const Stroke& s = **side;
    ASSERT_TRUE(s.thickness);
    EXPECT_EQ(fmt_abs_pt(s.thickness->abs), "5pt");
    // The em part must be cleared after resolving, or a later resolve would add the 5pt a second
    // time.
    EXPECT_EQ(s.thickness->em.v, 0.0);
    EXPECT_TRUE(s.paint);
  }
  // An own none on a side beats the outer stroke; an unset side takes it.
  Dictionary d;
  d.insert(Str("left"), ScriptValue::none());
  Content left_none = construct_global("box", {named_arg("stroke", ScriptValue(d))});
  auto sides = box_stroke(left_none, chain, text_size_10pt);
  // Index 0 is the left side. It is set, but to none, which the next line checks; an unset side
  // would have taken the red stroke from the rule.
  ASSERT_TRUE(sides[0]);
  EXPECT_FALSE(*sides[0]);
  ASSERT_TRUE(sides[1] && *sides[1]);
  EXPECT_TRUE((*sides[1])->paint);
}

TEST(ContainerGetters, BaselineShift) {
  struct Case {
    Relative baseline;
    std::optional<double> want_pt;  // the frame's baseline afterwards; nothing: left unset
  };
  // A positive shift lifts the baseline from the frame's bottom edge: 40% of 20pt is 8pt, and 20 -
  // 8 = 12. A negative one lowers it past the edge: 20 + 2 = 22. A zero shift leaves the frame's
  // baseline unset instead of writing 20.
  const Case cases[] = {
      {Relative{Ratio{Scalar{0.4}}, Length{}}, 12.0},               // 40% of 20pt up from the bottom
      {Relative{Ratio{Scalar{0.0}}, Length{abs_pt(0), Scalar{0.0}}}, std::nullopt},
      {Relative{Ratio{Scalar{0.0}}, Length{abs_pt(-2), Scalar{0.0}}}, 22.0},
  };
  for (const Case& c : cases) {
    // The call changes the frame in place, so each case starts from a fresh one.
    Frame f = frame_soft({abs_pt(10), abs_pt(20)});
    box_apply_baseline(f, c.baseline);
    if (!c.want_pt) {
      EXPECT_FALSE(f.baseline);
    } else {
      // ASSERT_TRUE leaves the test on failure, which keeps the next line from reading an empty
      // optional.
      ASSERT_TRUE(f.baseline);
      EXPECT_DOUBLE_EQ(abs_to_pt(*f.baseline), *c.want_pt);
    }
  }
}

TEST(ContainerGetters, OtherKindIsFatal) {
  Styles none;
  StyleCascade chain = style_cascade_root(none);
  // A block has a clip setting too, yet the box getter refuses it: the getters are bound to their
  // element kind and not to the field name.
  EXPECT_THROW(box_clip(construct_global("block", {}), chain), FatalError);
}

}  // namespace
}  // namespace setmark
