// A shaped run of a line as a frame: glyph runs of one font and vertical offset, with the
// line's justification applied glyph by glyph and the text's decorations around them.
#pragma once
#include "layout/inline/paragraph.hpp"

namespace setmark {

Frame shaped_run_build_frame(const ShapedRun& run, EngineContext& engine, const TextSpanMap& spans, double ratio,
                             AbsLength extra);

}  // namespace setmark
