// SVG text shaped with the engine's fonts.
#pragma once
#include <optional>
#include <vector>

#include "layout/svg/svg.hpp"

namespace setmark {

// The piece's glyphs in the face its families find, at its size (paint not set), with the
// characters that face lacks in fallback faces: runs in order; none when no face is found.
std::vector<GlyphRun> svg_shape_piece(const svg::TextPiece& piece, const SvgHosts& hosts);

}  // namespace setmark
