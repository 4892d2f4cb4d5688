/*
 * Checks the casts that turn script values into paints, math delimiters, augment offsets, image
 * formats and embed relationships, along with the folding of two augments. Small builders make the
 * script values, and most tests then compare a cast's result or its error text with a table. The
 * exact wording matters: a wrong string is answered with the list of accepted values, while a
 * wrong type also names the type that was found.
 */
#include "library/foundations/media_casts.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// Gives "ok" on success, so a cast that wrongly accepts its input shows up as a text mismatch
// instead of reading an error that is not there.
template <class T>
std::string error_of(const CastResult<T>& r) {
  return r ? "ok" : r.error().message.str();
}

ScriptValue sym(char32_t c) { return ScriptValue(Symbol{Symbol::Form::Single, c, {}, nullptr}); }
ScriptValue s(std::string_view t) { return ScriptValue(Str(t)); }
ScriptValue i(std::int64_t n) { return ScriptValue(n); }
ScriptValue dict(std::initializer_list<std::pair<std::string_view, ScriptValue>> entries) {
  Dictionary d;
  // Entries go in as listed; the raw pixel cases depend on that order when they name several
  // unexpected keys.
  for (const auto& [k, v] : entries) d.insert(Str(k), v);
  return ScriptValue(std::move(d));
}
ScriptValue arr(std::initializer_list<ScriptValue> items) {
  Array a;
  for (const auto& v : items) a.push_back(v);
  return ScriptValue(std::move(a));
}

TEST(PaintCast, Cases) {
  auto red = cast_paint(ScriptValue(Color{}));
  ASSERT_TRUE(red);
  // The index tells which alternative the cast chose: 0 for a color, 1 for a gradient, 2 for a
  // tiling.
  EXPECT_EQ(red->index(), 0u);
  EXPECT_EQ(cast_paint(ScriptValue(Gradient{}))->index(), 1u);
  EXPECT_EQ(cast_paint(ScriptValue(Tiling{}))->index(), 2u);
  EXPECT_EQ(error_of(cast_paint(s("red"))), "expected color, gradient, or tiling, found string");
}

TEST(MathDelimiterCast, Cases) {
  struct Case {
    ScriptValue value;
    std::string result;  // the delimiter, "none", or the error
  };
  // Strings and symbols pass the same check, and a refused symbol is quoted like a string. The
  // length is tested apart from the character: "()" and "" fail for not being exactly one
  // character, "a" for not being a delimiter.
  const Case cases[] = {
      {ScriptValue(NoneValue{}), "none"},
      {s("("), "("},
      {s("]"), "]"},
      {sym(U'|'), "|"},
      {sym(U'\u27E8'), "\u27E8"},
      {s("\u2016"), "\u2016"},
      {s("a"), "invalid delimiter: \"a\""},
      {s("/"), "invalid delimiter: \"/\""},
      {sym(U'+'), "invalid delimiter: \"+\""},
      {s("()"), "expected exactly one character"},
      {s(""), "expected exactly one character"},
      {i(1), "expected none, symbol, or string, found integer"},
      {ScriptValue(AutoValue{}), "expected none, symbol, or string, found auto"},
  };
  for (const Case& c : cases) {
    // The result has two layers: a failed cast, and a successful one that may hold no character,
    // which stands for none.
    auto r = cast_math_delimiter(c.value);
    std::string got;
    if (!r) got = r.error().message.str();
    else if (!*r) got = "none";
    else {
      Str t;
      // The delimiter is a code point, so it is encoded to text before it can be compared with the
      // expected string.
      t.push_char(**r);
      got = t.str();
    }
    EXPECT_EQ(got, c.result) << show(c.value);
  }
}

TEST(AugmentOffsetsCast, Cases) {
  // A lone integer becomes a list with one entry, while an empty array stays an empty list.
  EXPECT_EQ(*cast_augment_offsets(i(-1)), std::vector<std::int64_t>{-1});
  EXPECT_EQ(*cast_augment_offsets(arr({i(1), i(-2), i(3)})), (std::vector<std::int64_t>{1, -2, 3}));
  EXPECT_TRUE(cast_augment_offsets(arr({}))->empty());
  // The string comes before the float, and only the first bad item is reported.
  EXPECT_EQ(error_of(cast_augment_offsets(arr({i(1), s("x"), ScriptValue(1.5)}))),
            "expected integer, found string");
  EXPECT_EQ(error_of(cast_augment_offsets(ScriptValue(1.0))), "expected integer or array, found float");
}

// A stroke of two optional parts, folded part by part.
struct ToyStroke {
  std::optional<int> thickness, paint;
  friend bool operator==(const ToyStroke&, const ToyStroke&) = default;
};
// The inner part wins and the outer one only fills gaps: inner (1, unset) over outer (3, 7) gives
// (1, 7).
ToyStroke fold_toy(ToyStroke inner, const ToyStroke& outer) {
  if (!inner.thickness) inner.thickness = outer.thickness;
  if (!inner.paint) inner.paint = outer.paint;
  return inner;
}

TEST(AugmentFold, Cases) {
  using A = Augment<ToyStroke>;
  const A lines_auto{{1}, {2, -1}, std::nullopt};
  const A outer{{9}, {9}, ToyStroke{3, 7}};
  A r = fold_augment(lines_auto, outer, fold_toy);
  EXPECT_EQ(r.hline, std::vector<std::int64_t>{1});
  EXPECT_EQ(r.vline, (std::vector<std::int64_t>{2, -1}));
  EXPECT_EQ(r.stroke, (ToyStroke{3, 7}));

  // Both sides have a stroke here, so the fold function combines them part by part.
  A inner_thin{{}, {1}, ToyStroke{1, std::nullopt}};
  EXPECT_EQ(fold_augment(inner_thin, outer, fold_toy).stroke, (ToyStroke{1, 7}));
  // With no outer stroke there is nothing to fill in, so the paint stays unset.
  EXPECT_EQ(fold_augment(inner_thin, A{{5}, {}, std::nullopt}, fold_toy).stroke, (ToyStroke{1, std::nullopt}));
  // Lines are not inherited: an empty inner list stays empty although outer has 9.
  EXPECT_TRUE(fold_augment(inner_thin, outer, fold_toy).hline.empty());
}

TEST(RasterFormatCast, Names) {
  struct Case {
    ScriptValue value;
    std::string result;
  };
  // Names are matched with their case, so "PNG" is refused. The integer row also ends in "found
  // integer", because there the type itself is wrong.
  const Case cases[] = {
      {s("png"), "png"},
      {s("jpg"), "jpg"},
      {s("gif"), "gif"},
      {s("PNG"), "expected \"png\", \"jpg\", \"gif\", or dictionary"},
      {s("svg"), "expected \"png\", \"jpg\", \"gif\", or dictionary"},
      {i(3), "expected \"png\", \"jpg\", \"gif\", or dictionary, found integer"},
  };
  for (const Case& c : cases) {
    auto r = cast_raster_format(c.value);
    // Accepted formats are turned back into values, so these rows check both directions of the
    // conversion.
    std::string got = r ? image_format_to_value(*r).as<Str>().str() : r.error().message.str();
    EXPECT_EQ(got, c.result) << show(c.value);
  }
}

TEST(RasterFormatCast, RawPixels) {
  auto ok = cast_raster_format(dict({{"encoding", s("rgba8")}, {"width", i(4)}, {"height", i(2)}}));
  ASSERT_TRUE(ok) << ok.error().message.str();
  EXPECT_EQ(std::get<PixelFormat>(*ok), (PixelFormat{PixelEncoding::Rgba8, 4, 2}));
  // The value form reads back through the cast.
  ScriptValue back = image_format_to_value(*ok);
  EXPECT_EQ(show(back), "(encoding: \"rgba8\", width: 4, height: 2)");
  // Casting the dictionary form again must give an equal format, so no field may be lost or
  // changed on the way.
  EXPECT_EQ(*cast_raster_format(back), *ok);

  struct Case {
    ScriptValue value;
    std::string error;
  };
  // Unexpected keys are listed in dictionary order with the valid ones left out, so a and b are
  // named although three valid keys lie between them. Sizes have to fit 32 bits: 4294967296 is one
  // too many, while 4294967295 passes, so the last row goes on to complain about the float height.
  const Case cases[] = {
      {dict({{"encoding", s("luma8")}, {"width", i(1)}, {"height", i(1)}, {"depth", i(8)}}),
       "unexpected key \"depth\", valid keys are \"encoding\", \"width\", and \"height\""},
      {dict({{"a", i(0)}, {"encoding", s("luma8")}, {"width", i(1)}, {"height", i(1)}, {"b", i(8)}}),
       "unexpected keys \"a\" and \"b\", valid keys are \"encoding\", \"width\", and \"height\""},
      {dict({{"encoding", s("luma8")}, {"width", i(1)}}), "dictionary does not contain key \"height\""},
      // Keys are taken in order: a missing encoding is reported before anything else.
      {dict({{"width", s("x")}, {"depth", i(1)}}), "dictionary does not contain key \"encoding\""},
      {dict({{"encoding", s("cmyk8")}, {"width", i(1)}, {"height", i(1)}}),
       "expected \"rgb8\", \"rgba8\", \"luma8\", or \"lumaa8\""},
      {dict({{"encoding", s("rgb8")}, {"width", i(-1)}, {"height", i(1)}}), "number must be at least zero"},
      {dict({{"encoding", s("rgb8")}, {"width", i(1)}, {"height", i(4294967296)}}), "number too large"},
      {dict({{"encoding", s("rgb8")}, {"width", i(4294967295)}, {"height", ScriptValue(2.0)}}),
       "expected integer, found float"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(cast_raster_format(c.value)), c.error) << show(c.value);
}

TEST(RasterFormatCast, AcceptedInputCarriesTheDocs) {
  AcceptedInput a = raster_format_input();
  // Only the three names are listed as items, although the error text also offers a dictionary.
  ASSERT_EQ(a.items.size(), 3u);
  EXPECT_EQ(a.items[1].docs, "Lossy raster format suitable for photos.");
  EXPECT_EQ(a.items[2].docs,
            "Raster format that is typically used for short animated clips. Setmark can\nload GIFs, but they will become static.");
}

TEST(VectorFormatCast, OnlySvg) {
  EXPECT_TRUE(cast_vector_format(s("svg")));
  // Neither another case nor a trailing space is forgiven: the string has to match exactly.
  EXPECT_EQ(error_of(cast_vector_format(s("SVG"))), "expected \"svg\"");
  EXPECT_EQ(error_of(cast_vector_format(s("svg "))), "expected \"svg\"");
  EXPECT_EQ(error_of(cast_vector_format(ScriptValue(NoneValue{}))), "expected \"svg\", found none");
}

TEST(EmbedRelationshipCast, Cases) {
  const std::pair<std::string_view, EmbedRelationship> names[] = {
      {"source", EmbedRelationship::Source},
      {"data", EmbedRelationship::Data},
      {"alternative", EmbedRelationship::Alternative},
      {"supplement", EmbedRelationship::Supplement},
  };
  // Each name must pass both the cast and the separate castable test, so the two cannot drift
  // apart unnoticed.
  for (auto [name, rel] : names) {
    EXPECT_EQ(*cast_embed_relationship(s(name)), rel);
    EXPECT_TRUE(embed_relationship_castable(s(name)));
  }
  // A capital letter, an empty string and two values of other types: the castable test answers
  // false for them instead of failing.
  const ScriptValue rejected[] = {s("Source"), s(""), i(0), ScriptValue(NoneValue{})};
  for (const ScriptValue& v : rejected) EXPECT_FALSE(embed_relationship_castable(v)) << show(v);
  EXPECT_EQ(error_of(cast_embed_relationship(s("other"))),
            "expected \"source\", \"data\", \"alternative\", or \"supplement\"");
  EXPECT_EQ(error_of(cast_embed_relationship(i(1))),
            "expected \"source\", \"data\", \"alternative\", or \"supplement\", found integer");
  EXPECT_EQ(embed_relationship_input().items[0].docs, "The PDF document was created from the source file.");
}

}  // namespace
