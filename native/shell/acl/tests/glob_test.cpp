/*
 * Runs tables of pattern and text pairs through glob_match and url_pattern_match and compares the
 * results with the expected ones; a failing row prints its pattern and text.
 */
#include "hostkit/acl/glob.h"

#include <gtest/gtest.h>

namespace hostkit::acl {
namespace {

struct GlobMatchCase {
  std::string_view pattern, text;
  bool matches;
};

// A pattern must cover the whole text, in the same case. A star may stand for nothing, while a
// question mark needs one character, so "m?in" fails on "min".
TEST(Glob, LabelPatterns) {
  const GlobMatchCase cases[] = {
      {"main", "main", true},         {"main", "main2", false},      {"main", "Main", false},
      {"main*", "main2", true},       {"*", "", true},               {"*", "anything", true},
      {"m?in", "main", true},         {"m?in", "min", false},        {"*-preview", "a-preview", true},
      {"*-preview", "a-preview-", false}, {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false},
      {"", "", true},                 {"", "main", false},           {"**", "x/y", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

// The last row tells the two matchers apart: as a wildcard, the question mark in "/?q=*" would
// accept the x of "/xq=1".
TEST(Glob, UrlPatternsTakeQuestionMarksLiterally) {
  const GlobMatchCase cases[] = {
      {"https://*", "https://proselane.com/docs/a?b=c", true},
      {"https://*", "https://", true},
      {"https://*", "http://proselane.com", false},
      {"https://*.proselane.com/*", "https://api.proselane.com/x", true},
      {"https://a.test/?q=*", "https://a.test/?q=1", true},
      {"https://a.test/?q=*", "https://a.test/xq=1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_pattern_match(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

}  // namespace
}  // namespace hostkit::acl
