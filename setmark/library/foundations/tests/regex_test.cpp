/*
 * Exercises the string operations that take a pattern: searching, matching, replacing, trimming
 * and splitting, then regex values and the translation of their syntax. Most checks build a
 * pattern with one of two small helpers, one for a compiled regex and one for literal text, and
 * pass it to the operation under test. Results are compared as printed text, so one string covers
 * positions, captures and quoting together. An operation that can fail returns a result whose
 * error is read only after the failure has been asserted.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/foundations/regex.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// Dereferences the compile result unchecked, so the pattern has to be valid. Patterns that are
// meant to fail go straight to compile_regex.
TextPattern re(std::string_view p) { return *compile_regex(p); }
TextPattern lit(std::string_view t) { return Str(t); }

// Brackets keep empty pieces visible: an array holding one empty string gives "[]", while an empty
// array gives "".
std::string joined(const Array& a) {
  std::string out;
  for (const auto& v : a) out += "[" + v.as<Str>().str() + "]";
  return out;
}

TEST(Regex, Predicates) {
  EXPECT_TRUE(str_contains("abc", lit("")));
  EXPECT_TRUE(str_starts_with("abc", lit("")));
  EXPECT_TRUE(str_ends_with("abc", lit("")));
  // The match has to reach the end of the text: a+ covers bytes 1 to 3 of "baa".
  EXPECT_TRUE(str_ends_with("baa", re("a+")));
  EXPECT_FALSE(str_starts_with("ab", re("b")));
  EXPECT_TRUE(str_starts_with("ab", re("a")));
  EXPECT_TRUE(str_contains("x1", re("\\d")));
  // Unicode-aware classes.
  EXPECT_TRUE(str_contains("\u0663", re("^\\d$")));
  EXPECT_TRUE(str_contains("\u00e9", re("^\\w$")));
  EXPECT_TRUE(str_contains("\u3000", re("^\\s$")));
  EXPECT_FALSE(str_contains("\u00e9", re("\\W")));
  // No multi-line anchors.
  EXPECT_FALSE(str_contains("a\nb", re("^b")));
}

TEST(Regex, FindPositionMatch) {
  EXPECT_EQ(show(str_position("ab", lit(""))), "0");
  EXPECT_EQ(show(str_find("ab", lit(""))), "\"\"");
  EXPECT_EQ(show(str_find("abc", re("b+"))), "\"b\"");
  EXPECT_EQ(show(str_position("abc", lit("x"))), "none");
  // A group that took no part stays in the list as none, so a capture's index still tells its
  // group.
  EXPECT_EQ(show(str_match("b", re("(a)|(b)"))),
            "(start: 0, end: 1, text: \"b\", captures: (none, \"b\"))");
  // Empty text matches at every boundary, the end included: 0, 1 and 2 for "ab".
  auto all = str_matches("ab", lit(""));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(show(ScriptValue(all[2])), "(start: 2, end: 2, text: \"\", captures: ())");
}

TEST(Regex, Replace) {
  struct C {
    const char* s;
    TextPattern p;
    const char* with;
    std::optional<std::uint64_t> count;
    const char* expected;
  };
  // x* finds only empty matches in "abc", at 0, 1, 2 and 3, hence four dashes. "$1" is inserted as
  // plain text, not expanded to a group. A count of 0 replaces nothing, and no count replaces
  // every match.
  const C cases[] = {
      {"abc", re("x*"), "-", std::nullopt, "-a-b-c-"},
      {"abc", re("b"), "$1", std::nullopt, "a$1c"},
      {"aaa", lit("a"), "b", 1, "baa"},
      {"aaa", lit("a"), "b", 0, "aaa"},
      {"ab", lit(""), "-", std::nullopt, "-a-b-"},
  };
  for (const auto& c : cases) {
    auto r = str_replace(c.s, c.p, Replacement(Str(c.with)), c.count);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->view(), c.expected);
  }
  ReplaceFunction upper = [](ScriptValue m) -> Result<ScriptValue> {
    return ScriptValue(Str("<" + m.as<Dictionary>().get("text")->as<Str>().str() + ">"));
  };
  EXPECT_EQ(str_replace("a1b22", re("\\d+"), upper, std::nullopt)->view(), "a<1>b<22>");
  ReplaceFunction number = [](ScriptValue) -> Result<ScriptValue> { return ScriptValue(1); };
  // The type of a function's result is checked during replacement, and the wrong type comes back
  // as an error rather than being converted to text.
  auto bad = str_replace("a", lit("a"), number, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error()[0].message.view(), "expected string, found integer");
}

TEST(Regex, Trim) {
  struct C {
    const char* s;
    std::optional<TextPattern> p;
    TrimSide at;
    bool repeat;
    const char* expected;
  };
  // Without repeat, one match at most is removed from each chosen side, so "xxaxx" becomes "xax".
  // Text made up of nothing but matches trims to the empty string, and no pattern means
  // whitespace.
  const C cases[] = {
      {"xxaxx", lit("x"), TrimSide::Both, true, "a"},
      {"xxaxx", lit("x"), TrimSide::Both, false, "xax"},
      {"xxaxx", lit("x"), TrimSide::Start, true, "axx"},
      {"xx", lit("x"), TrimSide::Both, true, ""},
      {"  a  ", re("\\s"), TrimSide::Both, true, "a"},
      {"  a  ", re("\\s"), TrimSide::Both, false, " a "},
      {" \t a\u3000", std::nullopt, TrimSide::Both, true, "a"},
      {" a ", std::nullopt, TrimSide::End, true, " a"},
  };
  for (const auto& c : cases) EXPECT_EQ(str_trim(c.s, c.p, c.at, c.repeat).view(), c.expected) << c.s;
}

TEST(Regex, Split) {
  // Splitting without a pattern drops empty pieces, so blank text gives no pieces at all. With a
  // pattern they are kept, even after a trailing separator.
  EXPECT_EQ(joined(str_split(" \t ", std::nullopt)), "");
  EXPECT_EQ(joined(str_split(" a  b ", std::nullopt)), "[a][b]");
  EXPECT_EQ(joined(str_split("a,b,", lit(","))), "[a][b][]");
  // An empty pattern also splits at 0 and at the end, which adds an empty piece on either side of
  // the letters.
  EXPECT_EQ(joined(str_split("ab", lit(""))), "[][a][b][]");
  EXPECT_EQ(joined(str_split("ab", re(""))), "[][a][b][]");
  EXPECT_EQ(joined(str_split("", lit(","))), "[]");
}

TEST(Regex, ValueAndErrors) {
  ScriptValue a = regex_value(*compile_regex("\\d+"));
  ScriptValue b = regex_value(*compile_regex("\\d+"));
  SilentSink sink;
  EXPECT_EQ(repr_value(a), "regex(\"\\\\d+\")");
  EXPECT_TRUE(values_equal(a, b, sink));
  EXPECT_FALSE(values_equal(a, ScriptValue("\\d+"), sink));
  EXPECT_EQ(value_type_long_name(a), "regex");
  auto bad = compile_regex("(a");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "missing ): (a");
  // Balanced groups still fail to compile when nested 300 deep.
  EXPECT_FALSE(compile_regex(std::string(300, '(') + std::string(300, ')')));
  // Named groups in either spelling; look-around stays refused by the engine.
  EXPECT_EQ(translate_regex_syntax("(?<year>\\d+)-(?P<m>x)[(?<]"), "(?P<year>\\p{Nd}+)-(?P<m>x)[(?<]");
  // This spelling is rewritten to (?P<x>...) before compiling. The translation leaves the same
  // characters alone inside a bracketed class.
  EXPECT_TRUE(compile_regex("(?<x>a)b"));
  EXPECT_FALSE(compile_regex("(?<=a)b"));
  // Linear time: a classic blow-up pattern finishes on a long text.
  EXPECT_FALSE(str_contains(std::string(5000, 'a'), re("(a*)*b")));
}

}  // namespace
