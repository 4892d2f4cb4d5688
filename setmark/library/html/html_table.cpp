/*
 * Converts a resolved table grid into HTML elements. The flat entry list is cut into rows, the
 * footer and header rows are split off, and each group becomes tr elements whose cells go through
 * table_cell_to_html. The sections are then joined in the order head, body, foot inside one table
 * element. Entries are moved along the way, so the grid is used up.
 */
#include "library/html/html_table.hpp"

#include <string>
#include <utility>

#include "library/foundations/content_build.hpp"
#include "library/html/html_names.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark {

namespace {

using Row = std::vector<Content>;

const TableElementKind& cell_kind() {
  static const TableElementKind& k = layout_element_kind("elem:table", "cell");
  return k;
}

std::int64_t span_of(const Content& cell, std::string_view name, const StyleCascade& chain) {
  // Reads the field through the style chain, so a span set by a style rule counts; a value that is
  // not an integer is taken as 1.
  ScriptValue v = element_field_in_chain(cell_kind(), cell, *cell_kind().field(name), chain);
  return v.is<std::int64_t>() ? v.as<std::int64_t>() : 1;
}

Content element(std::string_view tag, Content body) {
  return html_elem_new(tag, {}, std::optional<Content>(std::move(body)));
}

// Each row a `tr` of its converted cells, joined.
Content rows_markup(std::vector<Row> rows, std::string_view cell_tag, const StyleCascade& chain) {
  std::vector<Content> out;
  out.reserve(rows.size());
  for (Row& row : rows) {
    std::vector<Content> cells;
    cells.reserve(row.size());
    for (Content& entry : row) cells.push_back(table_cell_to_html(cell_tag, std::move(entry), chain));
    out.push_back(element("tr", sequence_from_contents(std::move(cells))));
  }
  return sequence_from_contents(std::move(out));
}

}  // namespace

Content table_cell_to_html(std::string_view tag, Content entry, const StyleCascade& chain) {
  // An entry that is not a table cell is passed on unchanged, without a td or th around it.
  if (!cell_kind().is(entry)) return entry;
  std::int64_t colspan = span_of(entry, "colspan", chain);
  std::int64_t rowspan = span_of(entry, "rowspan", chain);
  std::vector<std::pair<Str, Str>> attrs;
  // A span of 1 is the HTML default, so the attribute is left out.
  if (colspan != 1) attrs.emplace_back(Str("colspan"), Str(std::to_string(colspan)));
  if (rowspan != 1) attrs.emplace_back(Str("rowspan"), Str(std::to_string(rowspan)));
  const ScriptValue* body = cell_kind().get(entry, "body");
  std::optional<Content> inner;
  if (body && body->is<Content>()) inner = body->as<Content>();
  Content out = html_elem_new(tag, attrs, inner);
  // Gives the new element the source position of the cell, unless it already has one.
  if (out.span.is_detached()) out.span = entry.span;
  return out;
}

Result<Content> html_table_from_grid(HtmlTableGrid grid, const StyleCascade& chain, Span span) {
  // With gutters the count includes the tracks between the columns: 3 columns and 2 gutters make
  // 5, and 5 / 2 + 1 = 3.
  std::size_t width = grid.gutter ? grid.column_count / 2 + 1 : grid.column_count;
  // A width of 0 must stop here, since the loop below advances by width and would never end.
  if (width == 0) {
    DiagnosticList list;
    list.push_back(SourceDiagnostic::error(span, "cannot write a table without columns as HTML"));
    return std::unexpected(std::move(list));
  }
  std::vector<Row> rows;
  // The last row may be short: 7 entries at width 3 give rows of 3, 3 and 1.
  for (std::size_t i = 0; i < grid.entries.size(); i += width) {
    std::size_t end = std::min(grid.entries.size(), i + width);
    rows.emplace_back(std::make_move_iterator(grid.entries.begin() + std::ptrdiff_t(i)),
                      std::make_move_iterator(grid.entries.begin() + std::ptrdiff_t(end)));
  }
  std::vector<Row> foot;
  // The footer is cut first because its start counts from the full row list, and erasing the
  // header would shift it. With 5 rows, header end 1 and footer start 4, row 4 goes to the foot,
  // row 0 to the head, and rows 1 to 3 remain.
  if (grid.footer_start && *grid.footer_start < rows.size()) {
    foot.assign(std::make_move_iterator(rows.begin() + std::ptrdiff_t(*grid.footer_start)),
                std::make_move_iterator(rows.end()));
    rows.resize(*grid.footer_start);
  }
  std::vector<Row> head;
  if (grid.header_end) {
    // Limited to the rows left after the footer cut, so no row lands in both sections.
    std::size_t e = std::min(*grid.header_end, rows.size());
    head.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.begin() + std::ptrdiff_t(e)));
    rows.erase(rows.begin(), rows.begin() + std::ptrdiff_t(e));
  }
  bool sections = grid.header_end.has_value() || grid.footer_start.has_value();
  std::optional<Content> foot_section;
  // Depends on the grid having a footer, not on rows being found, so a start past the last row
  // still yields an empty tfoot.
  if (grid.footer_start) foot_section = element("tfoot", rows_markup(std::move(foot), "td", chain));
  std::optional<Content> head_section;
  if (grid.header_end) head_section = element("thead", rows_markup(std::move(head), "th", chain));
  Content body = rows_markup(std::move(rows), "td", chain);
  // Without a header or footer the rows sit directly in the table, with no tbody.
  if (sections) body = element("tbody", std::move(body));
  std::vector<Content> parts;
  if (head_section) parts.push_back(std::move(*head_section));
  parts.push_back(std::move(body));
  if (foot_section) parts.push_back(std::move(*foot_section));
  return element("table", sequence_from_contents(std::move(parts)));
}

}  // namespace setmark
