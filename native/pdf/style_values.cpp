/*
 * Turns style values (case transforms, sizes, font families, weights) into the text and literals
 * of the generated markup. The helpers at the top decode and write UTF-8 one code point at a time,
 * and the trimming and capitalising code is built on them. A font value goes through
 * font_family_stack, which writes the markup, and then through StyleValues::font_use, which reads
 * that markup back with font_stack_names and records the names asked for beside those written. The
 * writer and the reader of a stack must therefore keep to the same quoting.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "pdf/markup.h"
#include "utils/utf8.hpp"

namespace proselane::pdf {

// ---- UTF-8 and case ------------------------------------------------------------------

char32_t next_char(std::string_view s, std::size_t& i) {
  // Moves i past the character it returns, so callers loop on i < s.size() without stepping i
  // themselves.
  const auto d = setmark::utf8::decode(s, i);
  i += d.len;
  return d.ch;
}

// The lead byte carries the high bits and each later byte six more: U+00E9 becomes C3 A9, and
// U+2019 becomes E2 80 99.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Non-breaking spaces (A0, 202F) count as white here; the zero-width space U+200B does not.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t j = start;
    if (!is_white_space(next_char(s, j))) break;
    start = j;
  }
  std::size_t end = start, i = start;
  // UTF-8 is decoded forwards only, so the tail is found by noting the offset after the last
  // non-white character. For "  a b " start is 2 and end stops at 5, giving "a b". Text that is
  // all white leaves start == end and gives an empty view. The result points into s and must not
  // outlive it.
  while (i < s.size()) {
    char32_t c = next_char(s, i);
    if (!is_white_space(c)) end = i;
  }
  return s.substr(start, end - start);
}

namespace {
std::string map_case(std::string_view s, bool upper) {
  // The root locale keeps the result independent of the machine's language, such as the Turkish
  // dotted i. The mapping is the full one, so the length can change: "ß" becomes "SS".
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
  if (upper)
    u.toUpper(icu::Locale::getRoot());
  else
    u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}
}  // namespace

std::string to_upper(std::string_view s) { return map_case(s, true); }
std::string to_lower(std::string_view s) { return map_case(s, false); }

namespace {
// Digits and combining marks count as part of a word, so the "r" of "3rd" starts nothing. No
// character at all, as at the start of the text, is outside a word.
bool in_word(std::optional<char32_t> c) {
  return c && (U_GET_GC_MASK(UChar32(*c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK));
}
}  // namespace

bool WordStarts::next(char32_t c) {
  const bool apostrophe = prev_ == U'\'' || prev_ == U'\u2019';
  // An apostrophe joins two parts of a word only when a word character stands before it: the "t"
  // of "don't" is no start, while the "t" of "'tis" is.
  const bool starts = u_isalpha(UChar32(c)) && !in_word(prev_) && !(apostrophe && in_word(before_));
  // The two-character history is shifted on each call, so every character must be passed in order,
  // not just the letters.
  before_ = prev_;
  prev_ = c;
  return starts;
}

// Maps one character to one character, so "ß" stays as it is here, unlike in to_upper.
char32_t capital_of(char32_t c) { return char32_t(u_toupper(UChar32(c))); }

std::string capitalize_words(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Letters that start no word are copied unchanged: "hELLO wORLD" becomes "HELLO WORLD".
  WordStarts words;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = next_char(s, i);
    append_utf8(out, words.next(c) ? capital_of(c) : c);
  }
  return out;
}

// Any other value, or none, returns the text as it came.
std::string case_transform(std::string_view text, const OptText& transform) {
  if (transform == "uppercase") return to_upper(text);
  if (transform == "lowercase") return to_lower(text);
  if (transform == "capitalize") return capitalize_words(text);
  return std::string(text);
}

// ---- numbers -------------------------------------------------------------------------

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // "-0.00" is written without the sign.
  if (s.starts_with("-") && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string shortest(double v) {
  // Infinity and not-a-number have no decimal form to write, so 1 stands in for them.
  if (!std::isfinite(v)) return "1";
  // The 1e15 bound keeps the cast within long long; this path also writes -0.0 as plain "0".
  if (v == std::floor(v) && std::fabs(v) < 1e15) return fmt::format("{}", static_cast<long long>(v));
  std::string s = fmt::format("{}", v);
  // Exponents are spelled out: 1e-7 becomes "0.00000010000000000" and is then cut to "0.0000001".
  // Values too small for 17 decimals end as "0".
  if (s.find_first_of("eE") != std::string::npos) s = fixed(v, 17);
  // Zeros are cut only when there is a decimal point, otherwise a whole number would lose digits
  // that count.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

std::optional<double> parse_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view t = text;
  // std::from_chars takes no leading plus, so one is removed here; a second one is refused below.
  if (t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return std::nullopt;
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be consumed, so "12px" and " 12" are refused, as is a number too large for
  // a double.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  // Words for infinity and not-a-number are no sizes.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// ---- styles --------------------------------------------------------------------------

ResolvedStyle resolved_style_empty() { return ResolvedStyle{}; }

const ResolvedStyle& style_by_name(const StyleMap& styles, std::string_view name) {
  // One shared empty style answers every unknown name, so the function can return a reference in
  // both cases. A found style belongs to the map and must not outlive it.
  static const ResolvedStyle empty = resolved_style_empty();
  auto it = styles.find(std::string(name));
  return it == styles.end() ? empty : it->second;
}

// The font catalogue's families and the chains they are drawn in (the design model's table):
// a face that lacks a character is followed by the family's own stand-ins.
constexpr std::pair<std::string_view, std::string_view> kFontChains[] = {
    {"Georgia", "Georgia, 'Times New Roman', serif"},
    {"Times New Roman", "'Times New Roman', Times, serif"},
    {"Palatino", "Palatino, 'Palatino Linotype', 'Book Antiqua', serif"},
    {"Baskerville", "Baskerville, 'Baskerville Old Face', Georgia, serif"},
    {"Charter", "Charter, Georgia, serif"},
    {"Iowan Old Style", "'Iowan Old Style', Palatino, Georgia, serif"},
    {"Garamond", "Garamond, 'EB Garamond', Georgia, serif"},
    {"Hoefler Text", "'Hoefler Text', Georgia, serif"},
    {"Cochin", "Cochin, Georgia, serif"},
    {"Helvetica Neue", "'Helvetica Neue', Helvetica, Arial, sans-serif"},
    {"Avenir", "Avenir, 'Avenir Next', 'Helvetica Neue', sans-serif"},
    {"Futura", "Futura, 'Trebuchet MS', sans-serif"},
    {"Gill Sans", "'Gill Sans', 'Gill Sans MT', Calibri, sans-serif"},
    {"Optima", "Optima, Candara, sans-serif"},
    {"Verdana", "Verdana, Geneva, sans-serif"},
    {"Courier New", "'Courier New', Courier, monospace"},
    {"Menlo", "Menlo, Monaco, 'Courier New', monospace"},
    {"Monaco", "Monaco, Menlo, monospace"},
};

// The match is exact, including case; callers trim the value first.
std::optional<std::string_view> font_chain(std::string_view value) {
  for (auto [id, chain] : kFontChains)
    if (id == value) return chain;
  return std::nullopt;
}

std::string font_family_stack(std::string_view value) {
  // Each chain in the table contains a comma and so equals no family name, which ends the
  // recursion after one step. "Charter" becomes ("Charter", "Georgia", "serif").
  if (auto chain = font_chain(trim_white(value))) return font_family_stack(*chain);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = value.find(',', start);
    std::string_view p = value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    p = trim_white(p);
    while (!p.empty() && p.front() == '"') p.remove_prefix(1);
    while (!p.empty() && p.back() == '"') p.remove_suffix(1);
    while (!p.empty() && p.front() == '\'') p.remove_prefix(1);
    while (!p.empty() && p.back() == '\'') p.remove_suffix(1);
    pieces.push_back(p);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  auto lower_ascii = [](std::string_view s) {
    std::string o(s);
    for (auto& c : o)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return o;
  };
  // A lone generic name is widened to concrete families; in a longer list it stays as written. A
  // single other name is written as a bare string without parentheses.
  if (pieces.size() == 1) {
    std::string g = lower_ascii(pieces[0]);
    if (g == "serif") return "(\"Georgia\", \"Times New Roman\", \"serif\")";
    if (g == "sans-serif") return "(\"Helvetica Neue\", \"Avenir\", \"Arial\", \"sans-serif\")";
    if (g == "monospace") return "(\"Courier New\", \"Menlo\", \"monospace\")";
    return "\"" + escape_string_literal(pieces[0]) + "\"";
  }
  std::string out = "(";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += ", ";
    out += "\"" + escape_string_literal(pieces[i]) + "\"";
  }
  return out + ")";
}

std::string font_weight_markup(std::string_view v) {
  static const std::pair<std::string_view, std::string_view> table[] = {
      {"100", "\"thin\""},    {"200", "\"extralight\""}, {"300", "\"light\""},   {"400", "\"regular\""},
      {"500", "\"medium\""},  {"600", "\"semibold\""},   {"700", "\"bold\""},    {"800", "\"black\""},
      {"900", "\"black\""},   {"normal", "\"regular\""}, {"bold", "\"bold\""},   {"bolder", "\"black\""},
      {"lighter", "\"light\""}};
  for (auto [k, m] : table)
    if (k == v) return std::string(m);
  // A value outside the table is passed on in quotes, unchanged.
  return "\"" + std::string(v) + "\"";
}

std::string value_or(const OptText& v, std::string_view fallback) { return v ? *v : std::string(fallback); }

// The fallback is already markup and skips the weight table.
std::string weight_or(const OptText& v, std::string_view fallback) {
  return v ? font_weight_markup(*v) : std::string(fallback);
}

std::string StyleValues::family(const OptText& v, std::string_view fallback, std::string_view place) {
  // The fallback must be a finished stack in markup form, since it is written as is and then
  // parsed by font_use.
  std::string stack = v ? font_family_stack(*v) : std::string(fallback);
  font_use(place, v, stack);
  return stack;
}

void StyleValues::font_use(std::string_view place, const OptText& v, std::string_view written) {
  // The names in the written stack are always recorded; the named list stays empty when no value
  // was set.
  FontUse use{std::string(place), {}, font_stack_names(written)};
  // A generic family alone names no family of its own: the generator chose its stand-ins.
  if (v && font_chain(trim_white(*v))) {
    use.named.emplace_back(trim_white(*v));  // its chain's stand-ins are the generator's
  } else if (v) {
    std::vector<std::string> names = font_stack_names(font_family_stack(*v));
    // "serif" alone expands to several names without having a comma, so nothing is recorded as
    // named. "Foo" gives one name and "Foo, serif" has a comma; both record just Foo.
    if (v->find(',') != std::string::npos || names.size() == 1)
      for (std::string& name : names)
        if (!is_generic_family(name)) use.named.push_back(std::move(name));
  }
  add_font_use(std::move(use));
}

// Keeps the first of equal uses, so the list stays in order of first appearance.
void StyleValues::add_font_use(FontUse use) {
  for (const FontUse& u : font_uses_)
    if (u == use) return;
  font_uses_.push_back(std::move(use));
}

bool is_generic_family(std::string_view family) {
  std::string f = to_lower(family);
  return f == "serif" || f == "sans-serif" || f == "monospace";
}

std::vector<std::string> font_stack_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  // An opening parenthesis means a list; without one only the first quoted string is read.
  const bool list = pos < text.size() && text[pos] == '(';
  if (list) ++pos;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',' || text[pos] == '\n')) ++pos;
    // Anything but a quote ends the reading, which is how the closing parenthesis stops the loop.
    if (pos >= text.size() || text[pos] != '"') break;
    std::string name;
    std::size_t end = pos + 1;
    for (; end < text.size() && text[end] != '"'; ++end) {
      // Drops the backslash and keeps the character after it, so an escaped quote does not end the
      // name.
      if (text[end] == '\\' && end + 1 < text.size()) ++end;
      name += text[end];
    }
    // A string with no closing quote is dropped, and the names read before it are kept.
    if (end >= text.size()) break;
    names.push_back(std::move(name));
    pos = end + 1;
    if (!list) break;
  }
  return names;
}

}  // namespace proselane::pdf
