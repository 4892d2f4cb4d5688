// A cell layouter for tests: a cell's body is text "name:HEIGHTwWIDTHmLEAST" (points; height
// 10 and width 10 when left out, nothing at all for empty text), laid out as a link item named
// after the cell, split over the regions when taller than they are. In a region narrower
// than its width it takes the region's width, but never less than LEAST (its width when
// left out).
#pragma once
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/grid/cell_layout.hpp"
#include "layout/grid/layouter.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/layout/frame_dump.hpp"
#include "library/model/model_show.hpp"

namespace setmark::grid_test {

struct CellRule {
  std::string name;
  double height = 10, width = 10;
  double least = -1;  // the width when not given
};

inline CellRule parse_rule(const std::string& text) {
  CellRule r;
  if (text.empty()) {
    r.height = r.width = 0;
    return r;
  }
  std::size_t colon = text.find(':');
  r.name = text.substr(0, colon);
  if (colon == std::string::npos) return r;
  std::string rest = text.substr(colon + 1);
  std::size_t w = rest.find('w');
  r.height = std::stod(rest.substr(0, w));
  std::size_t m = rest.find('m');
  if (w != std::string::npos) r.width = std::stod(rest.substr(w + 1, m == std::string::npos ? m : m - w - 1));
  r.least = m == std::string::npos ? r.width : std::stod(rest.substr(m + 1));
  return r;
}

// Every cell laid out, with its disambiguator, in order.
inline std::vector<std::string>& cell_log() {
  static std::vector<std::string> log;
  return log;
}

inline Result<LayoutFragment> fixed_cells(const ResolvedCell& cell, EngineContext&, std::size_t disambiguator,
                                          const StyleCascade&, const RegionSequence& regions) {
  CellRule rule = parse_rule(std::string(content_plain_text(cell.body).view()));
  cell_log().push_back(rule.name + "#" + std::to_string(disambiguator));
  double natural = abs_to_pt(regions.size.x) < rule.width ? std::max(rule.least, abs_to_pt(regions.size.x)) : rule.width;
  AbsLength width = regions.expand.x ? regions.size.x : abs_pt(natural);
  std::vector<AbsLength> heights{regions.size.y};
  for (AbsLength h : regions.backlog) heights.push_back(h);
  LayoutFragment out;
  double remaining = rule.height;
  for (std::size_t i = 0;; ++i) {
    bool have_next = i + 1 < heights.size() || regions.last;
    AbsLength region_h = i < heights.size() ? heights[i] : *regions.last;
    bool finite = std::isfinite(region_h.v);
    double room = finite ? abs_to_pt(region_h) : remaining;
    double piece = (remaining > room + 1e-6 && have_next) ? room : remaining;
    AbsLength fh = regions.expand.y && finite && piece <= room + 1e-6 ? region_h : abs_pt(piece);
    Frame f = frame_soft({width, fh});
    if (!rule.name.empty() && (piece > 0 || i == 0))
      frame_push(f, {AbsLength(0.0), AbsLength(0.0)}, LinkItem{Str(rule.name), {abs_pt(rule.width), abs_pt(piece)}});
    out.frames.push_back(std::move(f));
    remaining -= piece;
    if (remaining <= 1e-9 || !have_next) break;
  }
  return out;
}

// The names of the link items of a dump, in order, each with its position: "a@0pt, 10pt".
inline std::vector<std::string> link_names(const std::string& dump) {
  std::vector<std::string> out;
  std::regex re(R"re(\(([^)]*)\) link Url\(([^)]*)\))re");
  for (std::sregex_iterator it(dump.begin(), dump.end(), re), end; it != end; ++it)
    out.push_back((*it)[2].str() + "@" + (*it)[1].str());
  return out;
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = grid_set_cell_layouter(fixed_cells);
    cell_log().clear();
  }
  void TearDown() override { grid_set_cell_layouter(previous_); }

  static ResolvedCell cell(std::string text, std::size_t colspan = 1, std::size_t rowspan = 1) {
    ResolvedCell c = list_cell_new(show_text(text), Locator{});
    c.colspan = colspan;
    c.rowspan = rowspan;
    return c;
  }
  static TrackSize pt(double v) { return TrackSize{TrackSize::Kind::Relative, Relative{Ratio{}, Length{abs_pt(v), Scalar(0.0)}}, 0}; }
  static TrackSize pct(double v) { return TrackSize{TrackSize::Kind::Relative, Relative{Ratio{Scalar(v / 100)}, Length{}}, 0}; }
  static TrackSize fr(double v) { return TrackSize{TrackSize::Kind::Fraction, Relative{}, v}; }
  static TrackSize aut() { return TrackSize{}; }

  static RegionSequence regions(double w, std::vector<double> heights, std::optional<double> last = std::nullopt) {
    RegionSequence r;
    r.size = {abs_pt(w), abs_pt(heights.at(0))};
    r.full = r.size.y;
    for (std::size_t i = 1; i < heights.size(); ++i) r.backlog.push_back(abs_pt(heights[i]));
    if (last) r.last = abs_pt(*last);
    r.expand = {true, false};
    return r;
  }

  LayoutFragment run(const ResolvedGrid& g, const RegionSequence& r) {
    auto out = grid_layouter_run(grid_layout_state_new(g, r, styles_, Span::detached()), engine_);
    EXPECT_TRUE(out.has_value());
    return out ? std::move(*out) : LayoutFragment{};
  }
  static std::string dump(const LayoutFragment& f) { return pages_dump(f.frames); }

  StyleCascade styles_{};
  EngineContext engine_{};
  GridCellLayouter previous_ = nullptr;
};

}  // namespace setmark::grid_test
