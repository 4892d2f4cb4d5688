// Closure reprs, the language of markup raw text and the range of a datetime's year.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

class LanguageRulesTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LanguageRulesTest, EvaluatesToExpected) { EXPECT_EQ(eval_code(GetParam().code), GetParam().expected); }

const CodeCase kClosureReprs[] = {
    // An unnamed closure has no name, whatever its body starts with.
    {"repr(x => x)", "\"(..) => ..\""},
    {"repr((a, b) => a + b)", "\"(..) => ..\""},
    {"repr(x => y => x)", "\"(..) => ..\""},
    {"repr(_ => none)", "\"(..) => ..\""},
    {"let f = x => x; repr(f)", "\"(..) => ..\""},
    {"repr((x => x).with(1))", "\"(..) => ..\""},
    // A closure defined with a name shows it, also with pre-applied arguments.
    {"let f(x) = x; repr(f)", "\"f\""},
    {"let g(a, b) = a; repr(g.with(1))", "\"g\""},
    {"let h() = x => x; repr(h())", "\"(..) => ..\""},
};
INSTANTIATE_TEST_SUITE_P(Closures, LanguageRulesTest, ::testing::ValuesIn(kClosureReprs));

const CodeCase kRawLanguage[] = {
    // Raw text without a language tag leaves `lang` unset.
    {"[`code`].has(\"lang\")", "false"},
    {"[```\ncode\n```].has(\"lang\")", "false"},
    {"[`code`].fields().keys()", "(\"text\", \"block\")"},
    {"[```rust fn main() {}```].lang", "\"rust\""},
    {"[```rust fn main() {}```].has(\"lang\")", "true"},
    {"raw(\"x\").has(\"lang\")", "false"},
    {"raw(\"x\", lang: none).has(\"lang\")", "true"},
};
INSTANTIATE_TEST_SUITE_P(Raw, LanguageRulesTest, ::testing::ValuesIn(kRawLanguage));

const CodeCase kDatetimeYears[] = {
    // The year is read as a signed 32-bit number before the date is checked.
    {"datetime(year: 3000000000, month: 1, day: 1)", "error: number too large"},
    {"datetime(year: -3000000000, month: 1, day: 1)", "error: number too large"},
    {"datetime(year: 2147483648, month: 1, day: 1)", "error: number too large"},
    {"datetime(year: 2147483647, month: 1, day: 1)", "error: date is invalid"},
    {"datetime(year: -2147483648, month: 1, day: 1)", "error: date is invalid"},
    {"datetime(year: 10000, month: 1, day: 1)", "error: date is invalid"},
    {"datetime(year: 9999, month: 12, day: 31)", "datetime(year: 9999, month: 12, day: 31)"},
    {"datetime(year: -9999, month: 1, day: 1).year()", "-9999"},
    {"datetime(year: 3000000000)", "error: number too large"},
};
INSTANTIATE_TEST_SUITE_P(Datetime, LanguageRulesTest, ::testing::ValuesIn(kDatetimeYears));

}  // namespace
}  // namespace setmark::test
