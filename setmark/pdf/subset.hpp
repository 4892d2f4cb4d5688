// Font subsetting: glyph i of the result is the i-th glyph of the list. CFF faces become
// a CID-keyed CFF program (CID i = glyph i); TrueType faces a TrueType file.
#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace setmark::pdf {

enum class SubsetError : std::uint8_t { UnknownKind, Malformed, Unsupported, Failed, Overflow, CffFailed };
std::string_view subset_error_text(SubsetError e);

// The bare CFF table of the subset ("CFF " of the source face).
std::expected<std::string, SubsetError> subset_cff(std::string_view cff, const std::vector<std::uint16_t>& glyphs);
// An sfnt file with the glyphs of `glyphs` first, in order, and any composite parts after.
std::expected<std::string, SubsetError> subset_truetype(std::string_view sfnt, std::uint32_t face_index,
                                                        const std::vector<std::uint16_t>& glyphs);

}  // namespace setmark::pdf
