/*
 * Checks the JSON, CBOR, TOML and YAML writers against exact output, and the CBOR reader against
 * exact values and errors. CBOR is compared as hex text, so small helpers convert bytes to digits
 * and back. Round-trip tests write a dictionary, read it with the matching reader and compare the
 * values, which catches output that looks right but reads as another kind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.hpp"
#include "library/loading/data_read.hpp"
#include "library/loading/data_write.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

std::string hex(std::string_view s) {
  std::string out;
  for (unsigned char c : s) out += fmt::format("{:02x}", c);
  return out;
}
std::string cbor(const ScriptValue& v) {
  std::string out;
  serialize_script_value_cbor(v, out);
  return hex(out);
}

TEST(DataWrite, Json) {
  Dictionary ba;
  ba.insert("b", array_value({true, ScriptValue::none()}));
  ba.insert("a", 1);
  struct C {
    ScriptValue v;
    const char* compact;
  };
  // JSON has no NaN or infinity, so both become null. Small floats switch to an exponent late:
  // 0.00001 is written out, 1e-7 is not. The dictionary was filled b before a, and that order is
  // kept.
  const C cases[] = {
      {ScriptValue(std::nan("")), "null"},
      {ScriptValue(-INFINITY), "null"},
      {ScriptValue(std::int64_t(INT64_MIN)), "-9223372036854775808"},
      {1.0, "1.0"},
      {1e16, "1e16"},
      {1e-7, "1e-7"},
      {0.00001, "0.00001"},
      {ScriptValue(ba), "{\"b\":[true,null],\"a\":1}"},
      {ScriptValue(Bytes("abc")), "\"Bytes(3)\""},
      {pt_value(12), "\"12pt\""},
      {ScriptValue::auto_(), "\"auto\""},
      {"q\"\n\x01", "\"q\\\"\\n\\u0001\""},
  };
  for (const auto& c : cases) EXPECT_EQ(serialize_script_value_json(c.v), c.compact);
  EXPECT_EQ(serialize_script_value_json_pretty(ScriptValue(ba)),
            "{\n  \"b\": [\n    true,\n    null\n  ],\n  \"a\": 1\n}");
  EXPECT_EQ(serialize_script_value_json_pretty(array_value({})), "[]");
  EXPECT_EQ(serialize_script_value_json_pretty(ScriptValue(Dictionary{})), "{}");
}

TEST(DataWrite, JsonReadsBack) {
  Dictionary d;
  d.insert("z", array_value({1, 2.5, "x", ScriptValue::none()}));
  d.insert("a", false);
  ScriptValue v(d);
  auto back = deserialize_json_value(serialize_script_value_json_pretty(v));
  ASSERT_TRUE(back);
  SilentSink sink;
  EXPECT_TRUE(values_equal(*back, v, sink));
}

TEST(DataWrite, Cbor) {
  // The shortest float that holds the value exactly is chosen: 1.5 fits 16 bits (f9), 100000.0
  // exceeds the 16-bit range and takes 32 (fa), and 0.1 needs all 64 (fb).
  EXPECT_EQ(cbor(1.5), "f93e00");
  EXPECT_EQ(cbor(0.1), "fb3fb999999999999a");
  EXPECT_EQ(cbor(-1), "20");
  EXPECT_EQ(cbor(500), "1901f4");
  EXPECT_EQ(cbor(ScriptValue(Bytes("abc"))), "43616263");
  EXPECT_EQ(cbor(ScriptValue::none()), "f6");
  EXPECT_EQ(cbor(array_value({true, "a"})), "82f56161");
  // CBOR stores a negative n as -1 - n, so the lowest 64-bit integer is written as 2^63 - 1, and
  // -1 as 0, which gives the single byte 20.
  EXPECT_EQ(cbor(ScriptValue(std::int64_t(INT64_MIN))), "3b7fffffffffffffff");
  EXPECT_EQ(cbor(ScriptValue(INFINITY)), "f97c00");
  EXPECT_EQ(cbor(100000.0), "fa47c35000");
  // This is 2^-24, the smallest positive 16-bit float, so even a subnormal takes the short form.
  EXPECT_EQ(cbor(5.960464477539063e-8), "f90001");
}

}  // namespace

namespace {

std::string unhex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += char(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}

std::string read_cbor(std::string_view h) {
  auto r = setmark::deserialize_cbor_value(unhex(h));
  if (!r) return "error: " + r.error();
  return std::string(setmark::value_type_long_name(*r)) + " " + setmark::repr_value(*r);
}

TEST(CborRead, Values) {
  struct C {
    const char* hex;
    const char* expected;
  };
  // An unsigned value past the signed range turns into a float, but a negative one below it is an
  // error. Tags c2 and c3 mark big numbers and fail even for 1 and -1. 9f opens an array of
  // unstated length that ff closes, and f7, undefined, reads as none. The text error names offset
  // 3, just after the head and its two bytes.
  const C cases[] = {
      {"1bffffffffffffffff", "float 1.8446744073709552e19"},
      {"1b7fffffffffffffff", "integer 9223372036854775807"},
      {"3b7fffffffffffffff", "integer -9223372036854775808"},
      {"3bffffffffffffffff", "error: invalid type: integer `-18446744073709551616` as i128, expected a setmark value"},
      {"c24101", "error: invalid type: integer `1` as u128, expected a setmark value"},
      {"c34100", "error: invalid type: integer `-1` as i128, expected a setmark value"},
      {"c1190001", "error: invalid type: enum, expected a setmark value"},
      {"f93e00", "float 1.5"},
      {"f7", "none none"},
      {"a2616101616102", "dictionary (a: 2)"},
      {"9f0102ff", "array (1, 2)"},
      {"62c328", "error: invalid UTF-8 at offset 3"},
      {"0102", "error: trailing data at offset 1"},
      {"f8ff", "error: unassigned simple value at offset 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_cbor(c.hex), c.expected) << c.hex;
  auto nested = [](int depth) {
    std::string h;
    // 81 is an array head for one element, so each repetition adds one level and one byte; the
    // closing 00 is the innermost integer.
    for (int i = 0; i < depth; ++i) h += "81";
    return h + "00";
  };
  // The 257th head is consumed before the refusal, hence offset 257. Depth 256, the most the
  // writers accept, still reads.
  EXPECT_EQ(read_cbor(nested(257)), "error: recursion limit exceeded at offset 257");
  std::string ok = nested(256);
  EXPECT_EQ(read_cbor(ok).substr(0, 5), "array");
}

TEST(CborRead, RoundTrip) {
  setmark::Dictionary d;
  d.insert("b", setmark::array_value({1, -1, 1.5, 0.1, "x", setmark::ScriptValue::none()}));
  d.insert("a", setmark::ScriptValue(setmark::Bytes("\x01\x02")));
  setmark::ScriptValue v(d);
  std::string out;
  setmark::serialize_script_value_cbor(v, out);
  auto back = setmark::deserialize_cbor_value(out);
  ASSERT_TRUE(back);
  setmark::SilentSink sink;
  EXPECT_TRUE(setmark::values_equal(*back, v, sink));
}

}  // namespace

namespace {

std::string toml(const setmark::ScriptValue& v, bool pretty = false) {
  auto r = setmark::serialize_script_value_toml(v, pretty);
  return r ? *r : "error: " + r.error();
}

TEST(DataWrite, Toml) {
  using setmark::Dictionary;
  using setmark::ScriptValue;
  Dictionary d;
  d.insert("a", ScriptValue::none());
  d.insert("b", 1);
  // An entry holding none fails the writer, at any depth: TOML has no null.
  EXPECT_EQ(toml(ScriptValue(d)), "error: unsupported None value");
  Dictionary nested;
  nested.insert("t", ScriptValue(d));
  EXPECT_EQ(toml(ScriptValue(nested)), "error: unsupported None value");
  Dictionary bad;
  bad.insert("a", setmark::array_value({1, ScriptValue::none()}));
  EXPECT_EQ(toml(ScriptValue(bad)), "error: unsupported None value");
  EXPECT_EQ(toml(ScriptValue(5)), "error: unsupported integer value at the top level");
  EXPECT_EQ(toml(ScriptValue::none()), "error: unsupported None value");
  Dictionary inner;
  inner.insert("x y", 1.0);
  inner.insert("when", setmark::testing::date(2024, 3, 1));
  Dictionary outer;
  outer.insert("z", "q\"");
  outer.insert("t", ScriptValue(inner));
  outer.insert("list", setmark::array_value({1, 2}));
  // The table t was inserted before list but is written after it, because a key below the [t]
  // header would belong to t. The key with a space is quoted, and the date becomes its repr
  // string, not a TOML date.
  EXPECT_EQ(toml(ScriptValue(outer)),
            "z = \"q\\\"\"\nlist = [1, 2]\n\n[t]\n\"x y\" = 1.0\nwhen = \"datetime(year: 2024, month: 3, day: 1)\"\n");
  EXPECT_TRUE(toml(ScriptValue(outer), true).starts_with("z = \"q\\\"\"\nlist = [\n    1,\n    2,\n]\n"));
}

}  // namespace

namespace {

TEST(DataWrite, Yaml) {
  using setmark::ScriptValue;
  using setmark::serialize_script_value_yaml;
  struct C {
    ScriptValue v;
    const char* expected;
  };
  setmark::Dictionary inner;
  inner.insert("k", 1);
  setmark::Dictionary d;
  d.insert("b", setmark::array_value({"x", ScriptValue(inner)}));
  d.insert("a", ScriptValue(inner));
  d.insert("e", setmark::array_value({}));
  // Text that would read as a boolean or number is quoted, a tab needs double quotes for its
  // escape, and |- tells the reader that the string has no final line feed. A dictionary in a list
  // starts on the dash's line.
  const C cases[] = {
      {"true", "'true'\n"},
      {"12", "'12'\n"},
      {"0123", "'0123'\n"},
      {"", "''\n"},
      {"plain text", "plain text\n"},
      {"a: b", "'a: b'\n"},
      {"tab\there", "\"tab\\there\"\n"},
      {"two\nlines", "|-\n  two\n  lines\n"},
      {ScriptValue(-INFINITY), "-.inf\n"},
      {1.0, "1.0\n"},
      {ScriptValue(d), "b:\n- x\n- k: 1\na:\n  k: 1\ne: []\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(serialize_script_value_yaml(c.v), c.expected);
}

TEST(DataWrite, YamlReadsBack) {
  setmark::Dictionary d;
  // The text null must come back as a string beside a real none, and the two-line text must keep
  // its final line feed.
  d.insert("list", setmark::array_value({"null", "x\ny\n", 3, 2.5, setmark::ScriptValue::none()}));
  d.insert("nested", setmark::array_value({setmark::array_value({1, 2}), "- dash"}));
  setmark::ScriptValue v(d);
  auto back = setmark::deserialize_yaml_value(setmark::serialize_script_value_yaml(v));
  ASSERT_TRUE(back) << back.error();
  setmark::SilentSink sink;
  EXPECT_TRUE(setmark::values_equal(*back, v, sink)) << setmark::serialize_script_value_yaml(v);
}

}  // namespace
