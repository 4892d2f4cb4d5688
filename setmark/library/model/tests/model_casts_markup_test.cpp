// The casts of the model settings as markup meets them: markers, citation and reference
// forms, supplements, indents, styles and the element arguments.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark {
namespace {

struct CastCase {
  const char* code;
  const char* expected;  // the value's repr, or "error: " and the messages
};
void PrintTo(const CastCase& c, std::ostream* os) { *os << c.code; }

class ModelCastMarkup : public ::testing::TestWithParam<CastCase> {};

TEST_P(ModelCastMarkup, GivesTheValueOrTheError) { EXPECT_EQ(test::eval_code(GetParam().code), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ModelCastMarkup,
    ::testing::Values(
        // Printable values are markers as they display.
        CastCase{"list(marker: (1, 2))[a].marker.map(m => m.text)", "(\"1\", \"2\")"},
        CastCase{"list(marker: ())[a]", "error: array must contain at least one marker"},
        CastCase{"list(marker: [-])[a].marker", "[-]"},
        CastCase{"type(list(marker: n => [#n])[a].marker)", "function"},
        CastCase{"type(list(marker: str)[a].marker)", "function"},
        CastCase{"cite(<a>, form: \"Author\")", "error: expected \"normal\", \"prose\", \"full\", \"author\", \"year\", or none"},
        CastCase{"cite(<a>, form: \"author\").form", "\"author\""},
        CastCase{"ref(<a>, form: \"pages\")", "error: expected \"normal\" or \"page\""},
        CastCase{"outline(indent: \"x\")", "error: expected relative length, function, or auto, found string"},
        CastCase{"outline(indent: 5%).indent", "5% + 0pt"},
        CastCase{"heading(supplement: 1)[x]", "error: expected content, function, none, or auto, found integer"},
        // A type stands for its constructor wherever a function is taken.
        CastCase{"type(heading(supplement: str)[x].supplement)", "function"},
        CastCase{"type(ref(<a>, supplement: str).supplement)", "function"},
        CastCase{"type(figure(supplement: str)[x].supplement)", "function"},
        CastCase{"type(math.equation(supplement: str)[x].supplement)", "function"},
        CastCase{"type(outline(indent: int).indent)", "function"},
        CastCase{"heading(supplement: sym.alpha)[x].supplement", "[α]"},
        CastCase{"cite(<a>, style: \"chicago\")", "error: unknown style: chicago"},
        CastCase{"outline.entry.body([x])", "error: expected outline entry"},
        CastCase{"outline.entry(0, [x])", "error: number must be positive"},
        CastCase{"list([a], \"b\").children.at(1).func() == list.item", "true"}));

}  // namespace
}  // namespace setmark
