/*
 * Reads TOML text and compares the resulting dictionary's repr, or the error, with the expected
 * string, then checks that a written dictionary reads back equal.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/loading/data_read.hpp"
#include "library/loading/data_write.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

std::string read_toml(std::string_view toml) {
  auto r = deserialize_toml_value(toml);
  if (!r) return "error: " + r.error();
  return repr_value(*r);
}

TEST(TomlRead, Documents) {
  struct C {
    const char* in;
    const char* out;
  };
  // Headers and dotted keys build nested dictionaries, and repeated [[p]] headers append to one
  // array. The line feed right after an opening triple quote is dropped. A datetime may use a
  // space for the T, but one with half a second stays a dictionary under the reserved key. The
  // duplicate key is reported at column 6, just past the five characters of its line.
  const C cases[] = {
      {"b = 1\na = \"x\"\n", "(b: 1, a: \"x\")"},
      {"n = 1_000\nh = 0xff\nf = 1.5e3\ng = -inf\nt = true\n", "(n: 1000, h: 255, f: 1500.0, g: -float.inf, t: true)"},
      {"[t]\nx = 1\n[t.u]\ny = 2\n", "(t: (x: 1, u: (y: 2)))"},
      {"a.b = 1\n", "(a: (b: 1))"},
      {"[[p]]\nn = 1\n[[p]]\nn = 2\n", "(p: ((n: 1), (n: 2)))"},
      {"i = { x = 1, y = [1, 2] }\n", "(i: (x: 1, y: (1, 2)))"},
      {"s = 'lit\\\\'\nm = \"\"\"\nab\"\"\"\n", "(s: \"lit\\\\\\\\\", m: \"ab\")"},
      {"d = 1979-05-27T07:32:00Z\n",
       "(\n  d: datetime(\n    year: 1979,\n    month: 5,\n    day: 27,\n    hour: 7,\n    minute: 32,\n    second: 0,\n  ),\n)"},
      {"d = 1979-05-27\n", "(d: datetime(year: 1979, month: 5, day: 27))"},
      {"t = 07:32:00\n", "(t: datetime(hour: 7, minute: 32, second: 0))"},
      {"d = 1979-05-27T07:32:00.5\n",
       "(\n  d: (\n    \"$__toml_private_datetime\": \"1979-05-27T07:32:00.5\",\n  ),\n)"},
      {"d = 1979-05-27 07:32:00\n",
       "(\n  d: datetime(\n    year: 1979,\n    month: 5,\n    day: 27,\n    hour: 7,\n    minute: 32,\n    second: 0,\n  ),\n)"},
      {"a = 1\na = 2\n", "error: duplicate key `a` at line 2 column 6"},
      {"a = 01\n", "error: invalid value at line 1 column 5"},
      {"a = \"open\n", "error: newline in string at line 1 column 10"},
      {"# only a comment\n", "(:)"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_toml(c.in), c.out) << c.in;
}

TEST(TomlRead, RoundTrip) {
  Dictionary inner;
  inner.insert("k", array_value({1, 2.5, "s"}));
  Dictionary d;
  d.insert("name", "x");
  d.insert("table", ScriptValue(inner));
  ScriptValue v(d);
  auto text = serialize_script_value_toml(v, false);
  // Stops here on a failed write, since dereferencing text below needs a value.
  ASSERT_TRUE(text);
  auto back = deserialize_toml_value(*text);
  ASSERT_TRUE(back) << back.error();
  SilentSink sink;
  EXPECT_TRUE(values_equal(*back, v, sink)) << *text;
}

}  // namespace
