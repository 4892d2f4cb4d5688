/*
 * Reads the settings of the "text" element from a style chain and answers questions about
 * characters and UTF-8 bytes. Each setting reader resolves its field name once, into a
 * function-local static, then looks the id up in the chain and turns the script value into a plain
 * C++ one, with a fallback when the type is not the expected one. The character queries use ICU,
 * several of them answering ASCII directly first.
 */
#include "layout/inline/text_settings.hpp"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include "library/foundations/element_table.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// The lookup runs once and its result is kept even when null, so if the element is not installed
// by the first call, every later call throws too.
const TableElementKind& text_kind_ref() {
  static const TableElementKind* kind = table_element_kind("global", "text");
  if (!kind) throw FatalError("the text element is not installed");
  return *kind;
}

}  // namespace

// An unknown name throws here, on the first use of the setting that holds the field.
TextField::TextField(std::string_view name) {
  auto found = text_kind_ref().field(name);
  if (!found) throw FatalError("the text element has no field " + std::string(name));
  id = *found;
}

ScriptValue text_setting(const TextField& field, const StyleCascade& chain) {
  return text_kind_ref().in_chain(field.id, chain);
}

// Only a boolean decides; any other value means Auto.
Tristate text_hyphenate(const StyleCascade& chain) {
  static const TextField kHyphenate("hyphenate");
  ScriptValue v = text_setting(kHyphenate, chain);
  if (v.is<bool>()) return v.as<bool>() ? Tristate::Yes : Tristate::No;
  return Tristate::Auto;
}

// On unless the value is the boolean false.
bool text_overhang(const StyleCascade& chain) {
  static const TextField kOverhang("overhang");
  ScriptValue v = text_setting(kOverhang, chain);
  return !v.is<bool>() || v.as<bool>();
}

bool text_cjk_latin_spacing(const StyleCascade& chain) {
  static const TextField kCjkLatinSpacing("cjk-latin-spacing");
  return !text_setting(kCjkLatinSpacing, chain).is<NoneValue>();
}

std::optional<std::string> text_script(const StyleCascade& chain) {
  static const TextField kScript("script");
  ScriptValue v = text_setting(kScript, chain);
  if (v.is<Str>()) return std::string(v.as<Str>().view());
  return std::nullopt;
}

// The integer 1 and the string "upper" give true, other integers and strings give false, and a
// value of any other type gives no case at all.
std::optional<bool> text_case_upper(const StyleCascade& chain) {
  static const TextField kCase("case");
  ScriptValue v = text_setting(kCase, chain);
  if (v.is<std::int64_t>()) return v.as<std::int64_t>() == 1;
  if (v.is<Str>()) return v.as<Str>().view() == "upper";
  return std::nullopt;
}

// A key that is absent or not a ratio keeps the default from LineCostFactors, so a partial
// dictionary overrides just what it names.
LineCostFactors text_costs(const StyleCascade& chain) {
  LineCostFactors f;
  static const TextField kCosts("costs");
  ScriptValue v = text_setting(kCosts, chain);
  if (!v.is<Dictionary>()) return f;
  auto ratio = [&](std::string_view key, double& out) {
    if (const ScriptValue* r = v.as<Dictionary>().get(key))
      if (r->is<Ratio>()) out = r->as<Ratio>().v.v;
  };
  ratio("hyphenation", f.hyphenation);
  ratio("runt", f.runt);
  ratio("widow", f.widow);
  ratio("orphan", f.orphan);
  return f;
}

std::uint64_t text_span_offset(const StyleCascade& chain) {
  static const TextField kSpanOffset("span-offset");
  ScriptValue v = text_setting(kSpanOffset, chain);
  // The sign is tested before the cast: -3 gives 0 instead of a huge unsigned offset.
  return v.is<std::int64_t>() && v.as<std::int64_t>() > 0 ? std::uint64_t(v.as<std::int64_t>()) : 0;
}

// Needs i < s.size(), since U8_NEXT reads that byte unconditionally. For the bytes C3 A9 at 0 it
// gives U+00E9 and a length of 2; ill-formed bytes give U+FFFD with the number of bytes skipped,
// so a caller can step on by the length.
char32_t utf8_at_multibyte(std::string_view s, std::size_t i, std::size_t* len) {
  UChar32 c = 0;
  std::int32_t pos = std::int32_t(i);
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), pos, std::int32_t(s.size()), c);
  if (len) *len = std::size_t(pos) - i;
  return c < 0 ? U'\uFFFD' : char32_t(c);
}

// Needs i > 0, as the byte before i is read first. The length counts backwards: C3 A9 with i = 2
// gives 2.
char32_t utf8_before_multibyte(std::string_view s, std::size_t i, std::size_t* len) {
  UChar32 c = 0;
  std::int32_t pos = std::int32_t(i);
  U8_PREV(reinterpret_cast<const std::uint8_t*>(s.data()), 0, pos, c);
  if (len) *len = i - std::size_t(pos);
  return c < 0 ? U'\uFFFD' : char32_t(c);
}

bool utf8_valid(std::string_view s) {
  std::int32_t i = 0, n = std::int32_t(s.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, n, c);
    // ICU reports ill-formed bytes as a negative value, so a properly encoded U+FFFD in the text
    // still counts as valid.
    if (c < 0) return false;
  }
  return true;
}

// ASCII, most of a book's text, is answered without ICU; the answers are Unicode's own.
bool is_default_ignorable(char32_t c) {
  return c >= 0x80 && u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}
bool is_white_space(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}
bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}
bool is_numeric(char32_t c) {
  // Wider than decimal digits: a fraction such as U+00BD has a numeric type too.
  auto t = u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE);
  return t != U_NT_NONE;
}
int line_break_class(char32_t c) { return u_getIntPropertyValue(UChar32(c), UCHAR_LINE_BREAK); }
std::int16_t char_script(char32_t c) {
  // ASCII digits, punctuation and controls are Common, so they name no script of their own.
  if (c < 0x80)
    return std::int16_t((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ? USCRIPT_LATIN : USCRIPT_COMMON);
  UErrorCode err = U_ZERO_ERROR;
  return std::int16_t(uscript_getScript(UChar32(c), &err));
}
bool script_is_cj(std::int16_t s) { return s == USCRIPT_HAN || s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA; }

}  // namespace setmark
