// The default math class of a character.
#pragma once
#include <cstdint>
#include <optional>

namespace setmark {

enum class MathClass : std::uint8_t {
  Normal = 0,
  Alphabetic = 1,
  Binary = 2,
  Closing = 3,
  Diacritic = 4,
  Fence = 5,
  GlyphPart = 6,
  Large = 7,
  Opening = 8,
  Punctuation = 9,
  Relation = 10,
  Space = 11,
  Unary = 12,
  Vary = 13,
  Special = 14,
};

std::optional<MathClass> math_class_of_char(char32_t c);

}  // namespace setmark
