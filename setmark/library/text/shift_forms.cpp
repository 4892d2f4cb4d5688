/*
 * Maps characters one at a time to Unicode subscript or superscript code points, and checks
 * whether a host font can draw a text. A conversion is all or nothing: shift_text gives up at the
 * first character without a form. The font check is separate and takes its text as it stands, so
 * testing the shifted glyphs means passing it the converted text.
 */
#include "library/text/shift_forms.hpp"

#include "library/text/font_catalog.hpp"
#include "utils/cow_string.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// Digits are one run from U+2080, so '7' gives U+2087; the letters have gaps and are listed
// singly. Minus is accepted as U+2212 only, so an ASCII hyphen has no form.
std::optional<char32_t> subscript(char32_t c) {
  if (c >= '0' && c <= '9') return 0x2080 + (c - '0');
  switch (c) {
    case ' ': return U' ';
    case '(': return 0x208D;
    case ')': return 0x208E;
    case '+': return 0x208A;
    case '=': return 0x208C;
    case 0x2212: return 0x208B;
    case 'a': return 0x2090;
    case 'e': return 0x2091;
    case 'o': return 0x2092;
    case 'x': return 0x2093;
    case 'h': return 0x2095;
    case 'k': return 0x2096;
    case 'l': return 0x2097;
    case 'm': return 0x2098;
    case 'n': return 0x2099;
    case 'p': return 0x209A;
    case 's': return 0x209B;
    case 't': return 0x209C;
    default: return std::nullopt;
  }
}

std::optional<char32_t> superscript(char32_t c) {
  // The run starts at 4 because superscript 1, 2 and 3 sit in Latin-1: '7' gives 0x2074 + 3 =
  // U+2077.
  if (c >= '4' && c <= '9') return 0x2074 + (c - '4');
  switch (c) {
    case '0': return 0x2070;
    case '1': return 0x00B9;
    case '2': return 0x00B2;
    case '3': return 0x00B3;
    case ' ': return U' ';
    case '(': return 0x207D;
    case ')': return 0x207E;
    case '+': return 0x207A;
    case '=': return 0x207C;
    case 0x2212: return 0x207B;
    case 'i': return 0x2071;
    case 'n': return 0x207F;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<char32_t> shift_form(char32_t c, ShiftKind kind) {
  return kind == ShiftKind::Subscript ? subscript(c) : superscript(c);
}

std::optional<std::string> shift_text(std::string_view text, ShiftKind kind) {
  CowString out;
  for (std::size_t i = 0; i < text.size();) {
    auto d = utf8::decode(text, i);
    auto form = shift_form(d.ch, kind);
    if (!form) return std::nullopt;
    out.push_char(*form);
    i += d.len;
  }
  return std::string(out.view());
}

bool font_covers_text(const Font& font, std::string_view text, const Regex* coverage) {
  for (std::size_t i = 0; i < text.size();) {
    auto d = utf8::decode(text, i);
    if (coverage && !regex_is_match(*coverage, text.substr(i, d.len))) return false;
    // Glyph index 0 means the font has no glyph for the character.
    if (font.glyph_index(d.ch) == 0) return false;
    i += d.len;
  }
  return true;
}

bool text_fully_shapable(const WorldAccess& world, const FontList& families, const FaceVariant& variant,
                         std::string_view text) {
  const FontCatalog* catalog = world.font_catalog();
  if (!catalog) return false;
  for (const FontFamily& family : families) {
    auto pos = font_catalog_select(*catalog, font_family_name(family), variant);
    if (!pos) continue;
    auto font = world.font_by_index(*pos);
    if (!font) continue;
    // Once a font has loaded, no later family is tried, even when this one fails the test.
    return font_covers_text(*font, text, font_family_coverage(family));
  }
  return false;
}

}  // namespace setmark
