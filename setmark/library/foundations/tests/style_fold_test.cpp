// Folds of element fields through the style cascade.
#include "library/foundations/style_fold.hpp"

#include <gtest/gtest.h>

#include "library/foundations/repr.hpp"
#include "content_test_support.hpp"

namespace setmark {
namespace {

const ElementRecord& rec() { return testing::TestBox::record(); }

// Gives one field several values in order, the last one innermost. The tests store arrays,
// integers, booleans and lengths under the same field id, so the type asked for in the fold must
// match the one pushed.
template <class T>
Styles list_of(std::initializer_list<T> values, std::uint8_t field = 3) {
  Styles s;
  for (const T& v : values) s = styles_push_property(std::move(s), make_property(rec(), field, v));
  return s;
}

TEST(StyleFold, InnermostFirstWithTheDefaultOutermost) {
  // Outer list: 1 then 2; inner list: 3. Innermost first: own, 3, 2, 1, default.
  Styles outer = list_of<Array>({Array{ScriptValue(1)}, Array{ScriptValue(2)}});
  Styles inner = list_of<Array>({Array{ScriptValue(3)}});
  StyleCascade root = style_cascade_root(outer);
  StyleCascade chain = style_cascade_extend(root, inner);
  std::optional<Array> own = Array{ScriptValue(4)};
  // The fold function receives the inner value first and the result so far second. Starting from
  // the default (0), the values 1, 2, 3 and finally the own 4 are each put behind what is there,
  // which gives (0, 1, 2, 3, 4).
  auto concat = [](const Array& i, Array o) { return fold_concat(i, std::move(o)); };
  Array got = style_fold<Array>(chain, rec(), 3, own, concat, [] { return Array{ScriptValue(0)}; });
  EXPECT_EQ(repr_value(ScriptValue(got)), "(0, 1, 2, 3, 4)");
  // Nothing set: the default alone.
  StyleCascade empty;
  EXPECT_EQ(repr_value(ScriptValue(style_fold<Array>(empty, rec(), 3, std::nullopt, concat,
                                                     [] { return Array{}; }))),
            "()");
}

TEST(StyleFold, OnlyTheRequestedFieldTakesPart) {
  Styles s = list_of<std::int64_t>({5});
  // The 100 sits under field 4 between the two values of field 3. The fold gives 0 + 5 + 7 = 12;
  // letting the neighbour in would give 112.
  s = styles_push_property(std::move(s), make_property(rec(), 4, std::int64_t(100)));
  s = styles_push_property(std::move(s), make_property(rec(), 3, std::int64_t(7)));
  StyleCascade chain = style_cascade_root(s);
  EXPECT_EQ(style_fold<std::int64_t>(chain, rec(), 3, std::nullopt, fold_count_sum, [] { return std::int64_t(0); }),
            12);
  // The sum wraps around on overflow; a plain signed addition would be undefined here.
  EXPECT_EQ(fold_count_sum(INT64_MAX, 1), INT64_MIN);
}

TEST(StyleFold, TogglesAndParts) {
  Styles s = list_of<bool>({true, true, true});
  StyleCascade chain = style_cascade_root(s);
  // A true flips what lies outside it: false becomes true, false, true over the three entries, and
  // an own true in the next check flips it once more.
  EXPECT_TRUE(style_fold<bool>(chain, rec(), 3, std::nullopt, fold_toggle, [] { return false; }));
  EXPECT_FALSE(style_fold<bool>(chain, rec(), 3, std::optional<bool>(true), fold_toggle, [] { return false; }));
  std::array<std::optional<int>, 4> inner{1, std::nullopt, 3, std::nullopt};
  std::array<std::optional<int>, 4> outer{9, 8, std::nullopt, std::nullopt};
  // Slots are folded one by one: the inner 1 hides the 9, the outer 8 fills a gap, and a slot
  // empty on both sides stays empty.
  auto folded = fold_parts(inner, outer);
  EXPECT_EQ(folded[0], 1);
  EXPECT_EQ(folded[1], 8);
  EXPECT_EQ(folded[2], 3);
  EXPECT_FALSE(folded[3]);
}

TEST(StyleFold, TextSizeScalesByTheInnerEmPart) {
  Length pt11{Scalar{11 * kUnitsPerPt}, Scalar{0}};
  Length em2{Scalar{0}, Scalar{2}};
  Length mixed{Scalar{1 * kUnitsPerPt}, Scalar{0.5}};
  EXPECT_EQ(fold_text_size(em2, pt11).abs.v, 22 * kUnitsPerPt);
  EXPECT_EQ(fold_text_size(em2, pt11).em.v, 0);
  // The inner em part multiplies both parts of the outer size: 1pt + 0.5 × 10pt = 6pt, and 0.5 ×
  // 3em = 1.5em.
  Length m = fold_text_size(mixed, Length{Scalar{10 * kUnitsPerPt}, Scalar{3}});
  EXPECT_EQ(m.abs.v, 6 * kUnitsPerPt);
  EXPECT_EQ(m.em.v, 1.5);
  Length inf{Scalar{0}, Scalar{INFINITY}};
  Length zero{Scalar{0}, Scalar{0}};
  // The fold has to turn that product into 0, since a NaN would spread into the sizes folded on
  // top of it.
  EXPECT_EQ(fold_text_size(inf, zero).abs.v, 0);  // inf × 0 is no number
  // Through the cascade: 2em inside 11pt is 22pt.
  Styles s = list_of<Length>({pt11, em2});
  StyleCascade chain = style_cascade_root(s);
  // The 11pt entry has no em part and so replaces the default outright; the 2em entry then doubles
  // it.
  Length size = style_fold<Length>(chain, rec(), 3, std::nullopt, fold_text_size,
                                   [] { return Length{Scalar{11 * kUnitsPerPt}, Scalar{0}}; });
  EXPECT_EQ(size.abs.v, 22 * kUnitsPerPt);
}

}  // namespace
}  // namespace setmark
