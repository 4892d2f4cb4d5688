// The character properties inline layout asks for: ASCII answered without ICU must give
// ICU's answers, and everything else is ICU's.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "layout/inline/text_settings.hpp"

namespace setmark::test {
namespace {

std::int16_t icu_script(char32_t c) {
  UErrorCode err = U_ZERO_ERROR;
  return std::int16_t(uscript_getScript(UChar32(c), &err));
}

TEST(TextProperties, AsciiAndItsNeighboursGiveTheUnicodeProperties) {
  // ASCII, then the characters just past it (the next-line control, no-break space, soft
  // hyphen) and a few far ones.
  std::vector<char32_t> chars;
  for (char32_t c = 0; c < 0x100; ++c) chars.push_back(c);
  for (char32_t c : {U'\u034F', U'\u2028', U'\u3000', U'\u30FC', U'\u4E00', U'\uFEFF', U'\U0001F600'}) chars.push_back(c);
  for (char32_t c : chars) {
    EXPECT_EQ(is_white_space(c), bool(u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE))) << std::uint32_t(c);
    EXPECT_EQ(is_alphabetic(c), bool(u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC))) << std::uint32_t(c);
    EXPECT_EQ(is_default_ignorable(c), bool(u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)))
        << std::uint32_t(c);
    EXPECT_EQ(char_script(c), icu_script(c)) << std::uint32_t(c);
  }
}

}  // namespace
}  // namespace setmark::test
