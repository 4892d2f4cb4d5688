// Language and region codes where text settings take them, and the page-break settings
// read back from set rules.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// Runs each markup snippet through run_markup and compares its plain text, or its error with
// position and hints, with one exact string. Moving an argument within a snippet therefore changes
// the expected line and column.
class PageCodesMarkupTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PageCodesMarkupTest, GivesTheTextOrErrors) {
  EXPECT_EQ(run_markup(GetParam().code, true).result, GetParam().expected) << GetParam().code;
}

// Columns count from 1 and point at the offending value: in the first case twelve characters
// precede the opening quote, hence 1:13. The hint about splitting appears for "en-GB", whose tail
// could be a region, but not for "zh-Hant". Upper-case language and lower-case region codes are
// accepted, as is none for the region. The set rule for pagebreak gives weak only, so reading the
// unset field to needs a context.
const CodeCase kCodes[] = {
    {"#text(lang: \"en-GB\")[x]",
     "error: 1:13: expected two or three letter language code (ISO 639-1/2/3) (hint: you should leave only "
     "\"en\" in the `lang` parameter and specify \"GB\" in the `region` parameter)"},
    {"#set text(lang: \"zh-Hant\")\nx", "error: 1:17: expected two or three letter language code (ISO 639-1/2/3)"},
    {"#text(lang: \"english\")[x]", "error: 1:13: expected two or three letter language code (ISO 639-1/2/3)"},
    {"#text(lang: 1)[x]", "error: 1:13: expected string, found integer"},
    {"#text(region: \"GBR\")[x]", "error: 1:15: expected two letter region code (ISO 3166-1 alpha-2)"},
    {"#text(region: \"\")[x]", "error: 1:15: expected two letter region code (ISO 3166-1 alpha-2)"},
    {"#text(lang: \"DE\", region: \"ch\")[x] #text(region: none)[y] #text(lang: \"e-b\")[z]", "x y z"},
    {"#set pagebreak(weak: true)\n#pagebreak.to",
     "error: 2:12: can only be used when context is known (hint: try wrapping this in a `context` expression) "
     "(hint: the `context` expression should wrap everything that depends on this function)"},
};
INSTANTIATE_TEST_SUITE_P(Codes, PageCodesMarkupTest, ::testing::ValuesIn(kCodes));

}  // namespace
}  // namespace setmark::test
