// The cells of a grid or table element placed into a cell grid: cells in the order
// written, automatically row by row or at their given column and row, with their spans;
// free positions become empty cells; lines, header and footer by the rows they take.
#include "layout/grid/cellgrid.hpp"

#include <algorithm>

#include "library/foundations/content_build.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/function.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/container.hpp"
#include "library/layout/content_links.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"
#include "library/visualize/stroke_casts.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

struct Kinds {
  const TableElementKind* grid;
  const TableElementKind* cell;
  const TableElementKind* hline;
  const TableElementKind* vline;
  const TableElementKind* header;
  const TableElementKind* footer;
};

Kinds kinds_of(bool table) {
  std::string_view owner = table ? "elem:table" : "elem:grid";
  return {&layout_element_kind("global", table ? "table" : "grid"), &layout_element_kind(owner, "cell"),
          &layout_element_kind(owner, "hline"),  &layout_element_kind(owner, "vline"),
          &layout_element_kind(owner, "header"), &layout_element_kind(owner, "footer")};
}

Length text_size_length(const StyleCascade& chain) { return Length{text_size(chain), Scalar(0.0)}; }

ScriptValue field_of(const TableElementKind& k, const Content& c, std::string_view name, const StyleCascade& styles) {
  return element_field_in_chain(k, c, *k.field(name), styles);
}

std::vector<TrackSize> tracks_of(const ScriptValue& v) {
  auto t = cast_track_sizes(v);
  return t ? std::move(*t) : std::vector<TrackSize>{};
}

std::optional<std::size_t> index_or_auto(const ScriptValue& v) {
  if (v.is<std::int64_t>() && v.as<std::int64_t>() >= 0) return std::size_t(v.as<std::int64_t>());
  return std::nullopt;
}

std::size_t count_of(const ScriptValue& v) {
  return v.is<std::int64_t>() && v.as<std::int64_t>() > 0 ? std::size_t(v.as<std::int64_t>()) : 1;
}

// A grid-level per-cell setting at (x, y): a single value as it is, an array's entry at x
// modulo its length (none when empty), or what a function gives for x and y. `called` is
// the function's span when one was called, so a result of the wrong kind fails there.
struct CellValue {
  ScriptValue value;
  std::optional<Span> called;
};
Result<CellValue> per_cell_at(EngineContext& engine, const ScriptValue& v, std::size_t x, std::size_t y,
                              const StyleCascade& styles) {
  if (const Array* a = v.get_if<Array>()) return CellValue{a->empty() ? ScriptValue(NoneValue{}) : (*a)[x % a->size()], {}};
  const Function* f = v.get_if<Function>();
  if (!f) return CellValue{v, {}};
  Arguments args;
  args.span = f->span;
  args.items.push_back(Argument{std::nullopt, ScriptValue(std::int64_t(x)), f->span, f->span});
  args.items.push_back(Argument{std::nullopt, ScriptValue(std::int64_t(y)), f->span, f->span});
  auto r = call_function(*f, engine, CallContext{std::nullopt, &styles, nullptr}, std::move(args));
  if (!r) return std::unexpected(std::move(r.error()));
  return CellValue{std::move(*r), f->span};
}

// The casts of a function's result; values given directly were checked when they were set.
template <class T>
Result<std::optional<T>> checked(const CellValue& v, CastResult<T> cast) {
  if (cast) return std::optional<T>(std::move(*cast));
  if (v.called) return std::unexpected(hinted_message_to_error(*v.called, std::move(cast.error())));
  return std::optional<T>();
}

// The cell's parts win; a part it leaves out comes from the grid.
std::optional<Alignment> combine_alignment(std::optional<Alignment> cell, std::optional<Alignment> grid) {
  if (!grid || !cell) return cell ? cell : grid;
  Alignment out = *cell;
  if (!out.h) out.h = grid->h;
  if (!out.v) out.v = grid->v;
  return out;
}

bool any_side_set(const Sides<Relative>& sides) {
  for (const auto& side : sides)
    if (side && (side->rel.v.v != 0.0 || side->abs.abs.v != 0.0 || side->abs.em.v != 0.0)) return true;
  return false;
}

// The cell body with its inset as a pad (only when some side is not zero), then aligned.
Content cell_body(Content body, const Sides<Relative>& inset, const std::optional<Alignment>& align) {
  if (any_side_set(inset)) {
    static const TableElementKind& pad = layout_element_kind("global", "pad");
    auto side = [&](std::size_t i) { return ScriptValue(inset[i] ? *inset[i] : Relative{}); };
    body = pad.make({{"left", side(0)}, {"top", side(1)}, {"right", side(2)}, {"bottom", side(3)},
                     {"body", ScriptValue(std::move(body))}});
  }
  if (align) body = content_aligned(std::move(body), *align);
  return body;
}

std::optional<Paint> paint_of(const ScriptValue* v) {
  if (!v || v->is<NoneValue>() || v->is<AutoValue>()) return std::nullopt;
  auto p = cast_paint(*v);
  if (!p) return std::nullopt;
  return *p;
}

Sides<OptStroke> sides_of(const ScriptValue* v) {
  // None sets every side to no stroke.
  if (v && v->is<NoneValue>()) return Sides<OptStroke>{OptStroke{}, OptStroke{}, OptStroke{}, OptStroke{}};
  if (!v || v->is<AutoValue>() || v->is<Function>()) return {};
  if (v->is<Array>()) return {};
  auto sides = cast_sides_stroke(*v);
  return sides ? std::move(*sides) : Sides<OptStroke>{};
}

struct PendingLine {
  bool horizontal = true;
  std::size_t index = 0;
  std::size_t start = 0;
  std::optional<std::size_t> end;
  SharedStroke stroke;
  bool after = false;
  Span span = Span::detached();
};

struct Group {
  bool header = true;
  bool repeat = true;
  Span span = Span::detached();
  std::optional<std::size_t> first;
  std::size_t end = 0;
};

struct Placement {
  std::size_t cols;
  std::vector<std::optional<GridEntry>> working;
  std::size_t auto_index = 0;

  void grow_to_rows(std::size_t rows) {
    if (working.size() < rows * cols) working.resize(rows * cols);
  }
  bool free(std::size_t x, std::size_t y, std::size_t colspan, std::size_t rowspan) const {
    if (x + colspan > cols) return false;
    for (std::size_t r = y; r < y + rowspan; ++r)
      for (std::size_t c = x; c < x + colspan; ++c) {
        std::size_t i = r * cols + c;
        if (i < working.size() && working[i]) return false;
      }
    return true;
  }
};

}  // namespace

Result<ResolvedGrid> grid_to_cellgrid(const Content& element, EngineContext& engine, const Locator& locator,
                                      const StyleCascade& styles, bool table) {
  TimedScope timing(table ? "table_to_cellgrid" : "grid_to_cellgrid", element.span);
  Kinds k = kinds_of(table);
  std::vector<TrackSize> cols = tracks_of(field_of(*k.grid, element, "columns", styles));
  std::vector<TrackSize> rows = tracks_of(field_of(*k.grid, element, "rows", styles));
  std::vector<TrackSize> col_gutter = tracks_of(field_of(*k.grid, element, "column-gutter", styles));
  std::vector<TrackSize> row_gutter = tracks_of(field_of(*k.grid, element, "row-gutter", styles));
  ScriptValue fill = field_of(*k.grid, element, "fill", styles);
  ScriptValue stroke = field_of(*k.grid, element, "stroke", styles);
  ScriptValue align = field_of(*k.grid, element, "align", styles);
  ScriptValue inset = field_of(*k.grid, element, "inset", styles);
  ScriptValue children = field_of(*k.grid, element, "children", styles);
  bool rtl = text_dir(styles) == Direction::Rtl;

  Placement p{std::max<std::size_t>(cols.size(), 1), {}, 0};
  std::vector<PendingLine> lines;
  std::vector<Group> groups;
  std::vector<std::pair<std::size_t, Content>> placed;  // entry index, cell element

  auto place_cell = [&](const Content& c, Group* group) -> Result<void> {
    std::size_t colspan = std::min(count_of(field_of(*k.cell, c, "colspan", styles)), p.cols);
    std::size_t rowspan = count_of(field_of(*k.cell, c, "rowspan", styles));
    auto x = index_or_auto(field_of(*k.cell, c, "x", styles));
    auto y = index_or_auto(field_of(*k.cell, c, "y", styles));
    if (x && *x >= p.cols) return fail(c.span, "a cell could not be placed in column " + std::to_string(*x));
    std::size_t px = 0, py = 0;
    bool found = false;
    if (x && y) {
      px = *x;
      py = *y;
      found = p.free(px, py, colspan, rowspan);
      if (!found) return fail(c.span, "attempted to place a second cell at column " + std::to_string(px) + ", row " +
                                          std::to_string(py));
    } else if (x) {
      for (py = 0; !found; ++py)
        if (p.free(*x, py, colspan, rowspan)) {
          px = *x;
          found = true;
          break;
        }
    } else if (y) {
      for (px = 0; px < p.cols; ++px)
        if (p.free(px, *y, colspan, rowspan)) {
          py = *y;
          found = true;
          break;
        }
      if (!found)
        return fail(c.span, "cell could not be placed in row " + std::to_string(*y) + " because it was full");
    } else {
      for (std::size_t i = p.auto_index;; ++i) {
        if (p.free(i % p.cols, i / p.cols, colspan, rowspan)) {
          px = i % p.cols;
          py = i / p.cols;
          p.auto_index = i + 1;
          break;
        }
      }
    }
    p.grow_to_rows(py + rowspan);
    std::size_t index = py * p.cols + px;
    p.working[index] = GridEntry(ResolvedCell{});
    for (std::size_t r = py; r < py + rowspan; ++r)
      for (std::size_t cc = px; cc < px + colspan; ++cc)
        if (r != py || cc != px) p.working[r * p.cols + cc] = GridEntry(GridMerged{index});
    placed.emplace_back(index, c);
    if (group) {
      group->first = std::min(group->first.value_or(py), py);
      group->end = std::max(group->end, py + rowspan);
    }
    return {};
  };

  auto take_line = [&](const Content& c, bool horizontal) {
    const TableElementKind& lk = horizontal ? *k.hline : *k.vline;
    PendingLine l;
    l.horizontal = horizontal;
    l.span = c.span;
    auto at = index_or_auto(field_of(lk, c, horizontal ? "y" : "x", styles));
    if (at)
      l.index = *at;
    else if (horizontal)
      l.index = (p.auto_index + p.cols - 1) / p.cols;
    else
      l.index = p.auto_index == 0 ? 0 : (p.auto_index - 1) % p.cols + 1;
    ScriptValue start = field_of(lk, c, "start", styles);
    l.start = start.is<std::int64_t>() ? std::size_t(std::max<std::int64_t>(0, start.as<std::int64_t>())) : 0;
    l.end = index_or_auto(field_of(lk, c, "end", styles));
    ScriptValue s = field_of(lk, c, "stroke", styles);
    if (const Stroke* st = value_as_stroke(s))
      l.stroke = std::make_shared<const Stroke>(resolve_stroke(*st, styles, text_size_length));
    else if (!s.is<NoneValue>())
      l.stroke = std::make_shared<const Stroke>(Stroke{});
    Alignment pos = value_as_alignment(field_of(lk, c, "position", styles));
    if (horizontal)
      l.after = pos.v == VAlign::Bottom;
    else
      l.after = pos.h == HAlign::End || (pos.h == HAlign::Right && !rtl) || (pos.h == HAlign::Left && rtl);
    lines.push_back(l);
  };

  auto take_items = [&](const ScriptValue& items, Group* group) -> Result<void> {
    if (!items.is<Array>()) return {};
    for (const ScriptValue& v : items.as<Array>()) {
      if (!v.is<Content>()) continue;
      const Content& c = v.as<Content>();
      if (k.cell->is(c)) {
        if (auto r = place_cell(c, group); !r) return r;
      } else if (k.hline->is(c)) {
        take_line(c, true);
      } else if (k.vline->is(c)) {
        take_line(c, false);
      }
    }
    return {};
  };

  if (children.is<Array>()) {
    for (const ScriptValue& v : children.as<Array>()) {
      if (!v.is<Content>()) continue;
      const Content& c = v.as<Content>();
      bool is_header = k.header->is(c);
      if (is_header || k.footer->is(c)) {
        const TableElementKind& gk = is_header ? *k.header : *k.footer;
        for (const Group& g : groups)
          if (g.header == is_header)
            return fail(c.span, is_header ? "cannot have more than one header" : "cannot have more than one footer");
        Group g{is_header, value_as_bool(field_of(gk, c, "repeat", styles)), c.span, std::nullopt, 0};
        p.auto_index = (p.auto_index + p.cols - 1) / p.cols * p.cols;
        if (auto r = take_items(field_of(gk, c, "children", styles), &g); !r) return std::unexpected(std::move(r.error()));
        if (!g.first) {
          g.first = p.auto_index / p.cols;
          g.end = *g.first + 1;
          p.grow_to_rows(g.end);
        }
        if (is_header && *g.first != 0) {
          SourceDiagnostic d = SourceDiagnostic::error(c.span, "header must start at the first row");
          d.hints.push_back(Str("remove any rows before the header"));
          DiagnosticList list;
          list.push_back(std::move(d));
          return std::unexpected(std::move(list));
        }
        p.auto_index = std::max(p.auto_index, g.end * p.cols);
        groups.push_back(g);
        continue;
      }
      if (auto r = take_items(ScriptValue(Array{v}), nullptr); !r) return std::unexpected(std::move(r.error()));
    }
  }

  // Complete the rows: every free position an empty cell.
  std::size_t content_rows = std::max(rows.size(), (p.working.size() + p.cols - 1) / p.cols);
  p.grow_to_rows(content_rows);
  SplitLocator split = locator_new(locator);
  std::vector<GridEntry> entries;
  entries.reserve(p.working.size());
  std::vector<const Content*> element_at(p.working.size(), nullptr);
  for (auto& [index, c] : placed) element_at[index] = &c;
  for (std::size_t i = 0; i < p.working.size(); ++i) {
    std::size_t x = i % p.cols, y = i / p.cols;
    if (p.working[i] && std::holds_alternative<GridMerged>(*p.working[i])) {
      entries.push_back(*p.working[i]);
      continue;
    }
    const Content* c = element_at[i];
    ResolvedCell cell;
    cell.locator = split.next_key(u128(c ? c->span.raw() : 0));
    cell.body = empty_content();

    // The grid's settings at this position, in the order fill, align, inset, stroke.
    auto grid_fill = per_cell_at(engine, fill, x, y, styles);
    if (!grid_fill) return std::unexpected(std::move(grid_fill.error()));
    std::optional<Paint> fill_at;
    if (!grid_fill->value.is<NoneValue>() && !grid_fill->value.is<AutoValue>()) {
      auto r = checked(*grid_fill, cast_paint_or_none(grid_fill->value));
      if (!r) return std::unexpected(std::move(r.error()));
      if (*r) fill_at = std::move(**r);
    }
    auto grid_align = per_cell_at(engine, align, x, y, styles);
    if (!grid_align) return std::unexpected(std::move(grid_align.error()));
    std::optional<Alignment> align_at;
    if (!grid_align->value.is<AutoValue>() && !(grid_align->value.is<NoneValue>() && !grid_align->called)) {
      auto r = checked(*grid_align, cast_alignment(grid_align->value));
      if (!r) return std::unexpected(std::move(r.error()));
      align_at = *r;
    }
    auto grid_inset = per_cell_at(engine, inset, x, y, styles);
    if (!grid_inset) return std::unexpected(std::move(grid_inset.error()));
    Sides<Relative> inset_at{};
    if (!grid_inset->value.is<NoneValue>() && !grid_inset->value.is<AutoValue>()) {
      auto r = checked(*grid_inset, cast_rel_sides(grid_inset->value));
      if (!r) return std::unexpected(std::move(r.error()));
      if (*r) inset_at = resolve_rel_sides(**r, styles, text_size_length);
    }
    auto grid_stroke = per_cell_at(engine, stroke, x, y, styles);
    if (!grid_stroke) return std::unexpected(std::move(grid_stroke.error()));
    Sides<OptStroke> outer{};
    if (grid_stroke->called && !grid_stroke->value.is<NoneValue>()) {
      auto r = checked(*grid_stroke, cast_sides_stroke(grid_stroke->value));
      if (!r) return std::unexpected(std::move(r.error()));
      if (*r) outer = resolve_sides_stroke(**r, styles, text_size_length);
    } else {
      outer = sides_of(&grid_stroke->value);
    }

    Sides<OptStroke> own{};
    std::optional<Alignment> own_align;
    Sides<Relative> own_inset{};
    bool inset_auto = true;
    cell.fill = fill_at;
    if (c) {
      ScriptValue body = field_of(*k.cell, *c, "body", styles);
      if (body.is<Content>()) cell.body = body.as<Content>();
      cell.colspan = std::min(count_of(field_of(*k.cell, *c, "colspan", styles)), p.cols);
      cell.rowspan = count_of(field_of(*k.cell, *c, "rowspan", styles));
      ScriptValue f = field_of(*k.cell, *c, "fill", styles);
      if (!f.is<AutoValue>()) cell.fill = paint_of(&f);
      ScriptValue s = field_of(*k.cell, *c, "stroke", styles);
      own = sides_of(&s);
      ScriptValue a = field_of(*k.cell, *c, "align", styles);
      if (!a.is<AutoValue>() && is_alignment_value(a)) own_align = value_as_alignment(a);
      ScriptValue in = field_of(*k.cell, *c, "inset", styles);
      if (!in.is<AutoValue>()) {
        inset_auto = false;
        own_inset = resolve_rel_sides(value_as_rel_sides(std::move(in)), styles, text_size_length);
      }
      ScriptValue b = field_of(*k.cell, *c, "breakable", styles);
      if (b.is<bool>()) {
        cell.breakable = b.as<bool>();
      } else {
        bool any_auto = false;
        std::size_t ry = y;
        for (std::size_t r = 0; r < cell.rowspan; ++r, ++ry) {
          const TrackSize& t = rows.empty() ? TrackSize{} : rows[std::min(ry, rows.size() - 1)];
          any_auto |= t.kind != TrackSize::Kind::Relative;
        }
        cell.breakable = any_auto;
      }
    }
    Sides<Relative> cell_inset = inset_at;
    if (!inset_auto)
      for (std::size_t side = 0; side < 4; ++side)
        if (own_inset[side]) cell_inset[side] = own_inset[side];
    cell.body = cell_body(std::move(cell.body), cell_inset, combine_alignment(own_align, align_at));
    for (std::size_t side = 0; side < 4; ++side) {
      std::optional<Stroke> result;
      if (own[side]) {
        cell.stroke_overridden[side] = own[side]->has_value();
        if (own[side]->has_value()) {
          Stroke st = **own[side];
          if (outer[side] && outer[side]->has_value()) st = fold_stroke(std::move(st), **outer[side]);
          result = std::move(st);
        }
      } else if (outer[side] && outer[side]->has_value()) {
        result = **outer[side];
      }
      if (result) cell.stroke[side] = std::make_shared<const Stroke>(resolve_stroke(*result, styles, text_size_length));
    }
    entries.emplace_back(std::move(cell));
  }

  // Lines at their boundaries.
  std::size_t nrows = content_rows, ncols = p.cols;
  bool gutter = !col_gutter.empty() || !row_gutter.empty();
  std::vector<std::vector<ResolvedLine>> hlines, vlines;
  for (bool horizontal : {true, false}) {
    for (const PendingLine& l : lines) {
      if (l.horizontal != horizontal) continue;
      std::size_t n = horizontal ? nrows : ncols;
      if (l.end && *l.end < l.start) return fail(l.span, "line cannot end before it starts");
      if (l.index > n)
        return fail(l.span, std::string(horizontal ? "cannot place horizontal line at invalid row "
                                                   : "cannot place vertical line at invalid column ") +
                                std::to_string(l.index));
      ResolvedLine r{l.index, l.start, l.end, l.stroke, l.after ? LinePlacement::After : LinePlacement::Before};
      if (l.after && l.index == n) {
        SourceDiagnostic d = SourceDiagnostic::error(
            l.span, horizontal ? "cannot place horizontal line at the 'bottom' position of the bottom border (y = " +
                                     std::to_string(l.index) + ")"
                               : "cannot place vertical line at the 'end' position of the end border (x = " +
                                     std::to_string(l.index) + ")");
        d.hints.push_back(Str(horizontal ? "set the line's position to 'top' or place it at a smaller 'y' index"
                                         : "set the line's position to 'start' or place it at a smaller 'x' index"));
        DiagnosticList list;
        list.push_back(std::move(d));
        return std::unexpected(std::move(list));
      }
      if (l.after && (!gutter || l.index + 1 == n)) {
        r.index = l.index + 1;
        r.placement = LinePlacement::Before;
      }
      auto& into = horizontal ? hlines : vlines;
      if (into.size() <= r.index) into.resize(r.index + 1);
      into[r.index].push_back(r);
    }
  }

  std::optional<ResolvedHeader> header;
  std::optional<ResolvedFooter> footer;
  for (const Group& g : groups) {
    if (!g.header) continue;
    std::size_t end = g.end;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (auto* c = std::get_if<ResolvedCell>(&entries[i]); c && i / ncols < end)
        end = std::max(end, i / ncols + c->rowspan);
    header = ResolvedHeader{gutter ? (nrows == 0 ? 0 : std::min(2 * end, 2 * nrows - 1)) : end, g.repeat};
  }
  for (const Group& g : groups) {
    if (g.header) continue;
    if (g.end != nrows) return fail(g.span, "footer must end at the last row");
    std::size_t start = *g.first;
    std::size_t track = !gutter ? start : (header && header->end == 2 * start) ? 2 * start : (start == 0 ? 0 : 2 * start - 1);
    if (header && track < header->end) return fail(g.span, "header and footer must not have common rows");
    footer = ResolvedFooter{track, g.repeat};
  }
  return resolve_grid_tracks({std::move(cols), std::move(rows)}, {std::move(col_gutter), std::move(row_gutter)},
                             std::move(vlines), std::move(hlines), header, footer, std::move(entries));
}

}  // namespace setmark
