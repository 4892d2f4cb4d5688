/*
 * Pins percent_decode_lossy with pairs of input and output: valid escapes are decoded, malformed
 * ones and "+" stay as they are, and bytes that aren't UTF-8 become U+FFFD.
 */
#include "hostkit/serve/percent_decode.h"

#include <gtest/gtest.h>

namespace hostkit::serve {
namespace {

// U+FFFD, the replacement character, in UTF-8.
constexpr std::string_view kFFFD = "\xEF\xBF\xBD";

TEST(PercentDecode, DecodesEscapesAndReplacesBadUtf8) {
  // A sequence cut short gives one replacement, as in %E2%82. Bytes that can never start a valid
  // sequence give one each: two for the overlong %C0%80, three for the surrogate %ED%A0%80, four
  // for %F4%90%80%80, which lies above U+10FFFF.
  const struct {
    std::string_view in;
    std::string out;
  } cases[] = {
      {"forest%20animals-001.svg", "forest animals-001.svg"},
      {"%41%62", "Ab"},
      {"%2F", "/"},
      {"a+b", "a+b"},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"%", "%"},
      {"100%", "100%"},
      {"%C3%A9", "\xC3\xA9"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"%E2%82%ACx", "\xE2\x82\xAC" "x"},
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {"%FF", std::string(kFFFD)},
      {"%C3", std::string(kFFFD)},
      {"%C3x", std::string(kFFFD) + "x"},
      {"%E2%82", std::string(kFFFD)},
      {"%E2%82x", std::string(kFFFD) + "x"},
      {"%C0%80", std::string(kFFFD) + std::string(kFFFD)},
      {"%ED%A0%80", std::string(kFFFD) + std::string(kFFFD) + std::string(kFFFD)},
      {"%F4%90%80%80", std::string(kFFFD) + std::string(kFFFD) + std::string(kFFFD) +
                           std::string(kFFFD)},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode_lossy(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace hostkit::serve
