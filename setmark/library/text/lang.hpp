// Languages and regions of text: the two inline codes, their casts and text forms, the
// right-to-left rule, and the localized terms of the built-in translations.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "library/foundations/casts.hpp"

namespace setmark {

// Up to three code bytes (a two-letter code ends in a space), capitals stored small,
// and the count (2 or 3).
struct Lang {
  std::array<char, 3> code{' ', ' ', ' '};
  std::uint8_t count = 0;
  friend bool operator==(const Lang&, const Lang&) = default;
};
// Two code bytes, small letters stored as capitals.
struct Region {
  std::array<char, 2> code{' ', ' '};
  friend bool operator==(const Region&, const Region&) = default;
};

// "en", without a region: what text uses when nothing is set.
inline constexpr Lang kEnglish{{'e', 'n', ' '}, 2};

// A str (or a symbol's text) of two or three ASCII bytes.
CastResult<Lang> cast_lang(ScriptValue v);
// A str (or a symbol's text) of two ASCII bytes.
CastResult<Region> cast_region(ScriptValue v);

std::string_view lang_as_str(const Lang& lang);
ScriptValue lang_code_to_str(const Lang& lang);
std::string_view region_as_str(const Region& region);
ScriptValue region_code_to_str(const Region& region);
// The name a translation is filed under: "de", "de-CH".
Str lang_region_tag(const Lang& lang, std::optional<Region> region);
// Whether text in the language runs right to left.
bool lang_is_rtl(const Lang& lang);
std::string debug_lang(const Lang& lang);
std::string debug_region(const Region& region);

// One translation: key to value, or the text's first error.
using TranslationTable = std::map<std::string_view, std::string_view, std::less<>>;
std::expected<TranslationTable, std::string> parse_translation_text(std::string_view text);
// The built-in table of the language and region; empty when there is no such file.
const TranslationTable& parse_translations(const Lang& lang, std::optional<Region> region);
// The term of one of the keys figure, table, equation, bibliography, heading, outline,
// raw, page: from the language with its region, the language alone, then English.
std::string_view localized_term(const Lang& lang, std::optional<Region> region, std::string_view key);
inline std::string_view localized_term_lookup(const Lang& lang, std::optional<Region> region, std::string_view key) {
  return localized_term(lang, region, key);
}

}  // namespace setmark
