// Page and page-break settings as page layout reads them from a style chain.
#include <gtest/gtest.h>

#include "library/foundations/cascade.hpp"
#include "library/foundations/context.hpp"
#include "library/layout/element_page.hpp"
#include "element_args.hpp"

namespace setmark {
namespace {

using testing::args_of;
using testing::named_arg;

// Stand-alone text size resolvers that ignore the chain, so em lengths in the tests below resolve
// against a known size.
Length text_12pt(const StyleCascade&) { return Length{Scalar(12 * kUnitsPerPt), Scalar(0.0)}; }
Length text_10pt(const StyleCascade&) { return Length{Scalar(10 * kUnitsPerPt), Scalar(0.0)}; }

// Runs the page set rule on the given arguments. A refused rule throws with the message of its
// first diagnostic, which fails the test at once instead of leaving it with empty styles.
Styles page_rule(std::initializer_list<Argument> items) {
  EngineContext engine;
  Arguments args = args_of(items);
  auto s = page_set_rule(engine, args);
  if (!s) throw std::runtime_error(s.error()[0].message.str());
  return *s;
}

TEST(PageSettings, Lengths) {
  StyleCascade empty{};
  // The defaults are compared in raw layout units, not in points.
  EXPECT_EQ(page_width_in_styles(empty, &text_12pt)->abs.v, 75600.0);
  EXPECT_EQ(page_height_in_styles(empty, &text_12pt)->abs.v, 106920.0);
  EXPECT_FALSE(page_flipped_in_styles(empty));

  Styles em = page_rule({named_arg("width", em_value(10)), named_arg("height", ScriptValue::auto_())});
  StyleCascade chain = style_cascade_root(em);
  std::optional<Length> w = page_width_in_styles(chain, &text_12pt);
  ASSERT_TRUE(w);
  // 10em at 12pt becomes 120pt, and the em part must be gone afterwards so that it is not resolved
  // a second time.
  EXPECT_EQ(w->abs.v, 120 * kUnitsPerPt);
  EXPECT_EQ(w->em.v, 0.0);
  // An explicit auto height reads as no value, unlike an unset height, which gives the default
  // checked above.
  EXPECT_FALSE(page_height_in_styles(chain, &text_12pt));

  Relative dflt = page_header_ascent_in_styles(empty, &text_10pt);
  EXPECT_EQ(dflt.rel.v.v, 0.3);
  EXPECT_EQ(dflt.abs.abs.v, 0.0);
  Styles asc =
      page_rule({named_arg("header-ascent", relative_value(0.2, 0, 1)), named_arg("footer-descent", pt_value(4))});
  StyleCascade a = style_cascade_root(asc);
  Relative h = page_header_ascent_in_styles(a, &text_10pt);
  EXPECT_EQ(h.rel.v.v, 0.2);
  // The value is 20% + 0pt + 1em: the em turns into 10pt while the ratio stays, since it is
  // relative to something other than the text size.
  EXPECT_EQ(h.abs.abs.v, 10 * kUnitsPerPt);
  EXPECT_EQ(h.abs.em.v, 0.0);
  EXPECT_EQ(page_footer_descent_in_styles(a, &text_10pt).abs.abs.v, 4 * kUnitsPerPt);
}

TEST(PageSettings, MarginsFoldSideBySide) {
  Styles outer = page_rule({named_arg("margin", pt_value(10))});
  Dictionary left;
  left.insert(Str("left"), pt_value(20));
  Styles inner = page_rule({named_arg("margin", ScriptValue(left))});
  // A chain links to its outer chain, so the root must outlive it.
  StyleCascade root = style_cascade_root(outer);
  StyleCascade chain = style_cascade_extend(root, inner);
  Margin m = page_margin_in_styles(chain);
  // Index 0 is the left side. The inner rule sets only that one to 20pt, and the other three keep
  // 10pt from the outer rule.
  const double want[] = {20, 10, 10, 10};
  for (std::size_t i = 0; i < 4; ++i) {
    // A side may be missing, or present without a value, so both levels are checked before the
    // dereference below.
    ASSERT_TRUE(m.sides[i] && m.sides[i]->value) << i;
    EXPECT_EQ(m.sides[i]->value->abs.abs.v, want[i] * kUnitsPerPt) << i;
  }
}

TEST(PageSettings, FillAndBreaks) {
  StyleCascade empty{};
  EXPECT_TRUE(page_fill_in_styles(empty).is_auto());
  // Auto and none both give no paint; only an actual color does, as the red rule shows.
  EXPECT_FALSE(clone_page_fill_paint(page_fill_in_styles(empty)));
  Styles none = page_rule({named_arg("fill", ScriptValue::none())});
  EXPECT_FALSE(clone_page_fill_paint(page_fill_in_styles(style_cascade_root(none))));
  Styles red = page_rule({named_arg("fill", ScriptValue(Color{3, {1, 0, 0, 1}}))});
  EXPECT_TRUE(clone_page_fill_paint(page_fill_in_styles(style_cascade_root(red))));
  EXPECT_TRUE(page_numbering_in_styles(empty).is<NoneValue>());
  EXPECT_FALSE(page_background_in_styles(empty));
  EXPECT_TRUE(page_header_in_styles(empty).is_auto());

  // The second argument is the element's own value: nullopt falls back to the chain and then to
  // the default, while a given value is used directly.
  EXPECT_FALSE(pagebreak_weak_in_styles(empty, std::nullopt));
  EXPECT_TRUE(pagebreak_weak_in_styles(empty, true));
  EXPECT_FALSE(pagebreak_to_in_styles(empty, std::nullopt));
  EXPECT_EQ(pagebreak_to_in_styles(empty, std::optional<Str>(Str("odd"))), PageParity::Odd);
  EngineContext engine;
  Arguments args = args_of({named_arg("to", ScriptValue("even"))});
  auto s = PagebreakElem::record().set(engine, args);
  ASSERT_TRUE(s);
  StyleCascade chain = style_cascade_root(*s);
  EXPECT_EQ(pagebreak_to_in_styles(chain, std::nullopt), PageParity::Even);
  // Unlike the plain nullopt above, which lets the rule's even through, an empty optional of Str
  // is an explicit none and hides the rule.
  EXPECT_EQ(pagebreak_to_in_styles(chain, std::optional<Str>()), std::nullopt);  // own none wins
  EXPECT_FALSE(pagebreak_boundary_in_styles(chain, std::nullopt));
}

}  // namespace
}  // namespace setmark
