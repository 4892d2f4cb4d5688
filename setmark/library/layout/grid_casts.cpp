/*
 * Turns script values into the parts that grids and tables accept. Content is sorted by its
 * element's owner and name: a part that does not belong is refused with a message, a fitting part
 * passes unchanged, and other content becomes the body of a new cell. Grids and tables run through
 * the same functions, told apart by a Family constant. Besides this, track sizes are turned into
 * an array of script values, and content is tested for being a grid's cell or line.
 */
#include "library/layout/grid_casts.hpp"

#include "library/foundations/value_cast.hpp"

#include <span>

#include "library/foundations/content_cast.hpp"
#include "library/foundations/definition_catalogue.hpp"
#include "library/foundations/element_table.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// One row of a refusal list: the owner and name pick the element, the text is the error, and an
// empty hint means that none is given.
struct Refused {
  std::string_view owner, name, text, hint;
};

// Inside headers and footers, and among the children: the other family's parts.
constexpr Refused kGridItemRefusals[] = {
    {"elem:grid", "header", "cannot place a grid header within another header or footer", ""},
    {"elem:table", "header", "cannot place a table header within another header or footer", ""},
    {"elem:grid", "footer", "cannot place a grid footer within another footer or header", ""},
    {"elem:table", "footer", "cannot place a table footer within another footer or header", ""},
    {"elem:table", "cell", "cannot use `table.cell` as a grid cell", "use `grid.cell` instead"},
    {"elem:table", "hline", "cannot use `table.hline` as a grid line", "use `grid.hline` instead"},
    {"elem:table", "vline", "cannot use `table.vline` as a grid line", "use `grid.vline` instead"},
};
// Mirrors the grid's list: headers and footers of both families are refused, but cells and lines
// only when they come from the grid.
constexpr Refused kTableItemRefusals[] = {
    {"elem:grid", "header", "cannot place a grid header within another header or footer", ""},
    {"elem:table", "header", "cannot place a table header within another header or footer", ""},
    {"elem:grid", "footer", "cannot place a grid footer within another footer or header", ""},
    {"elem:table", "footer", "cannot place a table footer within another footer or header", ""},
    {"elem:grid", "cell", "cannot use `grid.cell` as a table cell", "use `table.cell` instead"},
    {"elem:grid", "hline", "cannot use `grid.hline` as a table line", "use `table.hline` instead"},
    {"elem:grid", "vline", "cannot use `grid.vline` as a table line", "use `table.vline` instead"},
};
// Among the children only: the other family's header and footer.
constexpr Refused kGridChildRefusals[] = {
    {"elem:table", "header", "cannot use `table.header` as a grid header", "use `grid.header` instead"},
    {"elem:table", "footer", "cannot use `table.footer` as a grid footer", "use `grid.footer` instead"},
};
// Searched before the item list, which also names these two elements. A `grid.header` directly
// among a table's children thus gets the message with a hint, not the one about nested headers.
constexpr Refused kTableChildRefusals[] = {
    {"elem:grid", "header", "cannot use `grid.header` as a table header", "use `table.header` instead"},
    {"elem:grid", "footer", "cannot use `grid.footer` as a table footer", "use `table.footer` instead"},
};

// What sets grids and tables apart for the functions below. The spans only view the lists above,
// which live as long as the program.
struct Family {
  std::string_view owner;  // "elem:grid" or "elem:table"
  std::span<const Refused> item_refusals, child_refusals;
};
constexpr Family kGrid{"elem:grid", kGridItemRefusals, kGridChildRefusals};
constexpr Family kTable{"elem:table", kTableItemRefusals, kTableChildRefusals};

// The catalogue owner and name of table-described content, or empty.
std::pair<std::string_view, std::string_view> kind_of(const Content& c) {
  // Other content gives an empty pair, which matches no refusal and no owner, so item_of wraps it
  // in a cell.
  const TableElementKind* kind = table_element_kind_of(c);
  if (!kind) return {};
  const CatalogueEntry& e = element_catalogue()[kind->index];
  return {e.owner, e.name};
}

// Null means not refused; otherwise the row found, which the caller may keep since the lists are
// constants.
const Refused* refused(std::pair<std::string_view, std::string_view> kind, std::span<const Refused> table) {
  for (const Refused& r : table)
    if (r.owner == kind.first && r.name == kind.second) return &r;
  return nullptr;
}

std::unexpected<HintedMessage> refusal(const Refused& r) {
  HintedMessage m{CowString(r.text), {}};
  if (!r.hint.empty()) m.hints.push_back(CowString(r.hint));
  return std::unexpected(std::move(m));
}

// Sorts what may stand in a header or footer, and what child_of passes on. The kind is read before
// the content is moved away. Refusals come first: a header or footer of the same family would
// otherwise be wrapped in a cell like ordinary content.
CastResult<ScriptValue> item_of(const Family& f, Content c) {
  auto kind = kind_of(c);
  if (const Refused* r = refused(kind, f.item_refusals)) return refusal(*r);
  if (kind.first == f.owner && (kind.second == "cell" || kind.second == "hline" || kind.second == "vline"))
    return ScriptValue(std::move(c));
  // Anything neither refused nor already a cell or line becomes the body of a new cell of this
  // family.
  const TableElementKind* cell = table_element_kind(f.owner, "cell");
  // The kind looked up here is fixed by the family and not by the value being cast, so its absence
  // is thrown as a fatal error and not returned as a cast error.
  if (!cell) throw FatalError("the cell has no element table");
  return ScriptValue(cell->make({{"body", ScriptValue(std::move(c))}}));
}

// Sorts the direct children, where the family's own header and footer are allowed. They must be
// let through before item_of, whose list refuses them: `grid.header` passes here for a grid, while
// `table.header` has already been refused above it.
CastResult<ScriptValue> child_of(const Family& f, Content c) {
  auto kind = kind_of(c);
  if (const Refused* r = refused(kind, f.child_refusals)) return refusal(*r);
  if (kind.first == f.owner && (kind.second == "header" || kind.second == "footer")) return ScriptValue(std::move(c));
  return item_of(f, std::move(c));
}

}  // namespace

CastResult<ScriptValue> cast_grid_item(ScriptValue v) {
  return cast_content_then(std::move(v), [](Content c) { return item_of(kGrid, std::move(c)); });
}

CastResult<ScriptValue> cast_grid_child(ScriptValue v) {
  return cast_content_then(std::move(v), [](Content c) { return child_of(kGrid, std::move(c)); });
}

CastResult<ScriptValue> cast_table_item(ScriptValue v) {
  return cast_content_then(std::move(v), [](Content c) { return item_of(kTable, std::move(c)); });
}

// The table's counterpart of cast_grid_child: headers and footers of the table itself pass here,
// unlike in cast_table_item.
CastResult<ScriptValue> cast_table_entry(ScriptValue v) {
  return cast_content_then(std::move(v), [](Content c) { return child_of(kTable, std::move(c)); });
}

// Gives one array element per track in the same order, and an empty array for no tracks. An error
// from reading the sizes is handed on unchanged.
CastResult<ScriptValue> cast_track_list_field(ScriptValue v) {
  auto tracks = cast_track_sizes(std::move(v));
  if (!tracks) return std::unexpected(std::move(tracks.error()));
  Array out;
  out.reserve(tracks->size());
  for (const TrackSize& t : *tracks) {
    // There is no default case, so a new track kind needs a case here; without one its track would
    // drop out and later tracks would move up.
    switch (t.kind) {
      case TrackSize::Kind::Auto:
        out.push_back(ScriptValue::auto_());
        break;
      case TrackSize::Kind::Relative:
        out.push_back(ScriptValue(t.rel));
        break;
      case TrackSize::Kind::Fraction:
        out.push_back(ScriptValue(Fraction{Scalar(t.fr)}));
        break;
    }
  }
  return ScriptValue(std::move(out));
}

namespace {
// Named arrays because they serve as template arguments below, where a string literal is not
// allowed.
constexpr char kGridOwner[] = "elem:grid", kCellName[] = "cell", kHlineName[] = "hline", kVlineName[] = "vline";
}  // namespace

// The kind is looked up under the grid's owner, so `table.cell` is a different kind from the one
// tested for here.
KindTest content_try_into_grid_cell(Content c) { return content_try_into(cached_element_kind<kGridOwner, kCellName>(), std::move(c)); }
KindTest content_try_into_grid_horizontal_line(Content c) {
  return content_try_into(cached_element_kind<kGridOwner, kHlineName>(), std::move(c));
}
KindTest content_try_into_grid_vertical_line(Content c) {
  return content_try_into(cached_element_kind<kGridOwner, kVlineName>(), std::move(c));
}

}  // namespace setmark
