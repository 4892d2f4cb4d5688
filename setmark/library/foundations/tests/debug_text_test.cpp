/*
 * Pins the exact debug strings that script values, scopes, characters and stored field values turn
 * into. The table tests pair an input with its full expected text, so a change in spacing, quoting
 * or number form fails here. The field table also carries the formatter in each row, because the
 * same kind of value reads differently from one field to another. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "helpers.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/scope.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// Integers and floats stay apart in the text: the positional argument 1 prints as 1, while the
// dictionary value 1.0 prints as 1.0. A ratio is shown as a percentage, so 0.5 becomes 50.0%.
TEST(DebugText, Table) {
  Dictionary d;
  // The quote inside the key checks that keys are escaped the same way as string values.
  d.insert("k\"", 1.0);
  Arguments args;
  // An argument without a name prints as its bare value; the next one has a name and prints as the
  // quoted name, a colon and the value.
  args.items.push_back(Argument{std::nullopt, 1, {}, {}});
  args.items.push_back(Argument{Str("x"), "a", {}, {}});
  struct C {
    ScriptValue v;
    const char* expected;
  };
  const C cases[] = {
      {ScriptValue::none(), "None"},
      {ScriptValue::auto_(), "Auto"},
      {angle_value(std::numbers::pi / 2), "90deg"},
      {ratio_value(0.5), "50.0%"},
      {fraction_value(1), "1.0fr"},
      {pt_value(12), "12.0pt"},
      {array_value({}), "[]"},
      {ScriptValue(Dictionary{}), "{}"},
      {ScriptValue(Styles{}), "Styles []"},
      {"a\"b", "\"a\\\"b\""},
      {ScriptValue(Bytes("xyz")), "Bytes(3)"},
      {ScriptValue(d), "{\"k\\\"\": 1.0}"},
      {ScriptValue(args), "[1, \"x\": \"a\"]"},
      {type_value(ValueKind::Int), "Type(integer)"},
      {ScriptValue(Duration{90, 5}), "Duration { seconds: 90, nanoseconds: 5 }"},
      {date(2024, 3, 1), "Date(2024-03-01)"},
      {dec("1.50"), "Decimal(1.50)"},
      {version_value({1, 2}), "Version([1, 2])"},
      {ScriptValue(std::nan("")), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_format_script_value(c.v), c.expected);
}

// Lengths: each part in the float debug form, the em part left out when zero.
TEST(DebugText, LengthsInTheFloatForm) {
  struct C {
    Length l;
    const char* expected;
  };
  // The first number of a Length counts units of 1/127 point, the second counts ems. So 63.5 / 127
  // gives 0.5pt, -254 / 127 gives -2.0pt and 0.00127 / 127 gives 1e-5pt. When both parts are zero
  // the point part is still printed, so the text is never empty.
  const C cases[] = {
      {Length{0, 0}, "0.0pt"},
      {Length{63.5, 0}, "0.5pt"},
      {Length{0, 2}, "2.0em"},
      {Length{0.00127, 0}, "1e-5pt"},
      {Length{127, 1.5}, "1.0pt + 1.5em"},
      {Length{-254, 0}, "-2.0pt"},
      // Em amounts: plain down to 1e-4 and below 1e16, in exponent form beyond.
      {Length{0, 1}, "1.0em"},
      {Length{0, 0.0001}, "0.0001em"},
      {Length{0, 0.00005}, "5e-5em"},
      {Length{0, 1e15}, "1000000000000000.0em"},
      {Length{0, 1e16}, "1e16em"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_format_script_value(ScriptValue(c.l)), c.expected);
}

// Angles in degrees with the fewest digits that read back, never reduced into a range.
TEST(DebugText, AnglesInDegrees) {
  struct C {
    double rad;
    const char* expected;
  };
  // Inputs are radians, scaled by 180 / pi: 7.0 becomes about 401.07 and stays above 360. Whole
  // results have no decimal point here, unlike lengths, where 1 em prints as 1.0em.
  const C cases[] = {
      {std::numbers::pi / 2, "90deg"},
      {std::numbers::pi, "180deg"},
      {0.0, "0deg"},
      {-std::numbers::pi / 2, "-90deg"},
      {7.0, "401.07045659157626deg"},
      {1.0, "57.29577951308232deg"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_format_script_value(angle_value(c.rad)), c.expected) << c.rad;
}

// A scope as a map of its definitions in their order; a module as its name, scope and
// content.
TEST(DebugText, ScopesAndModules) {
  EXPECT_EQ(debug_scope(Scope{}), "Scope {}");
  Scope scope;
  scope.define(Str("a"), 1);
  scope.define(Str("b\""), "x");
  EXPECT_EQ(debug_scope(scope), "Scope {\"a\": 1, \"b\\\"\": \"x\"}");
  // The module text embeds what debug_scope gives for the same scope, so a change to the scope
  // form has to be made in both expectations. A given name is wrapped in Some, a missing one
  // prints as None.
  EXPECT_EQ(debug_format_script_value(ScriptValue(module_new("m", scope))),
            "Module { name: Some(\"m\"), scope: Scope {\"a\": 1, \"b\\\"\": \"x\"}, content: Sequence [] }");
  EXPECT_EQ(debug_format_script_value(ScriptValue(module_new_unnamed(Scope{}))),
            "Module { name: None, scope: Scope {}, content: Sequence [] }");
}

// Only the delimiting quote is escaped: the single quote gets a backslash, the double quote does
// not. The control character 0x1 takes the braced hex form, while the combining mark U+20D7 is
// written through unchanged.
TEST(DebugText, CharactersInSingleQuotes) {
  EXPECT_EQ(debug_char('a'), "'a'");
  EXPECT_EQ(debug_char('\''), "'\\''");
  EXPECT_EQ(debug_char('"'), "'\"'");
  EXPECT_EQ(debug_char('\n'), "'\\n'");
  EXPECT_EQ(debug_char(0x1), "'\\u{1}'");
  EXPECT_EQ(debug_char(U'\u20d7'), "'\u20d7'");
}

// The field formatters, on the values the fields store; a value of another kind shows
// by its kind.
TEST(DebugText, FieldValueFormatters) {
  // A dictionary makes debug_image_format choose the Pixel form with its encoding and size; a
  // string such as jpg takes the Exchange form instead.
  Dictionary pixels;
  pixels.insert("encoding", "rgba8");
  pixels.insert("width", 3);
  pixels.insert("height", 2);
  // The page is a plain integer, while x and y are lengths that the link formatter folds into a
  // single pair, (1.0pt, 2.0pt).
  Dictionary position;
  position.insert("page", 2);
  position.insert("x", pt_value(1));
  position.insert("y", pt_value(2));
  struct C {
    // A plain function pointer, so a formatter fits in a row only if it takes one const
    // ScriptValue reference and returns a std::string.
    std::string (*format)(const ScriptValue&);
    ScriptValue v;
    const char* expected;
  };
  // A numbering pattern splits into pieces, each a literal prefix with a counting symbol, and a
  // suffix after the last symbol. In the first row, 1 has no prefix, a has the prefix "." and the
  // suffix is ")". The suffix is escaped, as the row with the newline shows.
  const C cases[] = {
      {debug_numbering, "1.a)",
       "Pattern(NumberingPattern { pieces: [(\"\", Arabic), (\".\", LowerLatin)], suffix: \")\", trimmed: false })"},
      {debug_numbering, "*", "Pattern(NumberingPattern { pieces: [(\"\", Symbol)], suffix: \"\", trimmed: false })"},
      {debug_numbering, "a\n", "Pattern(NumberingPattern { pieces: [(\"\", LowerLatin)], suffix: \"\\n\", trimmed: false })"},
      {debug_numbering, ScriptValue::none(), "None"},
      {debug_footnote_body, label_value("n"), "Reference(Label(\"n\"))"},
      {debug_variant_name, "parent", "Parent"},
      {debug_variant_name, "stretch", "Stretch"},
      {debug_auto_or_variant, ScriptValue::auto_(), "Auto"},
      {debug_auto_or_variant, "smooth", "Custom(Smooth)"},
      {debug_image_format, "jpg", "Custom(Raster(Exchange(Jpg)))"},
      {debug_image_format, ScriptValue(pixels),
       "Custom(Raster(Pixel(PixelFormat { encoding: Rgba8, width: 3, height: 2 })))"},
      {debug_image_format, ScriptValue::auto_(), "Auto"},
      {debug_data_source, "a/b.png", "Path(\"a/b.png\")"},
      {debug_data_source, ScriptValue(Bytes("xyz")), "Bytes(3)"},
      {debug_data_sources, array_value({"a", ScriptValue(Bytes("x"))}), "OneOrMultiple([Path(\"a\"), Bytes(1)])"},
      {debug_data_sources, ScriptValue(Array{}), "OneOrMultiple([])"},
      {debug_raw_content, "tab\there", "Text(\"tab\\there\")"},
      {debug_math_accent, "^", "Accent('^')"},
      {debug_link_dest, "mailto:a@b", "Dest(Url(\"mailto:a@b\"))"},
      {debug_link_dest, ScriptValue(position), "Dest(Position(Position { page: 2, point: (1.0pt, 2.0pt) }))"},
      {debug_counter_key, "k\"", "Str(\"k\\\"\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.format(c.v), c.expected) << c.expected;
}

}  // namespace
