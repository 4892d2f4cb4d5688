#include "text/utf8_text.h"

#include <gtest/gtest.h>

namespace proselane::text {
namespace {

TEST(Utf8Text, ValidatesAndReplacesMaximalInvalidSubparts) {
  constexpr std::string_view kFffd = "\xEF\xBF\xBD";
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string lossy;
  };
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},                    // U+10FFFF
      {std::string_view("a\0b", 3), true, std::string("a\0b", 3)},
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},                              // U+FFFD itself
      {"a\xFF" "b", false, "a" + std::string(kFffd) + "b"},
      {"\xC0\xAF", false, std::string(kFffd) + std::string(kFffd)},       // overlong
      {"\xED\xA0\x80", false, std::string(kFffd) + kFffd.data() + kFffd.data()},  // surrogate
      {"\xF4\x90\x80\x80", false, std::string(kFffd) + kFffd.data() + kFffd.data() + kFffd.data()},
      {"\xE2\x82" "x", false, std::string(kFffd) + "x"},                  // truncated: one U+FFFD
      {"\xF0\x9F\x98", false, std::string(kFffd)},                        // truncated at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace proselane::text
