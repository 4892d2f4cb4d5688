// The children of grids and tables and of their headers and footers: the family's own
// cells and lines are taken, other content becomes a cell of the family; the other
// family's parts are refused with a pointer to the family's own.
#pragma once
#include "library/foundations/casts.hpp"
#include "library/foundations/content_cast.hpp"

namespace setmark {

// A child of a grid header or footer (or a grid): a cell, hline or vline; other content
// is wrapped into a new `grid.cell`.
CastResult<ScriptValue> cast_grid_item(ScriptValue v);
// A child of a grid: also a grid header or footer.
CastResult<ScriptValue> cast_grid_child(ScriptValue v);
// The same for tables.
CastResult<ScriptValue> cast_table_item(ScriptValue v);
CastResult<ScriptValue> cast_table_entry(ScriptValue v);

CastResult<ScriptValue> cast_track_list_field(ScriptValue v);            // track sizes, as an array (n: n autos)

// Kind tests of grid children: the same handle when the content is of the kind.
KindTest content_try_into_grid_cell(Content c);
KindTest content_try_into_grid_horizontal_line(Content c);
KindTest content_try_into_grid_vertical_line(Content c);

}  // namespace setmark
