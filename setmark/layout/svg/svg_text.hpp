// SVG text shaped with the engine's fonts.
#pragma once
#include <optional>

#include "layout/svg/svg.hpp"

namespace setmark {

// The piece's glyphs in the face its families find, at its size (paint not set); none
// when no face is found.
std::optional<GlyphRun> svg_shape_piece(const svg::TextPiece& piece, const SvgHosts& hosts);

}  // namespace setmark
