// Line breaking: first fit, or the least total cost (an approximate pass on estimates that
// bounds an exact pass).
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "layout/inline/finite.hpp"
#include "layout/inline/paragraph.hpp"

namespace setmark {

struct LineMeasureMemo;

std::vector<ParagraphLine> break_lines(EngineContext& engine, const PreparedParagraph& p, AbsLength width);

// Whether both passes skip predecessors whose line to an end is shown too dear by a bound on
// its cost, without weighing it (on by default; tests turn it off to compare).
bool& linebreak_pruning();
// How many candidate lines the exact pass built since the process began.
std::size_t linebreak_lines_built();

struct BreakCostParams {
  double min_ratio = 0, min_approx_ratio = 0;
  AbsLength approx_hyphen_width;
  double hyphen_cost = 135, runt_cost = 100;
};
BreakCostParams break_cost_params(const ParagraphConfig& cfg);

// How far a line of `line_width` stretches (0 to 1, then past it through the justifiable
// glyphs) or shrinks (to -1) to fill `available`, between -2 and 10.
inline double line_ratio(AbsLength font_size, AbsLength available, AbsLength line_width, AbsLength stretch,
                         AbsLength shrink, std::size_t justifiables) {
  double delta = finite_or_zero(available.v - line_width.v);
  if (std::abs(delta) < 1e-4) delta = 0;
  const double adjust = delta >= 0 ? stretch.v : shrink.v;
  double ratio = delta / std::max(adjust, 0.0);
  if (std::isnan(ratio)) ratio = 0;
  if (ratio > 1) ratio = 1 + ((delta - adjust) / double(std::max<std::size_t>(justifiables, 1))) / (font_size.v / 2);
  if (std::isnan(ratio)) ratio = 0;
  return std::clamp(ratio, -2.0, 10.0);
}
// (ratio, cost) of a built line after a line ending with `pred_dash`; `memo`, when given,
// holds the measure of an earlier line from the same start.
std::pair<double, double> line_cost(const ParagraphConfig& cfg, const BreakCostParams& params, AbsLength available,
                                    LineDash pred_dash, const ParagraphLine& line, BreakKind kind, bool unbreakable,
                                    LineMeasureMemo* memo = nullptr);

}  // namespace setmark
