/*
 * Runs the string functions over tables of inputs: slicing, indexing, clusters, code points,
 * construction, repr and repetition. Positions are byte offsets into UTF-8, negative ones count
 * from the end, and an offset inside a character is an error. Failures are compared by their exact
 * message, so a reworded message breaks these tests. text_or_error folds a result into one string,
 * which lets a table hold good and failing cases side by side.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/foundations/str.hpp"

using namespace setmark;
using namespace setmark::testing;
using namespace std::string_literals;

namespace {

// A failure becomes its message behind "error: ", so one string comparison covers both outcomes.
// On success the held value must convert to a string_view.
template <class T>
std::string text_or_error(const OpResult<T>& r) {
  if (!r) return "error: " + r.error().message.str();
  return std::string(std::string_view(*r));
}

TEST(Str, Slice) {
  struct C {
    const char* s;
    std::int64_t start;
    std::optional<std::int64_t> end, count;
    std::string expected;
  };
  // The count is added to the start before negative offsets are resolved. In "abcdef", start -3
  // with count 2 ends at -1, which is byte 5, and gives "de"; start -2 with count 2 ends at 0, the
  // front of the text, and gives "". An end before the start yields an empty slice, an end past
  // the length is an error and is not clamped, and a given end wins over a count. In the last case
  // the accented letter fills bytes 1 and 2, so offset 2 falls inside it.
  const C cases[] = {
      {"abcdef", -3, std::nullopt, 2, "de"},
      {"abcdef", -2, std::nullopt, 2, ""},
      {"abc", 2, 1, std::nullopt, ""},
      {"abc", 1, 99, std::nullopt, "error: string index out of bounds (index: 99, len: 3)"},
      {"abc", 0, std::nullopt, std::nullopt, "abc"},
      {"abc", 1, 2, 5, "b"},
      {"abc", -4, std::nullopt, std::nullopt, "error: string index out of bounds (index: -4, len: 3)"},
      {"a\u00e9", 2, std::nullopt, std::nullopt, "error: string index 2 is not a character boundary"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_or_error(str_slice(c.s, c.start, c.end, c.count)), c.expected) << c.s << c.start;
}

TEST(Str, At) {
  // An index equal to the length has no character to return, so 3 fails for "abc" although the
  // slice above may end there.
  EXPECT_EQ(show(str_at("abc", 3, std::nullopt)),
            "error: no default value was specified and string index out of bounds (index: 3, len: 3)");
  EXPECT_EQ(show(str_at("abc", 3, ScriptValue(0))), "0");
  EXPECT_EQ(show(str_at("abc", -4, std::nullopt)),
            "error: no default value was specified and string index out of bounds (index: -4, len: 3)");
  EXPECT_EQ(show(str_at("abc", -3, std::nullopt)), "\"a\"");
  // A default stands in for an index out of bounds but not for one that splits a character: the
  // error comes back even though 0 was supplied.
  EXPECT_EQ(show(str_at("a\u00e9", 2, ScriptValue(0))),
            "error: string index 2 is not a character boundary");
  // A combining mark starts a cluster of its own when indexed directly.
  EXPECT_EQ(show(str_at("e\u0301x", 1, std::nullopt)), repr_str("\u0301"));
  EXPECT_EQ(show(str_at("e\u0301x", 0, std::nullopt)), repr_str("e\u0301"));
}

TEST(Str, Clusters) {
  const std::string flag = "\U0001F1E9\U0001F1EA";  // two regional indicators
  // Each indicator takes four UTF-8 bytes, so the flag counts as 8 bytes, 2 code points and 1
  // cluster.
  EXPECT_EQ(flag.size(), 8u);
  EXPECT_EQ(str_clusters(flag).size(), 1u);
  EXPECT_EQ(str_codepoints(flag).size(), 2u);
  // Reversal moves whole clusters. Going by code points would swap the halves of the flag and put
  // the accent in front of its letter.
  EXPECT_EQ(str_rev("a" + flag + "e\u0301").view(), "e\u0301" + flag + "a");
  EXPECT_EQ(text_or_error(str_first("")), "error: string is empty");
  EXPECT_EQ(text_or_error(str_last("")), "error: string is empty");
  EXPECT_EQ(text_or_error(str_last("ab" + flag)), flag);
  EXPECT_TRUE(str_clusters("").empty());
  EXPECT_TRUE(str_codepoints("").empty());
  EXPECT_EQ(str_rev("").view(), "");
}

TEST(Str, Unicode) {
  // 55296 is 0xD800, the first surrogate, which is no character by itself. A negative number is
  // refused with a message of its own.
  EXPECT_EQ(text_or_error(str_from_unicode(55296)), "error: 0xd800 is not a valid codepoint");
  EXPECT_EQ(text_or_error(str_from_unicode(-1)), "error: number must be at least zero");
  EXPECT_EQ(text_or_error(str_from_unicode(0x1F600)), "\U0001F600");
  EXPECT_EQ(*str_to_unicode("\u00e9"), 0xE9);
  EXPECT_EQ(str_to_unicode("ab").error().message.view(), "expected exactly one character");
}

TEST(Str, Constructor) {
  struct C {
    ScriptValue v;
    std::optional<std::int64_t> base;
    std::string expected;
    // Tells a failure caused by the base from one caused by the value; the invalid bytes below
    // fail with it unset.
    bool base_error = false;
  };
  // Negative numbers print with the minus sign U+2212 and not with a hyphen. Base 10 is accepted
  // for a float while 16 is not, and a bad base is reported for an integer too. INT64_MIN has no
  // positive counterpart in 64 bits, so its digits can't come from plain negation. A whole float
  // prints without fraction or exponent, and a decimal keeps its trailing zero.
  const C cases[] = {
      {-5, std::nullopt, "\u22125"},
      {255, 16, "ff"},
      {2.5, 16, "error: base is only supported for integers", true},
      {2.5, 10, "2.5"},
      {10, 37, "error: base must be between 2 and 36", true},
      {type_value(ValueKind::Int), std::nullopt, "integer"},
      {label_value("intro"), std::nullopt, "intro"},
      {ScriptValue(std::int64_t(INT64_MIN)), 10, "\u22129223372036854775808"},
      {1e8, std::nullopt, "100000000"},
      {ScriptValue(-INFINITY), std::nullopt, "\u2212\u221E"},
      {dec("-1.50"), std::nullopt, "\u22121.50"},
      {version_value({1, 2, 3}), std::nullopt, "1.2.3"},
      {ScriptValue(Bytes("\xff")), std::nullopt, "error: bytes are not valid utf-8"},
  };
  for (const auto& c : cases) {
    auto r = str_construct(c.v, c.base);
    std::string got = r ? r->str() : "error: " + r.error().message.message.str();
    EXPECT_EQ(got, c.expected);
    // The flag belongs to the error, so it is compared only when construction failed.
    if (!r) {
      EXPECT_EQ(r.error().base_error, c.base_error) << c.expected;
    }
  }
}

TEST(Str, Repr) {
  // The s suffix keeps the text after the embedded zero byte; a plain literal would end there.
  // Single quotes stay as they are, double quotes and backslashes are escaped.
  EXPECT_EQ(repr_str("a\"b\\c\td\0e'"s), "\"a\\\"b\\\\c\\td\\u{0}e'\"");
  EXPECT_EQ(repr_str("\u200b"), "\"\\u{200b}\"");
  // A combining mark is written as an escape even after a letter, while the precomposed letter in
  // the next check is printed as it is.
  EXPECT_EQ(repr_str("e\u0301"), "\"e\\u{301}\"");
  EXPECT_EQ(repr_str("\u00e9 \n"), "\"\u00e9 \\n\"");
}

TEST(Str, Repeat) {
  EXPECT_EQ(text_or_error(str_repeat("ab", 0)), "");
  EXPECT_EQ(text_or_error(str_repeat("ab", 2)), "abab");
  // Twice 2^64 - 1 bytes does not fit in 64 bits, so the request has to fail before a wrapped
  // length is used.
  EXPECT_EQ(text_or_error(str_repeat("ab", UINT64_MAX)),
            "error: cannot repeat this string 18446744073709551615 times");
}

}  // namespace

namespace {
TEST(Str, ConstructorRejects) {
  auto r = setmark::str_construct(setmark::ScriptValue(true), std::nullopt);
  // Stops the test on a success, since the next check reads the error.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message.message.view(),
            "expected integer, float, decimal, version, bytes, label, type, or string, found boolean");
}
}  // namespace
