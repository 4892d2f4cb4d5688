// The resolved text style over hand-built style chains: sizes and em lengths, face
// variants, font families, OpenType features and direction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "library/foundations/element_table.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/text/text_style.hpp"

namespace setmark {
namespace {

// Looked up anew on every call and dereferenced at once, so the text row must be registered before
// the first test asks for it.
const TableElementKind& text_kind() { return *table_element_kind("global", "text"); }

// Builds one text property from a field name, and reports a name that the text element lacks. This
// helper casts nothing: the caller passes the value in a form the style readers understand, such
// as a length for size or an integer for delta.
StyleProperty prop(std::string_view field, ScriptValue v) {
  auto id = text_kind().field(field);
  EXPECT_TRUE(id) << field;
  return make_property<ScriptValue>(*text_kind().record, *id, std::move(v));
}

// The properties go into one list in the order written. To put one setting inside another, a test
// uses separate lists in a Chain.
Styles list(std::initializer_list<StyleProperty> props) {
  Styles s;
  for (const StyleProperty& p : props) s = styles_push_property(std::move(s), p);
  return s;
}

// A chain of lists, outermost first; the lists must outlive the links.
struct Chain {
  // Declared before the links, so the lists are filled first and destroyed last. The links are
  // built from this member, not from the constructor's argument, which has been moved from by
  // then.
  std::vector<Styles> lists;
  std::vector<StyleCascade> links;
  explicit Chain(std::vector<Styles> l) : lists(std::move(l)) {
    // Room for the empty root link and one link per list. Each link is extended from the one
    // before it, and without the reserve a growing vector would move the earlier links while the
    // chain is being built.
    links.reserve(lists.size() + 1);
    links.push_back(StyleCascade{});
    for (const Styles& s : lists) links.push_back(style_cascade_extend(links.back(), s));
  }
  // A reference into this Chain, so with a temporary, as in Chain(many).inner(), it is good just
  // to the end of the full expression that uses it.
  const StyleCascade& inner() const { return links.back(); }
};

// Points become layout units, while em stays a factor: len(2, 1) is 2pt + 1em and len(0, 1.5) is
// 1.5em.
ScriptValue len(double pt, double em = 0) { return ScriptValue(Length{pt * kUnitsPerPt, em}); }

TEST(TextStyle, SizeFoldsEmAgainstTheSizeOutside) {
  Chain none({});
  EXPECT_EQ(text_size(none.inner()).v, 1397);
  // 1.5em is taken of the enclosing 20pt, which gives 30pt.
  Chain nested({list({prop("size", len(20))}), list({prop("size", len(0, 1.5))})});
  EXPECT_DOUBLE_EQ(abs_to_pt(text_size(nested.inner())), 30);
  // Mixed size: 2pt + 1em inside 10pt is 12pt; beyond the small buffer of settings too.
  std::vector<Styles> many{list({prop("size", len(10))})};
  // Twenty links of 1em each keep the size as it is, so they add depth alone. The last link
  // reaches 12pt because the outermost 10pt has come through all of them.
  for (int i = 0; i < 20; ++i) many.push_back(list({prop("size", len(0, 1))}));
  many.push_back(list({prop("size", len(2, 1))}));
  EXPECT_DOUBLE_EQ(abs_to_pt(text_size(Chain(many).inner())), 12);
}

// Inside an equation the text size depends on the script level: of 10pt, level 1 leaves 7pt and
// level 0 leaves 5pt, while levels 2 and 3 keep it whole.
TEST(TextStyle, MathScriptLevelsScaleTheSize) {
  const TableElementKind* eq = table_element_kind("math", "equation");
  // The code below dereferences this row, so the test must stop here if the equation element is
  // not registered.
  ASSERT_TRUE(eq);
  auto level = [&](std::int64_t l) {
    return make_property<ScriptValue>(*eq->record, *eq->field("size"), ScriptValue(l));
  };
  struct Case {
    std::int64_t level;
    double expect_pt;
  } cases[] = {{1, 7}, {0, 5}, {2, 10}, {3, 10}};
  for (const Case& c : cases) {
    Chain chain({list({prop("size", len(10))}), list({level(c.level)})});
    EXPECT_NEAR(abs_to_pt(text_size(chain.inner())), c.expect_pt, 1e-9) << c.level;
  }
  // The first entry of the pair applies to level 1: 80% of 10pt is 8pt.
  auto scale = make_property<ScriptValue>(*eq->record, *eq->field("script-scale"),
                                          array_value({ScriptValue(std::int64_t(80)), ScriptValue(std::int64_t(60))}));
  Chain custom({list({prop("size", len(10))}), list({scale, level(1)})});
  EXPECT_NEAR(abs_to_pt(text_size(custom.inner())), 8, 1e-9);
}

TEST(TextStyle, EmLengthsResolveAtTheTextSize) {
  Chain ten({list({prop("size", len(10))})});
  // 2pt + 1.5 × 10pt = 17pt.
  EXPECT_DOUBLE_EQ(abs_to_pt(resolve_length(Length{2 * kUnitsPerPt, 1.5}, ten.inner())), 17);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero times infinity is NaN, so a zero em part must not spoil the sum: the length keeps its
  // absolute 2pt, and a bare zero em gives 0.
  Chain infinite({list({prop("size", ScriptValue(Length{inf, 0}))})});
  EXPECT_DOUBLE_EQ(abs_to_pt(resolve_length(Length{2 * kUnitsPerPt, 0}, infinite.inner())), 2);
  EXPECT_EQ(resolve_em(0, infinite.inner()).v, 0);
  EXPECT_EQ(resolve_em(2, infinite.inner()).v, 0);  // the product is not finite
  EXPECT_EQ(resolve_em(nan, ten.inner()).v, 0);

  // Half an em at 10pt makes 5pt of spacing, while the ratio passes through untouched. The NaN
  // tracking has to read as zero.
  Chain settings({list({prop("size", len(10)), prop("spacing", ScriptValue(Relative{Ratio{1.0}, Length{0, 0.5}})),
                        prop("tracking", ScriptValue(Length{0, Scalar(nan)})),
                        prop("baseline", ScriptValue(Length{0, 1e308}))})});
  Relative spacing = text_spacing(settings.inner());
  EXPECT_EQ(spacing.rel.v.v, 1.0);
  EXPECT_DOUBLE_EQ(abs_to_pt(spacing.abs.abs), 5);
  EXPECT_EQ(text_tracking(settings.inner()).v, 0);
  EXPECT_EQ(text_baseline(settings.inner()).v, 0);  // 1e308 em × 10pt is infinite
}

TEST(TextStyle, FaceVariantFoldsDeltasAndEmphasis) {
  auto delta = [](std::int64_t d) { return prop("delta", ScriptValue(d)); };
  auto emph = [] { return prop("emph", ScriptValue(true)); };
  auto weight = [](std::int64_t w) { return prop("weight", ScriptValue(w)); };
  struct Case {
    std::string name;
    std::vector<Styles> lists;
    FontStyle style;
    std::uint16_t weight;
  };
  // 800 with 300 added twice would be 1400 and stops at 900; 100 less 300 stops at 100. Emphasis
  // flips the slant: normal becomes italic, oblique becomes normal, and a second emphasis undoes
  // the first.
  const Case cases[] = {
      {"default", {}, FontStyle::Normal, 400},
      {"bold by name", {list({prop("weight", str_value_from_text("bold"))})}, FontStyle::Normal, 700},
      {"strong", {list({delta(300)})}, FontStyle::Normal, 700},
      {"two deltas clamp", {list({weight(800), delta(300)}), list({delta(300)})}, FontStyle::Normal, 900},
      {"negative", {list({weight(100), delta(-300)})}, FontStyle::Normal, 100},
      {"huge delta", {list({delta(100000)})}, FontStyle::Normal, 900},
      {"oblique in emphasis", {list({prop("style", str_value_from_text("oblique")), emph()})}, FontStyle::Normal, 400},
      {"one emphasis", {list({emph()})}, FontStyle::Italic, 400},
      {"two emphases", {list({emph()}), list({emph()})}, FontStyle::Normal, 400},
  };
  for (const Case& c : cases) {
    FaceVariant v = text_face_variant(Chain(c.lists).inner());
    EXPECT_EQ(v.style, c.style) << c.name;
    EXPECT_EQ(v.weight, c.weight) << c.name;
    EXPECT_EQ(v.stretch, 1000) << c.name;
  }
  // Stretch is reported in thousandths: a ratio of 0.875 becomes 875, and the 1000 expected above
  // is the unchanged width.
  Chain narrow({list({prop("stretch", ScriptValue(Ratio{0.875}))})});
  EXPECT_EQ(text_face_variant(narrow.inner()).stretch, 875);
}

// Copies the names into strings of their own, so the result can outlive the temporary list that
// the tests pass in.
std::vector<std::string> names(const FontList& list) {
  std::vector<std::string> out;
  for (const FontFamily& f : list) out.emplace_back(font_family_name(f));
  return out;
}

TEST(TextStyle, FontFamiliesAppendTheBuiltInFallback) {
  using V = std::vector<std::string>;
  const V builtin{"libertinus serif", "twitter color emoji", "noto color emoji", "apple color emoji", "segoe ui emoji"};
  // The fallback is appended whole after the default family, so libertinus serif appears twice:
  // repeats are not removed.
  EXPECT_EQ(names(text_font_families(Chain({}).inner())), (V{"libertinus serif", "libertinus serif", "twitter color emoji",
                                                             "noto color emoji", "apple color emoji", "segoe ui emoji"}));
  auto fonts = field_font_list(array_value({str_value_from_text("Inria Serif"), str_value_from_text("Libertinus Serif")}));
  ASSERT_TRUE(fonts);
  // Turning fallback off drops the entire built-in tail and leaves the requested families, in
  // their order and in lower case.
  Chain off({list({prop("font", *fonts), prop("fallback", ScriptValue(false))})});
  EXPECT_EQ(names(text_font_families(off.inner())), (V{"inria serif", "libertinus serif"}));
  Chain on({list({prop("font", *fonts)})});
  V expect{"inria serif", "libertinus serif"};
  expect.insert(expect.end(), builtin.begin(), builtin.end());
  EXPECT_EQ(names(text_font_families(on.inner())), expect);
}

TEST(TextStyle, FontListKeepsCoverage) {
  Dictionary d;
  d.insert(Str("name"), str_value_from_text("Noto Serif CJK SC"));
  d.insert(Str("covers"), str_value_from_text("latin-in-cjk"));
  // A dictionary with a coverage and a plain name share one array, which checks that the coverage
  // stays with its own family.
  auto fonts = field_font_list(array_value({ScriptValue(d), str_value_from_text("Inria Serif")}));
  ASSERT_TRUE(fonts);
  Chain chain({list({prop("font", *fonts)})});
  FontList list = text_font_list(chain.inner());
  ASSERT_EQ(list.size(), 2u);
  // Compares addresses, not patterns. The plain name has no coverage, hence the null pointer
  // below.
  EXPECT_EQ(font_family_coverage(list[0]), &latin_in_cjk_regex());
  EXPECT_EQ(font_family_coverage(list[1]), nullptr);
  // Every family asking for latin-in-cjk shares the one expression.
  FontList again = text_font_list(chain.inner());
  EXPECT_EQ(font_family_coverage(again[0]), font_family_coverage(list[0]));
  // A family built directly with a default FontCoverage gets the same object, without going
  // through the cast.
  EXPECT_EQ(font_family_coverage(font_family_new("Other", FontCoverage{})), &latin_in_cjk_regex());
  // The middle dot, dashes, quotation marks and dot leaders are left out. U+2024 and U+2028 are
  // the neighbours of the excluded U+2025 to U+2027, so they catch a range that is one too wide.
  struct Case {
    const char* c;
    bool covered;
  } cases[] = {
      {"a", true}, {"7", true}, {"\u4e2d", true},  // a Latin letter, a digit, an ideograph
      {"\u00b7", false}, {"\u2013", false}, {"\u2014", false}, {"\u2018", false}, {"\u2019", false},
      {"\u201c", false}, {"\u201d", false}, {"\u2025", false}, {"\u2026", false}, {"\u2027", false},
      {"\u2e3a", false}, {"\u2024", true}, {"\u2028", true},  // just outside the range
  };
  for (const Case& c : cases) EXPECT_EQ(regex_is_match(latin_in_cjk_regex(), c.c), c.covered) << c.c;
}

// Unpacks the tag from its highest byte down: 0x6c696761 becomes "liga".
std::string tag_text(std::uint32_t tag) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char((tag >> shift) & 0xff);
  return s;
}
// Turns each feature into "tag=value" for easy comparison, and checks on the way that it spans
// from 0 to the largest 32-bit index, with no narrower range.
std::vector<std::string> features_of(const StyleCascade& chain) {
  std::vector<std::string> out;
  for (const ShapingFeature& f : text_font_features(chain)) {
    EXPECT_EQ(f.start, 0u);
    EXPECT_EQ(f.end, 0xffffffffu);
    out.push_back(tag_text(f.tag) + "=" + std::to_string(f.value));
  }
  return out;
}

TEST(TextStyle, FeaturesInTheirFixedOrder) {
  using V = std::vector<std::string>;
  EXPECT_TRUE(features_of(Chain({}).inner()).empty());
  Dictionary liga;
  liga.insert(Str("liga"), ScriptValue(std::int64_t(0)));
  // The settings are written in another order than the one expected: kerning comes out first and
  // the raw features last. Set numbers take two digits, so 3 becomes ss03.
  Chain chain({list({prop("stylistic-set", array_value({ScriptValue(std::int64_t(3)), ScriptValue(std::int64_t(12))})),
                     prop("kerning", ScriptValue(false)), prop("features", ScriptValue(liga))})});
  EXPECT_EQ(features_of(chain.inner()), (V{"kern=0", "ss03=1", "ss12=1", "liga=0"}));

  // One setting may give two features: small caps mode 1 asks for smcp and c2sc, and switching
  // ligatures off writes a zero for both liga and clig.
  Chain all({list({prop("smallcaps", ScriptValue(std::int64_t(1))), prop("ligatures", ScriptValue(false)),
                   prop("number-type", str_value_from_text("old-style")),
                   prop("number-width", str_value_from_text("tabular")), prop("slashed-zero", ScriptValue(true)),
                   prop("fractions", ScriptValue(true)), prop("discretionary-ligatures", ScriptValue(true)),
                   prop("historical-ligatures", ScriptValue(true)), prop("alternates", ScriptValue(true))})});
  EXPECT_EQ(features_of(all.inner()), (V{"smcp=1", "c2sc=1", "salt=1", "liga=0", "clig=0", "dlig=1", "hlig=1",
                                         "onum=1", "tnum=1", "zero=1", "frac=1"}));
  // Mode 0 is a real setting, not "off": it gives smcp alone, while an unset field gives no
  // feature, as in the empty case above.
  Chain minuscules({list({prop("smallcaps", ScriptValue(std::int64_t(0)))})});
  EXPECT_EQ(features_of(minuscules.inner()), (V{"smcp=1"}));

  // Raw features fold: the outer list first, a repeated tag kept.
  Dictionary outer, inner;
  outer.insert(Str("liga"), ScriptValue(std::int64_t(0)));
  inner.insert(Str("dlig"), ScriptValue(std::int64_t(1)));
  inner.insert(Str("liga"), ScriptValue(std::int64_t(1)));
  Chain folded({list({prop("features", ScriptValue(outer))}), list({prop("features", ScriptValue(inner))})});
  EXPECT_EQ(features_of(folded.inner()), (V{"liga=0", "dlig=1", "liga=1"}));
}

TEST(TextStyle, DirectionFollowsTheLanguage) {
  auto lang = [](std::string_view l) { return prop("lang", str_value_from_text(l)); };
  EXPECT_EQ(text_dir(Chain({list({lang("he")})}).inner()), Direction::Rtl);
  EXPECT_EQ(text_dir(Chain({list({lang("de")})}).inner()), Direction::Ltr);
  // An explicit direction wins over the language, so Arabic stays left-to-right here. With neither
  // set, the result is left-to-right too.
  EXPECT_EQ(text_dir(Chain({list({lang("ar"), prop("dir", direction_to_value(Direction::Ltr))})}).inner()),
            Direction::Ltr);
  EXPECT_EQ(text_dir(Chain({}).inner()), Direction::Ltr);
}

}  // namespace
}  // namespace setmark
