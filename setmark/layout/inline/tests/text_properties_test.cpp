// The character properties inline layout asks for: ASCII answered without ICU must give
// ICU's answers, and everything else is ICU's.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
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

TEST(TextProperties, DecodingAtAndBeforeEveryByteGivesIcusCharacters) {
  // Well-formed text of every length of sequence, then ill-formed bytes.
  const std::string texts[] = {"plain ASCII", "caf\u00E9 \u201Cq\u201D \u65E5\U0001F600!",
                               "\xC0\xAF\xED\xA0\x80a\xF4\x90\x80\x80b\xE2\x80 \x80\xE2"};
  for (const std::string& t : texts) {
    const auto* d = reinterpret_cast<const std::uint8_t*>(t.data());
    const std::int32_t n = std::int32_t(t.size());
    for (std::int32_t i = 0; i < n; ++i) {
      UChar32 c = 0;
      std::int32_t next = i;
      U8_NEXT(d, next, n, c);
      std::size_t len = 0;
      EXPECT_EQ(utf8_at(t, std::size_t(i), &len), c < 0 ? U'\uFFFD' : char32_t(c)) << t << " at " << i;
      EXPECT_EQ(len, std::size_t(next - i)) << t << " at " << i;
    }
    for (std::int32_t i = 1; i <= n; ++i) {
      UChar32 c = 0;
      std::int32_t prev = i;
      U8_PREV(d, 0, prev, c);
      std::size_t len = 0;
      EXPECT_EQ(utf8_before(t, std::size_t(i), &len), c < 0 ? U'\uFFFD' : char32_t(c)) << t << " before " << i;
      EXPECT_EQ(len, std::size_t(i - prev)) << t << " before " << i;
    }
  }
}

}  // namespace
}  // namespace setmark::test
