/*
 * Renders field values as debug text, appending to the string the caller passes in. The per-cell
 * forms share debug_per_cell and differ only in the item printer they hand it; the two child lists
 * share content_item and differ in its flag. The smaller forms nest one printer inside a None or
 * Auto helper.
 */
#include "library/layout/field_forms.hpp"

#include <array>
#include <cctype>

#include "library/foundations/debug_text.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/relative_text.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/foundations/sides.hpp"
#include "library/layout/element_getters.hpp"
#include "library/visualize/stroke_casts.hpp"

namespace setmark {

namespace {

std::string text_of(const ScriptValue& v) { return debug_format_script_value(v); }

// A function is printed as a value and not called, an array prints each element with item, and any
// other value counts as one setting for all cells.
void debug_per_cell(const ScriptValue& v, std::string& out, void (*item)(const ScriptValue&, std::string&)) {
  if (v.is<Function>()) {
    out += "Func(" + text_of(v) + ")";
  } else if (v.is<Array>()) {
    out += "Array(";
    debug_bracketed(v, out, item);
    out += ")";
  } else {
    out += "Value(";
    item(v, out);
    out += ")";
  }
}

void align_item(const ScriptValue& v, std::string& out) { debug_auto_or(v, out); }

void content_item(const ScriptValue& v, std::string& out, bool child) {
  // Looked up once, on the first call. Grid and table kinds alternate, so is(i) takes an even
  // index and tests i and i + 1: is(4) matches the hline of either element. A null entry matches
  // nothing.
  static const TableElementKind* kinds[] = {
      table_element_kind("elem:grid", "header"), table_element_kind("elem:table", "header"),
      table_element_kind("elem:grid", "footer"), table_element_kind("elem:table", "footer"),
      table_element_kind("elem:grid", "hline"),  table_element_kind("elem:table", "hline"),
      table_element_kind("elem:grid", "vline"),  table_element_kind("elem:table", "vline")};
  std::string text = text_of(v);
  if (!v.is<Content>()) {
    out += text;
    return;
  }
  const Content& c = v.as<Content>();
  auto is = [&](std::size_t i) { return (kinds[i] && kinds[i]->is(c)) || (kinds[i + 1] && kinds[i + 1]->is(c)); };
  // Headers and footers are singled out only among direct children, and they go without the Item
  // wrapper that lines and cells get there.
  if (child && is(0)) {
    out += "Header(" + text + ")";
    return;
  }
  if (child && is(2)) {
    out += "Footer(" + text + ")";
    return;
  }
  std::string item = is(4) ? "HLine(" + text + ")" : is(6) ? "VLine(" + text + ")" : "Cell(" + text + ")";
  out += child ? "Item(" + item + ")" : item;
}

}  // namespace

void debug_track_sizings(const ScriptValue& v, std::string& out) {
  out += "TrackSizings(";
  debug_bracketed(v, out, debug_track_size);
  out += ")";
}

void debug_celled_fill(const ScriptValue& v, std::string& out) { debug_per_cell(v, out, debug_none_or); }
void debug_celled_align(const ScriptValue& v, std::string& out) { debug_per_cell(v, out, align_item); }
void debug_celled_stroke(const ScriptValue& v, std::string& out) { debug_per_cell(v, out, debug_sides_stroke_value); }
void debug_celled_inset(const ScriptValue& v, std::string& out) { debug_per_cell(v, out, debug_sides_rel_value); }

void debug_grid_children(const ScriptValue& v, std::string& out) {
  debug_bracketed(v, out, [](const ScriptValue& c, std::string& o) { content_item(c, o, true); });
}
void debug_grid_items(const ScriptValue& v, std::string& out) {
  debug_bracketed(v, out, [](const ScriptValue& c, std::string& o) { content_item(c, o, false); });
}

void debug_auto_index(const ScriptValue& v, std::string& out) { debug_auto_or(v, out); }

void debug_line_position(const ScriptValue& v, std::string& out) {
  std::string name = repr_value(v);
  // The cast matters because toupper is undefined for negative char values; the empty check keeps
  // name[0] valid.
  if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
  out += name;
}

// Auto is peeled off before None, so none comes out as Custom(None) and stays distinct from Auto.
void debug_cell_fill(const ScriptValue& v, std::string& out) { debug_auto_or_with(v, out, debug_none_or); }
void debug_cell_inset(const ScriptValue& v, std::string& out) { debug_auto_or_with(v, out, debug_sides_rel_value); }

void debug_spacing(const ScriptValue& v, std::string& out) { debug_track_size(v, out); }

void debug_stack_spacing(const ScriptValue& v, std::string& out) { debug_none_or_with(v, out, debug_spacing); }

void debug_stack_children(const ScriptValue& v, std::string& out) {
  // Children mix content and bare spacings; only content is printed by its own text, the rest as
  // track sizes.
  debug_bracketed(v, out, [](const ScriptValue& c, std::string& o) {
    if (c.is<Content>())
      o += text_of(c);
    else
      debug_spacing(c, o);
  });
}

void debug_direction(const ScriptValue& v, std::string& out) {
  // A value that does not cast to a direction still prints, as its plain debug text.
  auto d = cast_direction(v);
  if (!d) {
    out += text_of(v);
    return;
  }
  std::string name(direction_name(*d));
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  out += name;
}

}  // namespace setmark
