// The Unicode subscript and superscript characters of a text, and whether a host font
// can set them (else sub and super shrink and shift ordinary glyphs).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/font.hpp"
#include "library/foundations/world_access.hpp"

namespace setmark {

enum class ShiftKind : std::uint8_t { Subscript, Superscript };

// The character's form, or none.
std::optional<char32_t> shift_form(char32_t c, ShiftKind kind);
// The text in those forms; none when a character has none (the empty text gives "").
std::optional<std::string> shift_text(std::string_view text, ShiftKind kind);

// Whether the font maps every character of the text to a glyph.
bool font_covers_text(const Font& font, std::string_view text);
// The first of the families (lower-cased keys) that the host has decides: its closest face
// to the variant must map every character. False when the host has none of them.
bool text_fully_shapable(const WorldAccess& world, const std::vector<std::string>& family_keys,
                         const FaceVariant& variant, std::string_view text);

}  // namespace setmark
