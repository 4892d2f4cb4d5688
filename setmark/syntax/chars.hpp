// Character classes of the markup language.
#pragma once
#include <cstddef>
#include <string_view>

namespace setmark {

bool is_xid_start(char32_t c) noexcept;
bool is_xid_continue(char32_t c) noexcept;

// Narrower than is_white_space: the no-break space U+00A0 and the ideographic space U+3000 are not
// blanks here.
inline bool is_markup_blank(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x2028 || c == 0x2029;
}
inline bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
inline bool is_line_break_char(char32_t c) noexcept {
  // The range starts at 0x0A, so a tab (0x09) is white space but not a line break.
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}
inline bool is_ident_start_char(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return is_xid_start(c);
}
// Adds digits and the hyphen to the start characters, so "a-1" is one identifier while "-a" cannot
// start one.
inline bool is_ident_char(char32_t c) noexcept {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-';
  return is_xid_continue(c);
}
// Leaves out the underscore that is_ident_start_char accepts.
inline bool is_math_ident_start_char(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return is_xid_start(c);
}
inline bool is_math_ident_char(char32_t c) noexcept {
  // Neither '_' nor '-' continues a math identifier, so "a_b" stops after "a" and the underscore
  // stays a separate token.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return is_xid_continue(c);
}
inline bool is_xid_continue_char(char32_t c) noexcept {
  // Unlike is_ident_char this excludes '-', which is_label_char adds back together with '.' and
  // ':'. "fig:a-1.b" therefore consists of label characters throughout.
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return is_xid_continue(c);
}
inline bool is_label_char(char32_t c) noexcept {
  return is_xid_continue_char(c) || c == '-' || c == '.' || c == ':';
}
bool is_alphanumeric(char32_t c) noexcept;
bool is_numeric_char(char32_t c) noexcept;
// Han, Hiragana, Katakana or Hangul script.
bool is_cjk_script(char32_t c) noexcept;

// The end of the extended grapheme cluster that starts at byte `start` of `text`.
std::size_t grapheme_end(std::string_view text, std::size_t start);

}  // namespace setmark
