// The Unicode subscript and superscript characters of a text, and whether a host font
// can set them (else sub and super shrink and shift ordinary glyphs).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/font.hpp"
#include "library/foundations/world_access.hpp"
#include "library/text/font_list.hpp"

namespace setmark {

enum class ShiftKind : std::uint8_t { Subscript, Superscript };

// The character's form, or none.
std::optional<char32_t> shift_form(char32_t c, ShiftKind kind);
// The text in those forms; none when a character has none (the empty text gives "").
std::optional<std::string> shift_text(std::string_view text, ShiftKind kind);

// Whether the font maps every character of the text to a glyph, each within `coverage`
// when one is given.
bool font_covers_text(const Font& font, std::string_view text, const Regex* coverage = nullptr);
// The first of the families that the host has decides: its closest face to the variant
// must map every character, and the family's coverage must take each one. False when the
// host has none of them.
bool text_fully_shapable(const WorldAccess& world, const FontList& families, const FaceVariant& variant,
                         std::string_view text);

}  // namespace setmark
