// Versions, alignments, context requirements, selectors, figures, captions and paragraph
// lines as a document meets them: each case is a markup file and its plain text (or its
// errors with positions and hints).
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

class LibraryElementsMarkupTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LibraryElementsMarkupTest, GivesTheTextOrErrors) {
  EXPECT_EQ(run_markup(GetParam().code, true).result, GetParam().expected) << GetParam().code;
}

#define CONTEXT_ERROR                                                                          \
  "can only be used when context is known (hint: try wrapping this in a `context` expression) " \
  "(hint: the `context` expression should wrap everything that depends on this function)"

const CodeCase kVersions[] = {
    {"#version(1, 2).at(-3)", "error: 1:2: component index out of bounds (index: -3, len: 2)"},
    {"#repr(version()) #version(1, (2, 3), 4).at(3) #version(1, 2).at(-1) #version(1, 2).at(5) #version().at(0)",
     "version() 4 2 0 0"},
    {"#(version(1, 2) == version(1, 2, 0)) #(version(1, 2) < version(1, 2, 1)) #(version(1, 10) > version(1, 9)) "
     "#(version() == version(0, 0))",
     "true true true true"},
    {"#version(1, 2).minor #str(version(1, 2, 3))", "2 1.2.3"},
    {"#version(1, 2).patch", "error: 1:16: unknown version component"},
    {"#version(-1)", "error: 1:10: number must be at least zero"},
    {"#version(\"1\")", "error: 1:10: expected integer or array, found string"},
    {"#repr(<intro>)", "<intro>"},
};
INSTANTIATE_TEST_SUITE_P(Versions, LibraryElementsMarkupTest, ::testing::ValuesIn(kVersions));

const CodeCase kAlignments[] = {
    {"#(left + right)", "error: 1:3: cannot add two horizontal alignments"},
    {"#repr(top + center) #repr(center + top)", "center + top center + top"},
    {"#((left + top) + bottom)", "error: 1:3: cannot add a vertical and a 2D alignment"},
    {"#((left + top) + (right + bottom))", "error: 1:3: cannot add two 2D alignments"},
};
INSTANTIATE_TEST_SUITE_P(Alignments, LibraryElementsMarkupTest, ::testing::ValuesIn(kAlignments));

const CodeCase kContext[] = {
    {"#here()", "error: 1:2: " CONTEXT_ERROR},
    {"#measure[x]", "error: 1:2: " CONTEXT_ERROR},
    {"#measure(width: 1)[x]",
     "error: 1:17: expected auto or length, found integer (hint: a length needs a unit - did you mean 1pt?)"},
    {"#measure()", "error: 1:2: missing argument: content"},
    {"#query(<x>)", "error: 1:2: " CONTEXT_ERROR},
    {"#query(\"x\")", "error: 1:8: text is not locatable"},
    {"#here(1)", "error: 1:7: unexpected argument"},
    {"#query(<x>, 2)", "error: 1:13: unexpected argument"},
};
INSTANTIATE_TEST_SUITE_P(Context, LibraryElementsMarkupTest, ::testing::ValuesIn(kContext));

// The export target, in a library with the html feature.
TEST(LibraryElementsMarkup, TargetRefusesArgumentsBeforeItsContext) {
  const CodeCase cases[] = {
      {"#target(1)", "error: 1:9: unexpected argument"},
      {"#target(a: 1)", "error: 1:9: unexpected argument: a"},
      {"#target()", "error: 1:2: " CONTEXT_ERROR},
  };
  for (const CodeCase& c : cases) {
    MemoryEnv env(LibrarySettings{kFeatureHtml, std::nullopt});
    env.add("/main.smk", c.code);
    env.set_main("/main.smk");
    EXPECT_EQ(run_module(env, true).result, c.expected) << c.code;
  }
}

const CodeCase kSelectors[] = {
    {"#show \"\": it => it", "error: 1:7: text selector is empty"},
    {"#repr(heading.where(level: 1)) #repr(heading.where())", "heading.where(level: 1) heading.where(:)"},
    {"#repr(selector(heading)) #repr(selector(<a>)) #repr(selector(\"a.b\"))",
     "heading <a> regex(\"a\\\\.b\")"},
    {"#repr(selector(heading).or(figure, <x>)) #repr(selector(heading).and(<x>))",
     "or(heading, figure, <x>) and(heading, <x>)"},
    {"#repr(selector(heading).or(selector(figure).or(<a>)))", "or(heading, or(figure, <a>))"},
    {"#repr(selector(heading).before(<x>)) #repr(selector(heading).after(<x>, inclusive: false))",
     "heading.before(<x>) heading.after(<x>, inclusive: false)"},
    {"#(heading.where() == selector(heading)) #(selector(\"a\") == selector(\"a\")) "
     "#(selector(<a>).or(<b>) == selector(<a>).or(<b>))",
     "false true true"},
    {"#selector(regex(\"\"))", "error: 1:11: regex selector is empty"},
    {"#selector(regex(\"a*\"))", "error: 1:11: regex matches empty text"},
    {"#selector(x => x)", "error: 1:11: only element functions can be used as selectors"},
    {"#selector(1)", "error: 1:11: expected string, function, label, regex, location, or selector, found integer"},
    {"#show selector(<a>).or(regex(\"x\")): none", "error: 1:7: this selector cannot be used with show"},
    {"#show selector(heading).before(<x>): none", "error: 1:7: this selector cannot be used with show"},
    {"#show regex(\"x\"): none\n#show selector(heading).or(<x>): none\nok", "ok"},
    {"#heading.where(foo: 1)", "error: 1:2: element `heading` does not have field `foo`"},
};
INSTANTIATE_TEST_SUITE_P(Selectors, LibraryElementsMarkupTest, ::testing::ValuesIn(kSelectors));

const CodeCase kFigures[] = {
    {"#figure(placement: left)[x]", "error: 1:20: expected `top`, `horizon`, or `bottom`, found left"},
    {"#figure(placement: left + top)[x]", "error: 1:20: expected `top`, `horizon`, or `bottom`, found left + top"},
    {"#figure(counter: 1)[x]", "error: 1:9: unexpected argument: counter"},
    {"#figure.caption(position: horizon)[x]", "error: 1:27: expected `top` or `bottom`, found horizon"},
    {"#figure.caption(kind: image)[x]", "error: 1:17: unexpected argument: kind"},
};
INSTANTIATE_TEST_SUITE_P(Figures, LibraryElementsMarkupTest, ::testing::ValuesIn(kFigures));

const CodeCase kParLines[] = {
    {"#set par.line(numbering: \"1\")\nok", "ok"},
    {"#par.line(numbering: \"1\")", "error: 1:2: cannot be constructed manually"},
};
INSTANTIATE_TEST_SUITE_P(ParLines, LibraryElementsMarkupTest, ::testing::ValuesIn(kParLines));

}  // namespace
}  // namespace setmark::test
