// The show routines of the model elements: what a heading, a quote, a figure caption and a
// reference become, and the styles they bring.
#include <gtest/gtest.h>

#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/data_source.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/styles.hpp"
#include "library/introspection/content_tags.hpp"
#include "library/introspection/counter_state.hpp"
#include "library/model/figure_show.hpp"
#include "library/model/heading_show.hpp"
#include "library/model/model_show.hpp"
#include "library/model/quote_show.hpp"

namespace setmark {
namespace {

Content library_text(std::string_view s) { return content_makers().text(Str(s)); }

// Displayed values become text as the evaluator makes it.
void install_text_display() {
  // The hook is shared state that outlives a test, so one that is already present is left in
  // place. Tests that display numbers call this first.
  if (!value_hooks().content_from_text)
    value_hooks().content_from_text = [](Str s) { return ScriptValue(content_makers().text(std::move(s))); };
}

// Hands the fields straight to the element, with no engine and no argument handling, so the values
// must already have the kind that the field stores.
Content element_with_fields(std::string_view owner, std::string_view name, std::initializer_list<std::pair<std::string_view, ScriptValue>> fields) {
  return model_element_kind(owner, name).make(fields);
}

// "element.field=value" per property, in order.
std::string describe(const Styles& styles) {
  std::string out;
  // Entries that are not properties are skipped. A property whose value is not a script value
  // prints as "?", so it still shows up in the comparison. Since the order is kept, the expected
  // strings also fix the order in which styles are pushed.
  for (const StyleEntry& e : styles_entries(styles)) {
    const StyleProperty* p = e.property();
    if (!p) continue;
    const ScriptValue* v = p->value.get_as<ScriptValue>();
    out += (out.empty() ? "" : " ") + std::string(p->element->name) + "." +
           std::string(*p->element->field_name(p->field)) + "=" + (v ? repr_script_value_text(*v) : "?");
  }
  return out;
}

Styles styles_of(std::initializer_list<StyleProperty> props) {
  Styles s;
  // The elements of an initializer list are const, so the property is copied, while the growing
  // list is moved through and assigned back.
  for (const StyleProperty& p : props) s = styles_push_property(std::move(s), p);
  return s;
}

TEST(HeadingShow, StylesBySizeAndLevel) {
  StyleCascade none{};
  // The spacing is divided by the heading's own text scale, because its em refers to the enlarged
  // text. Level 1 gives 1.8 / 1.4 = 1.29 above and 0.75 / 1.4 = 0.54 below. Level 2 gives 1.44 /
  // 1.2 = 1.2 and 0.75 / 1.2 = 0.63, and at scale 1 the values are 1.44 and 0.75.
  EXPECT_EQ(describe(heading_show_styles(element_with_fields("global", "heading", {{"body", ScriptValue(library_text("A"))}}), none)),
            "text.size=1.4em text.weight=\"bold\" block.above=1.29em block.below=0.54em block.sticky=true");
  Content second = element_with_fields("global", "heading", {{"body", ScriptValue(library_text("A"))}, {"depth", ScriptValue(std::int64_t(2))}});
  EXPECT_EQ(describe(heading_show_styles(second, none)),
            "text.size=1.2em text.weight=\"bold\" block.above=1.2em block.below=0.63em block.sticky=true");
  Content offset = element_with_fields("global", "heading", {{"body", ScriptValue(library_text("A"))}, {"offset", ScriptValue(std::int64_t(2))}});
  // The offset is added to a depth that is 1 when unset: 2 + 1 = 3.
  EXPECT_EQ(heading_level(offset, none), 3u);
  EXPECT_EQ(describe(heading_show_styles(offset, none)),
            "text.size=1em text.weight=\"bold\" block.above=1.44em block.below=0.75em block.sticky=true");
}

TEST(HeadingShow, CounterStepOnlyWhenNumbered) {
  Content plain = element_with_fields("global", "heading", {{"body", ScriptValue(library_text("A"))}});
  // An unnumbered heading yields no step at all, rather than a step of zero. With a numbering the
  // step names the heading's level, here depth 3.
  EXPECT_FALSE(heading_counter_step(plain).has_value());
  Content numbered = element_with_fields("global", "heading", {{"body", ScriptValue(library_text("A"))},
                                                {"numbering", ScriptValue(Str("1"))},
                                                {"depth", ScriptValue(std::int64_t(3))}});
  EXPECT_EQ(repr_script_value_text(*heading_counter_step(numbered)), "(step: 3)");
}

TEST(HeadingShow, BlockOfTheBodyNumbersNeedLayoutForTheHangingIndent) {
  install_text_display();
  EngineContext engine;
  StyleCascade none{};
  Content plain = element_with_fields("global", "heading", {{"body", ScriptValue(library_text("A"))}});
  content_set_location(plain, Location{1});
  auto shown = show_heading(plain, engine, none);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(content_repr(*shown), "block(body: [A])");
  Content numbered = element_with_fields("global", "heading", {{"body", ScriptValue(library_text("A"))}, {"numbering", ScriptValue(Str("1."))}});
  content_set_location(numbered, Location{2});
  // A numbered heading without an explicit hanging indent has to measure its number, so showing it
  // reports an error here. The assertion is fatal because the next line reads that error.
  auto measured = show_heading(numbered, engine, none);
  ASSERT_FALSE(measured.has_value());
  EXPECT_EQ(measured.error().front().message.str(), "`measure` is not available yet: layout is not built");
  Content flush = element_with_fields("global", "heading", {{"body", ScriptValue(library_text("A"))}, {"numbering", ScriptValue(Str("1."))},
                                             {"hanging-indent", ScriptValue(Length{})}});
  content_set_location(flush, Location{3});
  auto zero = show_heading(flush, engine, none);
  ASSERT_TRUE(zero.has_value());
  // The first pass counts nothing yet: 0, then a weak 0.3em space and the body.
  EXPECT_EQ(content_plain_text(*zero).view(), "0.A");
}

// Under HTML export a heading is the HTML heading one level deeper; from level 6 on it is a div
// with an aria level, and a warning with two hints at the heading's span.
TEST(HeadingShow, HtmlHeadingsByLevel) {
  install_text_display();
  // The export target is read from the style chain, so a single property is enough to switch the
  // show routine to HTML.
  Styles html_styles = styles_push_property(Styles{}, show_property("none", "target", "target", ScriptValue(Str("html"))));
  StyleCascade html = style_cascade_root(html_styles);
  struct Case {
    std::int64_t level;
    std::string_view shown;
  };
  // The tag number is the level plus one: 1 gives h2 and 5 gives h6. Level 6 would need h7, so it
  // turns into a div, and its aria level is 7.
  const Case cases[] = {
      {1, "elem(tag: \"h2\", body: [A])"},
      {5, "elem(tag: \"h6\", body: [A])"},
      {6, "elem(\n  tag: \"div\",\n  attrs: (role: \"heading\", aria-level: \"7\"),\n  body: [A],\n)"},
  };
  for (const Case& c : cases) {
    // A fresh log per case keeps the check for no warnings independent of the cases before. It is
    // declared ahead of the engine that points to it.
    WarningLog log;
    EngineContext engine;
    engine.sink = &log;
    Content heading = element_with_fields("global", "heading", {{"body", ScriptValue(library_text("A"))},
                                                                {"level", ScriptValue(c.level)}});
    Span span = Span::from_number(FileId{7}, 3);
    // Set before showing, so the warning can be compared with it below.
    heading.span = span;
    auto shown = show_heading(heading, engine, html);
    ASSERT_TRUE(shown.has_value()) << c.level;
    EXPECT_EQ(content_repr(*shown), c.shown) << c.level;
    if (c.level < 6) {
      EXPECT_TRUE(log.warnings().empty()) << c.level;
      continue;
    }
    // Fatal unless there is exactly one warning, since `front()` needs an element; the same holds
    // for the hint count before the hints are indexed.
    ASSERT_EQ(log.warnings().size(), 1u);
    const SourceDiagnostic& w = log.warnings().front();
    EXPECT_EQ(w.message.str(), "heading of level 6 was transformed to <div role=\"heading\" aria-level=\"7\">, "
                               "which is not supported by all assistive technology");
    EXPECT_EQ(w.span, span);
    ASSERT_EQ(w.hints.size(), 2u);
    EXPECT_EQ(w.hints[0].str(), "HTML only supports <h1> to <h6>, not <h7>");
    EXPECT_EQ(w.hints[1].str(), "you may want to restructure your document so that it doesn't contain deep headings");
  }
}

// Located and shown with every show routine, as the compile loop will realize it.
std::string shown_text(Content c) {
  EngineContext engine;
  auto doc = locate_content_converged(c, engine, true);
  // An error becomes part of the returned text, so a failure shows up in the comparison of the
  // calling test instead of needing a check there.
  if (!doc) return "error: " + doc.error().front().message.str();
  return std::string(content_plain_text(doc->content).view());
}

Content quote(Content body) { return element_with_fields("global", "quote", {{"body", ScriptValue(std::move(body))}}); }

TEST(QuoteShow, NestedQuotesAlternateByLanguage) {
  // The marks follow the nesting depth: double outside, single one level in, and double again at
  // the third level. The closing marks must come in reverse order.
  Content nested = quote(sequence_from_contents({library_text("a "), quote(library_text("b")), library_text(" c")}));
  EXPECT_EQ(shown_text(nested), "\u201ca \u2018b\u2019 c\u201d");
  Content three = quote(sequence_from_contents({library_text("a "), quote(quote(library_text("b")))}));
  EXPECT_EQ(shown_text(three), "\u201ca \u2018\u201cb\u201d\u2019\u201d");
  // Block quotes get no marks unless asked, and bring their indent and spacing.
  Content block = element_with_fields("global", "quote", {{"body", ScriptValue(library_text("x"))}, {"block", ScriptValue(true)}});
  EXPECT_EQ(shown_text(block), "x");
  StyleCascade none{};
  EXPECT_EQ(describe(quote_show_styles(block, none)), "pad.left=0% + 1em pad.right=0% + 1em block.above=2.4em block.below=1.8em");
  // `nested` is not a block quote, so it brings no styles, however deep its content goes.
  EXPECT_EQ(describe(quote_show_styles(nested, none)), "");
}

TEST(CaptionShow, SupplementNumberSeparatorBody) {
  install_text_display();
  Content figure = element_with_fields("global", "figure", {{"body", ScriptValue(library_text("img"))}});
  // This location must equal the caption's `figure-location`: it is how the counter finds the
  // point in the document at which to read the figure's number.
  content_set_location(figure, Location{9});
  ScriptValue figure_fn(Function{Function::Form::Element, model_element_kind("global", "figure").record, {}, Span::detached()});
  Content caption = element_with_fields("elem:figure", "caption",
                         {{"body", ScriptValue(library_text("Cat"))},
                          {"supplement", ScriptValue(library_text("Figure"))},
                          {"numbering", ScriptValue(Str("1"))},
                          {"counter", counter_into_value(Counter{figure_fn})},
                          {"figure-location", location_into_value(Location{9})}});
  IntrospectorBuilder b;
  IntrospectorElements main;
  // The tag has to be added before `finish`, which takes `main` over. The tracked introspector
  // refers to `*in`, and the engine points to the tracked one, so both must live until the last
  // caption is shown.
  b.add_start_tag(figure, DocPosition{}, main);
  auto in = b.finish(std::move(main));
  TrackedIntrospector tracked(*in);
  EngineContext engine;
  engine.introspector = &tracked;
  StyleCascade none{};
  auto shown = show_figure_caption(caption, engine, none);
  ASSERT_TRUE(shown.has_value());
  // One figure has been counted at its location, hence 1. A no-break space joins supplement and
  // number, and the default separator is a colon and a space.
  EXPECT_EQ(content_plain_text(*shown).view(), "Figure\u00a01: Cat");
  // The language changes the separator alone: the supplement is stored on the caption and stays
  // "Figure", while the colon becomes a full stop, a no-break space and a dash.
  Styles french = styles_of({show_property("global", "text", "lang", ScriptValue(Str("fr")))});
  StyleCascade fr = style_cascade_root(french);
  auto separated = show_figure_caption(caption, engine, fr);
  ASSERT_TRUE(separated.has_value());
  EXPECT_EQ(content_plain_text(*separated).view(), "Figure\u00a01.\u00a0\u2013 Cat");
  // Without the synthesized fields the caption is its body alone.
  Content bare = element_with_fields("elem:figure", "caption", {{"body", ScriptValue(library_text("Cat"))}});
  EXPECT_EQ(content_plain_text(*show_figure_caption(bare, engine, none)).view(), "Cat");
}

TEST(FigureShow, StylesAndPlacement) {
  StyleCascade none{};
  Content figure = element_with_fields("global", "figure", {{"body", ScriptValue(library_text("img"))}});
  EXPECT_EQ(describe(figure_show_styles(figure, none)), "block.breakable=false align.alignment=center");
  EngineContext engine;
  // No floating placement is set here, so the parent scope must end in an error and not be
  // silently ignored.
  Content parent = element_with_fields("global", "figure", {{"body", ScriptValue(library_text("img"))}, {"scope", ScriptValue(Str("parent"))}});
  auto refused = show_figure(parent, engine, none);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().front().message.str(), "parent-scoped placement is only available for floating figures");
}

}  // namespace
}  // namespace setmark
