// Casts of text, font, data and show-rule settings.
#include "library/text/cast_settings.hpp"

#include <gtest/gtest.h>

#include "library/foundations/arg_casts.hpp"

#include "content_test_support.hpp"
#include "library/foundations/type_ctors.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {
namespace {

// A success reads as "ok", so a cast that wrongly accepts its input fails on the text comparison
// instead of reading an error that is not there.
template <class T>
std::string error_of(const CastResult<T>& r) {
  return r ? std::string("ok") : std::string(r.error().message.view());
}

Array ints(std::initializer_list<std::int64_t> ns) {
  Array a;
  for (auto n : ns) a.push_back(ScriptValue(n));
  return a;
}

// Set n is stored as bit n, and none as 0. Repeats merge: 1, 1, 20 gives just bits 1 and 20.
TEST(CastSettings, StylisticSets) {
  EXPECT_EQ(*cast_stylistic_set(ScriptValue::none()), 0u);
  EXPECT_EQ(*cast_stylistic_set(ScriptValue(std::int64_t(3))), 1u << 3);
  EXPECT_EQ(*cast_stylistic_set(ScriptValue(ints({1, 1, 20}))), (1u << 1) | (1u << 20));
  // 0 and 21 lie just outside the range on either side.
  for (std::int64_t bad : {0, 21, -1})
    EXPECT_EQ(error_of(cast_stylistic_set(ScriptValue(bad))), "stylistic set must be between 1 and 20");
  // The valid first item shows that checking goes on past it. The message for an item names
  // integer alone, unlike the one for a whole value below.
  Array mixed = ints({2});
  mixed.push_back(ScriptValue("x"));
  EXPECT_EQ(error_of(cast_stylistic_set(ScriptValue(mixed))), "expected integer, found string");
  EXPECT_EQ(error_of(cast_stylistic_set(ScriptValue(1.5))), "expected none, integer, or array, found float");
}

// An array turns each named feature on with value 1, while a dictionary carries the value itself.
// Tags have four characters: a longer name is cut, so abcde becomes abcd, and a shorter one is
// padded, so ss1 gains a trailing space.
TEST(CastSettings, FontFeatures) {
  Array names;
  names.push_back(ScriptValue("liga"));
  names.push_back(ScriptValue("abcde"));
  auto a = cast_font_features(ScriptValue(names));
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), 2u);
  EXPECT_EQ((*a)[0], FontFeature(font_feature_tag("liga"), 1));
  EXPECT_EQ((*a)[1], FontFeature(font_feature_tag("abcd"), 1));
  Dictionary d;
  d.insert(Str("ss1"), ScriptValue(std::int64_t(2)));
  auto b = cast_font_features(ScriptValue(d));
  ASSERT_TRUE(b);
  EXPECT_EQ((*b)[0], FontFeature(font_feature_tag("ss1 "), 2));
  Dictionary neg;
  neg.insert(Str("kern"), ScriptValue(std::int64_t(-1)));
  EXPECT_EQ(error_of(cast_font_features(ScriptValue(neg))), "number must be at least zero");
  // A lone feature name is not taken as a list of one.
  EXPECT_EQ(error_of(cast_font_features(ScriptValue("liga"))),
            "expected array or dictionary, found string");
}

TEST(CastSettings, TopEdgeAndEnumeratedValues) {
  EXPECT_EQ(*cast_top_edge(ScriptValue("x-height")), TopEdgeMetric::XHeight);
  EXPECT_TRUE(is_top_edge_name(ScriptValue("bounds")));
  // Names match by exact case.
  EXPECT_FALSE(is_top_edge_name(ScriptValue("Bounds")));
  EXPECT_EQ(error_of(cast_top_edge(ScriptValue("top"))),
            "expected \"ascender\", \"cap-height\", \"x-height\", \"baseline\", or \"bounds\"");
  EXPECT_EQ(error_of(cast_encoding_or_none(ScriptValue("utf-8"))), "expected \"utf8\" or none");
  EXPECT_EQ(*cast_encoding_or_none(ScriptValue("utf8")), TextEncoding::Utf8);
  // The dereference opens the cast result; what is tested is the optional inside it, empty for
  // none.
  EXPECT_FALSE(*cast_encoding_or_none(ScriptValue::none()));
  EXPECT_EQ(error_of(cast_count_or_none(ScriptValue(std::int64_t(-2)))), "number must be at least zero");
  EXPECT_EQ(error_of(cast_datetime_or_none(ScriptValue(1))), "expected datetime or none, found integer");
  EXPECT_EQ(error_of(cast_none(ScriptValue(1))), "expected none, found integer");
  EXPECT_EQ(error_of(cast_str_or_bytes(ScriptValue(1))), "expected string or bytes, found integer");
}

TEST(CastSettings, ShowTransformsAndContent) {
  testing::install_test_text();
  auto text = cast_show_transform(ScriptValue("hi"));
  ASSERT_TRUE(text);
  EXPECT_EQ(content_repr(std::get<Content>(*text)), "[hi]");
  // Installed before types are cast, so that the error for boolean below comes from that type
  // having no constructor, not from constructors yet to be installed.
  install_type_constructors();
  auto ctor = cast_show_transform(ScriptValue(TypeRef{&kind_type_record(ValueKind::Version)}));
  ASSERT_TRUE(ctor);
  EXPECT_EQ(function_name(std::get<Function>(*ctor)), std::optional<std::string_view>("version"));
  EXPECT_EQ(error_of(cast_show_transform(ScriptValue(TypeRef{&kind_type_record(ValueKind::Bool)}))),
            "type boolean does not have a constructor");
  // The message names content and function only, although a string and a type with a constructor
  // were accepted above.
  EXPECT_EQ(error_of(cast_show_transform(ScriptValue(1))), "expected content or function, found integer");
  EXPECT_EQ(error_of(cast_content_unit(ScriptValue(1))), "expected content, found integer");
  EXPECT_FALSE(*cast_content_or_none(ScriptValue::none()));
  EXPECT_EQ(error_of(cast_content_or_none(ScriptValue(1))), "expected content or none, found integer");
}

TEST(CastSettings, RegionOrNone) {
  EXPECT_FALSE(*cast_region_or_none(ScriptValue::none()));
  // The first dereference opens the cast result, the second the optional region. Lower-case input
  // is accepted and comes back in capitals.
  EXPECT_EQ(region_as_str(**cast_region_or_none(ScriptValue("ch"))), "CH");
  // A string of the wrong length gets the region message, while a value of another kind gets the
  // general type mismatch, which also mentions none.
  EXPECT_EQ(error_of(cast_region_or_none(ScriptValue("chx"))),
            "expected two letter region code (ISO 3166-1 alpha-2)");
  EXPECT_EQ(error_of(cast_region_or_none(ScriptValue(1))), "expected string or none, found integer");
}
}  // namespace
}  // namespace setmark
