// Regular expressions on a linear-time engine, and the pattern methods of strings.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "library/foundations/str.hpp"
#include "library/foundations/value.hpp"

namespace re2 {
class RE2;
}

namespace setmark {

// A compiled pattern with the text it was written as. Copies share the matcher.
class Regex {
 public:
  const Str& pattern() const { return pattern_; }
  const re2::RE2& matcher() const { return *re_; }
  friend bool operator==(const Regex& a, const Regex& b) { return a.pattern_ == b.pattern_; }

 private:
  friend std::expected<Regex, std::string> compile_regex(std::string_view pattern);
  Str pattern_;
  std::shared_ptr<const re2::RE2> re_;
};

// Compiles with Unicode classes, a 10 MiB program limit and a nesting limit of 250;
// gives the engine's error description otherwise.
std::expected<Regex, std::string> compile_regex(std::string_view pattern);
// The pattern written for the engine: Unicode-aware \d, \s, \w and their negations.
std::string translate_regex_syntax(std::string_view pattern);

ScriptValue regex_value(Regex re);
// The regex held by a dynamic value of the regex type.
std::optional<Regex> regex_of(const ScriptValue& v);
bool regex_is_match(const Regex& re, std::string_view text);
const TypeRecord& regex_type_record();

// A text pattern (matched byte for byte) or a regex.
using TextPattern = std::variant<Str, Regex>;

struct Match {
  std::size_t start, end;
  // Capture groups (1..n); none for a group that took no part.
  CowVec<std::optional<ByteRange>> groups;
};

bool str_contains(std::string_view s, const TextPattern& p);
bool str_starts_with(std::string_view s, const TextPattern& p);
bool str_ends_with(std::string_view s, const TextPattern& p);
ScriptValue str_find(std::string_view s, const TextPattern& p);
ScriptValue str_position(std::string_view s, const TextPattern& p);
ScriptValue str_match(std::string_view s, const TextPattern& p);
Array str_matches(std::string_view s, const TextPattern& p);
// The match dictionary: start, end, text, captures.
Dictionary match_dictionary(std::string_view s, const Match& m);
// Every match, left to right, without overlap.
CowVec<Match> pattern_matches(std::string_view s, const TextPattern& p);

// A replacement text, or a function called with the match dictionary; its result must
// be text, else the cast error (reported at the function's span by the caller).
using ReplaceFunction = std::function<Result<ScriptValue>(ScriptValue match)>;
using Replacement = std::variant<Str, ReplaceFunction>;
Result<Str> str_replace(std::string_view s, const TextPattern& p, const Replacement& with,
                        std::optional<std::uint64_t> count, Span function_span = Span());

enum class TrimSide { Both, Start, End };
Str str_trim(std::string_view s, const std::optional<TextPattern>& p, TrimSide at, bool repeat);
Array str_split(std::string_view s, const std::optional<TextPattern>& p);

}  // namespace setmark
