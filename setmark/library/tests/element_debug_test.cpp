// The debug texts of library elements: every field value shown by what the field holds
// (numberings, footnote bodies, scopes, image settings, data sources, raw text, accents,
// link destinations, counter keys), built through the elements' own constructors.
#include <gtest/gtest.h>

#include <string>

#include "element_args.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/function.hpp"
#include "library/layout/element_page.hpp"
#include "table_kind_support.hpp"

namespace setmark {
namespace {

using testing::args_of;
using testing::table_kind;
using testing::table_text;
using testing::named_arg;
using testing::positional_arg;

// The debug text of what the element's constructor builds, or "error: " and the message.
std::string built(std::string_view owner, std::string_view name, std::initializer_list<Argument> items) {
  const TableElementKind& kind = table_kind(owner, name);
  EngineContext engine;
  Arguments args = args_of(items);
  auto c = kind.record->construct(engine, args);
  if (!c) return "error: " + c.error()[0].message.str();
  return content_debug(*c);
}

ScriptValue body() { return ScriptValue(table_text("x")); }
ScriptValue element_fn(std::string_view owner, std::string_view name) {
  return ScriptValue(element_function(*table_kind(owner, name).record));
}

constexpr std::string_view kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"2\"></svg>";

struct Case {
  const char* what;
  std::string_view owner, name;
  std::initializer_list<Argument> args;
  const char* expected;  // a part of the debug text
};

TEST(ElementDebug, FieldValuesShowWhatTheFieldHolds) {
  const Case cases[] = {
      {"pattern numbering", "global", "enum", {named_arg("numbering", "1.a)")},
       "numbering: Some(Pattern(NumberingPattern { pieces: [(\"\", Arabic), (\".\", LowerLatin)], "
       "suffix: \")\", trimmed: false }))"},
      {"function numbering", "global", "heading", {named_arg("numbering", element_fn("global", "strong")), positional_arg(body())},
       "numbering: Some(Func(Func(strong)))"},
      {"numbering none", "global", "heading", {named_arg("numbering", ScriptValue::none()), positional_arg(body())},
       "numbering: Some(None)"},
      {"footnote with content", "global", "footnote", {positional_arg(body())}, "body: Content(Text(x))"},
      {"footnote by label", "global", "footnote", {positional_arg(label_value("note"))}, "body: Reference(Label(\"note\"))"},
      {"place scope", "global", "place", {named_arg("scope", "parent"), positional_arg(body())}, "scope: Some(Parent)"},
      {"place scope unset", "global", "place", {positional_arg(body())}, "scope: None"},
      {"figure scope", "global", "figure", {named_arg("scope", "column"), positional_arg(body())}, "scope: Some(Column)"},
      {"svg image", "global", "image",
       {positional_arg(ScriptValue(Bytes(std::string(kSvg)))), named_arg("format", "svg"), named_arg("fit", "contain"), named_arg("scaling", "pixelated")},
       "ImageElem { source: Derived { source: Bytes(67), derived: Bytes(67) }, format: Some(Custom(Vector(Svg))), "
       "width: None, height: None, alt: None, fit: Some(Contain), scaling: Some(Custom(Pixelated)), icc: None }"},
      {"png image", "global", "image", {positional_arg(ScriptValue(Bytes("x"))), named_arg("format", "png"), named_arg("scaling", ScriptValue::auto_())},
       "format: Some(Custom(Raster(Exchange(Png)))), width: None, height: None, alt: None, fit: None, scaling: Some(Auto)"},
      {"raw text", "global", "raw", {positional_arg("a\"b\n")}, "RawElem { text: Text(\"a\\\"b\\n\"), block: None"},
      // Sources are loaded at construction; bytes need no file.
      {"raw syntaxes", "global", "raw",
       {positional_arg("x"), named_arg("syntaxes", ScriptValue(Bytes(std::string("name: S\nscope: source.s\ncontexts:\n  main: []\n")))),
        named_arg("theme", ScriptValue::auto_())},
       "syntaxes: Some(OneOrMultiple([Bytes(45)])), theme: Some(Auto), tab_size: None, lines: None }"},
      {"raw theme none", "global", "raw", {positional_arg("x"), named_arg("theme", ScriptValue::none())}, "theme: Some(None)"},
      {"math accent", "math", "accent", {positional_arg(body()), positional_arg("\u2192")}, "accent: Accent('\u20d7')"},
      {"fractional h", "global", "h", {positional_arg(fraction_value(2))}, "HElem { amount: Fr(2.0fr)"},
      {"relative v", "global", "v", {positional_arg(pt_value(10))}, "VElem { amount: Rel(10.0pt)"},
      {"stack", "global", "stack", {named_arg("spacing", fraction_value(1)), positional_arg(pt_value(5)), positional_arg(body())},
       "spacing: Some(Some(Fr(1.0fr))), children: [Rel(5.0pt), Text(x)] }"},
      {"link url", "global", "link", {positional_arg("https://example.org"), positional_arg(body())},
       "LinkElem { dest: Dest(Url(\"https://example.org\")), body: Text(x) }"},
      {"link label", "global", "link", {positional_arg(label_value("intro")), positional_arg(body())},
       "LinkElem { dest: Label(Label(\"intro\")), body: Text(x) }"},
  };
  for (const Case& c : cases) {
    std::string text = built(c.owner, c.name, c.args);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << "\n  got: " << text;
  }
}

TEST(ElementDebug, CounterKeys) {
  const TableElementKind& update = table_kind("none", "counter-update");
  struct KeyCase {
    ScriptValue key;
    const char* expected;
  };
  const KeyCase cases[] = {
      {"chapters", "CounterUpdateElem { key: Str(\"chapters\"), update: None }"},
      {ScriptValue(element_function(page_element_record())), "CounterUpdateElem { key: Page, update: None }"},
      {element_fn("global", "heading"), "CounterUpdateElem { key: Selector(Elem(Element(heading), None)), update: None }"},
      {label_value("x"), "CounterUpdateElem { key: Selector(Label(Label(\"x\"))), update: None }"},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(content_debug(update.make({{"key", c.key}})), c.expected);
}

// Kinds whose fields are all internal still show them plainly.
TEST(ElementDebug, InternalFieldsOfMarkerKindsShowPlainly) {
  const TableElementKind& marker = table_kind("none", "par-line-marker");
  EXPECT_EQ(content_debug(marker.make({{"numbering", "I"}})),
            "ParLineMarker { numbering: Pattern(NumberingPattern { pieces: [(\"\", UpperRoman)], suffix: \"\", "
            "trimmed: false }), number_align: None, number_margin: None, number_clearance: None }");
  const TableElementKind& info = table_kind("none", "prefix-info");
  EXPECT_EQ(content_debug(info.make({{"level", std::int64_t{2}}})), "PrefixInfo { key: None, level: 2, inset: None }");
  // The list's depth stays hidden: it has no formatter.
  EXPECT_EQ(built("global", "list", {}).find("depth"), std::string::npos);
}

// Text shows unquoted; a text value inside a field shows quoted with escapes.
TEST(ElementDebug, TextAndTheStructForm) {
  EXPECT_EQ(content_debug(table_text("a\"b\nc")), "Text(a\"b\nc)");
  const TableElementKind& line = table_kind("elem:raw", "line");
  EXPECT_EQ(content_debug(line.make({{"number", std::int64_t{1}}, {"count", std::int64_t{1}}, {"text", "a\"b\n"},
                                     {"body", body()}})),
            "RawLine { number: 1, count: 1, text: \"a\\\"b\\n\", body: Text(x) }");
  EXPECT_EQ(built("global", "pad", {positional_arg(body())}),
            "PadElem { left: None, top: None, right: None, bottom: None, body: Text(x) }");
  EXPECT_EQ(built("global", "pad", {named_arg("left", pt_value(2)), positional_arg(body())}),
            "PadElem { left: Some(2.0pt), top: None, right: None, bottom: None, body: Text(x) }");
  EXPECT_EQ(built("elem:place", "flush", {}), "FlushElem");
}

}  // namespace
}  // namespace setmark
