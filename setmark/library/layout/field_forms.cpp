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

// Lengths, ratios and relative lengths in the element debug form of relative lengths.
std::string rel_text(const ScriptValue& v) {
  if (v.is<Length>() || v.is<Ratio>() || v.is<Relative>()) {
    if (auto r = cast_relative(v)) return debug_relative(*r);
  }
  return text_of(v);
}

template <class F>
void list_of(const ScriptValue& v, std::string& out, F each) {
  out += "[";
  if (const Array* a = v.get_if<Array>()) {
    bool first = true;
    for (const ScriptValue& item : *a) {
      if (!first) out += ", ";
      first = false;
      each(item, out);
    }
  }
  out += "]";
}

// Four side texts, each "None" when unset: one splat when all agree.
void sides_text(const std::array<std::string, 4>& sides, std::string& out) {
  if (sides[0] == sides[1] && sides[1] == sides[2] && sides[2] == sides[3]) {
    out += "Sides::splat(" + sides[0] + ")";
    return;
  }
  out += "Sides { left: " + sides[0] + ", top: " + sides[1] + ", right: " + sides[2] + ", bottom: " + sides[3] + " }";
}

void per_cell(const ScriptValue& v, std::string& out, void (*item)(const ScriptValue&, std::string&)) {
  if (v.is<Function>()) {
    out += "Func(" + text_of(v) + ")";
  } else if (v.is<Array>()) {
    out += "Array(";
    list_of(v, out, item);
    out += ")";
  } else {
    out += "Value(";
    item(v, out);
    out += ")";
  }
}

void fill_item(const ScriptValue& v, std::string& out) {
  if (v.is<NoneValue>())
    out += "None";
  else
    out += "Some(" + text_of(v) + ")";
}

void align_item(const ScriptValue& v, std::string& out) { debug_auto_or(v, out); }

void content_item(const ScriptValue& v, std::string& out, bool child) {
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
  list_of(v, out, [](const ScriptValue& t, std::string& o) {
    if (t.is<AutoValue>())
      o += "Auto";
    else if (t.is<Fraction>())
      o += "Fr(" + text_of(t) + ")";
    else
      o += "Rel(" + rel_text(t) + ")";
  });
  out += ")";
}

void debug_celled_fill(const ScriptValue& v, std::string& out) { per_cell(v, out, fill_item); }
void debug_celled_align(const ScriptValue& v, std::string& out) { per_cell(v, out, align_item); }
void debug_celled_stroke(const ScriptValue& v, std::string& out) { per_cell(v, out, debug_sides_stroke_value); }
void debug_celled_inset(const ScriptValue& v, std::string& out) { per_cell(v, out, debug_sides_rel_value); }

void debug_grid_children(const ScriptValue& v, std::string& out) {
  list_of(v, out, [](const ScriptValue& c, std::string& o) { content_item(c, o, true); });
}
void debug_grid_items(const ScriptValue& v, std::string& out) {
  list_of(v, out, [](const ScriptValue& c, std::string& o) { content_item(c, o, false); });
}

void debug_auto_index(const ScriptValue& v, std::string& out) { debug_auto_or(v, out); }

void debug_none_or(const ScriptValue& v, std::string& out) {
  if (v.is<NoneValue>())
    out += "None";
  else
    out += "Some(" + text_of(v) + ")";
}

void debug_line_position(const ScriptValue& v, std::string& out) {
  std::string name = repr_value(v);
  if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
  out += name;
}

void debug_cell_fill(const ScriptValue& v, std::string& out) {
  if (v.is<AutoValue>()) {
    out += "Auto";
    return;
  }
  out += "Custom(";
  fill_item(v, out);
  out += ")";
}

void debug_auto_or(const ScriptValue& v, std::string& out) {
  if (v.is<AutoValue>())
    out += "Auto";
  else
    out += "Custom(" + text_of(v) + ")";
}

void debug_cell_inset(const ScriptValue& v, std::string& out) {
  if (v.is<AutoValue>()) {
    out += "Auto";
    return;
  }
  out += "Custom(";
  debug_sides_rel_value(v, out);
  out += ")";
}

void debug_sides_rel_value(const ScriptValue& v, std::string& out) {
  auto sides = cast_rel_sides(v);
  if (!sides) {
    out += text_of(v);
    return;
  }
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < 4; ++i)
    texts[i] = (*sides)[i] ? "Some(" + debug_relative(*(*sides)[i]) + ")" : "None";
  sides_text(texts, out);
}

void debug_sides_stroke_value(const ScriptValue& v, std::string& out) {
  auto sides = v.is<Dictionary>() && v.as<Dictionary>().empty() ? CastResult<Sides<OptStroke>>(Sides<OptStroke>{})
                                                                  : cast_sides_stroke(v);
  if (!sides) {
    out += text_of(v);
    return;
  }
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& side = (*sides)[i];
    if (!side)
      texts[i] = "None";
    else if (!side->has_value())
      texts[i] = "Some(None)";
    else
      texts[i] = "Some(Some(" + text_of(stroke_to_value(**side)) + "))";
  }
  sides_text(texts, out);
}

void debug_spacing(const ScriptValue& v, std::string& out) {
  out += v.is<Fraction>() ? "Fr(" + text_of(v) + ")" : "Rel(" + rel_text(v) + ")";
}

void debug_stack_spacing(const ScriptValue& v, std::string& out) {
  if (v.is<NoneValue>()) {
    out += "None";
    return;
  }
  out += "Some(";
  debug_spacing(v, out);
  out += ")";
}

void debug_stack_children(const ScriptValue& v, std::string& out) {
  list_of(v, out, [](const ScriptValue& c, std::string& o) {
    if (c.is<Content>())
      o += text_of(c);
    else
      debug_spacing(c, o);
  });
}

void debug_relative_value(const ScriptValue& v, std::string& out) { out += rel_text(v); }

void debug_direction(const ScriptValue& v, std::string& out) {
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
