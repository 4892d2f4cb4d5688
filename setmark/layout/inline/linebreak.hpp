// Line breaking: first fit, or the least total cost (an approximate pass on estimates that
// bounds an exact pass).
#pragma once
#include <vector>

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

double line_ratio(AbsLength font_size, AbsLength available, AbsLength line_width, AbsLength stretch,
                  AbsLength shrink, std::size_t justifiables);
// (ratio, cost) of a built line after a line ending with `pred_dash`; `memo`, when given,
// holds the measure of an earlier line from the same start.
std::pair<double, double> line_cost(const ParagraphConfig& cfg, const BreakCostParams& params, AbsLength available,
                                    LineDash pred_dash, const ParagraphLine& line, BreakKind kind, bool unbreakable,
                                    LineMeasureMemo* memo = nullptr);

}  // namespace setmark
