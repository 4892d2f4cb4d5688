/*
 * Answers Unicode questions about single characters and finds where a grapheme cluster ends, using
 * ICU for both. The character tests are stateless and mostly settle ASCII with plain comparisons
 * before any property lookup. grapheme_end likewise returns early for plain ASCII pairs, and
 * otherwise runs a break iterator kept per thread. When ICU reports an error, the code falls back
 * to a plain answer instead of failing.
 */
#include "syntax/chars.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include "utils/utf8.hpp"

namespace setmark {

bool is_xid_start(char32_t c) noexcept { return u_hasBinaryProperty(UChar32(c), UCHAR_XID_START); }
bool is_xid_continue(char32_t c) noexcept {
  return u_hasBinaryProperty(UChar32(c), UCHAR_XID_CONTINUE);
}

bool is_numeric_char(char32_t c) noexcept {
  if (c < 0x80) return c >= '0' && c <= '9';
  int8_t t = u_charType(UChar32(c));
  // Covers more than decimal digits: the Roman numeral U+2167 is a letter number and the fraction
  // U+00BD is an other number.
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC) || is_numeric_char(c);
}

bool is_cjk_script(char32_t c) noexcept {
  if (c < 0x80) return false;
  UErrorCode err = U_ZERO_ERROR;
  UScriptCode s = uscript_getScript(UChar32(c), &err);
  if (U_FAILURE(err)) return false;
  // Punctuation shared between scripts, such as the ideographic comma U+3001, has script Common
  // and gives false.
  return s == USCRIPT_HAN || s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_HANGUL;
}

namespace {
// One character break iterator per thread, reused across calls.
struct BreakIter {
  UBreakIterator* it = nullptr;
  BreakIter() {
    UErrorCode err = U_ZERO_ERROR;
    it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
    // A null iterator marks a failed open; grapheme_end then treats one character as the cluster.
    if (U_FAILURE(err)) it = nullptr;
  }
  ~BreakIter() {
    if (it) ubrk_close(it);
  }
};
}  // namespace

std::size_t grapheme_end(std::string_view text, std::size_t start) {
  std::size_t first = start + utf8::decode(text, start).len;
  // ASCII followed by ASCII (other than CR LF) never joins a cluster.
  if (first >= text.size()) return first;
  auto b0 = static_cast<unsigned char>(text[start]);
  auto b1 = static_cast<unsigned char>(text[first]);
  if (b0 < 0x80 && b1 < 0x80 && !(b0 == '\r' && b1 == '\n')) return first;
  thread_local BreakIter bi;
  if (!bi.it) return first;
  UErrorCode err = U_ZERO_ERROR;
  // Segment a bounded window: clusters longer than this are cut.
  std::size_t window = std::min<std::size_t>(text.size() - start, 256);
  UText* ut = utext_openUTF8(nullptr, text.data() + start, int64_t(window), &err);
  if (U_FAILURE(err)) return first;
  ubrk_setUText(bi.it, ut, &err);
  std::size_t end = first;
  if (U_SUCCESS(err)) {
    // Offsets in a UTF-8 UText are bytes, so the result adds directly to `start`. For "e" followed
    // by U+0301 (bytes 65 CC 81) it is 3.
    int32_t next = ubrk_following(bi.it, 0);
    if (next != UBRK_DONE && next > 0) end = start + std::size_t(next);
  }
  utext_close(ut);
  // Never cut inside a character of the original text.
  if (end < first) end = first;
  return utf8::floor_boundary(text, end) < first ? first : end;
}

}  // namespace setmark
