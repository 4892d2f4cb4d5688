// The document-model elements as a document meets them: heading levels, bullet list
// marker settings, lengths with em parts, links and their bodies, quotes, term lists, the
// document element and the text forms of collections; each case is a markup file and its plain text
// (or its errors with positions and hints).
#include <gtest/gtest.h>

#include <string>

#include "eval/tests/helpers.hpp"
#include "library/model/document_info.hpp"

namespace setmark::test {
namespace {

class ModelMarkupTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ModelMarkupTest, GivesTheTextOrErrors) {
  EXPECT_EQ(run_markup(GetParam().code, true).result, GetParam().expected) << GetParam().code;
}

const CodeCase kHeadings[] = {
    {"#heading(depth: 0)[x]", "error: 1:17: number must be positive"},
    {"#heading(level: 0)[x]", "error: 1:17: number must be positive"},
    {"#heading(offset: -1)[x]", "error: 1:18: number must be at least zero"},
    {"#heading(depth: 2)[x].depth #heading(level: 3)[x].level", "2 3"},
    {"#heading()", "error: 1:2: missing argument: body"},
};
INSTANTIATE_TEST_SUITE_P(Headings, ModelMarkupTest, ::testing::ValuesIn(kHeadings));

const CodeCase kLists[] = {
    {"#repr(list(marker: [-]).marker)", "[-]"},
    {"#list(marker: ())", "error: 1:15: array must contain at least one marker"},
    {"#list(1)", "error: 1:7: expected content, found integer"},
    {"#list().children.len()", "0"},
    {"#list[a].depth", "error: 1:10: list does not have field \"depth\""},
};
INSTANTIATE_TEST_SUITE_P(Lists, ModelMarkupTest, ::testing::ValuesIn(kLists));

const CodeCase kLengths[] = {
    {"#(1pt + 2em).pt()",
     "error: 1:2: cannot convert a length with non-zero em units (`1pt + 2em`) to pt "
     "(hint: use `length.to-absolute()` to resolve its em component (requires context)) "
     "(hint: or use `length.abs.pt()` instead to ignore its em component)"},
    {"#(0em + 3pt).pt()", "3"},
    {"#(50% / 25%) #(10pt / 5pt)", "2 2"},
};
INSTANTIATE_TEST_SUITE_P(Lengths, ModelMarkupTest, ::testing::ValuesIn(kLengths));

// URLs of the most bytes a link takes and one more.
const std::string kUrlAtLimit = "#link(\"" + std::string(8000, 'a') + "\").body.text.len()";
const std::string kUrlTooLong = "#link(\"" + std::string(8001, 'a') + "\")";

const CodeCase kLinks[] = {
    {"#link(\"mailto:ann@example.com\")", "ann@example.com"},
    {"#link(\"tel:+123\") #link(\"MAILTO:x\")", "+123 MAILTO:x"},
    {kUrlTooLong.c_str(), "error: 1:7: URL is too long"},
    {kUrlAtLimit.c_str(), "8000"},
    {"#link()", "error: 1:2: missing argument: destination"},
    {"#link(<x>)", "error: 1:2: missing argument: body"},
    {"#link(\"https://a.org\")[b].current", "error: 1:27: link does not have field \"current\""},
};
INSTANTIATE_TEST_SUITE_P(Links, ModelMarkupTest, ::testing::ValuesIn(kLinks));

const CodeCase kQuotesAndTerms[] = {
    {"#repr(quote(block: true)[x])", "quote(block: true, body: [x])"},
    {"#quote[x].depth", "error: 1:11: quote does not have field \"depth\""},
    {"#terms(\"x\")", "error: 1:8: expected term item or array"},
    {"#(terms.item[a][b] == terms.item[a][b]) #terms().children.len()", "true 0"},
};
INSTANTIATE_TEST_SUITE_P(QuotesAndTerms, ModelMarkupTest, ::testing::ValuesIn(kQuotesAndTerms));

const CodeCase kDocuments[] = {
    {"#document(title: [x])", "error: 1:2: can only be used in set rules"},
    {"#set document(title: [A *bold* title], author: \"Ann\")\nok", "ok"},
    {"#set document(author: 1)", "error: 1:23: expected string or array, found integer"},
};
INSTANTIATE_TEST_SUITE_P(Documents, ModelMarkupTest, ::testing::ValuesIn(kDocuments));

// A citation style is a built-in style's name, a file or its bytes; a failed cast names
// the kinds alone.
const CodeCase kCitationStyles[] = {
    {"#set bibliography(style: 1)", "error: 1:26: expected string or bytes, found integer"},
    {"#set cite(style: 1pt)", "error: 1:18: expected string, bytes, or auto, found length"},
    {"#set bibliography(style: \"nonesuch\")", "error: 1:26: unknown style: nonesuch"},
    {"#set cite(style: \"ieee\")\nok", "ok"},
};
INSTANTIATE_TEST_SUITE_P(CitationStyles, ModelMarkupTest, ::testing::ValuesIn(kCitationStyles));

const CodeCase kCollections[] = {
    {"#repr((:)) #repr(()) #repr((1,)) #repr((a: 1)) #repr((\"a b\": 1)) #repr((my-key: 1))",
     "(:) () (1,) (a: 1) (\"a b\": 1) (my-key: 1)"},
    {"#repr((a: 1, b: 2) + (b: 3, c: 4))", "(a: 1, b: 3, c: 4)"},
    {"#repr(range(41)).contains(\".. (1 items omitted)\") #repr(range(40)).contains(\"omitted\")", "true false"},
    {"#{ let d = (:); for i in range(45) { d.insert(str(i), i) }; repr(d).contains(\".. (5 pairs omitted)\") }",
     "true"},
};
INSTANTIATE_TEST_SUITE_P(Collections, ModelMarkupTest, ::testing::ValuesIn(kCollections));

// The document info a top-level set rule gives, from the styles of the evaluated module.
TEST(ModelMarkup, DocumentTitleIsItsPlainText) {
  MemoryEnv env;
  env.add("/main.smk", "#set document(title: [A *bold* title], keywords: \"novel\")\nBody");
  env.set_main("/main.smk");
  DiagnosticSink sink;
  auto m = eval_main_module(env, sink);
  ASSERT_TRUE(m.has_value());
  const StyledPayload* styled = content_as_styled(m->record->content);
  ASSERT_NE(styled, nullptr);
  DocumentInfo info;
  document_info_from_styles(info, styled->styles);
  ASSERT_TRUE(info.title.has_value());
  EXPECT_EQ(info.title->str(), "A bold title");
  ASSERT_EQ(info.keywords.size(), 1u);
  EXPECT_EQ(info.keywords[0].str(), "novel");
  EXPECT_TRUE(info.author.empty());
}

}  // namespace
}  // namespace setmark::test
