// Collection and conversion steps shared by library operations.
#include "library/foundations/def_collect.hpp"

#include <gtest/gtest.h>

namespace setmark {
namespace {

Array arr(std::initializer_list<ScriptValue> items) { return Array(items); }

// A tag packs the first four bytes with the first one highest: liga is 6C 69 67 61. Shorter names
// are filled with spaces (0x20), longer ones are cut, and an empty name gives 0 rather than four
// spaces.
TEST(DefCollect, FontFeatureTags) {
  EXPECT_EQ(font_feature_tag("liga"), 0x6C696761u);
  EXPECT_EQ(font_feature_tag("ss1"), 0x73733120u);
  EXPECT_EQ(font_feature_tag("kernel"), 0x6B65726Eu);
  EXPECT_EQ(font_feature_tag(""), 0u);
  auto list = collect_font_features_from_array(arr({"liga", "smcp"}));
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<FontFeature>{{0x6C696761u, 1}, {0x736D6370u, 1}}));
  // Collection stops at the first item of the wrong type, so the integer is reported and the float
  // after it is not.
  auto bad = collect_font_features_from_array(arr({"liga", 1, 2.0}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message.view(), "expected string, found integer");
  Dictionary d;
  d.insert(Str("kern"), ScriptValue(0));
  // Cut to four bytes, kernx has the same tag as kern; both entries are kept, in dictionary order.
  d.insert(Str("kernx"), ScriptValue(3));
  auto dict = collect_font_features_from_dict(d);
  ASSERT_TRUE(dict);
  EXPECT_EQ(*dict, (std::vector<FontFeature>{{0x6B65726Eu, 0}, {0x6B65726Eu, 3}}));
  Dictionary neg;
  neg.insert(Str("kern"), ScriptValue(-1));
  EXPECT_EQ(collect_font_features_from_dict(neg).error().message.view(), "number must be at least zero");
}

TEST(DefCollect, BytesFromIntegers) {
  // The literal is split because \xFF would otherwise take the A as another hex digit, and the
  // length is given because the leading zero byte would end a C string.
  EXPECT_EQ(*collect_bytes_from_ints(arr({0, 255, 65})), std::string("\x00\xFF" "A", 3));
  // Items are checked from left to right, so the range error of 256 wins over the string behind
  // it; two lines on, the string comes first and wins over 300.
  EXPECT_EQ(collect_bytes_from_ints(arr({1, 256, "x"})).error().message.view(),
            "number must be between 0 and 255");
  EXPECT_EQ(collect_bytes_from_ints(arr({-1})).error().message.view(), "number must be between 0 and 255");
  EXPECT_EQ(collect_bytes_from_ints(arr({"x", 300})).error().message.view(), "expected integer, found string");
  EXPECT_TRUE(collect_bytes_from_ints(Array())->empty());
}

// Collecting from a copy must leave the strings of the array it was copied from intact, so the
// first element is read again afterwards.
TEST(DefCollect, SharedArraysAreCopiedNotMoved) {
  ScriptValue shared = array_value({"liga"});
  Array copy = shared.as<Array>();
  ASSERT_TRUE(collect_font_features_from_array(copy));
  EXPECT_EQ(shared.as<Array>()[0].as<Str>().view(), "liga");
}

// Keys come back in insertion order, not sorted: b was inserted first and stays ahead of a.
TEST(DefCollect, DictKeysInOrder) {
  Dictionary d;
  d.insert(Str("b"), ScriptValue(1));
  d.insert(Str("a"), ScriptValue(2));
  EXPECT_EQ(collect_dict_keys(d), (std::vector<std::string_view>{"b", "a"}));
  EXPECT_TRUE(collect_dict_keys(Dictionary()).empty());
}

TEST(DefCollect, PluginLengthsAndSpacedLetters) {
  // A length of 300 does not fit in one byte, and the empty argument still takes its place in the
  // list with length 0.
  Bytes args[] = {Bytes(std::string(300, 'x')), Bytes()};
  EXPECT_EQ(plugin_argument_lengths(args), (std::vector<std::uint32_t>{300, 0}));
  EXPECT_EQ(spaced_letters("abc"), "a b c");
  EXPECT_EQ(spaced_letters("x"), "x");
  EXPECT_EQ(spaced_letters(""), "");
  // The accented letter takes more than one byte in UTF-8, so the space must go between
  // characters, not bytes.
  EXPECT_EQ(spaced_letters("éa"), "é a");
}

}  // namespace
}  // namespace setmark
