/*
 * Converts a decoration between its struct and the dictionary that the text element's `deco` list
 * stores, and gives that list its debug text and its hash. The name under "line" decides which
 * other keys an entry has, so reading, printing and hashing look it up first. text_decorations
 * takes the list from a style chain and turns it back into structs, dropping items that do not
 * read back. Printing and hashing work on the stored dictionary itself and give a foreign item the
 * general form instead of dropping it.
 */
#include "library/text/decoration.hpp"

#include <array>
#include <string_view>

#include "library/foundations/debug_text.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/foundations/styles.hpp"
#include "library/layout/fixed_stroke.hpp"

namespace setmark {

namespace {

// Indexed by DecoLine in its declared order: writing uses the enumerator as the index and reading
// casts the index back, so both lists must change together.
constexpr std::array<std::string_view, 4> kLineNames = {"underline", "strikethrough", "overline", "highlight"};

ScriptValue abs_value(AbsLength a) { return ScriptValue(Length{a, Scalar{0.0}}); }

// Keeps the absolute part alone; an em part would be lost, which works because stored lengths are
// already absolute. None or a missing key gives nothing.
std::optional<AbsLength> value_abs(const ScriptValue* v) {
  if (!v) return std::nullopt;
  if (const Length* l = v->get_if<Length>()) return l->abs;
  return std::nullopt;
}

bool value_bool(const ScriptValue* v) { return v && v->is<bool>() && v->as<bool>(); }

}  // namespace

ScriptValue decoration_to_value(const Decoration& d) {
  Dictionary out;
  out.insert(Str("line"), ScriptValue(Str(kLineNames[std::size_t(d.line)])));
  if (d.line == DecoLine::Highlight) {
    out.insert(Str("fill"), d.fill ? paint_to_value(*d.fill) : ScriptValue());
    out.insert(Str("stroke"), sides_stroke_to_value(d.sides));
    out.insert(Str("top-edge"), d.top_edge);
    out.insert(Str("bottom-edge"), d.bottom_edge);
    out.insert(Str("radius"), corners_rel_to_value(d.radius));
  } else {
    out.insert(Str("stroke"), stroke_to_value(d.stroke));
    out.insert(Str("offset"), d.offset ? abs_value(*d.offset) : ScriptValue());
    // A strikethrough stores no "evade"; on the way back the missing key reads as false.
    if (d.line != DecoLine::Strikethrough) out.insert(Str("evade"), ScriptValue(d.evade));
    out.insert(Str("background"), ScriptValue(d.background));
  }
  out.insert(Str("extent"), abs_value(d.extent));
  return ScriptValue(std::move(out));
}

std::optional<Decoration> decoration_from_value(const ScriptValue& v) {
  const Dictionary* dict = v.get_if<Dictionary>();
  if (!dict) return std::nullopt;
  const ScriptValue* line = dict->get("line");
  const Str* name = line ? line->get_if<Str>() : nullptr;
  if (!name) return std::nullopt;
  Decoration d;
  std::size_t kind = 0;
  while (kind < kLineNames.size() && kLineNames[kind] != name->view()) ++kind;
  // An unknown name leaves the index at 4, which must not reach the cast to DecoLine.
  if (kind == kLineNames.size()) return std::nullopt;
  d.line = DecoLine(kind);
  if (d.line == DecoLine::Highlight) {
    // Missing, none and uncastable fills all leave `fill` unset, which paints nothing.
    if (const ScriptValue* f = dict->get("fill"); f && !f->is<NoneValue>())
      if (auto p = cast_paint(*f)) d.fill = *p;
    if (const ScriptValue* s = dict->get("stroke"))
      if (auto sides = cast_sides_stroke(*s)) d.sides = *sides;
    if (const ScriptValue* t = dict->get("top-edge")) d.top_edge = *t;
    if (const ScriptValue* b = dict->get("bottom-edge")) d.bottom_edge = *b;
    if (const ScriptValue* r = dict->get("radius"))
      if (auto corners = cast_rel_corners(*r)) d.radius = *corners;
  } else {
    if (const ScriptValue* s = dict->get("stroke"))
      if (const Stroke* stroke = value_as_stroke(*s)) d.stroke = *stroke;
    d.offset = value_abs(dict->get("offset"));
    d.evade = value_bool(dict->get("evade"));
    d.background = value_bool(dict->get("background"));
  }
  d.extent = value_abs(dict->get("extent")).value_or(AbsLength{});
  return d;
}

namespace {

// Same order as kLineNames, since the index that line_kind finds there picks the name here.
constexpr std::array<std::string_view, 4> kLineForms = {"Underline", "Strikethrough", "Overline", "Highlight"};

// The line kind of a stored decoration, or nothing for another value.
std::optional<std::size_t> line_kind(const Dictionary& d) {
  const ScriptValue* line = d.get("line");
  const Str* name = line ? line->get_if<Str>() : nullptr;
  if (!name) return std::nullopt;
  for (std::size_t k = 0; k < kLineNames.size(); ++k)
    if (kLineNames[k] == name->view()) return k;
  return std::nullopt;
}

}  // namespace

void debug_decoration_list(const ScriptValue& v, std::string& out) {
  debug_list_with(v, out, [](const ScriptValue& item, std::string& o) {
    const Dictionary* d = item.get_if<Dictionary>();
    std::optional<std::size_t> kind = d ? line_kind(*d) : std::nullopt;
    if (!kind) {
      o += debug_format_script_value(item);
      return;
    }
    o += "Decoration(line: ";
    o += kLineForms[*kind];
    o += '(';
    bool first = true;
    for (const DictEntry& e : *d) {
      // Both keys are printed outside the inner parentheses: the line as the form's name, the
      // extent after them.
      if (e.key.view() == "line" || e.key.view() == "extent") continue;
      if (!first) o += ", ";
      first = false;
      o += e.key.view();
      o += ": ";
      o += debug_format_script_value(e.value);
    }
    o += "), extent: ";
    const ScriptValue* extent = d->get("extent");
    o += extent ? debug_format_script_value(*extent) : std::string("0pt");
    o += ')';
  });
}

void hash_decoration_list(const ScriptValue& v, Hasher128& h) {
  hash_list_with(v, h, [](const ScriptValue& item, Hasher128& hh) {
    const Dictionary* d = item.get_if<Dictionary>();
    std::optional<std::size_t> kind = d ? line_kind(*d) : std::nullopt;
    if (!kind) {
      // Line kinds are 0 to 3, so -1 keeps a foreign item apart from a decoration.
      hh.write_kind(-1);
      hash_script_value(item, hh);
      return;
    }
    hh.write_kind(std::int64_t(*kind));
    // Keys are not hashed; the line kind written before tells which values follow.
    for (const DictEntry& e : *d)
      if (e.key.view() != "line" && e.key.view() != "extent") hash_script_value(e.value, hh);
    if (const ScriptValue* extent = d->get("extent")) hash_script_value(*extent, hh);
  });
}

std::vector<Decoration> text_decorations(const StyleCascade& chain) {
  const TableElementKind& text = *table_element_kind("global", "text");
  // Looked up on the first call and kept, as a field's index does not change while the program
  // runs.
  static const std::uint8_t deco = *text.field("deco");
  ScriptValue list = text.in_chain(deco, chain);
  std::vector<Decoration> out;
  if (const Array* items = list.get_if<Array>())
    for (const ScriptValue& item : *items)
      if (auto d = decoration_from_value(item)) out.push_back(std::move(*d));
  return out;
}

}  // namespace setmark
