// The show routines of the decorations, small capitals and sub/superscripts: each
// element is built from code, shown under set rules, and what its result puts on the
// text inside is read back through the text style getters.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "element_args.hpp"
#include "eval/tests/helpers.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/layout/fixed_stroke.hpp"
#include "library/text/decoration.hpp"
#include "library/text/font_catalog.hpp"
#include "library/text/text_show.hpp"
#include "library/text/text_style.hpp"

namespace setmark::test {
namespace {

// The memory host with DejaVu Sans (which has U+2082) and Courier Prime (which has not).
class FontHost final : public CompileEnvironment {
 public:
  // A missing file is reported without stopping, as a constructor cannot use ASSERT_ macros. Tests
  // that name one of these families then fail on their own expectations.
  FontHost() {
    std::vector<Bytes> fonts;
    for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/opentype/courier-prime/Courier Prime.otf"}) {
      std::ifstream in(p, std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_FALSE(data.empty()) << "missing font " << p << " (fonts-dejavu, fonts-courier-prime)";
      fonts.emplace_back(std::move(data));
    }
    set_ = build_font_set(fonts);
  }
  MemoryEnv files;

  LibraryScopes standard_library() const override { return files.standard_library(); }
  u128 standard_library_hash() const override { return files.standard_library_hash(); }
  FileId main_file() const override { return files.main_file(); }
  std::expected<Source, FileError> source_file(FileId id) const override { return files.source_file(id); }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override { return files.file_bytes(id); }
  std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const override {
    return files.current_date(offset);
  }
  std::size_t font_count() const override { return set_->fonts.size(); }
  std::optional<Font> font_by_index(std::size_t i) const override {
    return set_->fonts.at(i);
  }
  // Points into set_, so the catalogue is valid for as long as the host holds the set. Fonts and
  // catalogue come from one build_font_set call and belong together.
  const FontCatalog* font_catalog() const override { return &set_->catalog; }

 private:
  std::shared_ptr<const FontSet> set_;
};

// A test writes an element as code, puts set rules in Shown::outer, calls show(), and reads the
// outcome through style getters on Shown::inner. The framework builds a new fixture for each test,
// so diagnostics and fonts are not shared between them.
class TextShow : public ::testing::Test {
 protected:
  FontHost host;
  DiagnosticSink sink;
  EngineContext engine;
  // The engine keeps plain pointers to the host and sink, which are members of the same fixture
  // and live as long as it does. They must be set before value() or show() runs, since both hand
  // the engine on.
  void SetUp() override {
    engine.routines = &eval_routines();
    engine.world = &host;
    engine.sink = &sink;
  }

  // The scope is new on each call, so code in one string cannot see names bound in another. A
  // failed evaluation is recorded and yields an empty value, because a function that returns a
  // value cannot use ASSERT_ macros.
  ScriptValue value(std::string_view code) {
    Scope scope;
    auto r = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
    EXPECT_TRUE(r.has_value()) << code;
    return r ? *r : ScriptValue();
  }
  Content element(std::string_view code) { return value(code).as<Content>(); }

  // The set rule of a text-library element, with named arguments given as code.
  Styles set_rule(std::string_view name, std::vector<std::pair<std::string_view, std::string_view>> named) {
    // Does the work of a set rule in markup: the values are evaluated from code and the element's
    // own set routine turns them into styles. With no named arguments it is still called, so table
    // rows without a rule take the same path.
    Arguments args = testing::args_of({});
    for (auto& [n, code] : named) args.items.push_back(testing::named_arg(n, value(code)));
    auto s = table_element_record("global", name)->set(engine, args);
    EXPECT_TRUE(s.has_value()) << name;
    return s ? *s : Styles{};
  }

  // Shows the element under the list; `inner` is the chain inside the result.
  struct Shown {
    // The one field that the caller fills, and it must be filled before show(), which builds chain
    // from it. Left empty, it means that no set rules apply.
    Styles outer;
    StyleCascade chain;
    Content result;
    Styles own;
    StyleCascade inner;
  };
  // Fills a struct owned by the caller because ASSERT_ macros need a void function. A failed
  // ASSERT_ leaves only this function, and the calling test carries on with what has been filled
  // so far.
  void show(Shown& s, const Content& e) {
    s.chain = style_cascade_root(s.outer);
    const ShowRoutineCapability* routine = show_routine_of(e);
    ASSERT_TRUE(routine);
    auto r = routine->show(e, engine, s.chain);
    ASSERT_TRUE(r.has_value());
    s.result = *r;
    // A result that is not styled content leaves own empty, and inner then reads the same as the
    // surrounding chain. This happens when a script turns into a plain text element.
    if (const StyledPayload* styled = content_as_styled(s.result)) s.own = styled->styles;
    s.inner = style_cascade_extend(s.chain, s.own);
  }
  // Falls back to a default decoration when none is found, so later checks fail as ordinary
  // expectations instead of reading past the end.
  Decoration only_decoration(Shown& s) {
    std::vector<Decoration> all = text_decorations(s.inner);
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Decoration{} : all[0];
  }
};


TEST_F(TextShow, UnderlineWithNothingSetLeavesTheStrokeToTheFont) {
  Shown s;
  show(s, element("underline[x]"));
  Decoration d = only_decoration(s);
  EXPECT_EQ(d.line, DecoLine::Underline);
  // Unset parts mean that the font's own underline metrics are still free to apply, so the routine
  // must not fill in defaults here.
  EXPECT_FALSE(d.stroke.paint || d.stroke.thickness || d.stroke.cap || d.stroke.dash);
  EXPECT_FALSE(d.offset);
  EXPECT_TRUE(d.evade);
  EXPECT_FALSE(d.background);
  EXPECT_EQ(d.extent.v, 0);
  EXPECT_EQ(content_plain_text(s.result), "x");
}

// The element's own argument wins over the set rule, field by field: the strike takes its offset
// of 1pt from the element and its extent of -2pt from the rule. Lengths in em are resolved at the
// text size, so 0.5em at 11pt gives 5.5pt. The overline has no offset from either source, and it
// stays unset instead of becoming zero.
TEST_F(TextShow, LineFieldsComeFromTheElementThenTheSetRules) {
  struct Case {
    const char* element;
    std::vector<std::pair<std::string_view, std::string_view>> set;
    std::optional<double> offset_pt;
    double extent_pt;
  } cases[] = {
      {"underline[x]", {{"offset", "2pt"}}, 2, 0},
      {"underline(offset: 0.5em)[x]", {}, 5.5, 0},  // at the default 11pt
      {"overline(extent: 1em)[x]", {{"extent", "1pt"}}, std::nullopt, 11},
      {"strike(offset: 1pt)[x]", {{"offset", "3pt"}, {"extent", "-2pt"}}, 1, -2},
  };
  for (const Case& c : cases) {
    Shown s;
    // The rule has to target the same element that is shown, so its name is taken from the
    // evaluated element and not repeated in the table.
    s.outer = set_rule(table_element_kind_of(element(c.element))->row->name, c.set);
    show(s, element(c.element));
    Decoration d = only_decoration(s);
    ASSERT_EQ(d.offset.has_value(), c.offset_pt.has_value()) << c.element;
    if (c.offset_pt) EXPECT_DOUBLE_EQ(abs_to_pt(*d.offset), *c.offset_pt) << c.element;
    EXPECT_DOUBLE_EQ(abs_to_pt(d.extent), c.extent_pt) << c.element;
  }
}

// The two strokes merge part by part: the rule gives the paint and the element the thickness.
// 0.1em at 11pt becomes 1.1pt, and the em part must then be zero, or the thickness would be scaled
// a second time.
TEST_F(TextShow, StrokePartsFoldAndResolve) {
  Shown s;
  s.outer = set_rule("underline", {{"stroke", "red"}});
  show(s, element("underline(stroke: 0.1em)[x]"));
  Decoration d = only_decoration(s);
  ASSERT_TRUE(d.stroke.paint && d.stroke.thickness);
  EXPECT_EQ(repr_value(paint_to_value(*d.stroke.paint)), "rgb(\"#ff4136\")");
  EXPECT_DOUBLE_EQ(abs_to_pt(d.stroke.thickness->abs), 1.1);
  EXPECT_EQ(d.stroke.thickness->em.v, 0);
}

TEST_F(TextShow, StrikeHasNoEvadeAndNestedDecorationsAccumulate) {
  Shown s;
  show(s, element("strike(background: true)[x]"));
  Decoration d = only_decoration(s);
  EXPECT_EQ(d.line, DecoLine::Strikethrough);
  EXPECT_TRUE(d.background);
  // A highlight inside the struck text adds its own entry after the strike's.
  Shown inner;
  // Using the strike's own styles as the surrounding ones stands in for real nesting. The outer
  // decoration is expected first in the list.
  inner.outer = s.own;
  show(inner, element("highlight[y]"));
  std::vector<Decoration> all = text_decorations(inner.inner);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].line, DecoLine::Strikethrough);
  EXPECT_EQ(all[1].line, DecoLine::Highlight);
}

TEST_F(TextShow, HighlightResolvesFillSidesEdgesAndCorners) {
  {
    Shown s;
    show(s, element("highlight[x]"));
    Decoration d = only_decoration(s);
    ASSERT_TRUE(d.fill);
    EXPECT_EQ(repr_value(paint_to_value(*d.fill)), "rgb(\"#fffd11a1\")");
    // A side has two levels of absence: the outer optional is empty when nothing was set, the
    // inner one when the side was set to none. Either counts as no stroke here.
    for (const auto& side : d.sides) EXPECT_FALSE(side.has_value() && side->has_value());
    EXPECT_EQ(repr_value(d.top_edge), "\"ascender\"");
    EXPECT_EQ(repr_value(d.bottom_edge), "\"descender\"");
    for (const auto& corner : d.radius) EXPECT_EQ(corner->abs.abs.v, 0);
  }
  {
    Shown s;
    s.outer = set_rule("highlight", {{"radius", "(top-left: 1em)"}});
    // Giving a stroke for the left side alone makes the other three explicitly none, not unset,
    // which is why the loop below checks for an outer value with nothing inside. Index 0 is the
    // left side.
    show(s, element("highlight(fill: none, stroke: (left: 2pt), top-edge: \"x-height\", bottom-edge: 1em)[x]"));
    Decoration d = only_decoration(s);
    EXPECT_FALSE(d.fill);
    ASSERT_TRUE(d.sides[0] && *d.sides[0]);
    const Stroke& left = **d.sides[0];
    EXPECT_DOUBLE_EQ(abs_to_pt(left.thickness->abs), 2);
    EXPECT_TRUE(left.paint && left.cap && left.join && left.dash && left.miter_limit);  // completed
    for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(d.sides[i] && !*d.sides[i]) << i;  // none
    EXPECT_EQ(repr_value(d.top_edge), "\"x-height\"");
    EXPECT_EQ(repr_value(d.bottom_edge), "1em");  // edges stay as set
    // The radius comes from the set rule and is resolved, 1em becoming 11pt, unlike the bottom
    // edge above. Index 0 is the top-left corner, and the next one, which the rule does not
    // mention, gets zero.
    EXPECT_DOUBLE_EQ(abs_to_pt(d.radius[0]->abs.abs), 11);
    EXPECT_EQ(d.radius[1]->abs.abs.v, 0);
  }
}

std::vector<std::string> feature_tags(const StyleCascade& chain) {
  std::vector<std::string> out;
  for (const ShapingFeature& f : text_font_features(chain)) {
    std::string tag;
    // A feature tag packs four characters into 32 bits with the first in the highest byte, so the
    // loop goes from shift 24 down to 0: 0x736D6370 gives s, m, c, p.
    for (int i = 3; i >= 0; --i) tag += char((f.tag >> (8 * i)) & 0xff);
    out.push_back(tag + "=" + std::to_string(f.value));
  }
  return out;
}

// smcp is requested in every row, and c2sc is added when all is true. The last row shows that an
// explicit false on the element overrides a true from the set rule.
TEST_F(TextShow, SmallcapsAsksForTheFontFeatures) {
  struct Case {
    const char* element;
    std::vector<std::pair<std::string_view, std::string_view>> set;
    std::vector<std::string> features;
  } cases[] = {
      {"smallcaps[Hello]", {}, {"smcp=1"}},
      {"smallcaps(all: true)[UNICEF]", {}, {"smcp=1", "c2sc=1"}},
      {"smallcaps[A]", {{"all", "true"}}, {"smcp=1", "c2sc=1"}},
      {"smallcaps(all: false)[A]", {{"all", "true"}}, {"smcp=1"}},
  };
  for (const Case& c : cases) {
    Shown s;
    s.outer = set_rule("smallcaps", c.set);
    show(s, element(c.element));
    EXPECT_EQ(feature_tags(s.inner), c.features) << c.element;
  }
  // Nested small capitals: the innermost decides the mode.
  Shown outer, inner;
  show(outer, element("smallcaps(all: true)[x]"));
  // The outer element's styles carry its mode but do not act as a set rule for all. The inner
  // smallcaps[y] therefore goes back to the default and asks for smcp alone, instead of inheriting
  // c2sc.
  inner.outer = outer.own;
  show(inner, element("smallcaps[y]"));
  EXPECT_EQ(feature_tags(inner.inner), std::vector<std::string>{"smcp=1"});
}

// A script is either replaced by text made of Unicode script characters or kept and restyled. The
// restyled numbers follow from 11pt text: the size is 0.6 × 11 = 6.6pt, and the subscript shift of
// 1.32pt is 0.2 of that size, the superscript shift of -3.3pt half of it. Negative values raise
// the text. An explicit size of 1em gives 11pt, and a baseline in pt is used as written.
TEST_F(TextShow, ScriptsUseTheFontsFormsOrShrinkAndShift) {
  struct Case {
    const char* element;
    const char* font;      // code
    const char* text;      // the script characters, or null: synthesized
    double baseline_pt, size_pt;  // the baseline's em part is taken at the script size
  } cases[] = {
      {"sub[2]", "\"DejaVu Sans\"", "\u2082", 0, 11},
      {"sub[2]", "\"Courier Prime\"", nullptr, 1.32, 6.6},      // the font lacks U+2082
      {"sub(typographic: false)[2]", "\"DejaVu Sans\"", nullptr, 1.32, 6.6},
      {"super[n+1]", "\"DejaVu Sans\"", "\u207F\u207A\u00B9", 0, 11},
      {"super[st]", "\"DejaVu Sans\"", nullptr, -3.3, 6.6},    // no superscript s or t
      {"super[_x_]", "\"DejaVu Sans\"", nullptr, -3.3, 6.6},   // emphasis is never converted
      {"sub[1 2]", "\"DejaVu Sans\"", "\u2081 \u2082", 0, 11},
      {"super(size: 1em, baseline: -1pt)[st]", "\"DejaVu Sans\"", nullptr, -1, 11},
      {"sub[2]", "(\"Missing\", \"DejaVu Sans\")", "\u2082", 0, 11},
      {"sub[2]", "\"Missing\"", nullptr, 1.32, 6.6},  // no fallback font is asked
      // The deciding family is used for the digits only, so it cannot give U+2082.
      {"sub[2]", "((name: \"DejaVu Sans\", covers: regex(\"[0-9]\")),)", nullptr, 1.32, 6.6},
      {"sub[2]", "((name: \"DejaVu Sans\", covers: regex(\"[\u2080-\u2089]\")),)", "\u2082", 0, 11},
  };
  for (const Case& c : cases) {
    Shown s;
    s.outer = set_rule("text", {{"font", c.font}});
    show(s, element(c.element));
    if (c.text) {
      // A converted script must be a bare text element, with no wrapper that changes size or
      // baseline. The two numeric columns are read only for the rows with a null text.
      ASSERT_TRUE(table_element_kind("global", "text")->is(s.result)) << c.element;
      EXPECT_EQ(content_plain_text(s.result), c.text) << c.element;
      continue;
    }
    // Compared with a tolerance, because products such as 0.2 × 6.6 are not exact in floating
    // point.
    EXPECT_NEAR(abs_to_pt(text_baseline(s.inner)), c.baseline_pt, 1e-9) << c.element;
    EXPECT_NEAR(abs_to_pt(text_size(s.inner)), c.size_pt, 1e-9) << c.element;
  }
}

}  // namespace
}  // namespace setmark::test
