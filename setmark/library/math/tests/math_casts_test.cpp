// Math delimiters and matrix augmentation.
#include "library/math/math_casts.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// A symbol made of one character, with the remaining parts of Symbol left empty.
ScriptValue sym(char32_t c) { return ScriptValue(Symbol{Symbol::Form::Single, c, {}, nullptr}); }

// Covers both layers of the cast: the type and length of the value, then the class of the
// character. "()" fails on its length although both of its characters are valid delimiters, while
// "a", "/" and "+" pass the length check and fail on their class.
TEST(MathDelimiterCast, Cases) {
  struct Case {
    ScriptValue value;
    std::string result;  // the delimiter, "none", or the error
  };
  const Case cases[] = {
      {ScriptValue(NoneValue{}), "none"},
      {str_value("("), "("},
      {str_value("]"), "]"},
      {sym(U'|'), "|"},
      {sym(U'\u27E8'), "\u27E8"},
      {str_value("\u2016"), "\u2016"},
      {str_value("a"), "invalid delimiter: \"a\""},
      {str_value("/"), "invalid delimiter: \"/\""},
      {sym(U'+'), "invalid delimiter: \"+\""},
      {str_value("()"), "expected exactly one character"},
      {str_value(""), "expected exactly one character"},
      {int_value(1), "expected none, symbol, or string, found integer"},
      {ScriptValue(AutoValue{}), "expected none, symbol, or string, found auto"},
  };
  for (const Case& c : cases) {
    auto r = cast_math_delimiter(c.value);
    std::string got;
    // The result is an optional inside an expected, so the error is ruled out first and none
    // second; only then is `**r` a character.
    if (!r) got = r.error().message.str();
    else if (!*r) got = "none";
    else {
      // Turns the code point back into text, so that it can be compared with the literals in the
      // table.
      Str t;
      t.push_char(**r);
      got = t.str();
    }
    EXPECT_EQ(got, c.result) << show(c.value);
  }
}

TEST(AugmentOffsetsCast, Cases) {
  // A lone int becomes a list of one, and negative offsets keep their sign.
  EXPECT_EQ(*cast_augment_offsets(int_value(-1)), std::vector<std::int64_t>{-1});
  EXPECT_EQ(*cast_augment_offsets(array_of({int_value(1), int_value(-2), int_value(3)})), (std::vector<std::int64_t>{1, -2, 3}));
  EXPECT_TRUE(cast_augment_offsets(array_of({}))->empty());
  // The first bad entry decides the message: "x" is reported and the float after it is not.
  EXPECT_EQ(cast_outcome(cast_augment_offsets(array_of({int_value(1), str_value("x"), ScriptValue(1.5)}))),
            "expected integer, found string");
  EXPECT_EQ(cast_outcome(cast_augment_offsets(ScriptValue(1.0))), "expected integer or array, found float");
}

// A stroke of two optional parts, folded part by part.
struct ToyStroke {
  std::optional<int> thickness, paint;
  friend bool operator==(const ToyStroke&, const ToyStroke&) = default;
};
// Inner parts win and the outer fills just the gaps: {1, unset} over {3, 7} gives {1, 7}.
ToyStroke fold_toy(ToyStroke inner, const ToyStroke& outer) {
  if (!inner.thickness) inner.thickness = outer.thickness;
  if (!inner.paint) inner.paint = outer.paint;
  return inner;
}

TEST(AugmentFold, Cases) {
  using A = Augment<ToyStroke>;
  const A lines_auto{{1}, {2, -1}, std::nullopt};
  const A outer{{9}, {9}, ToyStroke{3, 7}};
  // An auto inner stroke takes over the whole outer stroke, while the lines stay {1} and {2, -1}
  // instead of the outer's 9s.
  A r = fold_augment(lines_auto, outer, fold_toy);
  EXPECT_EQ(r.hline, std::vector<std::int64_t>{1});
  EXPECT_EQ(r.vline, (std::vector<std::int64_t>{2, -1}));
  EXPECT_EQ(r.stroke, (ToyStroke{3, 7}));

  A inner_thin{{}, {1}, ToyStroke{1, std::nullopt}};
  EXPECT_EQ(fold_augment(inner_thin, outer, fold_toy).stroke, (ToyStroke{1, 7}));
  // An auto outer stroke has nothing to add, so the unset paint remains unset.
  EXPECT_EQ(fold_augment(inner_thin, A{{5}, {}, std::nullopt}, fold_toy).stroke, (ToyStroke{1, std::nullopt}));
  // An empty list of lines counts as set and is not filled from the outer's {9}.
  EXPECT_TRUE(fold_augment(inner_thin, outer, fold_toy).hline.empty());
}

}  // namespace
