// Bibliographies and citations as a document writes them: the markup is evaluated, its
// cite and bibliography elements are taken in document order, and the citation run
// gives each citation's text and the reference list.
#include <gtest/gtest.h>

#include "bib_fixture.hpp"
#include "eval/tests/helpers.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/ops.hpp"
#include "library/model/cite_run.hpp"

namespace setmark::test {
namespace {

std::string fixture(const char* name) { return read_model_fixture(name); }

// The elements of a kind, in document order (what the introspector's query gives).
void collect(const Content& c, const TableElementKind& kind, std::vector<Content>& out) {
  // The element is pushed before its children are visited, which is what gives document order.
  // Only sequences and styled wrappers are entered, so an element held in a field of another
  // element is not found.
  if (kind.is(c)) out.push_back(c);
  if (const auto* children = content_sequence_children(c))
    for (const Content& child : *children) collect(child, kind, out);
  if (const StyledPayload* styled = content_as_styled(c)) collect(styled->child, kind, out);
}

// When error is set both lists are empty, because run_document returns before it fills them. A
// single failing citation does not set error: its message takes the place of its text, so
// positions still match the cites of the markup.
struct DocumentRun {
  std::string error;                   // evaluation or run failure
  std::vector<std::string> citations;  // text, or the errors ("error: " and the message)
  std::vector<std::string> references;
};

// Everything lives in memory: /refs.bib holds the fixture and /main.smk the markup under test.
// /refs.json exists so that a case naming it fails on its format and not on a missing file.
DocumentRun run_document(const std::string& markup) {
  MemoryEnv env;
  env.add("/refs.bib", fixture("four_works.bib"));
  env.add("/refs.json", "{}");
  env.add("/main.smk", markup);
  env.set_main("/main.smk");
  DiagnosticSink sink;
  DocumentRun run;
  auto m = eval_main_module(env, sink);
  if (!m) {
    run.error = describe_all(env, m.error(), false);
    return run;
  }
  std::vector<Content> cites, bibs;
  collect(m->record->content, *table_element_kind("global", "cite"), cites);
  collect(m->record->content, *table_element_kind("global", "bibliography"), bibs);
  EngineContext engine = test_engine(env, sink);
  auto works = citation_works(engine, cites, bibs);
  // This error is already a plain message, while the evaluation error above is a diagnostic list
  // whose description starts with "error: ". That is why some expected failures below carry the
  // prefix and others do not.
  if (!works) {
    run.error = works.error();
    return run;
  }
  // Each result is either content or the diagnostics of that one cite, so an unknown key in one
  // citation leaves the texts of the others in place.
  for (const CitationResult& r : (*works)->citations) {
    if (const Content* c = std::get_if<Content>(&r)) run.citations.push_back(content_plain_text(*c));
    else run.citations.push_back(describe_all(env, std::get<DiagnosticList>(r), false));
  }
  // The list is optional. A prefix such as "[1]" is kept apart from its body by the run and joined
  // here with one space; a reference without a prefix gives its body alone.
  if ((*works)->references)
    for (const CitationReference& ref : *(*works)->references)
      run.references.push_back((ref.prefix ? content_plain_text(*ref.prefix) + " " : "") + content_plain_text(ref.body));
  return run;
}

// The texts hold one entry for each cite in document order. A cite with form none still has its
// entry, an empty string.
struct StyleCase {
  const char* style;
  const char* citations;  // the cites of the document, each a markup call
  std::vector<std::string> texts;
};
// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay beside
// StyleCase. A failing case is then named by its style and markup and not by its raw bytes.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.style << ": " << c.citations; }

class CitationStylesTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(CitationStylesTest, GivesTheStyleFormsOfEachCitation) {
  const StyleCase& c = GetParam();
  DocumentRun run = run_document(std::string(c.citations) + "\n#bibliography(\"refs.bib\", style: \"" + c.style + "\")");
  // This stops the test first, since after an error the citations are empty and the comparison
  // below would hide the real message.
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.citations, c.texts);
}

// Style × cite form -> text; the four works are cited in the order Knuth, Lamport,
// Dean, Gamma.
const char* const kFourCites =
    "#cite(<knuth1984>) #cite(<lamport1978>) #cite(<dean2004>) #cite(<gamma1994>)";

// The first three cases run the same cites through different styles. In the mixed cases the work
// cited with form none or full still belongs to the run, and the prose form in ieee puts the name
// before the number. In the last case a note repeated directly after itself shrinks to the family
// name with a full stop, while form author gives the name without one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CitationStylesTest,
    ::testing::Values(
        StyleCase{"apa", kFourCites, {"(Knuth, 1984)", "(Lamport, 1978)", "(Dean & Ghemawat, 2004)", "(Gamma et al., 1994)"}},
        StyleCase{"ieee", kFourCites, {"[1]", "[2]", "[3]", "[4]"}},
        StyleCase{"chicago-fullnotes",
                  kFourCites,
                  {"Donald E. Knuth, The TeXbook (Reading, MA: Addison-Wesley, 1984).",
                   "Leslie Lamport, “Time, Clocks, and the Ordering of Events in a Distributed System,” Communications of the ACM 21, no. 7 (1978): 558–65, https://doi.org/10.1145/359545.359563.",
                   "Jeffrey Dean and Sanjay Ghemawat, “MapReduce: Simplified Data Processing on Large Clusters,” in Proceedings of the 6th Symposium on Operating Systems Design and Implementation, 2004, 137–50.",
                   "Erich Gamma et al., Design Patterns (Addison-Wesley, 1994)."}},
        StyleCase{"apa",
                  "#cite(<knuth1984>, form: \"prose\") #cite(<dean2004>, form: \"author\") "
                  "#cite(<gamma1994>, form: \"year\") #cite(<lamport1978>, form: none)",
                  {"Knuth (1984)", "Dean & Ghemawat", "1994", ""}},
        StyleCase{"ieee",
                  "#cite(<knuth1984>, form: \"prose\") #cite(<dean2004>, form: \"author\") "
                  "#cite(<gamma1994>, form: \"year\") #cite(<lamport1978>, form: \"full\")",
                  {"Knuth [1]", "Dean and Ghemawat", "1994",
                   "L. Lamport, “Time, Clocks, and the Ordering of Events in a Distributed System,” Communications of the ACM, vol. 21, no. 7, pp. 558–565, 1978, doi: 10.1145/359545.359563."}},
        StyleCase{"chicago-fullnotes",
                  "#cite(<knuth1984>) #cite(<knuth1984>) #cite(<lamport1978>) #cite(<knuth1984>, form: \"author\")",
                  {"Donald E. Knuth, The TeXbook (Reading, MA: Addison-Wesley, 1984).", "Knuth.",
                   "Leslie Lamport, “Time, Clocks, and the Ordering of Events in a Distributed System,” Communications of the ACM 21, no. 7 (1978): 558–65, https://doi.org/10.1145/359545.359563.",
                   "Knuth"}}));

struct ReferenceCase {
  const char* style;
  std::vector<std::string> references;
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.style; }

class ReferenceListTest : public ::testing::TestWithParam<ReferenceCase> {};

// The same four cites are used for each style, so differences in order, numbering and punctuation
// come from the style alone.
TEST_P(ReferenceListTest, ListsTheCitedWorksAsTheStyleOrdersThem) {
  DocumentRun run = run_document(std::string(kFourCites) + "\n#bibliography(\"refs.bib\", style: \"" +
                                 GetParam().style + "\")");
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.references, GetParam().references);
}

// The order is the point here: apa and chicago-fullnotes sort by author, so the work cited third
// comes first, while ieee keeps the order of citation. Its "[1]" to "[4]" are the prefixes that
// run_document joins to the bodies.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceListTest,
    ::testing::Values(
        ReferenceCase{"apa",
                      {"Dean, J., & Ghemawat, S. (2004). MapReduce: Simplified Data Processing on Large Clusters. Proceedings of the 6th Symposium on Operating Systems Design and Implementation, 137–150.",
                       "Gamma, E., Helm, R., Johnson, R., & Vlissides, J. (1994). Design Patterns. Addison-Wesley.",
                       "Knuth, D. E. (1984). The TeXbook. Addison-Wesley.",
                       "Lamport, L. (1978). Time, Clocks, and the Ordering of Events in a Distributed System. Communications of the ACM, 21(7), 558–565. https://doi.org/10.1145/359545.359563"}},
        ReferenceCase{"ieee",
                      {"[1] D. E. Knuth, The TeXbook. Reading, MA: Addison-Wesley, 1984.",
                       "[2] L. Lamport, “Time, Clocks, and the Ordering of Events in a Distributed System,” Communications of the ACM, vol. 21, no. 7, pp. 558–565, 1978, doi: 10.1145/359545.359563.",
                       "[3] J. Dean and S. Ghemawat, “MapReduce: Simplified Data Processing on Large Clusters,” in Proceedings of the 6th Symposium on Operating Systems Design and Implementation, 2004, pp. 137–150.",
                       "[4] E. Gamma, R. Helm, R. Johnson, and J. Vlissides, Design Patterns. Addison-Wesley, 1994."}},
        ReferenceCase{"chicago-fullnotes",
                      {"Dean, Jeffrey, and Sanjay Ghemawat. “MapReduce: Simplified Data Processing on Large Clusters.” In Proceedings of the 6th Symposium on Operating Systems Design and Implementation, 137–50, 2004.",
                       "Gamma, Erich, Richard Helm, Ralph Johnson, and John Vlissides. Design Patterns. Addison-Wesley, 1994.",
                       "Knuth, Donald E. The TeXbook. Reading, MA: Addison-Wesley, 1984.",
                       "Lamport, Leslie. “Time, Clocks, and the Ordering of Events in a Distributed System.” Communications of the ACM 21, no. 7 (1978): 558–65. https://doi.org/10.1145/359545.359563."}}));

struct FailureCase {
  const char* markup;
  const char* error;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.markup; }

class CitationFailureTest : public ::testing::TestWithParam<FailureCase> {};

// A run failure and the failures of single citations are joined into one string. The comparison
// therefore also fails when a second, unexpected message appears.
TEST_P(CitationFailureTest, FailsWithTheMessage) {
  DocumentRun run = run_document(GetParam().markup);
  std::string got = run.error;
  for (const std::string& c : run.citations)
    if (c.starts_with("error: ")) got += c;
  EXPECT_EQ(got, GetParam().error);
}

// The case with the unknown key also cites a work that exists, which shows that only the first
// cite fails. The missing file is reported by its path from the root, "/missing.bib", though the
// markup names it relative to the main file. The duplicate keys come from bytes written in the
// markup, so no further file is needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CitationFailureTest,
    ::testing::Values(
        FailureCase{"#bibliography(\"refs.bib\", style: \"chicago\")", "error: unknown style: chicago"},
        FailureCase{"#cite(<knuth1984>) #bibliography(\"refs.bib\") #bibliography(\"refs.bib\")",
                    "multiple bibliographies are not yet supported"},
        FailureCase{"#cite(<knuth1984>)", "the document does not contain a bibliography"},
        FailureCase{"#cite(<nobody>) #cite(<knuth1984>) #bibliography(\"refs.bib\")",
                    "error: key `nobody` does not exist in the bibliography"},
        FailureCase{"#bibliography(\"refs.json\")",
                    "error: unknown bibliography format (must be .yml/.yaml or .bib)"},
        FailureCase{"#bibliography(bytes(\"@book{a, title = {A}}\n@book{a, title = {B}}\"))",
                    "error: duplicate bibliography keys: a"},
        FailureCase{"#bibliography(\"missing.bib\")", "error: file not found (searched at /missing.bib)"}));

// The cite names a key the file does not hold. Only the fields are read back here, so that key is
// not part of the expected result.
TEST(CitationFields, ReadBackAsWritten) {
  MemoryEnv env;
  env.add("/refs.bib", fixture("four_works.bib"));
  env.add("/main.smk",
      "#let b = bibliography(\"refs.bib\", style: \"institute-of-electrical-and-electronics-engineers\")\n"
      "#repr((b.sources, b.style, cite(<x>, style: \"apa\").style, bibliography(bytes(\"\")).sources))");
  env.set_main("/main.smk");
  auto r = run_module(env, true);
  // One source reads back as an array holding it; a built-in style by its last name.
  EXPECT_EQ(r.result, "((\"refs.bib\",), \"ieee\", \"apa\", (bytes(0),))");
}

// The kind is left at its default, which the renderer takes as a run of text. The format is
// optional, so most children below are unformatted.
CslChild text_child(std::string text, CslFormatting f = {}) {
  CslChild c;
  c.text = std::move(text);
  c.format = f;
  return c;
}
CslChild element_child(CslDisplay display, std::vector<CslChild> children) {
  CslChild c;
  c.kind = CslChild::Kind::Element;
  c.display = display;
  c.children = std::move(children);
  return c;
}

// The processor's runs and elements as content: trimmed first text, formatting, margin
// columns, supplements and the URL limit.
TEST(CitationOutput, RunsAndElementsBecomeContent) {
  MemoryEnv env;
  env.add("/main.smk", "");
  env.set_main("/main.smk");
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  // Supplements are looked up by citation index: index 0 has none and index 1 holds "p. 5". The
  // renderer keeps a pointer to the engine, which therefore has to outlive it.
  CitationRenderer r{&engine, Span{}, {std::nullopt, std::optional<Content>(value_hooks().content_from_text(Str("p. 5")).as<Content>())}, {}};
  // The prefix is taken by reference so that a test can see whether a margin column escaped to the
  // caller. The trim flag is on for a citation's text and off for the cases with elements.
  auto shown = [&](std::vector<CslChild> children, std::optional<Content>& prefix, bool trim) {
    auto c = display_rendered_children(r, children, prefix, trim);
    EXPECT_TRUE(c.has_value());
    return c ? content_repr(*c) : std::string();
  };
  // This one is shared by the calls that should not produce a prefix, and the checks further down
  // confirm that it is still empty after them.
  std::optional<Content> none;
  // Only the first text of a citation loses its leading spaces.
  EXPECT_EQ(shown({text_child("  (Knuth"), text_child("  1984)")}, none, true), "sequence([(Knuth], [  1984)])");
  // Any leading white space goes, line breaks and wide spaces too.
  EXPECT_EQ(shown({text_child("\r\n\u2003Knuth")}, none, true), "[Knuth]");
  CslFormatting sup;
  sup.valign = CslFormatting::VAlign::Superscript;
  sup.weight = CslFormatting::Weight::Bold;
  // A raised mark: a weak zero-width space, then the bold text in a superscript.
  EXPECT_EQ(shown({text_child("1", sup)}, none, true),
            "sequence(\n  h(amount: 0pt, weak: true),\n  super(body: styled(child: [1], ..)),\n)");
  // A block whose children hold a margin column becomes a two-column grid.
  EXPECT_EQ(shown({element_child(CslDisplay::Block, {element_child(CslDisplay::LeftMargin, {text_child("[1]")}),
                                                     text_child("Knuth")})},
                  none, false),
            "block(\n  body: grid(\n    columns: (auto, auto),\n    column-gutter: (0.65em,),\n    children: (\n"
            "      cell(body: [[1]]),\n      cell(body: sequence([], [Knuth])),\n    ),\n  ),\n)");
  EXPECT_FALSE(none.has_value());
  // An indented group collects its margin column too, through groups of other modes; a
  // group without children is empty, as a block a block of nothing.
  EXPECT_EQ(shown({element_child(CslDisplay::Indent,
                                 {element_child(CslDisplay::RightInline,
                                                {element_child(CslDisplay::LeftMargin, {text_child("[3]")})}),
                                  text_child("Dijkstra")})},
                  none, false),
            "pad(\n  body: grid(\n    columns: (auto, auto),\n    column-gutter: (0.65em,),\n    children: (\n"
            "      cell(body: [[3]]),\n      cell(body: sequence([], [Dijkstra])),\n    ),\n  ),\n)");
  EXPECT_EQ(shown({element_child(CslDisplay::None, {})}, none, false), "[]");
  EXPECT_EQ(shown({element_child(CslDisplay::Block, {})}, none, false), "block(body: [])");
  EXPECT_FALSE(none.has_value());
  // Outside a block the margin column goes to the caller's prefix.
  std::optional<Content> prefix;
  // The margin column leaves an empty piece where it stood, hence the [] before the remaining
  // text. The second grid cells above show the same trace.
  EXPECT_EQ(shown({element_child(CslDisplay::LeftMargin, {text_child("[2]")}), text_child("Lamport")}, prefix, false), "sequence([], [Lamport])");
  ASSERT_TRUE(prefix.has_value());
  EXPECT_EQ(content_plain_text(*prefix), "[2]");
  // Supplements by citation index; one out of range gives nothing.
  CslChild supplement;
  supplement.kind = CslChild::Kind::Transparent;
  supplement.cite_index = 1;
  CslChild missing = supplement;
  // Two supplements exist, so index 7 lies past the end; it shows as empty content and is not an
  // error.
  missing.cite_index = 7;
  EXPECT_EQ(shown({supplement, missing}, none, false), "sequence([p. 5], [])");
  CslChild link;
  link.kind = CslChild::Kind::Link;
  link.text = "here";
  // The fixed head of the address has 20 characters, so 20 + 7980 gives 8000, the longest length
  // accepted. The one letter appended below makes 8001 and the run fails with a message.
  link.url = "https://example.com/" + std::string(8000 - 20, 'a');
  EXPECT_TRUE(display_rendered_children(r, std::span(&link, 1), none, false).has_value());
  link.url += "b";
  EXPECT_EQ(display_rendered_children(r, std::span(&link, 1), none, false).error(), "URL is too long");
}

// Math in bibliography data: evaluated as math, never as code, never past the size
// bound and never with file access; what is refused shows as its text.
TEST(CitationOutput, DataMathIsBounded) {
  MemoryEnv env;
  env.add("/main.smk", "");
  // The file really exists, so a read that went through would show "hidden". Getting the formula
  // back as text proves that nothing was read.
  env.add("/secret.txt", "hidden");
  env.set_main("/main.smk");
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  CitationRenderer r{&engine, Span{}, {}, {}};
  std::optional<Content> none;
  // The span views the local child as a list of one. The result is turned into a string before the
  // child goes out of scope.
  auto shown = [&](std::string text) {
    CslChild math;
    math.kind = CslChild::Kind::Markup;
    math.text = std::move(text);
    auto c = display_rendered_children(r, std::span(&math, 1), none, false);
    EXPECT_TRUE(c.has_value());
    return c ? content_repr(*c) : std::string();
  };
  EXPECT_TRUE(shown("$x^2$").starts_with("equation(")) << shown("$x^2$");
  EXPECT_EQ(shown("$#read(\"/secret.txt\")$"), "[$#read(\"/secret.txt\")$]");
  // With its two dollar signs this is 602 characters of otherwise valid math, so only its size can
  // be the reason that it comes back as text.
  std::string long_math = "$" + std::string(600, 'x') + "$";
  EXPECT_EQ(shown(long_math), "[" + long_math + "]");
  // Math that does not parse shows as written.
  EXPECT_EQ(shown("$x^$"), "[$x^$]");
}

}  // namespace
}  // namespace setmark::test
