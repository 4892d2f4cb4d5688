/*
 * Reads YAML text and compares the type name and repr of the value, or the error text, with the
 * expected string, then pins the limits on nesting and alias expansion.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/loading/data_read.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

std::string read_yaml(std::string_view yaml) {
  auto r = deserialize_yaml_value(yaml);
  if (!r) return "error: " + r.error();
  return std::string(value_type_long_name(*r)) + " " + repr_value(*r);
}

TEST(YamlRead, Scalars) {
  struct C {
    const char* in;
    const char* out;
  };
  // yes and 0123 stay strings, while True and 0x1F are recognised; quotes or !!str force a string.
  // Integers just past the signed 64-bit range become floats, but 2^64 no longer fits an unsigned
  // 64-bit number and fails. Dictionary keys are strings, so the key 1 turns into "1".
  const C cases[] = {
      {"0123", "string \"0123\""},
      {"0x1F", "integer 31"},
      {"~", "none none"},
      {"yes", "string \"yes\""},
      {"True", "boolean true"},
      {"'true'", "string \"true\""},
      {"!!str 12", "string \"12\""},
      {"-.inf", "float -float.inf"},
      {"1.5", "float 1.5"},
      {"9223372036854775808", "float 9.223372036854776e18"},
      {"-9223372036854775808", "integer -9223372036854775808"},
      {"18446744073709551616",
       "error: invalid type: integer `18446744073709551616` as u128, expected a setmark value at line 1 column 1"},
      {"", "error: EOF while parsing a value"},
      {"a: 1\n---\nb: 2\n",
       "error: deserializing from YAML containing more than one document is not supported"},
      {"true: 1\n1: 2\n", "dictionary (true: 1, \"1\": 2)"},
      {"a: 1\na: 2\n", "dictionary (a: 2)"},
      {"- a\n- [1, 2]\n", "array (\"a\", (1, 2))"},
      {"$__toml_private_datetime: '2024-02-29'", "datetime datetime(year: 2024, month: 2, day: 29)"},
      {"a: [1", "error: did not find expected ',' or ']' at line 2 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_yaml(c.in), c.out) << c.in;
}

TEST(YamlRead, Limits) {
  auto nested = [](int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); };
  EXPECT_EQ(read_yaml(nested(128)).substr(0, 5), "array");
  EXPECT_EQ(read_yaml(nested(129)).substr(0, 31), "error: recursion limit exceeded");
  // A chain of aliases that doubles at every step stops at the expansion budget.
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  // Each list names the previous one ten times, so a11 stands for 10^12 scalars though the text
  // has twelve lines.
  for (int i = 1; i < 12; ++i) {
    std::string prev = "*a" + std::to_string(i - 1);
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + prev;
    for (int k = 1; k < 10; ++k) bomb += ", " + prev;
    bomb += "]\n";
  }
  EXPECT_EQ(read_yaml(bomb).substr(0, 33), "error: repetition limit exceeded ");
  // An ordinary alias still resolves to the anchored value.
  EXPECT_EQ(read_yaml("a: &x 1\nb: *x\n"), "dictionary (a: 1, b: 1)");
}

}  // namespace
