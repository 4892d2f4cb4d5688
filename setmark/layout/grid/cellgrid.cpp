// The cells of a grid or table element placed into a cell grid: cells in the order
// written, automatically row by row or at their given column and row, with their spans;
// free positions become empty cells; lines, header and footer by the rows they take.
#include "layout/grid/cellgrid.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "layout/flow/flow_internal.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/show_recipe.hpp"
#include "library/foundations/sides.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/cast_layout.hpp"
#include "library/layout/container.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"
#include "library/visualize/stroke_casts.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// The cell fields by id (the grid and table cells share their field order).
struct CellFields {
  std::uint8_t x, y, colspan, rowspan, fill, align, inset, stroke, breakable;
};

struct Kinds {
  CellFields cf;
  const TableElementKind* grid;
  const TableElementKind* cell;
  const TableElementKind* hline;
  const TableElementKind* vline;
  const TableElementKind* header;
  const TableElementKind* footer;
};

Kinds kinds_of(bool table) {
  std::string_view owner = table ? "elem:table" : "elem:grid";
  const TableElementKind& cell = layout_element_kind(owner, "cell");
  auto id = [&](std::string_view name) { return *cell.field(name); };
  CellFields cf{id("x"),    id("y"),     id("colspan"), id("rowspan"),  id("fill"),
                id("align"), id("inset"), id("stroke"),  id("breakable")};
  return {cf, &layout_element_kind("global", table ? "table" : "grid"), &cell,
          &layout_element_kind(owner, "hline"),  &layout_element_kind(owner, "vline"),
          &layout_element_kind(owner, "header"), &layout_element_kind(owner, "footer")};
}

ScriptValue field_of(const TableElementKind& k, const Content& c, std::string_view name, const StyleCascade& styles) {
  return element_field_in_chain(k, c, *k.field(name), styles);
}
ScriptValue field_of(const TableElementKind& k, const Content& c, std::uint8_t id, const StyleCascade& styles) {
  return element_field_in_chain(k, c, id, styles);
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

std::unexpected<DiagnosticList> fail_hinted(Span span, std::string message, std::string_view hint = {}) {
  SourceDiagnostic d = SourceDiagnostic::error(span, message);
  if (!hint.empty()) d.hints.push_back(Str(hint));
  return fail(std::move(d));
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

std::optional<Paint> paint_of(const ScriptValue& v) {
  if (v.is<NoneValue>() || v.is<AutoValue>()) return std::nullopt;
  auto p = cast_paint(v);
  if (!p) return std::nullopt;
  return *p;
}

ScriptValue paint_value(const std::optional<Paint>& p) {
  if (!p) return ScriptValue(NoneValue{});
  return std::visit([](const auto& v) { return ScriptValue(v); }, *p);
}

Sides<OptStroke> sides_of(const ScriptValue& v) {
  // None sets every side to no stroke.
  if (v.is<NoneValue>()) return Sides<OptStroke>{OptStroke{}, OptStroke{}, OptStroke{}, OptStroke{}};
  if (v.is<AutoValue>() || v.is<Function>() || v.is<Array>()) return {};
  if (const Dictionary* d = v.get_if<Dictionary>(); d && d->empty()) return {};
  auto sides = cast_sides_stroke(v);
  return sides ? std::move(*sides) : Sides<OptStroke>{};
}

template <class T>
bool mul_over(T a, T b, T& out) { return __builtin_mul_overflow(a, b, &out); }
template <class T>
bool add_over(T a, T b, T& out) { return __builtin_add_overflow(a, b, &out); }

struct PendingLine {
  std::size_t index = 0;
  std::size_t start = 0;
  std::optional<std::size_t> end;
  SharedStroke stroke;
  bool after = false;
  Span span = Span::detached();
  bool auto_placed = false;
};

struct HeaderFooterGroup {
  bool header = true;
  Span span = Span::detached();
  bool repeat = true;
  std::optional<std::size_t> range_start;
  std::size_t range_end = 0;
  std::size_t top_lines_start = 0;
  std::optional<std::size_t> top_lines_end;
  bool needs_empty_row = true;
};

struct HeaderRecord {
  std::size_t end = 0;  // content rows
  bool repeat = true;
};
struct FooterRecord {
  std::size_t start = 0, end = 0;
  Span span = Span::detached();
  bool repeat = true;
};

// The grid-level settings at one cell: fill, alignment, inset and resolved strokes.
struct GridLevel {
  std::optional<Paint> fill;
  std::optional<Alignment> align;
  Sides<Relative> inset{};
  Sides<OptStroke> stroke{};
  std::array<SharedStroke, 4> shared{};
};

class Resolver {
 public:
  Resolver(const Content& element, EngineContext& engine, const Locator& locator, const StyleCascade& styles,
           bool table)
      : element_(element), engine_(engine), styles_(styles), table_(table), k_(kinds_of(table)),
        split_(locator_new(locator)) {}

  Result<ResolvedGrid> run();

 private:
  std::string_view noun() const { return table_ ? "table" : "grid"; }
  bool absent(std::size_t i) const { return i >= working_.size() || !working_[i]; }
  std::size_t ceil_rows(std::size_t i) const { return (i + columns_ - 1) / columns_; }

  Result<void> check_cell_limit(std::size_t positions, Span span) const {
    if (positions > kGridMaxCells)
      return fail_hinted(span, fmt::format("a {} can have at most {} cells", noun(), kGridMaxCells),
                         "split the content into several grids or tables");
    return {};
  }
  Result<void> grow(std::size_t length, Span span) {
    if (auto r = check_cell_limit(length, span); !r) return r;
    if (working_.size() < length) working_.resize(length);
    return {};
  }

  Result<std::size_t> resolve_cell_position(std::optional<std::size_t> x, std::optional<std::size_t> y,
                                            std::size_t colspan, std::size_t rowspan, Span span);
  Result<void> place_cell(const Content& cell);
  Result<void> take_line(const Content& line, bool horizontal);
  Result<void> take_items(const ScriptValue& items);
  Result<void> open_group(const Content& group, bool header);
  Result<void> close_group();
  Result<GridLevel> grid_level(std::size_t x, std::size_t y);
  Result<ResolvedCell> resolve_cell(Content cell, std::size_t x, std::size_t y, bool breakable, Locator locator);
  bool default_breakable(std::size_t y, std::size_t rowspan) const;
  Result<void> complete();
  Result<void> place_lines(std::vector<std::vector<ResolvedLine>>& hlines,
                           std::vector<std::vector<ResolvedLine>>& vlines) const;

  const Content& element_;
  EngineContext& engine_;
  const StyleCascade& styles_;
  bool table_;
  Kinds k_;
  SplitLocator split_;

  std::vector<TrackSize> cols_, rows_, col_gutter_, row_gutter_;
  ScriptValue fill_, align_, inset_, stroke_;
  std::size_t columns_ = 1;
  bool has_gutter_ = false;
  bool rtl_ = false;

  std::vector<std::optional<GridLevel>> column_levels_;
  std::vector<std::optional<GridEntry>> working_;
  std::size_t auto_index_ = 0;
  std::vector<PendingLine> hpending_, vpending_;
  std::optional<HeaderFooterGroup> group_;
  std::optional<HeaderRecord> header_;
  std::optional<FooterRecord> footer_;
  std::size_t content_rows_ = 0;
};

Result<std::size_t> Resolver::resolve_cell_position(std::optional<std::size_t> x, std::optional<std::size_t> y,
                                                    std::size_t colspan, std::size_t rowspan, Span span) {
  const std::size_t c = columns_;
  auto too_large = [&] { return fail(span, "cell position too large"); };
  if (x && *x >= c) return fail(span, fmt::format("cell could not be placed at invalid column {}", *x));
  if (x && y) {
    std::size_t pos;
    if (mul_over(*y, c, pos) || add_over(pos, *x, pos)) return too_large();
    return pos;
  }
  if (x) {
    for (std::size_t r = 0;; ++r) {
      std::size_t pos;
      if (mul_over(r, c, pos) || add_over(pos, *x, pos)) return too_large();
      if (absent(pos)) return pos;
    }
  }
  if (y) {
    std::size_t first, last;
    if (mul_over(*y, c, first) || add_over(first, c, last)) return too_large();
    for (std::size_t pos = first; pos < last; ++pos)
      if (absent(pos)) return pos;
    return fail_hinted(span, fmt::format("cell could not be placed in row {} because it was full", *y),
                       "try specifying your cells in a different order");
  }
  std::size_t pos;
  if (group_ && group_->needs_empty_row) {
    std::size_t p = ceil_rows(auto_index_) * c;
    for (pos = p;; pos += c) {
      bool empty = true;
      for (std::size_t i = pos; i < pos + c && empty; ++i) empty = absent(i);
      if (empty) break;
    }
    group_->needs_empty_row = false;
  } else {
    pos = auto_index_;
    while (!absent(pos)) ++pos;
  }
  auto_index_ = pos + (colspan == c ? colspan * rowspan : colspan);
  return pos;
}

bool Resolver::default_breakable(std::size_t y, std::size_t rowspan) const {
  auto track_at = [](const std::vector<TrackSize>& list, std::size_t i, TrackSize missing) {
    return list.empty() ? missing : list[std::min(i, list.size() - 1)];
  };
  for (std::size_t i = y; i < y + rowspan; ++i)
    if (track_at(rows_, i, TrackSize{}).kind == TrackSize::Kind::Auto) return true;
  TrackSize zero{TrackSize::Kind::Relative, Relative{}, 0};
  for (std::size_t i = y; rowspan > 1 && i < y + rowspan - 1; ++i)
    if (track_at(row_gutter_, i, zero).kind == TrackSize::Kind::Auto) return true;
  return false;
}

// The grid's settings at (x, y), in the order fill, align, inset, stroke, with the strokes
// resolved. Without a function among them they depend on the column only and are kept.
Result<GridLevel> Resolver::grid_level(std::size_t x, std::size_t y) {
  bool by_column = !fill_.is<Function>() && !align_.is<Function>() && !inset_.is<Function>() && !stroke_.is<Function>();
  if (by_column && x < column_levels_.size() && column_levels_[x]) return *column_levels_[x];
  GridLevel level;
  auto grid_fill = per_cell_at(engine_, fill_, x, y, styles_);
  if (!grid_fill) return std::unexpected(std::move(grid_fill.error()));
  // Values given directly were cast when set; a function's result takes the item cast.
  if (!grid_fill->value.is<NoneValue>() && (grid_fill->called || !grid_fill->value.is<AutoValue>())) {
    auto r = checked(*grid_fill, cast_paint_or_none(grid_fill->value));
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r) level.fill = std::move(**r);
  }
  auto grid_align = per_cell_at(engine_, align_, x, y, styles_);
  if (!grid_align) return std::unexpected(std::move(grid_align.error()));
  if (!grid_align->value.is<AutoValue>() && !(grid_align->value.is<NoneValue>() && !grid_align->called)) {
    auto r = checked(*grid_align, cast_smart_alignment(grid_align->value));
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r && !(*r)->is_auto()) level.align = *(*r)->value;
  }
  auto grid_inset = per_cell_at(engine_, inset_, x, y, styles_);
  if (!grid_inset) return std::unexpected(std::move(grid_inset.error()));
  if (grid_inset->called || (!grid_inset->value.is<NoneValue>() && !grid_inset->value.is<AutoValue>())) {
    auto r = checked(*grid_inset, cast_rel_sides(grid_inset->value));
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r) level.inset = std::move(**r);
  }
  auto grid_stroke = per_cell_at(engine_, stroke_, x, y, styles_);
  if (!grid_stroke) return std::unexpected(std::move(grid_stroke.error()));
  Sides<OptStroke> outer{};
  if (grid_stroke->called && !grid_stroke->value.is<NoneValue>()) {
    auto r = checked(*grid_stroke, cast_sides_stroke(grid_stroke->value));
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r) outer = std::move(**r);
  } else {
    outer = sides_of(grid_stroke->value);
  }
  level.stroke = resolve_sides_stroke(std::move(outer), styles_, flow::text_size_lookup);
  for (std::size_t side = 0; side < 4; ++side)
    if (level.stroke[side] && level.stroke[side]->has_value())
      level.shared[side] = std::make_shared<const Stroke>(**level.stroke[side]);
  if (by_column) {
    if (column_levels_.size() <= x) column_levels_.resize(columns_);
    column_levels_[x] = level;
  }
  return level;
}

// The cell's own fields over the grid's settings, written back into the cell so that its
// show rule and field reads see the final values.
Result<ResolvedCell> Resolver::resolve_cell(Content cell, std::size_t x, std::size_t y, bool breakable,
                                            Locator locator) {
  auto level = grid_level(x, y);
  if (!level) return std::unexpected(std::move(level.error()));
  const std::optional<Paint>& fill_at = level->fill;
  const std::optional<Alignment>& align_at = level->align;
  const Sides<Relative>& inset_at = level->inset;
  const Sides<OptStroke>& outer = level->stroke;

  const TableElementKind& ck = *k_.cell;
  ResolvedCell out;
  out.locator = std::move(locator);
  out.colspan = count_of(field_of(ck, cell, k_.cf.colspan, styles_));
  out.rowspan = count_of(field_of(ck, cell, k_.cf.rowspan, styles_));
  ScriptValue own_breakable = field_of(ck, cell, k_.cf.breakable, styles_);
  ScriptValue own_fill = field_of(ck, cell, k_.cf.fill, styles_);
  out.fill = own_fill.is<AutoValue>() ? fill_at : paint_of(own_fill);

  // Strokes: the cell's own (folded over the cell set rules) over the grid's, side by side.
  Sides<OptStroke> own = resolve_sides_stroke(sides_of(field_of(ck, cell, k_.cf.stroke, styles_)), styles_,
                                              flow::text_size_lookup);
  Sides<OptStroke> final_sides{};
  for (std::size_t side = 0; side < 4; ++side) {
    out.stroke_overridden[side] = own[side] && own[side]->has_value();
    if (own[side]) {
      if (own[side]->has_value()) {
        Stroke st = **own[side];
        if (outer[side] && outer[side]->has_value()) st = fold_stroke(std::move(st), **outer[side]);
        out.stroke[side] = std::make_shared<const Stroke>(st);
        final_sides[side] = OptStroke(std::move(st));
      } else {
        final_sides[side] = OptStroke();
      }
    } else {
      out.stroke[side] = level->shared[side];
      final_sides[side] = out.stroke[side] ? OptStroke(*out.stroke[side]) : OptStroke();
    }
  }

  ScriptValue own_align = field_of(ck, cell, k_.cf.align, styles_);
  std::optional<Alignment> cell_align;
  if (!own_align.is<AutoValue>() && is_alignment_value(own_align)) cell_align = value_as_alignment(own_align);
  std::optional<Alignment> align = combine_alignment(cell_align, align_at);

  ScriptValue own_inset = field_of(ck, cell, k_.cf.inset, styles_);
  Sides<Relative> inset = inset_at;
  if (!own_inset.is<AutoValue>()) {
    Sides<Relative> mine = value_as_rel_sides(std::move(own_inset));
    for (std::size_t side = 0; side < 4; ++side)
      if (mine[side]) inset[side] = mine[side];
  }
  out.breakable = own_breakable.is<bool>() ? own_breakable.as<bool>() : breakable;

  auto& payload = content_payload_mut_as<TableElementPayload>(cell);
  const CellFields& f = k_.cf;
  payload.set(f.x, ScriptValue(std::int64_t(x)));
  payload.set(f.y, ScriptValue(std::int64_t(y)));
  payload.set(f.fill, paint_value(out.fill));
  payload.set(f.align, align ? alignment_to_value(*align) : ScriptValue(AutoValue{}));
  payload.set(f.inset, sides_rel_to_value(inset));
  payload.set(f.stroke, sides_stroke_to_value(final_sides));
  payload.set(f.breakable, ScriptValue(out.breakable));
  out.body = std::move(cell);
  return out;
}

Result<void> Resolver::place_cell(const Content& cell) {
  const TableElementKind& ck = *k_.cell;
  std::size_t colspan = count_of(field_of(ck, cell, k_.cf.colspan, styles_));
  std::size_t rowspan = count_of(field_of(ck, cell, k_.cf.rowspan, styles_));
  auto x = index_or_auto(field_of(ck, cell, k_.cf.x, styles_));
  auto y = index_or_auto(field_of(ck, cell, k_.cf.y, styles_));
  auto pos = resolve_cell_position(x, y, colspan, rowspan, cell.span);
  if (!pos) return std::unexpected(std::move(pos.error()));
  const std::size_t c = columns_;
  std::size_t cx = *pos % c, cy = *pos / c;
  if (colspan > c - cx)
    return fail_hinted(cell.span, "cell's colspan would cause it to exceed the available column(s)",
                       "try placing the cell in another position or reducing its colspan");
  std::size_t last;
  if (mul_over(c, rowspan - 1, last) || add_over(last, *pos, last) || add_over(last, colspan - 1, last))
    return fail_hinted(cell.span, "cell would span an exceedingly large position",
                       "try reducing the cell's rowspan or colspan");
  if (auto r = check_cell_limit(last, cell.span); !r) return r;

  Locator locator = split_.next_key(u128(cell.span.raw()));
  auto resolved = resolve_cell(cell, cx, cy, default_breakable(cy, rowspan), std::move(locator));
  if (!resolved) return std::unexpected(std::move(resolved.error()));

  if (last >= working_.size()) {
    std::size_t length = (last / c + 1) * c;
    if (auto r = grow(length, cell.span); !r) return r;
  }
  if (working_[*pos])
    return fail_hinted(cell.span, fmt::format("attempted to place a second cell at column {}, row {}", cx, cy),
                       "try specifying your cells in a different order");
  working_[*pos] = GridEntry(std::move(*resolved));
  for (std::size_t dy = 0; dy < rowspan; ++dy)
    for (std::size_t dx = 0; dx < colspan; ++dx) {
      if (dx == 0 && dy == 0) continue;
      std::size_t i = *pos + dy * c + dx;
      if (working_[i])
        return fail_hinted(cell.span,
                           fmt::format("cell would span a previously placed cell at column {}, row {}", cx + dx,
                                       cy + dy),
                           "try specifying your cells in a different order or reducing the cell's rowspan or "
                           "colspan");
      working_[i] = GridEntry(GridMerged{*pos});
    }

  if (group_) {
    HeaderFooterGroup& g = *group_;
    g.range_start = std::min(g.range_start.value_or(cy), cy);
    g.range_end = std::max(g.range_end, cy + rowspan);
    if (g.needs_empty_row) {
      if (ceil_rows(auto_index_) >= *g.range_start) {
        g.needs_empty_row = false;
        if (!g.top_lines_end) g.top_lines_end = hpending_.size();
      }
    } else if (!g.top_lines_end) {
      g.top_lines_end = hpending_.size();
    }
  }
  return {};
}

Result<void> Resolver::take_line(const Content& line, bool horizontal) {
  const TableElementKind& lk = horizontal ? *k_.hline : *k_.vline;
  const std::size_t c = columns_;
  PendingLine l;
  l.span = line.span;
  auto at = index_or_auto(field_of(lk, line, horizontal ? "y" : "x", styles_));
  if (at) {
    l.index = *at;
  } else if (horizontal) {
    if (auto_index_ % c == 0 && auto_index_ + c <= working_.size()) {
      // Rows wholly covered by spans from above carry no automatic cell.
      while (auto_index_ + c <= working_.size()) {
        bool merged = true;
        for (std::size_t i = auto_index_; i < auto_index_ + c && merged; ++i)
          merged = working_[i] && std::holds_alternative<GridMerged>(*working_[i]);
        if (!merged) break;
        auto_index_ += c;
      }
    }
    l.index = ceil_rows(auto_index_);
    l.auto_placed = true;
  } else {
    bool fresh_row = group_ && group_->needs_empty_row;
    l.index = auto_index_ == 0 || fresh_row ? 0 : (auto_index_ - 1) % c + 1;
  }
  ScriptValue start = field_of(lk, line, "start", styles_);
  l.start = start.is<std::int64_t>() ? std::size_t(std::max<std::int64_t>(0, start.as<std::int64_t>())) : 0;
  l.end = index_or_auto(field_of(lk, line, "end", styles_));
  ScriptValue s = field_of(lk, line, "stroke", styles_);
  if (const Stroke* st = value_as_stroke(s))
    l.stroke = std::make_shared<const Stroke>(resolve_stroke(*st, styles_, flow::text_size_lookup));
  else if (!s.is<NoneValue>())
    l.stroke = std::make_shared<const Stroke>(resolve_stroke(Stroke{}, styles_, flow::text_size_lookup));
  Alignment pos = value_as_alignment(field_of(lk, line, "position", styles_));
  if (horizontal)
    l.after = pos.v == VAlign::Bottom;
  else
    l.after = pos.h == HAlign::End || (pos.h == HAlign::Right && !rtl_) || (pos.h == HAlign::Left && rtl_);
  if (l.end && *l.end < l.start) return fail(l.span, "line cannot end before it starts");
  (horizontal ? hpending_ : vpending_).push_back(std::move(l));
  return {};
}

Result<void> Resolver::take_items(const ScriptValue& items) {
  if (!items.is<Array>()) return {};
  for (const ScriptValue& v : items.as<Array>()) {
    if (!v.is<Content>()) continue;
    const Content& c = v.as<Content>();
    Result<void> r;
    if (k_.cell->is(c))
      r = place_cell(c);
    else if (k_.hline->is(c))
      r = take_line(c, true);
    else if (k_.vline->is(c))
      r = take_line(c, false);
    if (!r) return r;
  }
  return {};
}

Result<void> Resolver::open_group(const Content& group, bool header) {
  if (header ? header_.has_value() : footer_.has_value())
    return fail(group.span, header ? "cannot have more than one header" : "cannot have more than one footer");
  const TableElementKind& gk = header ? *k_.header : *k_.footer;
  HeaderFooterGroup g;
  g.header = header;
  g.span = group.span;
  g.repeat = value_as_bool(field_of(gk, group, "repeat", styles_));
  g.top_lines_start = hpending_.size();
  group_ = g;
  return {};
}

Result<void> Resolver::close_group() {
  HeaderFooterGroup g = *group_;
  group_.reset();
  const std::size_t c = columns_;
  if (!g.range_start) {
    // An empty group takes the next fully empty row, which completion fills.
    std::size_t r = ceil_rows(auto_index_);
    for (;; ++r) {
      bool empty = true;
      for (std::size_t i = r * c; i < (r + 1) * c && empty; ++i) empty = absent(i);
      if (empty) break;
    }
    auto_index_ = r * c;
    g.range_start = r;
    g.range_end = r + 1;
    if (working_.size() <= r * c)
      if (auto grown = grow((r + 1) * c, g.span); !grown) return grown;
  }
  if (g.header) {
    if (*g.range_start != 0)
      return fail_hinted(g.span, "header must start at the first row", "remove any rows before the header");
    header_ = HeaderRecord{g.range_end, g.repeat};
  } else {
    footer_ = FooterRecord{*g.range_start, g.range_end, g.span, g.repeat};
  }
  std::size_t e = std::min(g.top_lines_end.value_or(hpending_.size()), hpending_.size());
  for (std::size_t i = g.top_lines_start; i < e; ++i)
    if (hpending_[i].auto_placed) hpending_[i].index = *g.range_start;
  auto_index_ = std::max(auto_index_, g.range_end * c);
  return {};
}

// Every free position becomes an empty cell; spans starting in the header drag it down,
// and a footer may not cut through a span from above.
Result<void> Resolver::complete() {
  const std::size_t c = columns_;
  for (std::size_t i = 0; i < working_.size(); ++i) {
    std::size_t x = i % c, y = i / c;
    if (!working_[i]) {
      Content empty = k_.cell->make({{"body", ScriptValue(empty_content())}});
      Locator locator = split_.next_key(u128(Span::detached().raw()));
      auto cell = resolve_cell(std::move(empty), x, y, default_breakable(y, 1), std::move(locator));
      if (!cell) return std::unexpected(std::move(cell.error()));
      working_[i] = GridEntry(std::move(*cell));
    }
    const ResolvedCell* cell = std::get_if<ResolvedCell>(&*working_[i]);
    if (!cell) continue;
    std::size_t n = cell->rowspan;
    if (header_ && y < header_->end) header_->end = std::max(header_->end, y + n);
    if (footer_) {
      if (y < footer_->start && footer_->start < y + n)
        return fail_hinted(footer_->span,
                           fmt::format("footer would conflict with a cell placed before it at column {} row {}", x, y),
                           "try reducing that cell's rowspan or moving the footer");
      if (footer_->start <= y && y < footer_->end) footer_->end = std::max(footer_->end, y + n);
    }
  }
  return {};
}

Result<void> Resolver::place_lines(std::vector<std::vector<ResolvedLine>>& hlines,
                                   std::vector<std::vector<ResolvedLine>>& vlines) const {
  for (bool horizontal : {true, false}) {
    const std::size_t n = horizontal ? content_rows_ : columns_;
    for (const PendingLine& l : horizontal ? hpending_ : vpending_) {
      if (l.index > n)
        return fail(l.span, horizontal ? fmt::format("cannot place horizontal line at invalid row {}", l.index)
                                       : fmt::format("cannot place vertical line at invalid column {}", l.index));
      if (l.after && l.index == n) {
        if (horizontal)
          return fail_hinted(
              l.span,
              fmt::format("cannot place horizontal line at the 'bottom' position of the bottom border (y = {})",
                          l.index),
              "set the line's position to 'top' or place it at a smaller 'y' index");
        return fail_hinted(
            l.span,
            fmt::format("cannot place vertical line at the 'end' position of the end border (x = {})", l.index),
            "set the line's position to 'start' or place it at a smaller 'x' index");
      }
      ResolvedLine r{l.index, l.start, l.end, l.stroke, l.after ? LinePlacement::After : LinePlacement::Before};
      if (l.after && (!has_gutter_ || l.index + 1 == n)) {
        r.index = l.index + 1;
        r.placement = LinePlacement::Before;
      }
      auto& into = horizontal ? hlines : vlines;
      if (into.size() <= r.index) into.resize(r.index + 1);
      into[r.index].push_back(std::move(r));
    }
  }
  return {};
}

Result<ResolvedGrid> Resolver::run() {
  const TableElementKind& gk = *k_.grid;
  cols_ = tracks_of(field_of(gk, element_, "columns", styles_));
  rows_ = tracks_of(field_of(gk, element_, "rows", styles_));
  col_gutter_ = tracks_of(field_of(gk, element_, "column-gutter", styles_));
  row_gutter_ = tracks_of(field_of(gk, element_, "row-gutter", styles_));
  fill_ = field_of(gk, element_, "fill", styles_);
  align_ = field_of(gk, element_, "align", styles_);
  stroke_ = field_of(gk, element_, "stroke", styles_);
  inset_ = field_of(gk, element_, "inset", styles_);
  ScriptValue children = field_of(gk, element_, "children", styles_);
  rtl_ = text_dir(styles_) == Direction::Rtl;

  for (const auto* list : {&cols_, &rows_, &col_gutter_, &row_gutter_})
    if (list->size() > kGridMaxTracks)
      return fail_hinted(element_.span, fmt::format("a {} can have at most {} tracks per axis", noun(), kGridMaxTracks),
                         "split the content into several grids or tables");
  columns_ = std::max<std::size_t>(cols_.size(), 1);
  has_gutter_ = !col_gutter_.empty() || !row_gutter_.empty();

  std::size_t count = children.is<Array>() ? children.as<Array>().size() : 0;
  std::size_t reserve;
  if (add_over(count, columns_ - 1, reserve)) return fail(element_.span, "too many cells or lines were given");
  reserve = reserve / columns_ * columns_;
  working_.reserve(std::min(reserve, kGridMaxCells));

  if (children.is<Array>()) {
    for (const ScriptValue& v : children.as<Array>()) {
      if (!v.is<Content>()) continue;
      const Content& c = v.as<Content>();
      bool is_header = k_.header->is(c);
      if (is_header || k_.footer->is(c)) {
        if (auto r = open_group(c, is_header); !r) return std::unexpected(std::move(r.error()));
        const TableElementKind& group_kind = is_header ? *k_.header : *k_.footer;
        if (auto r = take_items(field_of(group_kind, c, "children", styles_)); !r)
          return std::unexpected(std::move(r.error()));
        if (auto r = close_group(); !r) return std::unexpected(std::move(r.error()));
        continue;
      }
      if (auto r = take_items(ScriptValue(Array{v})); !r) return std::unexpected(std::move(r.error()));
    }
  }

  std::size_t expected;
  if (mul_over(rows_.size(), columns_, expected)) return fail(element_.span, "too many rows were specified");
  if (expected > working_.size())
    if (auto r = grow(expected, element_.span); !r) return std::unexpected(std::move(r.error()));
  if (auto r = complete(); !r) return std::unexpected(std::move(r.error()));
  content_rows_ = working_.size() / columns_;

  std::vector<std::vector<ResolvedLine>> hlines, vlines;
  if (auto r = place_lines(hlines, vlines); !r) return std::unexpected(std::move(r.error()));

  const std::size_t rows = content_rows_;
  std::optional<ResolvedHeader> header;
  if (header_) {
    std::size_t end = !has_gutter_ ? header_->end : rows == 0 ? 0 : std::min(2 * header_->end, 2 * rows - 1);
    header = ResolvedHeader{end, header_->repeat};
  }
  std::optional<ResolvedFooter> footer;
  if (footer_) {
    if (footer_->end != rows) return fail(footer_->span, "footer must end at the last row");
    std::size_t s = footer_->start;
    std::size_t start = !has_gutter_                     ? s
                        : header && header->end == 2 * s ? 2 * s
                        : s == 0                         ? 0
                                                         : 2 * s - 1;
    if (header && start < header->end) return fail(footer_->span, "header and footer must not have common rows");
    footer = ResolvedFooter{start, footer_->repeat};
  }

  std::vector<GridEntry> entries;
  entries.reserve(working_.size());
  for (auto& e : working_) entries.push_back(std::move(*e));
  return resolve_grid_tracks({std::move(cols_), std::move(rows_)}, {std::move(col_gutter_), std::move(row_gutter_)},
                             std::move(vlines), std::move(hlines), header, footer, std::move(entries));
}

Result<ResolvedGrid> resolve(const Content& element, EngineContext& engine, const Locator& locator,
                             const StyleCascade& styles, bool table) {
  TimedScope timing(table ? "table_to_cellgrid" : "grid_to_cellgrid", element.span);
  auto r = Resolver(element, engine, locator, styles, table).run();
  // Errors raised outside the call (a function setting defined elsewhere) point back at it.
  if (!r) return std::unexpected(trace_call_errors_at(std::move(r.error()), engine, table ? "table" : "grid", element.span));
  return r;
}

}  // namespace

Result<ResolvedGrid> grid_to_resolved_grid(const Content& element, EngineContext& engine, const Locator& locator,
                                           const StyleCascade& styles) {
  return resolve(element, engine, locator, styles, false);
}

Result<ResolvedGrid> table_to_resolved_grid(const Content& element, EngineContext& engine, const Locator& locator,
                                            const StyleCascade& styles) {
  return resolve(element, engine, locator, styles, true);
}

Result<ResolvedGrid> grid_to_cellgrid(const Content& element, EngineContext& engine, const Locator& locator,
                                      const StyleCascade& styles, bool table) {
  return resolve(element, engine, locator, styles, table);
}

}  // namespace setmark
