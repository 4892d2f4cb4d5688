// Lines: a candidate line built from a byte range (trimmed, reordered, cut runs reshaped,
// hyphenated, CJK ends tightened, measured) and the frame of a finished line.
#pragma once
#include "layout/inline/paragraph.hpp"

namespace setmark {

class SplitLocator;

// `sums`, when given, holds the widths of the cut runs of earlier lines from the same start.
ParagraphLine line_build(EngineContext& engine, const PreparedParagraph& p, std::size_t start, std::size_t end,
                         BreakKind kind, const ParagraphLine* pred, AdvanceSums* sums = nullptr);

// Stretchability, shrinkability and justifiable count over the line's text runs.
struct LineMeasure {
  AbsLength stretch, shrink;
  std::size_t justifiables = 0;
};
// The sums of the line measured last from one start, with its text runs' glyph lists (kept,
// so they stay as they were): a longer line from the same start that begins with the same
// glyphs goes on from them instead of summing again, with the same result to the last bit.
struct LineMeasureMemo {
  std::vector<GlyphList> lists;
  std::vector<double> sizes;
  double stretch = 0, shrink = 0;
  std::size_t justifiables = 0;
};
LineMeasure line_measure(const ParagraphLine& line, LineMeasureMemo* memo = nullptr);
bool glyph_is_cjk_justifiable(const ShapedRunGlyph& g);
double line_fraction_sum(const ParagraphLine& line);
// How far the line runs past `available` once the punctuation at its ends hangs out and its
// spaces shrink as far as they may (0 when it fits).
double line_overflow(const ParagraphLine& line, double available);

Result<Frame> finalize_line_frame(EngineContext& engine, const PreparedParagraph& p, const ParagraphLine& line,
                                  AbsLength width, AbsLength full_height, SplitLocator& locator);

}  // namespace setmark
