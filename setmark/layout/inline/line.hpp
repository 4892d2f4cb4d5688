// Lines: a candidate line built from a byte range (trimmed, reordered, cut runs reshaped,
// hyphenated, CJK ends tightened, measured) and the frame of a finished line.
#pragma once
#include "layout/inline/paragraph.hpp"

namespace setmark {

class SplitLocator;

// `sums`, when given, holds the widths of the cut runs of earlier lines from the same start.
ParagraphLine line_build(EngineContext& engine, const PreparedParagraph& p, std::size_t start, std::size_t end,
                         BreakKind kind, const ParagraphLine* pred, AdvanceSums* sums = nullptr);
// Whether the line built after `pred` may differ from the one built after no line: some
// languages repeat a hard hyphen at the start of the next line.
bool line_after_hard_hyphen(const ParagraphLine& pred);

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
// Whether a line over `text` (whose end is the line's) is justified.
bool line_justified(const ParagraphConfig& cfg, std::string_view text, BreakKind kind);
// The length of the line text `full` without the trailing characters its break leaves off.
std::size_t line_kept_length(std::string_view full, BreakKind kind);

// For bounding candidate lines without building them. A paragraph is bounded when it is left
// to right without bidi, with no glyph advance, stretch, shrink or item width negative, no
// empty item of any width, every run as wide as its advances sum (left to right, then scaled)
// and at most `kMaxEstimateTerms` glyphs and items. Then a line from a start that
// `line_start_is_slice` accepts to an end that `line_end_plain` accepts, after a line that does
// not end with a hard hyphen, holds the glyphs and items of the paragraph between its start
// and the end's `text_end`, unchanged, less the weak spacing at its ends, and the end's hyphen
// when it has one: it cuts runs only where they can be sliced. The estimates of that range
// bound its width, stretch, shrink and justifiable count from above, and, without weak spacing
// and with an exact end, its width from below.
enum class EstimateBounds : std::uint8_t { None, Above, Both };
inline constexpr std::size_t kMaxEstimateTerms = 1'000'000;
EstimateBounds line_estimate_bounds(const PreparedParagraph& p);
// Whether a line from `start` begins at an item or at a safe cut of a run (a slice of its
// glyphs), with no CJK punctuation or spacing tightened there.
bool line_start_is_slice(const PreparedParagraph& p, std::size_t start);
// The lines to `end` breaking with `kind` (from starts before `text_end`), when they tighten no
// CJK punctuation or spacing at their end, cut the run their kept text ends in at a safe place
// (or not at all) and add no hyphen or the one already found for that run: where their
// glyphs and items end, the width of that hyphen (0 without one), and whether nothing after
// the kept text is in the estimates before `text_end` (so that they hold the line exactly).
struct PlainLineEnd {
  std::size_t text_end = 0;
  double hyphen = 0;
  bool exact = false;
};
std::optional<PlainLineEnd> line_end_plain(const PreparedParagraph& p, std::size_t end, BreakKind kind);
bool glyph_is_cjk_justifiable(const ShapedRunGlyph& g);
double line_fraction_sum(const ParagraphLine& line);
// How far the line runs past `available` once the punctuation at its ends hangs out and its
// spaces shrink as far as they may (0 when it fits).
double line_overflow(const ParagraphLine& line, double available);

class RunLooks;
// `looks`, when given, keeps what the styles of the paragraph's runs give their frames.
Result<Frame> finalize_line_frame(EngineContext& engine, const PreparedParagraph& p, const ParagraphLine& line,
                                  AbsLength width, AbsLength full_height, SplitLocator& locator,
                                  RunLooks* looks = nullptr);

}  // namespace setmark
