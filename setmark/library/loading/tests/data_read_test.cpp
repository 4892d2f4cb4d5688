/*
 * Feeds JSON text to the reader and compares a one-line rendering of the value, or of the error,
 * with the expected string. The cases cover number ranges, duplicate keys, the reserved datetime
 * key and error positions. Separate tests pin the nesting limit and the order of entries in a
 * large object.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/loading/data_read.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

std::string read_json(std::string_view json) {
  auto r = deserialize_json_value(json);
  if (!r) return "error: " + r.error();
  return std::string(value_type_long_name(*r)) + " " + repr_value(*r);
}

std::string nested_arrays(int depth) {
  return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

TEST(JsonRead, Values) {
  struct C {
    std::string in;
    std::string out;
  };
  // Whole numbers outside the signed 64-bit range become floats, and so does -0, since an integer
  // has no negative zero. A repeated key keeps its first position and takes the last value. The
  // datetime key converts here when it stands alone with a real date; the impossible 2023-02-29,
  // an offset of +01:00 or a second key leaves a plain dictionary.
  const C cases[] = {
      {"9223372036854775807", "integer 9223372036854775807"},
      {"9223372036854775808", "float 9.223372036854776e18"},
      {"-9223372036854775808", "integer -9223372036854775808"},
      {"-9223372036854775809", "float -9.223372036854776e18"},
      {"1e400", "error: number out of range at line 1 column 1"},
      {"-0", "float -0.0"},
      {"0", "integer 0"},
      {"01", "error: invalid number at line 1 column 1"},
      {" [1, \"a\\u00e9\\n\", null, true] ", "array (1, \"a\u00e9\\n\", none, true)"},
      {"{\"a\": 1, \"a\": 2}", "dictionary (a: 2)"},
      {"{\"b\": 1, \"a\": 2, \"b\": 3}", "dictionary (b: 3, a: 2)"},
      {"1 x", "error: trailing characters at line 1 column 3"},
      {"{\"$__toml_private_datetime\": \"2024-02-29\"}", "datetime datetime(year: 2024, month: 2, day: 29)"},
      {"{\"$__toml_private_datetime\": \"2023-02-29\"}",
       "dictionary (\"$__toml_private_datetime\": \"2023-02-29\")"},
      {"{\"$__toml_private_datetime\": \"2024-02-29T10:00:00+01:00\"}",
       "dictionary (\n  \"$__toml_private_datetime\": \"2024-02-29T10:00:00+01:00\",\n)"},
      {"{\"$__toml_private_datetime\": \"1979-05-27T07:32:00Z\"}",
       "datetime datetime(\n  year: 1979,\n  month: 5,\n  day: 27,\n  hour: 7,\n  minute: 32,\n  second: 0,\n)"},
      {"{\"$__toml_private_datetime\": \"10:00:00\", \"b\": 1}",
       "dictionary (\"$__toml_private_datetime\": \"10:00:00\", b: 1)"},
      {"\"\\ud83d\\ude00\"", "string \"\U0001F600\""},
      {"", "error: EOF while parsing a value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_json(c.in), c.out) << c.in;
}

TEST(JsonRead, NestingBudget) {
  // 127 open arrays pass; the 128th bracket is refused where it stands, hence column 128.
  EXPECT_EQ(read_json(nested_arrays(127)).substr(0, 5), "array");
  std::string deep = read_json(nested_arrays(128));
  EXPECT_EQ(deep, "error: recursion limit exceeded at line 1 column 128");
  // Far deeper input fails the same way instead of exhausting the stack.
  EXPECT_EQ(read_json(nested_arrays(100000)).substr(0, 31), "error: recursion limit exceeded");
}

}  // namespace

namespace {
TEST(JsonRead, LargeObjectKeepsOrder) {
  std::string json = "{";
  for (int i = 0; i < 20000; ++i) json += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
  // Repeats key 5 after 20000 distinct keys: the size stays 20000 and the entry at index 5 changes
  // in place.
  json += ",\"5\":-1}";
  auto r = setmark::deserialize_json_value(json);
  ASSERT_TRUE(r);
  const auto& d = r->as<setmark::Dictionary>();
  EXPECT_EQ(d.size(), 20000u);
  EXPECT_EQ(d.entries()[5].value.as<std::int64_t>(), -1);
  EXPECT_EQ(d.entries()[19999].key.view(), "19999");
}
}  // namespace
