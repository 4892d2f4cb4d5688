// The text settings inline layout reads that have no typed getter of their own, and the
// character properties it asks ICU for.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "library/foundations/cascade.hpp"
#include "library/foundations/value.hpp"
#include "library/layout/length.hpp"

namespace setmark {

// A text field's id, found by its name once (a call site keeps it in a static).
struct TextField {
  explicit TextField(std::string_view name);
  std::uint8_t id;
};
// A text field through the chain (own values do not apply here), else its default.
ScriptValue text_setting(const TextField& field, const StyleCascade& chain);

enum class Tristate : std::uint8_t { No = 0, Yes = 1, Auto = 2 };
Tristate text_hyphenate(const StyleCascade& chain);
bool text_overhang(const StyleCascade& chain);
bool text_cjk_latin_spacing(const StyleCascade& chain);
// The explicit ISO 15924 script, or nothing for auto.
std::optional<std::string> text_script(const StyleCascade& chain);
// Upper (1), lower (0) or unset.
std::optional<bool> text_case_upper(const StyleCascade& chain);
// The hyphenation and runt factors of `costs` (1.0 when unset).
struct LineCostFactors {
  double hyphenation = 1.0;
  double runt = 1.0;
  double widow = 1.0;
  double orphan = 1.0;
};
LineCostFactors text_costs(const StyleCascade& chain);
std::uint64_t text_span_offset(const StyleCascade& chain);

// The two below past an ASCII byte.
char32_t utf8_at_multibyte(std::string_view s, std::size_t i, std::size_t* len);
char32_t utf8_before_multibyte(std::string_view s, std::size_t i, std::size_t* len);
// Decodes the character at byte i of valid UTF-8; `len` receives its length.
inline char32_t utf8_at(std::string_view s, std::size_t i, std::size_t* len = nullptr) {
  if (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) {
    if (len) *len = 1;
    return char32_t(s[i]);
  }
  return utf8_at_multibyte(s, i, len);
}
// The character that ends just before byte i.
inline char32_t utf8_before(std::string_view s, std::size_t i, std::size_t* len = nullptr) {
  if (i > 0 && i <= s.size() && static_cast<unsigned char>(s[i - 1]) < 0x80) {
    if (len) *len = 1;
    return char32_t(s[i - 1]);
  }
  return utf8_before_multibyte(s, i, len);
}
bool utf8_valid(std::string_view s);

bool is_default_ignorable(char32_t c);
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);
// The UAX #14 class of a character as ICU numbers it.
int line_break_class(char32_t c);
// The script of a character as ICU numbers it.
std::int16_t char_script(char32_t c);
bool script_is_cj(std::int16_t script);  // Han, Hiragana, Katakana

}  // namespace setmark
