// Text forms, messages and field reads that users meet through code: the repr of a
// relative length, the cast messages of the calculation natives, annotation arguments of
// math braces, the body of engine-built blocks and the call trace points of grids and
// tables.
#include <gtest/gtest.h>

#include "eval/tests/compiled_files.hpp"
#include "eval/tests/helpers.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/glyph_run.hpp"

namespace setmark::test {
namespace {

class ValueFormsTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ValueFormsTest, EvaluatesToTheExpectedReprOrError) {
  EXPECT_EQ(eval_code(GetParam().code), GetParam().expected) << GetParam().code;
}

// A relative length always shows both parts, so its repr reads back as one.
const CodeCase kRelativeReprs[] = {
    {"repr(50% + 0pt)", R"("50% + 0pt")"},
    {"repr(0% + 1pt)", R"("0% + 1pt")"},
    {"repr(0% + 0pt)", R"("0% + 0pt")"},
    {"repr(50% + 1pt)", R"("50% + 1pt")"},
    {"repr(-25% + 1em)", R"("-25% + 1em")"},
    {"repr(10% + 2pt + 1em)", R"("10% + 2pt + 1em")"},
    {"repr(50%)", R"("50%")"},
    {"repr(1pt)", R"("1pt")"},
    {"50% + 0pt", "50% + 0pt"},
    {"(50% + 0pt) == 50%", "true"},
    {"repr((a: 50% + 0pt))", R"x("(a: 50% + 0pt)")x"},
};
INSTANTIATE_TEST_SUITE_P(Relative, ValueFormsTest, ::testing::ValuesIn(kRelativeReprs));

// The cast message names exactly what the parameter takes.
const CodeCase kCalcMessages[] = {
    {R"(calc.pow(2, "x"))", "error: expected integer or float, found string"},
    {R"(calc.exp("x"))", "error: expected integer or float, found string"},
    {R"(calc.pow(2, decimal("1")))",
     "error: expected integer or float, found decimal (hint: if loss of precision is acceptable, explicitly cast "
     "the decimal to a float with `float(value)`)"},
    {R"(calc.exp(decimal("1")))",
     "error: expected integer or float, found decimal (hint: if loss of precision is acceptable, explicitly cast "
     "the decimal to a float with `float(value)`)"},
    {R"(calc.pow("x", 2))", "error: expected integer, float, or decimal, found string"},
    {R"(calc.pow(decimal("1.5"), 2))", R"(decimal("2.25"))"},
    {R"(calc.pow(2.0, 2))", "4.0"},
    {R"(calc.exp(0))", "1.0"},
    {R"(calc.sqrt("x"))", "error: expected integer or float, found string"},
    {R"(calc.sin("x"))", "error: expected integer, float, or angle, found string"},
    {R"(calc.floor("x"))", "error: expected integer, float, or decimal, found string"},
    {R"(calc.rem(1, "x"))", "error: expected integer, float, or decimal, found string"},
    {R"(calc.log(2, base: "x"))", "error: expected float, found string"},
};
INSTANTIATE_TEST_SUITE_P(Calc, ValueFormsTest, ::testing::ValuesIn(kCalcMessages));

// A brace's annotation is the first positional that is none, text, a symbol or content;
// any other positional is left for the call to refuse.
const CodeCase kAnnotations[] = {
    {"math.overbrace([x], 1)", "error: unexpected argument"},
    {"math.underbracket([x], 2pt)", "error: unexpected argument"},
    {"math.overparen([x], 1.5)", "error: unexpected argument"},
    {"math.overbrace([x], [y]).annotation", "[y]"},
    {R"(math.undershell([x], "y").annotation)", "[y]"},
    {"math.overbrace([x], none).annotation", "none"},
    {"math.overbrace([x]).has(\"annotation\")", "false"},
};
INSTANTIATE_TEST_SUITE_P(Annotations, ValueFormsTest, ::testing::ValuesIn(kAnnotations));

// Raw text written in markup keeps its lines with their spans; the text reads as the lines
// joined.
const CodeCase kRawLines[] = {
    {"raw(\"x\") == raw(\"x\")", "true"},
    {"[`x`] == raw(\"x\")", "false"},
    {"[`x`].text", R"("x")"},
    {"[```\na\nb\n```].text", R"("a\nb")"},
    {"[``].text", R"("")"},
    {"repr([`x`])", R"x("raw(text: \"x\", block: false)")x"},
    {"[`x`].fields().text", R"("x")"},
    {"[`x`].text == raw(\"x\").text", "true"},
};
INSTANTIATE_TEST_SUITE_P(RawLines, ValueFormsTest, ::testing::ValuesIn(kRawLines));

TEST(RawLineSpans, RawTextWrittenAtTwoPlacesDiffers) {
  EXPECT_EQ(run_markup("#([`x`] == [`x`])", true).result, "false");
  EXPECT_EQ(run_markup("#let f() = [`x`]\n#(f() == f())", true).result, "true");
  EXPECT_EQ(run_markup("#let a = [```\nx\ny\n```]\n#let b = [```\nx\ny\n```]\n#(a == b) #(a.text == b.text)", true).result,
            "false true");
}

TEST(RawLineSpans, PlainTextAndDebugTextShowTheLines) {
  EXPECT_EQ(run_markup("a `b c` d", true).result, "a b c d");
  CodeValues d;
  std::string debug = debug_format_script_value(d.value("[`x`]"));
  EXPECT_NE(debug.find("Lines([(\"x\", Span("), std::string::npos) << debug;
  EXPECT_NE(debug_format_script_value(d.value("raw(\"x\")")).find("Text(\"x\")"), std::string::npos);
}

// The text of the pages: every run of glyphs, in order.
void collect_text(const Frame& f, std::string& out) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (const auto* g = frame_node_if<FrameGroup>(&e.node)) collect_text(g->frame, out);
    if (const auto* t = frame_node_if<GlyphRun>(&e.node)) {
      if (!out.empty()) out += ' ';
      out += std::string(t->text.view());
    }
  }
}

TEST(EngineBuiltBlocks, ABodyTheEngineLaysOutReadsAsAuto) {
  Compiled c = compile_files({{"main.smk",
                               "#show block: it => repr(it.body) + \";\"\n"
                               "#grid[a]\n#stack[b]\n#table[c]\n#block[d]\n#block()\n"
                               "#show list: it => it\n- e\n"}});
  ASSERT_TRUE(c.result.errors.empty()) << c.result.errors[0].message.str();
  ASSERT_TRUE(c.result.document);
  std::string text;
  for (const auto& page : c.result.document->pages) collect_text(page.frame, text);
  EXPECT_EQ(text, "auto; auto; auto; [d]; none; auto;");
}

// The call trace points that a grid's or table's errors carry: one for each error raised
// outside the call, none for an error inside it.
std::vector<std::string> call_traces(const SourceDiagnostic& d) {
  std::vector<std::string> out;
  for (const Tracepoint& t : d.trace)
    if (t.kind == Tracepoint::Kind::Call) out.push_back(t.name.str());
  return out;
}

TEST(GridTracePoints, ErrorsFromOutsideTheCallPointBackAtIt) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> traces;
  };
  const Case cases[] = {
      {"elsewhere in the file",
       {{"main.smk", "#let f(x, y) = panic(\"boom\")\n#grid(fill: f)[a]\n"}},
       {"grid"}},
      {"another file",
       {{"main.smk", "#import \"lib.smk\": f\n#table(fill: f)[a]\n"}, {"lib.smk", "#let f(x, y) = panic(\"boom\")\n"}},
       {"table"}},
      {"inside the call", {{"main.smk", "#grid(fill: (x, y) => panic(\"boom\"))[a]\n"}}, {}},
  };
  for (const Case& c : cases) {
    Compiled r = compile_files(c.files);
    ASSERT_EQ(r.result.errors.size(), 1u) << c.name;
    const SourceDiagnostic& d = r.result.errors[0];
    EXPECT_EQ(d.message.str(), "panicked with: \"boom\"") << c.name;
    std::vector<std::string> traces = call_traces(d);
    std::erase_if(traces, [](const std::string& n) { return n != "grid" && n != "table"; });
    EXPECT_EQ(traces, c.traces) << c.name;
  }
}

}  // namespace
}  // namespace setmark::test

namespace setmark::test {
namespace {

// Automatic-or-given fields: a set rule's value prints as Auto or Custom(..) and hashes
// after the type word of the field's value type, so automatic values of two value types
// never feed the same words.
struct SmartFields : CodeValues {
  Styles set(std::string_view name, std::string_view args) {
    Arguments arguments = value("arguments(" + std::string(args) + ")").as<Arguments>();
    auto s = table_element_record("global", name)->set(engine, arguments);
    EXPECT_TRUE(s.has_value()) << args;
    return s ? *s : Styles{};
  }
  // The hash of the one property's value.
  u128 value_hash(std::string_view name, std::string_view args) {
    Styles s = set(name, args);
    const StyleProperty* p = nullptr;
    for (const StyleEntry& e : styles_entries(s))
      if (const StyleProperty* prop = e.property()) p = prop;
    EXPECT_NE(p, nullptr) << args;
    if (!p) return 0;
    Hasher128 h;
    p->value.ops()->hash(p->value.get(), h);
    return h.finish();
  }
};

TEST(SmartFieldValues, PrintAsAutoOrCustom) {
  SmartFields d;
  struct Case {
    std::string_view element, args, debug;
  };
  const Case cases[] = {
      {"heading", "level: auto", "[Set(heading.level: Auto)]"},
      {"heading", "level: 2", "[Set(heading.level: Custom(2))]"},
      {"block", "above: auto", "[Set(block.above: Auto)]"},
      {"block", "above: 1em", "[Set(block.above: Custom(1.0em))]"},
      {"heading", "bookmarked: auto", "[Set(heading.bookmarked: Auto)]"},
      {"heading", "bookmarked: true", "[Set(heading.bookmarked: Custom(true))]"},
      {"text", "hyphenate: false", "[Set(text.hyphenate: Custom(false))]"},
      {"quote", "quotes: auto", "[Set(quote.quotes: Auto)]"},
      {"enum", "start: 3", "[Set(enum.start: Custom(3))]"},
      // A field that takes none: the given value is None or Some(..).
      {"heading", "supplement: none", "[Set(heading.supplement: Custom(None))]"},
      {"text", "cjk-latin-spacing: none", "[Set(text.cjk-latin-spacing: Custom(None))]"},
      {"outline", "title: \"T\"", "[Set(outline.title: Custom(Some(Text(T))))]"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_format_styles(d.set(c.element, c.args)), c.debug) << c.args;
}

TEST(SmartFieldValues, AutomaticValuesOfTwoValueTypesHashApart) {
  SmartFields d;
  EXPECT_NE(d.value_hash("heading", "level: auto"), d.value_hash("block", "above: auto"));
  EXPECT_NE(d.value_hash("heading", "bookmarked: auto"), d.value_hash("heading", "level: auto"));
  // One value type, one word: the above and below spacings hash alike.
  EXPECT_EQ(d.value_hash("block", "above: auto"), d.value_hash("block", "below: auto"));
  EXPECT_EQ(d.value_hash("block", "above: 1em"), d.value_hash("block", "below: 1em"));
  EXPECT_NE(d.value_hash("block", "above: 1em"), d.value_hash("block", "above: 2em"));
  EXPECT_NE(d.value_hash("heading", "level: 1"), d.value_hash("heading", "level: 2"));
  // A given none differs from auto.
  EXPECT_NE(d.value_hash("heading", "supplement: none"), d.value_hash("heading", "supplement: auto"));
}

}  // namespace
}  // namespace setmark::test
