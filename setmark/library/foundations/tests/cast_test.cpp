// The casting framework: mismatch wording and hints, lists from arrays, numeric
// literals, spans of values, display of values and bytes as text.
#include "library/foundations/cast.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "library/foundations/ops.hpp"
#include "helpers.hpp"

namespace setmark {
namespace {

using testing::dec;

AcceptedInput ty(ValueKind k) { return AcceptedInput::of_kind(k); }
// Accepts one particular string instead of the whole string type. The second argument is
// documentation and does not appear in the mismatch messages.
AcceptedInput str_value(std::string_view s) { return AcceptedInput::of_value(ScriptValue(s), "docs"); }

// Each row pairs what a cast accepts with the value it got, and fixes both the wording and the
// hints. Two alternatives are joined by "or" alone; from three on, commas are used, with one
// before the "or".
TEST(CastMismatch, MessagesAndHints) {
  struct Case {
    AcceptedInput accepted;
    ScriptValue found;
    std::string message;
    std::vector<std::string> hints;
  };
  // A union without items accepts no value at all, and its message must still read as a sentence.
  AcceptedInput nothing;
  nothing.kind = AcceptedInput::Kind::Union;
  // Hints depend on both sides. An integer where a length is accepted suggests the same number
  // with a unit, 12 becoming 12pt, but a relative length gets no such hint. A string where a label
  // is accepted suggests the angle bracket form only if the text can be written that way:
  // "intro-1.a:b_c" can, while "a b" and the empty string get the function form alone. A decimal
  // gets the precision hint for a float, not for an integer.
  std::vector<Case> cases = {
      {nothing, ScriptValue(1), "expected nothing, found integer", {}},
      {AcceptedInput::any(), ScriptValue(1), "expected anything, found integer", {}},
      {accepted_union({ty(ValueKind::Length), ty(ValueKind::Auto)}), ScriptValue(12),
       "expected length or auto, found integer", {"a length needs a unit - did you mean 12pt?"}},
      {accepted_union({ty(ValueKind::Relative), ty(ValueKind::Auto)}), ScriptValue(-3),
       "expected relative length or auto, found integer", {}},
      {accepted_union({ty(ValueKind::Color), ty(ValueKind::Gradient), ty(ValueKind::Auto)}), ScriptValue("red"),
       "expected color, gradient, or auto, found string", {}},
      {ty(ValueKind::Float), dec("1.5"), "expected float, found decimal",
       {"if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`"}},
      {accepted_union({ty(ValueKind::Float), ty(ValueKind::Auto)}), dec("1.5"), "expected float or auto, found decimal",
       {"if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`"}},
      {ty(ValueKind::Int), dec("1.5"), "expected integer, found decimal", {}},
      {accepted_union({ty(ValueKind::Content), ty(ValueKind::Label)}), ScriptValue("intro-1.a:b_c"),
       "expected content or label, found string", {"use `<intro-1.a:b_c>` or `label(\"intro-1.a:b_c\")` to create a label"}},
      {ty(ValueKind::Label), ScriptValue("a b"), "expected label, found string", {"use `label(\"a b\")` to create a label"}},
      {ty(ValueKind::Label), ScriptValue(""), "expected label, found string", {"use `label(\"\")` to create a label"}},
      // A listed value of the found type: no found clause and no hint.
      {accepted_union({str_value("butt"), str_value("round"), str_value("square"), ty(ValueKind::Auto)}),
       ScriptValue("flat"), "expected \"butt\", \"round\", \"square\", or auto", {}},
      {accepted_union({str_value("label"), ty(ValueKind::Label)}), ScriptValue("x"), "expected \"label\" or label", {}},
      {accepted_union({str_value("butt"), ty(ValueKind::Length)}), ScriptValue(2),
       "expected \"butt\" or length, found integer", {"a length needs a unit - did you mean 2pt?"}},
  };
  for (const auto& c : cases) {
    HintedMessage m = cast_mismatch_error(c.accepted, c.found);
    EXPECT_EQ(m.message.view(), c.message);
    // Hints are copied into plain strings so that the whole list is compared, including its length
    // and order.
    std::vector<std::string> hints;
    for (const auto& h : m.hints) hints.push_back(h.str());
    EXPECT_EQ(hints, c.hints) << c.message;
  }
}

// Casting a list is all or nothing: the first item that does not fit supplies the error, and an
// empty array gives an empty list.
TEST(CastLists, FirstFailingItemIsTheError) {
  auto ok = cast_int_list(array_value({1, 2, 3}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(cast_int_list(array_value({}))->empty());

  Array shared = array_value({1, 2, "x", 4}).as<Array>();
  // A second holder of the same items. The cast fails at the third of four, after two items have
  // been converted, and this holder must still see all four unchanged.
  Array keep = shared;
  auto bad = cast_int_list(ScriptValue(shared));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message.view(), "expected integer, found string");
  EXPECT_EQ(keep.size(), 4u);
  EXPECT_EQ(keep[2].as<Str>().view(), "x");

  auto not_array = cast_int_list(ScriptValue(5));
  ASSERT_FALSE(not_array);
  EXPECT_EQ(not_array.error().message.view(), "expected array, found integer");

  // The two ends of the unsigned 32-bit range have their own messages: -1 is below zero, and 1 <<
  // 32 is 4294967296, one more than the largest value.
  auto neg = cast_u32_list(array_value({1, -1}));
  ASSERT_FALSE(neg);
  EXPECT_EQ(neg.error().message.view(), "number must be at least zero");
  auto big = cast_u32_list(array_value({ScriptValue(std::int64_t(1) << 32)}));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message.view(), "number too large");
}

// Absolute lengths share a unit of which a point has 127 and a millimetre 360. An inch is 72 * 127
// = 9144 units, so 1.5in is 13716. These products come out exact and are compared with plain
// equality, whereas degrees go through pi and need a tolerance.
TEST(CastNumerics, UnitsOfLiterals) {
  auto len = [](const ScriptValue& v) { return v.as<Length>(); };
  EXPECT_EQ(len(numeric_with_unit_to_value(1.5, NumericUnit::In)).abs.v, 13716.0);
  EXPECT_EQ(len(numeric_with_unit_to_value(2, NumericUnit::Pt)).abs.v, 254.0);
  EXPECT_EQ(len(numeric_with_unit_to_value(1, NumericUnit::Mm)).abs.v, 360.0);
  EXPECT_EQ(len(numeric_with_unit_to_value(1, NumericUnit::Cm)).abs.v, 3600.0);
  // An em length depends on the font size, so it stays in its own component and the absolute part
  // remains zero.
  EXPECT_EQ(len(numeric_with_unit_to_value(2, NumericUnit::Em)).em.v, 2.0);
  EXPECT_EQ(len(numeric_with_unit_to_value(2, NumericUnit::Em)).abs.v, 0.0);
  EXPECT_DOUBLE_EQ(numeric_with_unit_to_value(90, NumericUnit::Deg).as<Angle>().rad.v, M_PI / 2);
  EXPECT_EQ(numeric_with_unit_to_value(50, NumericUnit::Percent).as<Ratio>().v.v, 0.5);
  EXPECT_EQ(numeric_with_unit_to_value(3, NumericUnit::Fr).as<Fraction>().v.v, 3.0);
  // NaN turns into zero when it is stored, but infinity is kept.
  EXPECT_EQ(numeric_with_unit_to_value(NAN, NumericUnit::Pt).as<Length>().abs.v, 0.0);
  EXPECT_EQ(numeric_with_unit_to_value(INFINITY, NumericUnit::Percent).as<Ratio>().v.v, INFINITY);
}

// The given span fills a gap and does not overwrite: content already placed at 3 keeps that span.
// An integer has no span to set, so it passes through unchanged.
TEST(CastSpans, OnlyDetachedContentAndFunctionsTakeTheSpan) {
  Span s = Span::from_number(1, 9);
  EXPECT_EQ(value_spanned(ScriptValue(Content{}), s).as<Content>().span, s);
  Content placed;
  placed.span = Span::from_number(1, 3);
  EXPECT_EQ(value_spanned(ScriptValue(placed), s).as<Content>().span, Span::from_number(1, 3));
  EXPECT_EQ(value_spanned(ScriptValue(Function{}), s).as<Function>().span, s);
  EXPECT_EQ(value_spanned(ScriptValue(4), s).as<std::int64_t>(), 4);
}

// Display goes through the content library's makers; fakes record what they were given.
std::string g_made;
// The fakes are installed as plain function pointers and cannot capture anything, hence the global
// string. Each overwrites it, so it holds the latest call.
ScriptValue fake_text(Str t) {
  g_made = "text:" + t.str();
  return Content{};
}
// Joins the text, the language and the inline or block form with colons, so one comparison covers
// all three arguments.
Content fake_raw(Str t, Str lang, bool block) {
  g_made = "raw:" + t.str() + ":" + lang.str() + (block ? ":block" : ":inline");
  return Content{};
}
// Records the code point as a number, so the letter a becomes "symbol:97".
ScriptValue fake_symbol(char32_t c) {
  g_made = "symbol:" + std::to_string(std::uint32_t(c));
  return Content{};
}

TEST(CastDisplay, ByKind) {
  // The hooks are shared by the whole process. They are saved here and put back at the end;
  // otherwise later tests would run against the fakes.
  auto saved_text = value_hooks().content_from_text;
  auto saved_symbol = value_hooks().content_from_symbol;
  auto saved_hooks = cast_hooks();
  value_hooks().content_from_text = &fake_text;
  value_hooks().content_from_symbol = &fake_symbol;
  cast_hooks().content_from_raw = &fake_raw;
  // With this hook cleared, the symbol row is expected to reach fake_symbol through the value
  // hooks.
  cast_hooks().content_from_symbol_char = nullptr;
  struct Case {
    ScriptValue value;
    std::string made;
  };
  // Numbers, strings and versions become text; booleans, auto and arrays become inline raw code
  // showing their source form. Negative numbers use the minus sign U+2212, not the hyphen. A whole
  // float loses its fraction, so 3.0 reads 3, but a decimal keeps its trailing zero.
  std::vector<Case> cases = {
      {ScriptValue(3.0), "text:3"},
      {ScriptValue(-2), "text:\u22122"},
      {ScriptValue(-2.5), "text:\u22122.5"},
      {dec("-1.50"), "text:\u22121.50"},
      {ScriptValue("hi"), "text:hi"},
      {version_value({1, 2, 3}), "text:1.2.3"},
      {ScriptValue(true), "raw:true:smkc:inline"},
      {ScriptValue::auto_(), "raw:auto:smkc:inline"},
      {array_value({1, "a"}), "raw:(1, \"a\"):smkc:inline"},
      {ScriptValue(Symbol{Symbol::Form::Single, U'a', {}, {}}), "symbol:97"},
  };
  for (auto& c : cases) {
    // Cleared for each row, so that a value which reaches none of the fakes cannot pass on the
    // text of the row before.
    g_made.clear();
    (void)display_value(c.value);
    EXPECT_EQ(g_made, c.made);
  }
  // The loop uses EXPECT, which carries on after a failure, so a mismatch does not skip this
  // restoration.
  value_hooks().content_from_text = saved_text;
  value_hooks().content_from_symbol = saved_symbol;
  cast_hooks() = saved_hooks;
}

// The reported offset is the length of the valid start: "ab" is fine and 0xff is not, so 2. A lone
// 0xc3 begins a two-byte sequence that never ends and fails too. The bytes of U+FFFD itself are
// valid text and must not be mistaken for a decoding failure.
TEST(CastBytes, TextViews) {
  EXPECT_EQ(bytes_to_str(bytes_from_string("h\xc3\xa9llo"))->view(), "h\xc3\xa9llo");
  auto bad = bytes_checked_text_view(Bytes(std::string("ab\xff")));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().valid_up_to, 2u);
  EXPECT_FALSE(bytes_to_str(Bytes(std::string("\xc3"))));
  EXPECT_EQ(bytes_to_str(Bytes(std::string("\xef\xbf\xbd")))->view(), "\xef\xbf\xbd");
}

// Each coordinate is cleaned separately: scaling (NaN, 4) by 2 gives (0, 8).
TEST(CastGeometry, NanFree) {
  EXPECT_EQ(scale_point_nan_zero(NAN, 3, 4), (NanFreePoint{0, 0}));
  EXPECT_EQ(scale_point_nan_zero(2, NAN, 4), (NanFreePoint{0, 8}));
  // The six numbers are stored column by column: x is 2 * 1 + 0 * 1 + 10 = 12. The infinite offset
  // in y survives, since only NaN is replaced.
  double t[6] = {2, 0, 0, 3, 10, INFINITY};
  EXPECT_EQ(transform_point_nan_zero(1, 1, t), (NanFreePoint{12, INFINITY}));
  double inf_t[6] = {INFINITY, 0, -INFINITY, 0, 0, 0};
  EXPECT_EQ(transform_point_nan_zero(1, 1, inf_t).x, 0.0);  // inf - inf
  EXPECT_EQ(point_max({1, 5}, {2, 3}), (NanFreePoint{2, 5}));
  EXPECT_EQ(hypot_nan_zero(3, 4), 5.0);
  EXPECT_EQ(hypot_nan_zero(NAN, 4), 0.0);
}

}  // namespace
}  // namespace setmark
