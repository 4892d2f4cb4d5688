// Counting kinds (how one number is written: digits, letters, Roman, Greek, Hebrew and
// Chinese numerals, footnote symbols, circled numbers) and numbering patterns ("1.a)"),
// which write a sequence of numbers.
#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/foundations/diagnostic.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

struct EngineContext;
struct CallContext;

enum class CountingKind : std::uint8_t {
  Arabic, LowerLatin, UpperLatin, LowerRoman, UpperRoman, LowerGreek, UpperGreek, Symbol, Hebrew,
  LowerSimplifiedChinese, UpperSimplifiedChinese, HiraganaAiueo, HiraganaIroha, KatakanaAiueo,
  KatakanaIroha, KoreanJamo, KoreanSyllable, EasternArabic, EasternArabicPersian, DevanagariNumber,
  BengaliNumber, BengaliLetter, CircledNumber, DoubleCircledNumber,
};
inline constexpr std::size_t kCountingKindCount = 24;

// The longest text one number may become; beyond it a numbering fails.
inline constexpr std::size_t kMaxNumberingBytes = 4096;
inline constexpr std::string_view kNumberingTooLong = "the number is too large to be written in this numbering";

// The number in the kind's system, or the too-long error (symbols, Hebrew and Roman
// numerals grow with the number).
std::expected<std::string, std::string_view> counting_kind_apply(CountingKind kind, std::uint64_t n);
// The character that stands for the kind in pattern text.
char32_t counting_kind_symbol(CountingKind kind);
std::optional<CountingKind> counting_kind_from_char(char32_t c);
std::string_view counting_kind_name(CountingKind kind);

struct NumberingPattern {
  std::shared_ptr<const std::vector<std::pair<std::string, CountingKind>>> pieces;  // never empty
  std::string suffix;
  bool trimmed = false;
  friend bool operator==(const NumberingPattern& a, const NumberingPattern& b);
};

inline constexpr std::string_view kInvalidNumberingPattern = "invalid numbering pattern";

std::expected<NumberingPattern, std::string_view> parse_numbering_pattern(std::string_view text);
std::string numbering_pattern_to_str(const NumberingPattern& pattern);
std::expected<std::string, std::string_view> numbering_pattern_apply(const NumberingPattern& pattern,
                                                                     std::span<const std::uint64_t> numbers);
std::expected<std::string, std::string_view> numbering_pattern_apply_at_level(const NumberingPattern& pattern,
                                                                              std::size_t level, std::uint64_t n);
// The debug text ("NumberingPattern { pieces: [...], suffix: ..., trimmed: false }").
std::string numbering_pattern_debug(const NumberingPattern& pattern);

// A numbering given as a value (a pattern text or a function) applied to numbers: a str
// for a pattern, the function's result for a function (its errors unchanged). A pattern
// error or a too-long result is an error at `span`.
Result<ScriptValue> numbering_apply(const ScriptValue& numbering, EngineContext& engine, const CallContext& ctx,
                                    std::span<const std::uint64_t> numbers, Span span);

}  // namespace setmark
