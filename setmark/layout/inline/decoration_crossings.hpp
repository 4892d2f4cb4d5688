// Where a decoration line that skips ink crosses the glyph outlines it passes, and the
// text of a line without its trailing mandatory breaks.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "library/layout/length.hpp"

namespace setmark {

// One segment of a glyph outline: a line (p0, p1), a quadratic (p0, p1, p2) or a cubic
// (p0 … p3) curve.
struct OutlineSegment {
  enum class Kind : std::uint8_t { Line = 0, Quad = 1, Cubic = 2 };
  Kind kind = Kind::Line;
  AbsPoint p[4];
};

// The x positions where the horizontal line from x0 to x1 at height y crosses the segments,
// segment by segment, each segment's crossings in the order along it. A segment that runs
// along the line crosses it nowhere.
std::vector<AbsLength> decoration_outline_crossings(AbsLength x0, AbsLength x1, AbsLength y,
                                                    std::span<const OutlineSegment> segments);

// The line-break class (as ICU numbers the classes of UAX #14) of a character.
using LineBreakClassOf = int (*)(char32_t c);
// ICU's classes.
int icu_line_break_class(char32_t c);

// The text without its trailing BK, CR, LF and NL characters (a prefix, maybe empty).
std::string_view trim_trailing_mandatory_breaks(std::string_view text, LineBreakClassOf classes = icu_line_break_class);

}  // namespace setmark
