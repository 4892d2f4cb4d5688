// The strokes of a finished region: at every column and row boundary, the stroke that
// explicit lines, cells' own strokes and the grid's stroke give, merged into runs and
// drawn as line shapes below the cells and above their fills.
#include <algorithm>
#include <cmath>

#include "layout/grid/layouter.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

// Turns the rows placed in one finished region into fill rectangles and stroke lines, put in front
// of the frame's items. `grid_region_decorate` walks the column boundaries, then the row
// boundaries; for a track along one, `lines_at` folds the explicit lines and `vertical_stroke_at`
// or `horizontal_stroke_at` adds the cells' sides, giving a `Spot`. `runs` joins equal neighbours,
// `fixed_of` resolves their stroke, and the lines are sorted before they are pushed. The numeric
// order of `StrokeLevel` breaks ties between equal thicknesses, so Grid, Cell and Line must keep
// rising.
enum class StrokeLevel : std::uint8_t { Grid = 0, Cell = 1, Line = 2, None = 3 };

// The stroke chosen for one track along a boundary. A null stroke means nothing is drawn there and
// ends the current run.
struct Spot {
  SharedStroke stroke;
  StrokeLevel level = StrokeLevel::None;
};

// The last few distinct shapes made for a region: an equal one shares the item made before
// instead of holding a copy (a table's lines and fills repeat row after row).
class RecentShapes {
 public:
  FrameNode node(Shape shape, Span span) {
    for (const FrameNode& n : recent_) {
      const ShapeItem& item = frame_node_get<ShapeItem>(n);
      // The span must match as well as the shape, since the shared item carries it.
      if (item.span.raw() == span.raw() && shape_eq(item.shape, shape)) return n;
    }
    FrameNode made(ShapeItem{std::move(shape), span});
    if (recent_.size() < kKept) recent_.push_back(made);
    else recent_[next_++ % kKept] = made;
    return made;
  }

 private:
  static constexpr std::size_t kKept = 8;
  std::vector<FrameNode> recent_;
  std::size_t next_ = 0;
};

struct LineItem {
  AbsLength thickness;
  StrokeLevel level;
  AbsPoint point;
  FrameNode node;
};

struct Candidates {
  // Null when the boundary has no list or the slot is unused; `lines_at` skips it.
  const std::vector<ResolvedLine>* lines = nullptr;
  LinePlacement expected = LinePlacement::Before;
};

// Fields set in `over` win and `under` fills the rest. A null side passes the other through
// without allocating, and two nulls give null.
SharedStroke fold_shared(const SharedStroke& over, const SharedStroke& under) {
  if (!over) return under;
  if (!under) return over;
  return std::make_shared<const Stroke>(fold_stroke(*over, *under));
}

bool same_stroke(const SharedStroke& a, const SharedStroke& b) {
  // Pointer equality settles shared strokes cheaply and makes two nulls equal; a null and a stroke
  // differ.
  if (a == b) return true;
  return a && b && stroke_eq(*a, *b);
}

// Fields the stroke leaves unset keep the defaults of `FixedStroke`, and lengths that resolve to
// NaN become zero.
FixedStroke fixed_of(const Stroke& s, const StyleCascade& styles) {
  FixedStroke f;
  if (s.paint) f.paint = *s.paint;
  if (s.thickness) f.thickness = nan_zero(resolve_length(*s.thickness, styles));
  if (s.cap) f.cap = *s.cap;
  if (s.join) f.join = *s.join;
  // The thickness has to be resolved before this, because dash entries given as the line width
  // copy `f.thickness`. A dash that is set but empty leaves the default in place.
  if (s.dash && *s.dash) {
    FixedDash d;
    for (const DashEntry& e : (**s.dash).array)
      d.array.push_back(e.line_width ? f.thickness : nan_zero(resolve_length(e.length, styles)));
    d.phase = nan_zero(resolve_length((**s.dash).phase, styles));
    f.dash = std::move(d);
  }
  if (s.miter_limit) f.miter_limit = *s.miter_limit;
  return f;
}

// Maps boundary p of n tracks to its list of explicit lines. With gutters, both sides of a gutter
// are boundaries: for three content columns n is 5, and boundaries 0 to 5 map to lists 0, 0, 1, 1,
// 2, 3. The last is raised by one to reach the list of the closing edge.
std::size_t line_list_index(const ResolvedGrid& g, std::size_t p, std::size_t n) {
  if (!g.has_gutter) return p;
  return p / 2 + (p == n ? 1 : 0);
}

// Tells apart the boundaries around a gutter: an odd one, where a content track ends and its
// gutter begins, takes the lines placed after that track. The closing edge n is odd too, but its
// lines are placed before.
LinePlacement expected_placement(const ResolvedGrid& g, std::size_t p, std::size_t n) {
  return g.has_gutter && p % 2 == 1 && p != n ? LinePlacement::After : LinePlacement::Before;
}

const std::vector<ResolvedLine>* list_at(const std::vector<std::vector<ResolvedLine>>& lists, std::size_t i) {
  return i < lists.size() ? &lists[i] : nullptr;
}

// Line ends count content tracks, the end excluded, while t counts gutters too. With gutters,
// start 1 and end 3 cover tracks 2, 3 and 4: the gutter between is crossed, the one after the last
// content track is not. Without an end the line runs on to the last track.
bool line_covers(const ResolvedGrid& g, const ResolvedLine& l, std::size_t t) {
  std::size_t step = g.has_gutter ? 2 : 1;
  if (l.start * step > t) return false;
  if (l.end) {
    std::size_t end = g.has_gutter ? 2 * *l.end - 1 : *l.end;
    if (t >= end) return false;
  }
  return true;
}

// Whether any candidate line covers track t, and the fold of their strokes.
bool lines_at(const ResolvedGrid& g, const std::vector<Candidates>& lists, std::size_t t, SharedStroke& stroke) {
  bool found = false;
  bool first = true;
  stroke = nullptr;
  for (const Candidates& c : lists) {
    if (!c.lines) continue;
    for (const ResolvedLine& l : *c.lines) {
      if (l.placement != c.expected || !line_covers(g, l, t)) continue;
      // Set even for a line without a stroke, so that `combine` can tell a line that erases from
      // no line at all.
      found = true;
      if (first) {
        stroke = l.stroke;
        first = false;
      } else if (!l.stroke) {
        // A later line without a stroke wipes what was folded so far; a stroke after it starts
        // anew. The order of the lists and of the lines in them therefore matters, later ones
        // winning.
        stroke = nullptr;
      } else if (!stroke) {
        stroke = l.stroke;
      } else {
        stroke = fold_shared(l.stroke, stroke);
      }
    }
  }
  return found;
}

Spot combine(bool found, const SharedStroke& line, bool flag_a, bool flag_b, SharedStroke primary,
             SharedStroke other) {
  Spot out;
  // The flags only rank the stroke: one from a cell that overrides nothing on either side still
  // comes from the cells' sides, but counts as the grid's.
  StrokeLevel level = found ? StrokeLevel::Line : (flag_a || flag_b) ? StrokeLevel::Cell : StrokeLevel::Grid;
  SharedStroke cell = fold_shared(primary, other);
  SharedStroke result;
  if (found)
    result = line ? fold_shared(line, cell) : nullptr;
  else
    result = cell;
  if (!result) return out;
  out.stroke = result;
  out.level = level;
  return out;
}

const ResolvedCell* covering(const ResolvedGrid& g, std::size_t x, std::size_t y) {
  auto p = resolved_grid_effective_parent_cell(g, x, y);
  if (!p) return nullptr;
  return resolved_grid_entry(g, p->first, p->second);
}

Spot vertical_stroke_at(const ResolvedGrid& g, std::size_t x, std::size_t y, bool found, const SharedStroke& line) {
  std::size_t n = g.cols.size();
  if (x > 0 && x < n) {
    auto p = resolved_grid_effective_parent_cell(g, x, y);
    // The cell on the right began further left, so this boundary lies inside a merged cell:
    // nothing is drawn, not even an explicit line.
    if (p && p->first < x) return {};
  }
  SharedStroke left, right;
  bool lf = false, rf = false;
  if (x > 0)
    if (const ResolvedCell* c = covering(g, x - 1, y)) {
      left = c->stroke[kSideRight];
      lf = c->stroke_overridden[kSideRight];
    }
  if (x < n)
    if (const ResolvedCell* c = covering(g, x, y)) {
      right = c->stroke[kSideLeft];
      rf = c->stroke_overridden[kSideLeft];
    }
  // The right cell's left side wins by default; the left cell's wins only when it alone overrides
  // its stroke.
  bool left_primary = lf && !rf;
  return combine(found, line, lf, rf, left_primary ? left : right, left_primary ? right : left);
}

// `prev` is the row placed above the boundary in this region, none at its top, and need not be y -
// 1: repeated headers and footers and region breaks leave rows out.
Spot horizontal_stroke_at(const ResolvedGrid& g, const std::vector<RegionRowEntry>& rows,
                          std::optional<std::size_t> prev, bool last_region, std::size_t y, std::size_t x, bool found,
                          const SharedStroke& line) {
  std::size_t nrows = g.rows.size();
  if (y > 0 && y < nrows) {
    auto p = resolved_grid_effective_parent_cell(g, x, y);
    if (p && p->second < y) {
      // The first row of this region at or after the cell's origin tells where its part here
      // begins. If it is above y, the boundary is inside the cell and stays empty. If it is y
      // itself, the cell continues from an earlier region and its upper edge is stroked.
      for (const RegionRowEntry& e : rows)
        if (e.y >= p->second) {
          if (e.y < y) return {};
          break;
        }
    }
  }
  SharedStroke top, bottom;
  bool tf = false, bf = false, top_wins = false;
  if (!prev) {
    if (y != 0) {
      // A region that starts past row 0 takes the top side of the grid's first row as its upper
      // edge, ahead of the row that happens to stand there.
      top_wins = true;
      if (const ResolvedCell* c = covering(g, x, 0)) {
        top = c->stroke[kSideTop];
        tf = c->stroke_overridden[kSideTop];
      }
    }
  } else if (const ResolvedCell* c = covering(g, x, *prev)) {
    top = c->stroke[kSideBottom];
    tf = c->stroke_overridden[kSideBottom];
  }
  // A region cut before the grid's last row is closed with the bottom side of that last row, which
  // wins over the side of the row actually above.
  bool region_bottom = !last_region && y == nrows && !(prev && *prev + 1 == nrows);
  if (region_bottom) {
    if (const ResolvedCell* c = covering(g, x, y - 1)) {
      bottom = c->stroke[kSideBottom];
      bf = c->stroke_overridden[kSideBottom];
    }
  } else if (y < nrows) {
    if (const ResolvedCell* c = covering(g, x, y)) {
      bottom = c->stroke[kSideTop];
      bf = c->stroke_overridden[kSideTop];
    }
  }
  // With rows left out after a repeated header, its bottom side wins over the next row's top. With
  // `end` 2, `prev` 1 and y 6 this holds; with y 2 the usual rule decides.
  if (g.header && g.header->repeated && prev && *prev < g.header->end && y > g.header->end) top_wins = true;
  // Likewise a repeated footer's top side wins over the row above when rows between them are left
  // out. This is settled before `top_wins`, so a footer directly below a header takes precedence.
  bool bottom_primary =
      region_bottom ||
      (g.footer && g.footer->repeated && (prev ? *prev : 0) + 1 < g.footer->start && y >= g.footer->start);
  bool top_primary = !bottom_primary && (top_wins || (tf && !bf));
  return combine(found, line, tf, bf, top_primary ? top : bottom, top_primary ? bottom : top);
}

// Walks the tracks of one boundary, merging equal neighbouring strokes into runs.
template <class StrokeAt, class Emit>
void runs(std::size_t count, const std::vector<AbsLength>& sizes, StrokeAt stroke_at, Emit emit) {
  AbsLength offset(0.0);
  std::optional<std::pair<Spot, std::pair<AbsLength, AbsLength>>> run;
  for (std::size_t t = 0; t < count; ++t) {
    Spot spot = stroke_at(t);
    AbsLength size = sizes[t];
    if (!spot.stroke) {
      if (run) emit(run->first, run->second.first, run->second.second);
      run.reset();
    } else if (run && same_stroke(run->first.stroke, spot.stroke) && run->first.level == spot.level) {
      run->second.second = scalar_add(run->second.second, size);
    } else {
      if (run) emit(run->first, run->second.first, run->second.second);
      run = std::pair{spot, std::pair{offset, size}};
    }
    offset = scalar_add(offset, size);
  }
  if (run) emit(run->first, run->second.first, run->second.second);
}

}  // namespace

void grid_region_decorate(const GridLayoutState& s, Frame& frame, const std::vector<RegionRowEntry>& rows,
                          bool last_region) {
  const ResolvedGrid& g = *s.grid;
  std::vector<FrameEntry> fills;
  RecentShapes fill_shapes, line_shapes;
  // Fills, column by column.
  for (auto [x, offset] : grid_column_offsets(s)) {
    AbsLength dy(0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::size_t ry = rows[i].y;
      auto p = resolved_grid_effective_parent_cell(g, x, ry);
      AbsLength row_dy = dy;
      dy = scalar_add(dy, rows[i].height);
      // Only the column where the cell begins draws its fill, so a cell spanning columns is filled
      // once.
      if (!p || p->first != x) continue;
      // A cell spanning rows is filled from its first row in this region. When the row above here
      // belongs to the same cell, that fill was already made; at the region's top or below a
      // repeated header it begins anew.
      if (p->second < ry && i > 0) {
        auto prev = resolved_grid_effective_parent_cell(g, x, rows[i - 1].y);
        if (prev && *prev == *p) continue;
      }
      const ResolvedCell* cell = resolved_grid_entry(g, p->first, p->second);
      if (!cell || !cell->fill) continue;
      AbsLength w = grid_cell_width(s, x, cell->colspan);
      AbsLength h(0.0);
      std::size_t end = p->second + resolved_grid_effective_span(g, cell->rowspan);
      // Sums only the rows present in this region, so a cell broken across regions is filled piece
      // by piece.
      for (std::size_t j = i; j < rows.size() && rows[j].y < end; ++j) h = scalar_add(h, rows[j].height);
      // From right to left a spanning cell extends leftwards from its first column: a column 30
      // wide at offset 70 with a cell 50 wide puts the fill at 50.
      AbsLength fx = s.right_to_left ? scalar_add(offset, scalar_sub(s.column_widths[x], w)) : offset;
      Shape shape;
      shape.geometry = ShapeRect{{w, h}};
      shape.fill = *cell->fill;
      fills.push_back({{fx, row_dy}, fill_shapes.node(std::move(shape), s.span)});
    }
  }

  std::vector<LineItem> items;
  auto push_line = [&](const Spot& spot, FixedStroke fixed, AbsPoint at, AbsPoint to) {
    AbsLength t = fixed.thickness;
    Shape shape;
    shape.geometry = ShapeLine{to};
    shape.stroke = std::move(fixed);
    items.push_back({t, spot.level, at, line_shapes.node(std::move(shape), s.span)});
  };

  std::size_t ncols = g.cols.size();
  if (ncols != 0) {
    std::vector<AbsLength> row_heights;
    for (const RegionRowEntry& e : rows) row_heights.push_back(e.height);
    AbsLength xpos(0.0);
    for (std::size_t x = 0; x <= ncols; ++x) {
      // Boundaries are walked in column order, so from right to left the first one is the grid's
      // right edge.
      AbsLength at = s.right_to_left ? scalar_sub(s.width, xpos) : xpos;
      std::vector<Candidates> cands{{list_at(g.vlines, line_list_index(g, x, ncols)), expected_placement(g, x, ncols)}};
      runs(rows.size(), row_heights,
           [&](std::size_t i) {
             SharedStroke line;
             bool found = lines_at(g, cands, rows[i].y, line);
             return vertical_stroke_at(g, x, rows[i].y, found, line);
           },
           [&](const Spot& spot, AbsLength off, AbsLength len) {
             FixedStroke fixed = fixed_of(*spot.stroke, s.styles);
             // Read before `fixed` is moved into the call below.
             AbsLength t = fixed.thickness;
             AbsLength h = scalar_div(t, 2.0);
             // The line starts half a thickness early and ends half a thickness late, so that
             // crossing strokes fill their corners: a run at 10, 40 long and 2 thick, is drawn
             // from 9 with length 42.
             push_line(spot, std::move(fixed), {at, scalar_sub(off, h)}, {AbsLength(0.0), scalar_add(len, t)});
           });
      if (x < ncols) xpos = scalar_add(xpos, s.column_widths[x]);
    }

    std::size_t nrows = g.rows.size();
    std::optional<std::size_t> r;
    AbsLength ypos(0.0);
    for (std::size_t i = 0; i <= rows.size(); ++i) {
      // The pass after the last row stands for the region's lower edge and uses the grid's closing
      // boundary, even where later rows follow in other regions.
      std::size_t y = i < rows.size() ? rows[i].y : nrows;
      bool cond_r = g.header && g.header->repeated && r && *r < g.header->end && y > g.header->end;
      // Slots are folded in order, later over earlier, and those left unset are skipped.
      std::vector<Candidates> cands(4);
      // Where rows were left out, the lines just below the upper row apply as well: with row 3
      // above and 8 rows in all, those of boundary 4 come first and those of boundary 8 go over
      // them. The end of a repeated header is left to the last slot.
      if (r && *r + 1 != y && !(cond_r && *r + 1 == g.header->end))
        cands[0] = {list_at(g.hlines, line_list_index(g, *r + 1, nrows)), expected_placement(g, *r + 1, nrows)};
      cands[1] = {list_at(g.hlines, line_list_index(g, y, nrows)), expected_placement(g, y, nrows)};
      // The grid's top lines are repeated at the top of a region that begins further down.
      if (!r && y != 0) cands[2] = {list_at(g.hlines, line_list_index(g, 0, nrows)), LinePlacement::Before};
      // Being last, the header's own closing lines win over those of the row below. With gutters
      // they are added only when the track above has a relative size of zero.
      if (cond_r && (!g.has_gutter || (g.rows[*r].kind == TrackSize::Kind::Relative && g.rows[*r].rel.rel.v.v == 0 &&
                                        g.rows[*r].rel.abs.is_zero())))
        cands[3] = {list_at(g.hlines, line_list_index(g, g.header->end, nrows)),
                    expected_placement(g, g.header->end, nrows)};
      auto prev = r;
      runs(ncols, s.column_widths,
           [&](std::size_t x) {
             SharedStroke line;
             bool found = lines_at(g, cands, x, line);
             return horizontal_stroke_at(g, rows, prev, last_region, y, x, found, line);
           },
           [&](const Spot& spot, AbsLength off, AbsLength len) {
             FixedStroke fixed = fixed_of(*spot.stroke, s.styles);
             AbsLength t = fixed.thickness;
             AbsLength h = scalar_div(t, 2.0);
             // Mirrors the run's start: in a width of 100, a run at 10 that is 30 long begins at
             // 60.
             AbsLength dx = s.right_to_left ? scalar_sub(scalar_sub(s.width, off), len) : off;
             push_line(spot, std::move(fixed), {scalar_sub(dx, h), ypos}, {scalar_add(len, t), AbsLength(0.0)});
           });
      r = y;
      if (i < rows.size()) ypos = scalar_add(ypos, rows[i].height);
    }
  }
  // Later items are painted over earlier ones, so thicker strokes end up on top and, at equal
  // thickness, explicit lines over cells' strokes over the grid's. Stability keeps column lines
  // below row lines where both agree.
  std::stable_sort(items.begin(), items.end(), [](const LineItem& a, const LineItem& b) {
    if (a.thickness.v != b.thickness.v) return a.thickness.v < b.thickness.v;
    return a.level < b.level;
  });
  // Fills, then lines, all in front of the rows: spliced in at once.
  Frame under = frame_soft({AbsLength(0.0), AbsLength(0.0)});
  for (FrameEntry& e : fills) frame_push(under, e.point, std::move(e.node));
  for (LineItem& l : items) frame_push(under, l.point, std::move(l.node));
  frame_inline_items(frame, 0, {AbsLength(0.0), AbsLength(0.0)}, std::move(under));
}

bool grid_draws_decoration(const ResolvedGrid& g) {
  for (const GridEntry& e : g.entries) {
    const ResolvedCell* cell = std::get_if<ResolvedCell>(&e);
    if (!cell) continue;
    if (cell->fill) return true;
    for (const SharedStroke& side : cell->stroke)
      if (side) return true;
  }
  for (const auto* lists : {&g.vlines, &g.hlines})
    for (const std::vector<ResolvedLine>& list : *lists)
      for (const ResolvedLine& l : list)
        if (l.stroke) return true;
  return false;
}

}  // namespace setmark
