// Requested font families: the family entries of the text element's `font` list with
// their optional coverage, the casts from script values, the form a style property
// stores, and the default and built-in fallback lists.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "library/foundations/casts.hpp"
#include "library/foundations/regex.hpp"

namespace setmark {

// The code points a family is used for: the shared latin-in-cjk pattern (no regex held)
// or a regex of its own.
struct FontCoverage {
  std::optional<Regex> regex;
  bool latin_in_cjk() const { return !regex; }
};

struct FontFamily {
  Str name;  // lower case
  std::optional<FontCoverage> covers;
};
using FontList = std::vector<FontFamily>;

// Lower-cases the name (full Unicode lower case).
FontFamily font_family_new(std::string_view name, std::optional<FontCoverage> covers = std::nullopt);
std::string_view font_family_name(const FontFamily& family);
// Every code point except the punctuation that Latin fonts have and CJK fonts should give.
const Regex& latin_in_cjk_regex();
// None without coverage, the family's regex, or the latin-in-cjk pattern.
const Regex* font_family_coverage(const FontFamily& family);
// Whether a coverage pattern is a single dot, literal or character class.
bool coverage_pattern_is_single(std::string_view pattern);

CastResult<FontCoverage> cast_font_coverage(ScriptValue v);
CastResult<FontFamily> cast_font_family(ScriptValue v);
CastResult<FontList> cast_font_list(ScriptValue v);

// One family gives its name, any other count an array of names; coverage is dropped.
ScriptValue font_list_to_value(const FontList& list);

// The stored form of a list in a style property: an array of entries, each the name, or
// a dictionary of the name and its coverage ("latin-in-cjk" or the regex). A single
// name is also read as a list of one.
ScriptValue font_list_to_stored(const FontList& list);
FontList font_list_from_stored(const ScriptValue& stored);
// The field's cast (value to its stored form) and its value when read back.
CastResult<ScriptValue> field_font_list(ScriptValue v);
ScriptValue font_list_stored_to_value(ScriptValue stored);

// One family, "libertinus serif"; built once.
const FontList& text_font_default();
// "libertinus serif", then the four colour-emoji families; built once.
const FontList& builtin_fallback_families();
// The family of equations, "new computer modern math"; built once.
const FontList& math_font_default();

}  // namespace setmark
