/*
 * Turns script values into lists of requested font families and back. Casts run from list to
 * family to coverage and hand the first error upward; on the way names are lower-cased and a
 * coverage regex must pass a syntactic test for a single character unit. A style property keeps
 * the list as plain script values that hold the coverage too, while the value read back has the
 * names alone. The default lists and the latin-in-cjk regex are built on first use and never
 * destroyed, so references to them stay valid.
 */
#include "library/text/font_list.hpp"

#include <cctype>
#include <string>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/part_casts.hpp"
#include "library/text/font_catalog.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

constexpr std::string_view kLatinInCjk = "latin-in-cjk";
constexpr std::string_view kLatinInCjkDocs = "Covers all codepoints except those used both in Latin and CJK fonts.";

AcceptedInput coverage_input() {
  return accepted_union({AcceptedInput::of_value(str_value_from_text(kLatinInCjk), kLatinInCjkDocs),
                         AcceptedInput::of_type(regex_type_record())});
}

bool is_name_value(const ScriptValue& v) { return v.is<Str>() || v.is<Symbol>(); }

// The length of the UTF-8 sequence that starts with `lead`.
std::size_t utf8_length(unsigned char lead) {
  // Expects a lead byte and does not check it: 0xC3, the first byte of é, has 110 as its top bits
  // and gives 2.
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xe) return 3;
  return 4;
}

// The end of a bracketed class starting at `pattern[0] == '['`, or npos.
std::size_t bracket_end(std::string_view p) {
  // Scanning starts after the opening bracket; `[a-z]` returns 5, its full size, while `[a]b`
  // returns 3 and so fails the caller's comparison with the size.
  std::size_t i = 1;
  if (i < p.size() && p[i] == '^') ++i;
  if (i < p.size() && p[i] == ']') ++i;  // a leading ] is a literal
  while (i < p.size()) {
    char c = p[i];
    if (c == '\\') {
      // Skips the escaped character, so `\]` does not close the class; a backslash at the end
      // moves `i` past the end and the result is npos.
      i += 2;
    } else if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') {
      // A POSIX class such as `[:alpha:]` is jumped over whole, since its `]` would otherwise end
      // the outer class early.
      std::size_t close = p.find(":]", i + 2);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close + 2;
    } else if (c == '[') {
      // A nested class is not supported by the engine; refuse it.
      return std::string_view::npos;
    } else if (c == ']') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

// The length of the escape at the start of `p` (`p[0] == '\\'`) when it stands for one
// character or one class, else 0.
std::size_t single_escape_length(std::string_view p) {
  // 0 serves as the failure answer because the caller compares the length with the size of a
  // pattern it knows is not empty.
  if (p.size() < 2) return 0;
  char c = p[1];
  if (c == 'p' || c == 'P') {
    if (p.size() > 2 && p[2] == '{') {
      std::size_t close = p.find('}', 3);
      return close == std::string_view::npos ? 0 : close + 1;
    }
    // Short form such as `\pL`: the property letter is one character, whose bytes are counted.
    return p.size() > 2 ? 2 + utf8_length(static_cast<unsigned char>(p[2])) : 0;
  }
  if (c == 'x') {
    if (p.size() > 2 && p[2] == '{') {
      std::size_t close = p.find('}', 3);
      return close == std::string_view::npos ? 0 : close + 1;
    }
    // Without braces exactly two more characters are taken, so `\x41` is 4 long.
    return p.size() >= 4 ? 4 : 0;
  }
  // Classes and the escapes of single control characters.
  if (std::string_view("dDsSwWafnrtv").find(c) != std::string_view::npos) return 2;
  // An escaped punctuation character is that character.
  unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x80 && !std::isalnum(u)) return 2;
  return 0;  // assertions (\b, \A, \z), back references, \Q…\E, \C
}

// The shared lower-casing of names taken from a value (str or symbol).
CastResult<Str> name_of(ScriptValue v) {
  auto s = cast_str(v);
  if (!s) return std::unexpected(std::move(s.error()));
  return Str(font_family_key(s->view()));
}

ScriptValue family_to_stored(const FontFamily& f) {
  if (!f.covers) return ScriptValue(f.name);
  Dictionary d;
  d.insert(Str("name"), ScriptValue(f.name));
  // Coverage without a regex of its own is written as its name, which the reader turns back into
  // an empty `FontCoverage`.
  d.insert(Str("covers"), f.covers->regex ? regex_value(*f.covers->regex) : str_value_from_text(kLatinInCjk));
  return ScriptValue(std::move(d));
}

FontFamily family_from_stored(const ScriptValue& v) {
  if (v.is<Str>()) return FontFamily{v.as<Str>(), std::nullopt};
  if (v.is<Dictionary>()) {
    const Dictionary& d = v.as<Dictionary>();
    const ScriptValue* name = d.get("name");
    const ScriptValue* covers = d.get("covers");
    if (name && name->is<Str>() && covers) {
      // Any `covers` value that yields no regex is read as latin-in-cjk; `family_to_stored` writes
      // just these two kinds.
      if (auto re = regex_of(*covers)) return FontFamily{name->as<Str>(), FontCoverage{std::move(*re)}};
      return FontFamily{name->as<Str>(), FontCoverage{}};
    }
  }
  // Other shapes do not come from `family_to_stored`, so they are thrown as fatal and not returned
  // as a cast error.
  throw FatalError("a text font property holds a value that is no font family");
}

}  // namespace

FontFamily font_family_new(std::string_view name, std::optional<FontCoverage> covers) {
  return FontFamily{Str(font_family_key(name)), std::move(covers)};
}

std::string_view font_family_name(const FontFamily& family) { return family.name.view(); }

const Regex& latin_in_cjk_regex() {
  static const Regex* re = [] {
    auto r = compile_regex("[^\u00b7\u2013\u2014\u2018\u2019\u201c\u201d\u2025-\u2027\u2e3a]");
    // The pattern is a constant, so a failure to compile is a program error and not a cast error.
    if (!r) throw FatalError("the latin-in-cjk pattern does not compile");
    return new Regex(std::move(*r));
  }();
  return *re;
}

// The pointer aims into `family` when it has its own regex, so it must not outlive that family.
const Regex* font_family_coverage(const FontFamily& family) {
  if (!family.covers) return nullptr;
  if (family.covers->regex) return &*family.covers->regex;
  return &latin_in_cjk_regex();
}

bool coverage_pattern_is_single(std::string_view p) {
  if (p.empty()) return false;
  if (p == ".") return true;
  if (p[0] == '[') return bracket_end(p) == p.size();
  if (p[0] == '\\') return single_escape_length(p) == p.size();
  // A lone dot was accepted above, so a dot here begins a longer pattern such as `.*` and is
  // refused with the other operators.
  if (std::string_view("^$|()*+?.").find(p[0]) != std::string_view::npos) return false;
  // A literal may take several bytes: `é` is 2 bytes and passes, `ab` is 2 bytes with a lead
  // length of 1 and fails.
  return utf8_length(static_cast<unsigned char>(p[0])) == p.size();
}

CastResult<FontCoverage> cast_font_coverage(ScriptValue v) {
  if (v.is<Str>() && v.as<Str>().view() == kLatinInCjk) return FontCoverage{};
  if (auto re = regex_of(v)) {
    if (!coverage_pattern_is_single(re->pattern().view()))
      return std::unexpected(HintedMessage{CowString("coverage regex may only use dot, letters, and character classes"),
                                           {CowString("the regex is applied to each letter individually")}});
    return FontCoverage{std::move(*re)};
  }
  return std::unexpected(cast_mismatch_error(coverage_input(), v));
}

CastResult<FontFamily> cast_font_family(ScriptValue v) {
  if (is_name_value(v)) {
    auto name = name_of(std::move(v));
    if (!name) return std::unexpected(std::move(name.error()));
    return FontFamily{std::move(*name), std::nullopt};
  }
  if (v.is<Dictionary>()) {
    // Works on a copy: each known key is taken out, and what is left at the end is reported as
    // unexpected.
    Dictionary d = v.as<Dictionary>();
    auto raw_name = dict_remove(d, "name");
    if (!raw_name) return std::unexpected(std::move(raw_name.error()));
    if (!is_name_value(*raw_name))
      return std::unexpected(cast_mismatch_error(part_casts::kind(ValueKind::Str), *raw_name));
    auto name = name_of(std::move(*raw_name));
    if (!name) return std::unexpected(std::move(name.error()));
    std::optional<FontCoverage> covers;
    if (std::optional<ScriptValue> c = d.remove("covers")) {
      auto cov = cast_font_coverage(std::move(*c));
      if (!cov) return std::unexpected(std::move(cov.error()));
      covers = std::move(*cov);
    }
    static const std::vector<std::string_view> valid{"name", "covers"};
    if (auto left = dict_reject_leftover_keys(d, &valid); !left) return std::unexpected(std::move(left.error()));
    return FontFamily{std::move(*name), std::move(covers)};
  }
  // `v` is still whole here, since the branches that move from it return.
  return std::unexpected(cast_mismatch_error(
      accepted_union({part_casts::kind(ValueKind::Str), part_casts::kind(ValueKind::Dictionary)}), v));
}

CastResult<FontList> cast_font_list(ScriptValue v) {
  if (is_name_value(v) || v.is<Dictionary>()) {
    auto f = cast_font_family(std::move(v));
    if (!f) return std::unexpected(std::move(f.error()));
    return FontList{std::move(*f)};
  }
  if (v.is<Array>()) {
    FontList list;
    list.reserve(v.as<Array>().size());
    // Items go to the family cast, so an array inside the array is an error; an empty array gives
    // an empty list.
    for (const ScriptValue& item : v.as<Array>()) {
      auto f = cast_font_family(item);
      if (!f) return std::unexpected(std::move(f.error()));
      list.push_back(std::move(*f));
    }
    return list;
  }
  return std::unexpected(
      cast_mismatch_error(accepted_union({part_casts::kind(ValueKind::Str), part_casts::kind(ValueKind::Dictionary),
                                          part_casts::kind(ValueKind::Array)}),
                          v));
}

ScriptValue font_list_to_value(const FontList& list) {
  if (list.size() == 1) return ScriptValue(list.front().name);
  Array names;
  names.reserve(list.size());
  for (const FontFamily& f : list) names.push_back(ScriptValue(f.name));
  return ScriptValue(std::move(names));
}

ScriptValue font_list_to_stored(const FontList& list) {
  Array items;
  items.reserve(list.size());
  for (const FontFamily& f : list) items.push_back(family_to_stored(f));
  return ScriptValue(std::move(items));
}

FontList font_list_from_stored(const ScriptValue& stored) {
  if (!stored.is<Array>()) return FontList{family_from_stored(stored)};
  FontList list;
  list.reserve(stored.as<Array>().size());
  for (const ScriptValue& item : stored.as<Array>()) list.push_back(family_from_stored(item));
  return list;
}

CastResult<ScriptValue> field_font_list(ScriptValue v) {
  auto list = cast_font_list(std::move(v));
  if (!list) return std::unexpected(std::move(list.error()));
  return font_list_to_stored(*list);
}

ScriptValue font_list_stored_to_value(ScriptValue stored) { return font_list_to_value(font_list_from_stored(stored)); }

const FontList& text_font_default() {
  static const FontList* list = new FontList{font_family_new("libertinus serif")};
  return *list;
}

const FontList& math_font_default() {
  static const FontList* list = new FontList{font_family_new("new computer modern math")};
  return *list;
}

const FontList& builtin_fallback_families() {
  static const FontList* list = new FontList{font_family_new("libertinus serif"), font_family_new("twitter color emoji"),
                                             font_family_new("noto color emoji"), font_family_new("apple color emoji"),
                                             font_family_new("segoe ui emoji")};
  return *list;
}

}  // namespace setmark
