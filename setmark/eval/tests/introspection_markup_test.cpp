// Counters, states, queries, references and labels as a document meets them: each case is
// evaluated, then located and shown over the introspector of its previous pass (built from
// the content until layout builds it from frames), and gives its plain text or errors.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/introspection/content_tags.hpp"

namespace setmark::test {
namespace {

struct LocatedCase {
  const char* code;
  const char* expected;
  bool show_all = false;  // every element with a show routine is shown, not only contextual ones
};
void PrintTo(const LocatedCase& c, std::ostream* os) { *os << c.code; }

std::string run_located(const LocatedCase& c) {
  MemoryEnv env;
  env.add("/main.smk", c.code);
  env.set_main("/main.smk");
  DiagnosticSink sink;
  auto m = eval_main_module(env, sink);
  if (!m) return describe_all(env, m.error(), true);
  EngineContext engine = test_engine(env, sink);
  auto doc = locate_content_converged(m->record->content, engine, c.show_all);
  if (!doc) return describe_all(env, doc.error(), true);
  return content_plain_text(doc->content);
}

class IntrospectionMarkupTest : public ::testing::TestWithParam<LocatedCase> {};

TEST_P(IntrospectionMarkupTest, GivesTheTextOrErrors) {
  EXPECT_EQ(run_located(GetParam()), GetParam().expected) << GetParam().code;
}

const LocatedCase kCounters[] = {
    {"#set heading(numbering: \"1\")\n= A\n= B\n#context counter(heading).get()", "SectionA SectionB (2,)"},
    {"#set heading(numbering: \"1\")\n= A\n#context counter(heading).display()\n= B\n#context counter(heading).display()",
     "SectionA 1 SectionB 2"},
    {"#let c = counter(\"c\")\n#c.step(level: 3)#context c.get() #c.update(7)#context c.display() "
     "#context c.final()",
     "(0, 0, 1) 7 (7,)"},
    {"= A\n= B\n#context counter(heading).get()", "SectionA SectionB (0,)"},
    {"#let c = counter(\"x\")\n#c.update(n => n - 1)#context c.get()",
     "error: 2:11: number must be at least zero"},
    {"#context counter(\"c\").get()", "(0,)"},
    // The numbering of `display` is auto, a pattern or a function, checked at its value.
    {"#context counter(\"c\").display(1)", "error: 1:31: expected string, function, or auto, found integer"},
    {"#context counter(\"c\").display(none)", "error: 1:31: expected string, function, or auto, found none"},
    {"#context counter(\"c\").display(\"x\")", "error: 1:31: invalid numbering pattern"},
    {"#context counter(\"c\").display(auto) #context counter(\"c\").display(n => n + 1) "
     "#context counter(\"c\").display(\"(1)\")",
     "0 1 (0)"},
};
INSTANTIATE_TEST_SUITE_P(Counters, IntrospectionMarkupTest, ::testing::ValuesIn(kCounters));

const LocatedCase kStates[] = {
    {"#let s = state(\"x\", 0)\n#context s.get() #s.update(5)#context s.get() #context s.final()", "0 5 5"},
    {"#let s = state(\"x\", 1)\n#s.update(n => n + 1)#s.update(n => n * 10)#context s.get()", "20"},
    {"#let s = state(\"x\", 0)\n#s.update(n => n + 1)<u>#context s.at(<u>) #context state(\"x\", 5).at(<u>)",
     "1 6"},
    // A type or a symbol passed to `update` is cast to its function and called on the old value.
    {"#let s = state(\"x\", \"5\")\n#s.update(int)#context s.get() #context type(s.get())", "5 int"},
    {"#let s = state(\"x\", 2)\n#s.update(str)#context repr(s.get())", "\"2\""},
    {"#let t = state(\"t\", 1)\n#t.update(sym.alpha)#context t.get()", "error: 2:11: symbol α is not callable"},
    {"#let t = state(\"t\", 1)\n#t.update(\"a\")#context t.get()", "a"},
    // An update that reads its own state is stopped, not replayed forever.
    {"#let s = state(\"x\", 0)\n#context { let l = here(); s.update(n => s.at(l)) }#context s.get()",
     "error: 2:42: cannot read a state or counter while its own updates are computed (hint: check if any states or "
     "queries are updating themselves)"},
};
INSTANTIATE_TEST_SUITE_P(States, IntrospectionMarkupTest, ::testing::ValuesIn(kStates));

const LocatedCase kQueries[] = {
    {"= A\n== B\n= C\n#context query(heading).map(h => h.body).join(\", \")", "SectionA SectionB SectionC A, B, C"},
    {"= A\n== B\n= C\n#context query(heading.where(level: 1)).len()", "SectionA SectionB SectionC 2"},
    {"= A <a>\n#context locate(<a>).page() #context type(here())", "SectionA  1 location"},
    {"#type(12) #type(type) #type(x => x)", "int type function"},
    {"= A\n#context query(selector(heading).before(here())).len()", "SectionA 1"},
    // A queried element knows its location; content made in place has none.
    {"= A <a>\n#context type(query(<a>).first().location()) #context (query(<a>).first().location() == locate(<a>)) "
     "#repr([x].location())",
     "SectionA  location true none"},
};
INSTANTIATE_TEST_SUITE_P(Queries, IntrospectionMarkupTest, ::testing::ValuesIn(kQueries));

const LocatedCase kReferences[] = {
    {"@nope", "error: 1:1: label `nope` does not exist in the document", true},
    {"#metadata(1)<x> #metadata(2)<x> @x", "error: 1:33: label `x` occurs multiple times in the document", true},
    {"#metadata(1)<x> #context query(<x>).len()", " 1"},
    {"= A <a>\n@a", "error: 2:1: cannot reference heading without numbering (hint: you can enable heading numbering "
                    "with `#set heading(numbering: \"1.\")`)", true},
};
INSTANTIATE_TEST_SUITE_P(References, IntrospectionMarkupTest, ::testing::ValuesIn(kReferences));

// Settable fields read in context with nothing set: their defaults.
const LocatedCase kFieldDefaults[] = {
    {"#context repr(outline.target) #context repr(outline.target == selector(heading))", "heading true"},
    {"#context (repr(page.width), repr(page.height), repr(page.header-ascent), repr(page.binding)).join(\" \")",
     "595.28pt 841.89pt 30% + 0pt auto"},
    {"#context (repr(text.lang), repr(text.dir), repr(text.style), repr(par.leading), repr(par.spacing)).join(\" \")",
     "\"en\" auto \"normal\" 0.65em 1.2em"},
    {"#context (repr(heading.numbering), repr(figure.numbering), repr(enum.numbering)).join(\" \")",
     "none \"1\" \"1.\""},
    {"#context (repr(text.top-edge), repr(highlight.top-edge), repr(math.cases.delim), repr(raw.align)).join(\" \")",
     "\"cap-height\" \"ascender\" (\"{\", \"}\") start"},
    // Elements with records of their own read their settable fields from styles too.
    {"#set pdf.embed(mime-type: \"text/plain\")\n#context (repr(pdf.embed.mime-type), repr(pdf.embed.description), "
     "repr(pdf.embed.relationship)).join(\" \")",
     "\"text/plain\" none none"},
    {"#context repr(math.root.index)", "none"},
};
INSTANTIATE_TEST_SUITE_P(FieldDefaults, IntrospectionMarkupTest, ::testing::ValuesIn(kFieldDefaults));

}  // namespace
}  // namespace setmark::test
