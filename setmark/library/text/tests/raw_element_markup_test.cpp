// The raw element's arguments as code meets them: what each field reads back and how a
// value the field cannot take is refused at construction or in a set rule.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

class RawArgumentsTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(RawArgumentsTest, ReadsBackOrRefuses) { EXPECT_EQ(eval_code(GetParam().code), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, RawArgumentsTest,
    ::testing::Values(
        CodeCase("raw(\"x\", syntaxes: ()).syntaxes", "()"),
        CodeCase("raw(\"x\", syntaxes: (1,))", "error: expected string or bytes, found integer"),
        CodeCase("raw(\"x\", syntaxes: (bytes(\"junk\"), 1))", "error: expected string or bytes, found integer"),
        CodeCase("raw(\"x\", syntaxes: 1)", "error: expected string, bytes, or array, found integer"),
        CodeCase("{ set raw(syntaxes: (none,)); 1 }", "error: expected string or bytes, found none"),
        CodeCase("raw(\"x\", syntaxes: bytes(\"junk\"))", "error: failed to parse syntax (the definition is not a mapping)"),
        CodeCase("raw(\"x\", tab-size: -1)", "error: number must be at least zero"),
        CodeCase("raw(\"a\\tb\").text", "\"a\\tb\""),
        CodeCase("raw(\"x\", theme: none).theme", "none")));

}  // namespace
}  // namespace setmark::test
