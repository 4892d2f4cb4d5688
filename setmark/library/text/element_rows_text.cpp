// The text group: text and its settings, line breaks, smart quotes, sub- and
// superscripts, decorations, small capitals, raw text and its lines, and the kinds that
// markup makes without a binding (space, symbol, context).
#include <algorithm>
#include <cmath>

#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/element_row_values.hpp"
#include "library/foundations/raw_lines.hpp"
#include "library/layout/cast_layout.hpp"
#include "library/text/raw_highlight.hpp"
#include "library/text/smart_quotes.hpp"
#include "library/text/writing_script.hpp"
#include "library/text/cast_settings.hpp"
#include "library/text/decoration.hpp"
#include "library/visualize/shape_forms.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/style_fold.hpp"
#include "library/text/font_family_check.hpp"
#include "library/text/font_list.hpp"
#include "library/text/lang.hpp"
#include "library/text/text_fill.hpp"

namespace setmark {

namespace {

using K = ValueKind;
// Short names for the second column of the tables below. There, every Set row names a function for
// its default and every Req row has a null one, as a required field has nothing to fall back on.
constexpr FieldKind Set = FieldKind::Settable;
constexpr FieldKind Req = FieldKind::Required;
constexpr FieldKind Int = FieldKind::Internal;

AcceptedInput k(ValueKind kind) { return AcceptedInput::of_kind(kind); }
AcceptedInput lib(LibraryType t) { return AcceptedInput::of_type(library_type_record(t)); }
AcceptedInput name_value(std::string_view n, std::string_view docs = {}) {
  return AcceptedInput::of_value(str_value_from_text(n), docs);
}

// The in_ functions say what a field accepts, the d_ functions further down give its default. A
// row stores the function's address, which is a constant expression, so the tables can be
// constexpr although the values themselves are built when the function is called.
AcceptedInput in_bool() { return k(K::Bool); }
AcceptedInput in_int() { return k(K::Int); }
AcceptedInput in_str() { return k(K::Str); }
AcceptedInput in_length() { return k(K::Length); }
AcceptedInput in_ratio() { return k(K::Ratio); }
AcceptedInput in_relative() { return k(K::Relative); }
AcceptedInput in_content() { return k(K::Content); }
AcceptedInput in_dictionary() { return k(K::Dictionary); }
AcceptedInput in_array() { return k(K::Array); }
AcceptedInput in_function() { return k(K::Function); }
AcceptedInput in_any() { return AcceptedInput::any(); }
// The same three kinds that is_paint tests; a new kind of paint has to be added in both places, or
// the `fill` row would describe one set and match another.
AcceptedInput in_paint() { return accepted_union({k(K::Color), k(K::Gradient), k(K::Tiling)}); }
AcceptedInput in_paint_or_none() { return or_none(in_paint()); }
AcceptedInput in_stroke() {
  return accepted_union({k(K::Length), k(K::Color), k(K::Gradient), k(K::Tiling), k(K::Dictionary),
                         lib(LibraryType::Stroke)});
}
AcceptedInput in_stroke_or_none() { return or_none(in_stroke()); }
AcceptedInput in_stroke_or_auto() { return or_auto(in_stroke()); }
AcceptedInput in_length_or_auto() { return or_auto(in_length()); }
AcceptedInput in_font() { return accepted_union({k(K::Str), k(K::Dictionary), k(K::Array)}); }
// The `style` row has no cast function beside it, so this union is the one place in the table that
// names the accepted styles.
AcceptedInput in_style() {
  return accepted_union({name_value("normal", "The default, typically upright style."),
                         name_value("italic", "A cursive style with custom letterform."),
                         name_value("oblique", "Just a slanted version of the normal style.")});
}
// The weight names with their documentation, lightest first.
constexpr std::pair<std::string_view, std::string_view> kWeightNames[] = {
    {"thin", "Thin weight (100)."},          {"extralight", "Extra light weight (200)."},
    {"light", "Light weight (300)."},        {"regular", "Regular weight (400)."},
    {"medium", "Medium weight (500)."},      {"semibold", "Semibold weight (600)."},
    {"bold", "Bold weight (700)."},          {"extrabold", "Extrabold weight (800)."},
    {"black", "Black weight (900)."},
};
// Starts from any integer and joins the nine names one at a time, in table order. The range 100 to
// 900 is not part of the description, because c_weight clamps a number outside it instead of
// refusing it.
AcceptedInput in_weight() {
  AcceptedInput in = in_int();
  for (const auto& [name, docs] : kWeightNames) in = join_accepted_inputs(std::move(in), name_value(name, docs));
  return in;
}
AcceptedInput in_none_or_auto() { return accepted_union({k(K::None), k(K::Auto)}); }
// Shared by `text` and `highlight`, whose defaults differ (cap-height and ascender). The names
// come from describe_top_edge_input, while c_top_edge tests them with is_top_edge_name, so the two
// have to agree.
AcceptedInput in_top_edge() { return join_accepted_inputs(describe_top_edge_input(), in_length()); }
AcceptedInput in_bottom_edge() {
  return accepted_union(
      {name_value("baseline", "The baseline on which the letters rest."),
       name_value("descender", "The font's descender, which typically exceeds the depth of all glyphs."),
       name_value("bounds", "The bottom edge of the glyph's bounding box."), in_length()});
}
AcceptedInput in_str_or_none() { return or_none(in_str()); }
AcceptedInput in_str_or_auto() { return or_auto(in_str()); }
// Every direction is described as accepted, also the vertical ones; c_text_dir refuses those
// afterwards with a message of its own.
AcceptedInput in_dir() { return or_auto(lib(LibraryType::Direction)); }
AcceptedInput in_bool_or_auto() { return or_auto(in_bool()); }
AcceptedInput in_stylistic_set() { return accepted_union({k(K::None), in_int(), in_array()}); }
AcceptedInput in_number_type() { return or_auto(names_input(number_type_names())); }
AcceptedInput in_number_width() { return or_auto(names_input(number_width_names())); }
AcceptedInput in_features() { return accepted_union({in_array(), in_dictionary()}); }
AcceptedInput in_quotes() { return or_auto(accepted_union({in_str(), in_array(), in_dictionary()})); }
AcceptedInput in_radius() { return accepted_union({in_relative(), in_dictionary()}); }
AcceptedInput in_highlight_stroke() { return in_stroke_or_none(); }
AcceptedInput in_alignment() { return lib(LibraryType::Alignment); }
AcceptedInput in_syntaxes() { return accepted_union({in_str(), k(K::Bytes), in_array()}); }
AcceptedInput in_theme() { return or_auto(or_none(accepted_union({in_str(), k(K::Bytes)}))); }

ScriptValue d_font() { return str_value_from_text("libertinus serif"); }
ScriptValue d_normal() { return str_value_from_text("normal"); }
// Stored by name, as c_weight stores 400 under "regular" too, so the default and an explicit 400
// are the same value.
ScriptValue d_regular() { return str_value_from_text("regular"); }
ScriptValue d_size() { return pt_value(11); }
ScriptValue d_black() { return ScriptValue(Color{0, {0, 1, 0, 0}}); }  // luma: gray, alpha
ScriptValue d_spacing() { return relative_value(1.0, 0.0, 0.0); }
ScriptValue d_cap_height() { return str_value_from_text("cap-height"); }
ScriptValue d_baseline() { return str_value_from_text("baseline"); }
ScriptValue d_ascender() { return str_value_from_text("ascender"); }
ScriptValue d_descender() { return str_value_from_text("descender"); }
ScriptValue d_en() { return str_value_from_text("en"); }
// All four costs at 100%. The keys must be those that c_costs checks. A rule may leave keys out,
// and f_per_key then takes them from the outer value, so a key missing here could stay missing to
// the end.
ScriptValue d_costs() {
  Dictionary d;
  for (std::string_view n : {"hyphenation", "runt", "widow", "orphan"}) d.insert(Str(n), ScriptValue(Ratio{Scalar{1.0}}));
  return ScriptValue(std::move(d));
}
ScriptValue d_empty_array() { return ScriptValue(Array{}); }
ScriptValue d_empty_dict() { return ScriptValue(Dictionary{}); }
// Positive shifts go down and negative ones up: a synthesized subscript is lowered by 0.2em, a
// superscript raised by 0.5em, and both use 0.6em as their size.
ScriptValue d_em_0_2() { return em_value(0.2); }
ScriptValue d_em_minus_0_5() { return em_value(-0.5); }
ScriptValue d_em_0_6() { return em_value(0.6); }
ScriptValue d_highlight_fill() { return ScriptValue(Color{3, {1.0f, 0.99215686f, 0.06666667f, 0.6313726f}}); }
// A highlight's border: none on every side; its corners: 0pt each.
ScriptValue d_no_sides() { return ScriptValue::none(); }
// One zero stands for all corners, since `radius` takes a single relative length as well as a
// dictionary.
ScriptValue d_corners_0pt() { return relative_value(0.0, 0.0, 0.0); }
ScriptValue d_start() { return alignment_to_value(Alignment::horizontal(HAlign::Start)); }
ScriptValue d_int_2() { return ScriptValue(std::int64_t(2)); }

// Named by the `size` row, as is_paint is by `fill`. Calls such as text(18pt) or text(blue) give
// no field name, so the kind of the value has to tell the field; no value is both a length and a
// paint.
bool is_length(const ScriptValue& v) { return v.is<Length>(); }
bool is_paint(const ScriptValue& v) { return v.is<Color>() || v.is<Gradient>() || v.is<Tiling>(); }

// Casts that check more than the kinds; the value is stored as given.
// Weights are clamped into 100..900; a named weight is stored (and read back) by name.
// The four costs, each a ratio when given; no other key.
CastResult<ScriptValue> c_costs(ScriptValue v) {
  if (!v.is<Dictionary>()) return std::unexpected(cast_mismatch_error(in_dictionary(), v));
  static const std::vector<std::string_view> kKeys{"hyphenation", "runt", "widow", "orphan"};
  // A copy is emptied key by key while `v` stays whole to be returned. What is left in the copy
  // after the loop is an unknown key: (widow: 50%, wide: 1) gets through the loop with `wide` left
  // over and is then refused.
  Dictionary rest = v.as<Dictionary>();
  for (std::string_view key : kKeys) {
    // A missing cost is no error. The dictionary is stored with its gaps, even empty, and
    // f_per_key fills them from the outer value.
    if (!dict_contains_key(rest, key)) continue;
    auto given = dict_remove(rest, key);
    if (!given) return std::unexpected(std::move(given.error()));
    // A bare number is refused here: `widow: 2` is an integer, `widow: 200%` a ratio.
    if (!given->is<Ratio>()) return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Ratio), *given));
  }
  if (auto left = dict_reject_leftover_keys(rest, &kKeys); !left) return std::unexpected(std::move(left.error()));
  return v;
}

// Gives each weight one stored form: a multiple of 100 becomes its name, another number in range
// stays a number, and a name is kept. So 700 and "bold" are stored alike, while 450 stays 450.
CastResult<ScriptValue> c_weight(ScriptValue v) {
  if (const auto* i = v.get_if<std::int64_t>()) {
    // Clamping comes first because it also bounds the index in the next step. 20 becomes 100 and
    // 1000 becomes 900; without it, 1000 would give index 9 in a table of nine names.
    std::int64_t w = std::clamp<std::int64_t>(*i, 100, 900);
    // Entry i holds the weight (i + 1) * 100, so 700 gives index 6, "bold". The table must keep
    // its order and have no gaps.
    if (w % 100 == 0) return str_value_from_text(kWeightNames[w / 100 - 1].first);
    return ScriptValue(w);
  }
  // An exact match is needed; "Bold" or "heavy" reaches the error below, whose description holds
  // every accepted name.
  for (const auto& [name, docs] : kWeightNames)
    if (v.is<Str>() && v.as<Str>().view() == name) return v;
  return std::unexpected(cast_mismatch_error(in_weight(), v));
}
// A weight by its number, also when it is stored by its name: bold is 700.
std::string debug_font_weight(const ScriptValue& v) {
  // The reverse of c_weight's index: "regular" is entry 3 and prints 400. A weight stored as a
  // number, such as 450, goes to the general form below.
  if (const Str* name = v.get_if<Str>())
    for (std::size_t i = 0; i < std::size(kWeightNames); ++i)
      if (kWeightNames[i].first == name->view()) return std::to_string((i + 1) * 100);
  return debug_format_script_value(v);
}
// Custom quotes: Auto, or Custom(SmartQuoteDict { double: Custom(SmartQuoteSet { .. }), single: Auto }).
std::string debug_smartquote_quotes(const ScriptValue& v) {
  // A value that does not read as a quote dictionary is printed in the general form.
  auto dict = smartquote_dict_from_value(v);
  if (!dict) return debug_format_script_value(v);
  // The two pairs are independent: a dictionary that sets only one of them prints Auto for the
  // other.
  auto set = [](const std::optional<SmartQuoteSet>& q) -> std::string {
    if (!q) return "Auto";
    return "Custom(SmartQuoteSet { open: " + debug_str(q->open) + ", close: " + debug_str(q->close) + " })";
  };
  return "Custom(SmartQuoteDict { double: " + set(dict->double_pair) + ", single: " + set(dict->single_pair) + " })";
}
constexpr auto kFormSmartQuotes = kDebugTextForm<&debug_smartquote_quotes, 0x536d547853517430>;
// The small-capitals setting: Minuscules (0) or All (1).
std::string debug_smallcaps_setting(const ScriptValue& v) {
  // Any number but 0 prints as All; the setting is stored as an ordinal, and an unset one (none)
  // takes the general form.
  if (const std::int64_t* all = v.get_if<std::int64_t>()) return *all ? "All" : "Minuscules";
  return debug_format_script_value(v);
}
constexpr const FieldValueForm* kFormSmallcapsSetting =
    &kHashedFieldForm<&append_debug_text<&debug_smallcaps_setting>, 0x536d547853637331, &hash_none_or_ordinal>;
constexpr auto kFormFontWeight = kDebugTextForm<&debug_font_weight, 0x536d54784677742d>;
// A text direction around its automatic-or-given setting: TextDir(Auto), TextDir(Custom(RTL)).
std::string debug_text_dir(const ScriptValue& v) {
  if (v.is<AutoValue>()) return "TextDir(Auto)";
  return "TextDir(Custom(" + debug_format_script_value(v) + "))";
}
constexpr auto kFormTextDir = kDebugTextForm<&debug_text_dir, 0x536d54785464721a>;
// A ratio clamped into 50%..200%, in whole thousandths (truncated).
CastResult<ScriptValue> c_stretch(ScriptValue v) {
  if (!v.is<Ratio>()) return std::unexpected(cast_mismatch_error(in_ratio(), v));
  // Widths out of range are moved to the nearest limit without an error: 30% is stored as 50%,
  // 300% as 200%.
  double r = std::clamp(v.as<Ratio>().v.v, 0.5, 2.0);
  // Scaling, truncating and scaling back drops what lies below a thousandth: 0.8759 becomes 875.9,
  // then 875, and is stored as 0.875. Widths that differ by less than that can end up as the same
  // value.
  return ScriptValue(Ratio{Scalar(std::trunc(r * 1000.0) / 1000.0)});
}
CastResult<ScriptValue> c_top_edge(ScriptValue v) {
  if (v.is<Length>() || is_top_edge_name(v)) return v;
  return std::unexpected(cast_mismatch_error(in_top_edge(), v));
}
// Language and region codes are checked where they are set and stored in their normal case.
CastResult<ScriptValue> c_lang(ScriptValue v) {
  // The stored string is rebuilt from the parsed code and not kept from the input, so spellings
  // that parse to the same code end up as one value.
  auto lang = cast_lang(v);
  if (!lang) return std::unexpected(std::move(lang.error()));
  return lang_code_to_str(*lang);
}
CastResult<ScriptValue> c_region(ScriptValue v) {
  // None is the unset region and no code, so it leaves before cast_region sees it.
  if (v.is<NoneValue>()) return v;
  auto region = cast_region(v);
  if (!region) return std::unexpected(std::move(region.error()));
  return region_code_to_str(*region);
}
// A writing-script code, stored in lower case.
CastResult<ScriptValue> c_script(ScriptValue v) {
  if (v.is<AutoValue>()) return v;
  // Tested here so that the error for any other kind names auto as a choice as well. After this
  // line `v` is a string or a symbol and can be moved into the cast.
  if (!v.is<Str>() && !v.is<Symbol>()) return std::unexpected(cast_mismatch_error(in_str_or_auto(), v));
  auto script = cast_writing_script(std::move(v));
  if (!script) return std::unexpected(std::move(script.error()));
  return four_letter_code_as_str(*script);
}
CastResult<ScriptValue> c_text_dir(ScriptValue v) {
  auto r = field_auto_direction(v);
  // An error and auto both leave here: neither holds a direction for cast_direction to read.
  if (!r || r->is<AutoValue>()) return r;
  auto d = cast_direction(*r);
  // Only the vertical directions are refused. `d` is tested first because reading the value of a
  // failed cast would be undefined.
  if (d && (*d == Direction::Ttb || *d == Direction::Btt))
    return std::unexpected(HintedMessage{CowString("text direction must be horizontal"), {}});
  return r;
}
CastResult<ScriptValue> c_tab_size(ScriptValue v) { return checked_field<cast_u64>(std::move(v)); }
// Syntax sources: one or several paths or byte strings, each item checked now (a symbol
// counts as its character's text); the shape is kept for the load.
CastResult<ScriptValue> c_data_sources(ScriptValue v) {
  // Has to be read before `v` is moved into the cast, after which its content can no longer be
  // relied on.
  const bool several = v.is<Array>();
  auto sources = cast_str_bytes_or_array(std::move(v));
  if (!sources) return std::unexpected(std::move(sources.error()));
  // Moves the string or the bytes out of the variant, so each source can be turned into a value
  // just once.
  auto as_value = [](DataText& t) {
    return std::visit([](auto& x) { return ScriptValue(std::move(x)); }, t);
  };
  // A lone path stays a lone value, and an array of one stays an array. front() relies on the cast
  // giving at least one entry for a value that was no array.
  if (!several) return as_value(sources->front());
  Array out;
  for (DataText& t : *sources) out.push_back(as_value(t));
  return ScriptValue(std::move(out));
}
// A symbol element holds one character; a symbol given is stored as its character's text.
CastResult<ScriptValue> c_one_char(ScriptValue v) {
  // Building a fresh string makes the stored value a Str even for a symbol, which
  // plain_text_field0 depends on: it writes nothing for another kind.
  auto c = cast_char(v);
  if (!c) return std::unexpected(std::move(c.error()));
  Str s;
  s.push_char(*c);
  return ScriptValue(std::move(s));
}
CastResult<ScriptValue> c_number_type(ScriptValue v) { return checked_field<cast_auto_or_number_type>(std::move(v)); }
CastResult<ScriptValue> c_number_width(ScriptValue v) { return checked_field<cast_auto_or_number_width>(std::move(v)); }
// Stored as the array of set numbers, ascending.
CastResult<ScriptValue> c_stylistic_set(ScriptValue v) {
  // Bit n of the mask stands for set n, so the order of the input is lost: (3, 1) sets bits 1 and
  // 3, the mask is 10, and the stored array becomes (1, 3).
  auto sets = cast_stylistic_set(std::move(v));
  if (!sets) return std::unexpected(std::move(sets.error()));
  Array numbers;
  // Counts from 1, so bit 0 is not read, and stops at 20, the highest stylistic set OpenType has
  // (ss20). A mask of 0 gives an empty array, the same as the default.
  for (std::int64_t n = 1; n <= 20; ++n)
    if (*sets & (1u << n)) numbers.push_back(ScriptValue(n));
  return ScriptValue(std::move(numbers));
}
CastResult<ScriptValue> c_features(ScriptValue v) { return checked_field<cast_font_features>(std::move(v)); }

// Folds of the folded fields.
ScriptValue f_text_size(ScriptValue inner, ScriptValue outer) {
  // The folds here take the inner value first and the outer one second. This one needs two
  // lengths; with anything else on either side the inner value is returned unchanged.
  if (!inner.is<Length>() || !outer.is<Length>()) return inner;
  return ScriptValue(fold_text_size(inner.as<Length>(), outer.as<Length>()));
}
// Folds `delta`, the weight change: nested changes add up through fold_count_sum instead of the
// inner one replacing the outer.
ScriptValue f_sum(ScriptValue inner, ScriptValue outer) {
  if (!inner.is<std::int64_t>() || !outer.is<std::int64_t>()) return inner;
  return ScriptValue(fold_count_sum(inner.as<std::int64_t>(), outer.as<std::int64_t>()));
}
// Folds `emph`; both values go into the result, so an inner toggle depends on the one around it.
ScriptValue f_toggle(ScriptValue inner, ScriptValue outer) {
  if (!inner.is<bool>() || !outer.is<bool>()) return inner;
  return ScriptValue(fold_toggle(inner.as<bool>(), outer.as<bool>()));
}
// Folds `deco`, and serves f_concat_sources once both of its sides are lists. If either side is no
// array, the inner value comes back alone and the outer one is dropped.
ScriptValue f_concat(ScriptValue inner, ScriptValue outer) {
  if (!inner.is<Array>() || !outer.is<Array>()) return inner;
  return ScriptValue(fold_concat(inner.as<Array>(), outer.as<Array>()));
}
// Font features: the outer list first, then the inner one, read back as a dictionary of
// the four-byte tags (a later tag takes the place of an earlier equal one).
ScriptValue f_features(ScriptValue inner, ScriptValue outer) {
  // Outer goes in before inner so that an inner setting of the same tag comes later and wins. With
  // `liga: 0` outside and `liga: 1` inside, the dictionary ends with liga at 1.
  std::vector<FontFeature> all;
  // Both sides are moved from here. A side that does not cast adds no features and raises no
  // error.
  for (ScriptValue* side : {&outer, &inner})
    if (auto features = cast_font_features(std::move(*side))) all.insert(all.end(), features->begin(), features->end());
  return ScriptValue(dict_from_pairs(all));
}
// Lists of sources (raw syntaxes): a single source counts as a list of one; the outer
// sources come first, so a grammar of an outer set rule is found before an inner one.
ScriptValue f_concat_sources(ScriptValue inner, ScriptValue outer) {
  // Without the wrapping, a single path next to a list would make f_concat return the inner side
  // alone and lose the outer syntaxes. "a.yaml" outside and ("b.yaml",) inside give ("a.yaml",
  // "b.yaml").
  auto as_list = [](ScriptValue v) { return v.is<Array>() ? std::move(v) : array_value({std::move(v)}); };
  return f_concat(as_list(std::move(inner)), as_list(std::move(outer)));
}
// Per key: the inner entry when given, else the outer one (costs).
ScriptValue f_per_key(ScriptValue inner, ScriptValue outer) {
  if (!inner.is<Dictionary>() || !outer.is<Dictionary>()) return inner;
  // Starts from the outer dictionary and lets the inner entries overwrite it: (widow: 0%) inside
  // the defaults gives widow 0% and 100% for the other three.
  Dictionary merged = outer.as<Dictionary>();
  for (const DictEntry& e : inner.as<Dictionary>()) merged.insert(e.key, e.value);
  return ScriptValue(std::move(merged));
}

// A field whose sources are loaded when the element or set rule is evaluated.
constexpr FieldRow loaded_sources(FieldRow f, Result<ScriptValue> (*load)(EngineContext&, ScriptValue, Span),
                                  ScriptValue (*shown)(ScriptValue)) {
  // The row comes in by value and is changed as a copy, which keeps the expression constexpr and
  // lets the tables wrap a plain row in place. `load` gets the engine and a span and returns a
  // Result, as loading a source can fail; `shown` maps a stored value to the one given to readers
  // of the field.
  f.load = load;
  f.shown = shown;
  return f;
}

// 32 is the position of `text` in kTextFields, with `font` at 0. A row added or removed before
// `text` moves it, and this number and the one in plain_text_text must follow. An element without
// text prints [].
std::string repr_text(const TableElementPayload& p) {
  const ScriptValue* t = p.find(32);
  return "[" + (t ? std::string(t->as<Str>().view()) : std::string()) + "]";
}
// Adds nothing when the field is unset. debug_text_element relies on the appending: it calls this
// on a string that already begins with "Text(".
void plain_text_text(const TableElementPayload& p, std::string& out) {
  if (const ScriptValue* t = p.find(32)) out += t->as<Str>().view();
}
// The text unquoted, as developers read it: "Text(" the text ")".
void debug_text_element(const TableElementPayload& p, std::string& out) {
  std::string text = "Text(";
  plain_text_text(p, text);
  append_debug_verbatim(text + ")", out);
}
// The first field holds the text (symbol, raw, raw.line's number aside).
void plain_text_field0(const TableElementPayload& p, std::string& out) {
  if (const ScriptValue* t = p.find(0))
    if (t->is<Str>()) out += t->as<Str>().view();
}
// The raw text, of either form.
void plain_text_raw(const TableElementPayload& p, std::string& out) {
  if (const ScriptValue* t = p.find(0))
    if (ScriptValue text = raw_text_value(*t); text.is<Str>()) out += text.as<Str>().view();
}
std::string repr_symbol(const TableElementPayload& p) {
  std::string out = "[";
  plain_text_field0(p, out);
  return out + "]";
}
std::string repr_space(const TableElementPayload&) { return "[ ]"; }
void plain_text_space(const TableElementPayload&, std::string& out) { out += ' '; }
void plain_text_linebreak(const TableElementPayload&, std::string& out) { out += '\n'; }
// Field 0 is `double`. An unset one counts as true, the field's default, so only an explicit false
// gives the single quote. The result is the plain character, whatever quotes the language would
// show.
void plain_text_smartquote(const TableElementPayload& p, std::string& out) {
  const ScriptValue* d = p.find(0);
  out += (!d || !d->is<bool>() || d->as<bool>()) ? '"' : '\'';
}
// Field 2 is `text` in kRawLineFields, after `number` and `count`; the highlighted `body` is not
// read, so the result carries no styles.
void plain_text_raw_line(const TableElementPayload& p, std::string& out) {
  if (const ScriptValue* t = p.find(2))
    if (t->is<Str>()) out += t->as<Str>().view();
}

// The order of the rows is the numbering of the fields: repr_text and plain_text_text reach `text`
// as 32, so a new row belongs after it, or those numbers must change. Six rows name a fold
// (`size`, `costs`, `features`, `delta`, `emph`, `deco`); the others name no function to merge an
// inner value with the outer one. The rows after `text` are internal and carry no documentation
// text: other elements set them on the text inside them, as the decorations do with `deco`.
constexpr FieldRow kTextFields[] = {
    with_form({"font", Set, false, false, false, in_font, d_font, field_font_list, "A font family descriptor or priority list of font family descriptor.\n\n"
     "A descriptor is a family name or a dictionary with these keys:\n\n"
     "- `name` (required): the font family name.\n"
     "- `covers` (optional): Defines the Unicode codepoints for which the\n"
     "  family shall be used: the predefined coverage set `{\"latin-in-cjk\"}`\n"
     "  (every codepoint except those used both in Latin and CJK fonts) or a\n"
     "  regular expression.\n\n"
     "Setmark tries the families in order until one has the needed glyphs.", true, nullptr, nullptr, {}, font_list_stored_to_value}, kFormFontList),
    {"fallback", Set, false, false, false, in_bool, default_true, nullptr, "Whether to allow last-resort font fallback when the primary font list\n"
     "contains no match. This lets Setmark search through all available fonts\n"
     "for the most similar one that has the necessary glyphs.\n\n"
     "_Note:_ Currently, there are no warnings when fallback is disabled and\n"
     "no glyphs are found. Instead, your text shows up in the form of \"tofus\":\n"
     "Small boxes that indicate the lack of an appropriate glyph.\n\n"
     "```example\n"
     "#set text(font: \"Inria Serif\")\n"
     "هذا عربي.\n\n"
     "#set text(fallback: false)\n"
     "هذا عربي\n"
     "```"},
    with_form({"style", Set, false, false, false, in_style, d_normal, nullptr, "The desired font style."}, kFormFontStyle),
    with_form({"weight", Set, false, false, false, in_weight, d_regular, c_weight, "The desired thickness of the font's glyphs."}, kFormFontWeight),
    with_form({"stretch", Set, false, false, false, in_ratio, default_ratio_100, c_stretch, "The desired width of the glyphs."}, kFormFontStretch),
    with_form({"size", Set, false, false, false, in_length, d_size, nullptr, "The size of the glyphs.", true, is_length, f_text_size}, kFormTextSize),
    {"fill", Set, false, false, false, in_paint, d_black, cast_text_fill, "The glyph fill paint.", true, is_paint},
    with_form({"stroke", Set, false, false, false, in_stroke_or_none, default_none, field_stroke_or_none, "How to stroke the text."}, kFormNoneOrStroke),
    {"tracking", Set, false, false, false, in_length, default_pt_0, nullptr, "The amount of space that should be added between characters."},
    with_form({"spacing", Set, false, false, false, in_relative, d_spacing, nullptr, "The amount of space between words."}, kFormRelative),
    {"cjk-latin-spacing", Set, false, false, false, in_none_or_auto, default_auto, nullptr, "Whether to automatically insert spacing between CJK and Latin characters."},
    {"baseline", Set, false, false, false, in_length, default_pt_0, nullptr, "An amount to shift the text baseline by."},
    {"overhang", Set, false, false, false, in_bool, default_true, nullptr, "Whether certain glyphs can hang over into the margin in justified text."},
    with_form({"top-edge", Set, false, false, false, in_top_edge, d_cap_height, c_top_edge, "The top end of the conceptual frame around the text used for layout and positioning."}, kFormEdgeValue),
    with_form({"bottom-edge", Set, false, false, false, in_bottom_edge, d_baseline, nullptr, "The bottom end of the conceptual frame around the text used for layout and positioning."}, kFormEdgeValue),
    {"lang", Set, false, false, false, in_str, d_en, c_lang, "An [ISO 639-1/2/3 language code.](https://en.wikipedia.org/wiki/ISO_639)\n\n"
     "Setting the correct language affects various parts of Setmark:\n\n"
     "- The text processing pipeline can make more informed choices.\n"
     "- Hyphenation will use the correct patterns for the language.\n"
     "- Smart quotes turns into the correct quotes for the language.\n"
     "- And all other things which are language-aware."},
    with_form({"region", Set, false, false, false, in_str_or_none, default_none, c_region, "An [ISO 3166-1 alpha-2 region code.](https://en.wikipedia.org/wiki/ISO_3166-1_alpha-2)\n\n"
     "This lets the text processing pipeline make more informed choices."}, kFormNoneOrRegion),
    {"script", Set, false, false, false, in_str_or_auto, default_auto, c_script, "The OpenType writing script."},
    with_form({"dir", Set, false, false, false, in_dir, default_auto, c_text_dir, "The dominant direction for text and inline objects."}, kFormTextDir),
    {"hyphenate", Set, false, false, false, in_bool_or_auto, default_auto, nullptr, "Whether to hyphenate text to improve line breaking."},
    {"costs", Set, false, false, false, in_dictionary, d_costs, c_costs, "The costs of various choices when laying out text. A higher cost will\n"
     "result in the choice being made less often. The costs are specified as\n"
     "ratios of the default cost, so `{50%}` will make text layout twice as\n"
     "eager to make a given choice, while `{200%}` will make it half as eager.\n\n"
     "Currently, the following costs can be customized:\n"
     "- `hyphenation`: splitting a word across multiple lines\n"
     "- `runt`: ending a paragraph with a line with a single word\n"
     "- `widow`: leaving a single line of paragraph on the next page\n"
     "- `orphan`: leaving a single line of paragraph on the previous page\n\n"
     "Hyphenation is generally avoided by placing the whole word on the next\n"
     "line, so a higher hyphenation cost can result in awkward justification\n"
     "spacing. Note: Hyphenation costs will only be applied when the\n"
     "`linebreaks` are set to \"optimized\". (For example by default implied\n"
     "by `justify`.)\n\n"
     "Runts are avoided by placing more or fewer words on previous lines, so\n"
     "a higher runt cost can result in more awkward justification spacing.\n\n"
     "Text layout prevents widows and orphans by default because they are\n"
     "generally discouraged by style guides. However, in some contexts they\n"
     "are allowed because the prevention method, which moves a line to the\n"
     "next page, can result in an uneven number of lines between pages. The\n"
     "`widow` and `orphan` costs allow disabling these modes of prevention.",
     true, nullptr, f_per_key},
    {"kerning", Set, false, false, false, in_bool, default_true, nullptr, "Whether to apply kerning."},
    {"alternates", Set, false, false, false, in_bool, default_false, nullptr, "Whether to apply stylistic alternates."},
    {"stylistic-set", Set, false, false, false, in_stylistic_set, d_empty_array, c_stylistic_set, "Which stylistic sets to apply."},
    {"ligatures", Set, false, false, false, in_bool, default_true, nullptr, "Whether standard ligatures are active."},
    {"discretionary-ligatures", Set, false, false, false, in_bool, default_false, nullptr, "Whether ligatures that should be used sparingly are active."},
    {"historical-ligatures", Set, false, false, false, in_bool, default_false, nullptr, "Whether historical ligatures are active."},
    with_form({"number-type", Set, false, false, false, in_number_type, default_auto, c_number_type, "Which kind of numbers / figures to select."}, kFormNumberType),
    {"number-width", Set, false, false, false, in_number_width, default_auto, c_number_width, "The width of numbers / figures."},
    {"slashed-zero", Set, false, false, false, in_bool, default_false, nullptr, "Whether to have a slash through the zero glyph."},
    {"fractions", Set, false, false, false, in_bool, default_false, nullptr, "Whether to turn numbers into fractions."},
    with_form({"features", Set, false, false, false, in_features, d_empty_dict, c_features, "Raw OpenType features to apply.", true, nullptr, f_features}, kFormFontFeatures),
    {"text", Req, true, false, true, in_str, nullptr, nullptr, "The text.", false},
    {"span-offset", Int, false, false, false, in_int, default_int_0, nullptr, {}, false},
    style_only(with_form({"delta", Int, false, false, false, in_int, default_int_0, nullptr, {}, false, nullptr, f_sum}, kFormWeightDelta)),
    style_only(with_form({"emph", Int, false, false, false, in_bool, default_false, nullptr, {}, false, nullptr, f_toggle}, kFormItalicToggle)),
    with_form({"deco", Int, false, false, false, in_array, d_empty_array, nullptr, {}, false, nullptr, f_concat}, kFormDecorations),
    with_form({"case", Int, false, false, false, in_any, default_none, nullptr, {}, false}, kFormNoneOrCase),
    style_only(with_form({"smallcaps", Int, false, false, false, in_any, default_none, nullptr, {}, false}, kFormSmallcapsSetting)),
};
// What the `text` function takes beside its settings: content to style, or a string. `body` has no
// row in kTextFields, so it has no field number and cannot be looked up in a text element's
// payload.
constexpr FieldRow kTextExtra[] = {
    {"body", Req, true, false, true, in_content, nullptr, nullptr, "Content in which all text is styled according to the other arguments."},
    {"text", Req, true, false, true, in_str, nullptr, nullptr, "The text."},
};

// The backslash in markup makes an unjustified break, which is the default here; a justified one
// needs the function.
constexpr FieldRow kLinebreakFields[] = {
    {"justify", Set, false, false, false, in_bool, default_false, nullptr, "Whether to justify the line before the break."},
};
// `double` must stay the first row, because plain_text_smartquote reads it as field 0.
constexpr FieldRow kSmartquoteFields[] = {
    {"double", Set, false, false, false, in_bool, default_true, nullptr, "Whether this should be a double quote."},
    {"enabled", Set, false, false, false, in_bool, default_true, nullptr, "Whether smart quotes are enabled."},
    {"alternative", Set, false, false, false, in_bool, default_false, nullptr, "Whether to use alternative quotes."},
    with_form({"quotes", Set, false, false, false, in_quotes, default_auto, field_smartquote_quotes, "The quotes to use."}, kFormSmartQuotes),
};
// `baseline` and `size` matter only in the fallback, when the body is not set in the font's own
// subscript characters. Both defaults are in em, so they follow the font size in use.
constexpr FieldRow kSubFields[] = {
    {"typographic", Set, false, false, false, in_bool, default_true, nullptr, "Whether to prefer the dedicated subscript characters of the font.\n\n"
     "If this is enabled, Setmark first tries to write the body with the Unicode\n"
     "subscript characters. When the body has a character without such a form, or\n"
     "the font lacks one of them, it falls back to normal letters, lowered and\n"
     "shrunk."},
    {"baseline", Set, false, false, false, in_length, d_em_0_2, nullptr, "The baseline shift for synthesized subscripts.\n\n"
     "It does not apply when `typographic` is true and the font has subscript\n"
     "characters for the whole `body`."},
    {"size", Set, false, false, false, in_length, d_em_0_6, nullptr, "The font size for synthesized subscripts.\n\n"
     "It does not apply when `typographic` is true and the font has subscript\n"
     "characters for the whole `body`."},
    {"body", Req, true, false, true, in_content, nullptr, nullptr, "The text to display in subscript."},
};
// The same four rows as for subscripts; the default shift has the opposite sign and is larger,
// -0.5em against 0.2em.
constexpr FieldRow kSuperFields[] = {
    {"typographic", Set, false, false, false, in_bool, default_true, nullptr, "Whether to prefer the dedicated superscript characters of the font.\n\n"
     "If this is enabled, Setmark first tries to write the body with the Unicode\n"
     "superscript characters. When the body has a character without such a form,\n"
     "or the font lacks one of them, it falls back to normal letters, raised and\n"
     "shrunk."},
    {"baseline", Set, false, false, false, in_length, d_em_minus_0_5, nullptr, "The baseline shift for synthesized superscripts.\n\n"
     "It does not apply when `typographic` is true and the font has superscript\n"
     "characters for the whole `body`."},
    {"size", Set, false, false, false, in_length, d_em_0_6, nullptr, "The font size for synthesized superscripts.\n\n"
     "It does not apply when `typographic` is true and the font has superscript\n"
     "characters for the whole `body`."},
    {"body", Req, true, false, true, in_content, nullptr, nullptr, "The text to display in superscript."},
};
// Used by both `underline` and `overline`, so a change to a default reaches both. The texts that
// speak of underlining are replaced for the overline through kOverlineParamDocs. `stroke` is the
// one row with a fold, so an inner stroke is combined with the outer one by fold_stroke_value.
constexpr FieldRow kUnderOverFields[] = {
    {"stroke", Set, false, false, false, in_stroke_or_auto, default_auto, field_auto_stroke, "How to [stroke] the line.\n\nWith `{auto}`, the line takes the text's color and a thickness\ndefined in the current font.", true, nullptr, fold_stroke_value},
    {"offset", Set, false, false, false, in_length_or_auto, default_auto, nullptr, "The position of the line relative to the baseline. With `{auto}`, it is\nread from the font tables."},
    {"extent", Set, false, false, false, in_length, default_pt_0, nullptr, "The amount by which to extend the line beyond (or within if negative) the content."},
    {"evade", Set, false, false, false, in_bool, default_true, nullptr, "Whether the line skips sections in which it would collide with the glyphs."},
    {"background", Set, false, false, false, in_bool, default_false, nullptr, "Whether the line is placed behind the content it underlines."},
    {"body", Req, true, false, true, in_content, nullptr, nullptr, "The content to underline."},
};
// The underline's rows without `evade`; decoration_to_value leaves the same key out for a
// strikethrough.
constexpr FieldRow kStrikeFields[] = {
    {"stroke", Set, false, false, false, in_stroke_or_auto, default_auto, field_auto_stroke, "How to [stroke] the line.\n\nWith `{auto}`, the line takes the text's color and a thickness\ndefined in the current font.", true, nullptr, fold_stroke_value},
    {"offset", Set, false, false, false, in_length_or_auto, default_auto, nullptr, "The position of the line relative to the baseline. With `{auto}`, it is\nread from the font tables."},
    {"extent", Set, false, false, false, in_length, default_pt_0, nullptr, "The amount by which to extend the line beyond (or within if negative) the content."},
    {"background", Set, false, false, false, in_bool, default_false, nullptr, "Whether the line is placed behind the content."},
    {"body", Req, true, false, true, in_content, nullptr, nullptr, "The content to strike through."},
};
// A highlight is a box and not a line: it has edges, corners and a fill where the others have an
// offset. `stroke` and `radius` name folds because both can hold a value per side or corner, and
// an inner rule may set just some of them. The edge rows share their descriptions with `text` but
// default to ascender and descender, where `text` has cap-height and baseline.
constexpr FieldRow kHighlightFields[] = {
    with_form({"fill", Set, false, false, false, in_paint_or_none, d_highlight_fill, field_paint_or_none, "The color to highlight the text with."}, kFormNoneOrPaint),
    with_form({"stroke", Set, false, false, false, in_highlight_stroke, d_no_sides, field_sides_stroke, "The highlight's border color. See the\n[rectangle's documentation]($rect.stroke) for more details.", true, nullptr, fold_sides_stroke_value}, kFormSidesStroke),
    with_form({"top-edge", Set, false, false, false, in_top_edge, d_ascender, c_top_edge, "The top end of the background rectangle."}, kFormEdgeValue),
    with_form({"bottom-edge", Set, false, false, false, in_bottom_edge, d_descender, nullptr, "The bottom end of the background rectangle."}, kFormEdgeValue),
    {"extent", Set, false, false, false, in_length, default_pt_0, nullptr, "The amount by which to extend the background to the sides beyond (or within if negative) the content."},
    with_form({"radius", Set, false, false, false, in_radius, d_corners_0pt, field_rel_corners, "How much to round the highlight's corners. See the\n[rectangle's documentation]($rect.radius) for more details.", true, nullptr, fold_rel_corners_value}, kFormCornersRel),
    {"body", Req, true, false, true, in_content, nullptr, nullptr, "The content that should be highlighted."},
};
// By default only lowercase letters become small capitals. On the text inside, the setting is the
// internal `smallcaps` field, which prints as Minuscules or All.
constexpr FieldRow kSmallcapsFields[] = {
    {"all", Set, false, false, false, in_bool, default_false, nullptr, "Whether to turn uppercase letters into small capitals as well.\n\n"
     "Unless a show rule overrides it, this enables the `c2sc` OpenType feature\n"
     "of the font.\n\n"
     "```example\n"
     "#smallcaps(all: true)[NASA] sent\n"
     "#smallcaps(all: true)[ESA] a note.\n"
     "```"},
    {"body", Req, true, false, true, in_content, nullptr, nullptr, "The content to display in small capitals."},
};
// `text` must stay first, since plain_text_raw reads it as field 0. `syntaxes` and `theme` are
// wrapped in loaded_sources, so their files are loaded when the element or set rule is evaluated
// and not at layout. `lines` is synthesized: it has no default and no cast, and is filled in
// rather than given.
constexpr FieldRow kRawFields[] = {
    shown_as(with_form({"text", Req, true, false, true, in_str, nullptr, nullptr, "The raw text."}, kFormRawContent),
             raw_text_value),
    {"block", Set, false, false, false, in_bool, default_false, nullptr, "Whether the raw text is displayed as a separate block."},
    with_form({"lang", Set, false, false, false, in_str_or_none, default_none, nullptr, "The language to syntax-highlight in."}, kFormNoneOrStr),
    with_form({"align", Set, false, false, false, in_alignment, d_start, field_h_alignment, "The horizontal alignment that each line in a raw block should have."}, kFormHAlignment),
    with_form(loaded_sources({"syntaxes", Set, false, false, false, in_syntaxes, d_empty_array, c_data_sources, "Additional syntax definitions to load.", true, nullptr, f_concat_sources}, load_raw_syntaxes_field, raw_syntaxes_shown), kFormDataSources),
    with_form(loaded_sources({"theme", Set, false, false, false, in_theme, default_auto, nullptr, "The theme to use for syntax highlighting."}, load_raw_theme_field, raw_theme_shown), kFormDataSource),
    {"tab-size", Set, false, false, false, in_int, d_int_2, c_tab_size, "The size for a tab stop in spaces."},
    {"lines", FieldKind::Synthesized, false, false, false, in_array, nullptr, nullptr, {}, false},
};
// `text` must stay at position 2 for plain_text_raw_line. All four rows are required, so a line
// cannot be made without its number and the total.
constexpr FieldRow kRawLineFields[] = {
    {"number", Req, true, false, true, in_int, nullptr, nullptr, "The line number of the raw line inside of the raw block, starts at 1."},
    {"count", Req, true, false, true, in_int, nullptr, nullptr, "The total number of lines in the raw block."},
    {"text", Req, true, false, true, in_str, nullptr, nullptr, "The line of raw text."},
    {"body", Req, true, false, true, in_content, nullptr, nullptr, "The highlighted raw text."},
};
constexpr FieldRow kSymbolFields[] = {
    {"text", Req, true, false, true, in_str, nullptr, c_one_char, "The symbol's character."},
};
// An internal field like those of `text`, but with no default: a context block without a function
// would have nothing to run.
constexpr FieldRow kContextFields[] = {
    with_form({"func", Int, true, false, true, in_function, nullptr, nullptr, "The function to call with the context."}, kFormPlain),
};

// The overline's own parameter texts, where it shares the underline's fields.
constexpr ParamDocs kOverlineParamDocs[] = {
    {"background", "Whether the line is placed behind the content it overlines."},
    {"body", "The content to add a line over."},
};

constexpr std::string_view kSmallcapsDocs =
    "Displays text in small capitals.\n\n"
    "```example\n"
    "It was late. \\\n"
    "#smallcaps[It was late.]\n"
    "```\n\n"
    "# Small-capital fonts\n"
    "By default, the `smcp` and `c2sc` OpenType features of the current font\n"
    "are used: `smcp` turns lowercase letters into small capitals, and `c2sc`,\n"
    "which `all` switches on, does the same for uppercase letters. Setmark never\n"
    "draws small capitals itself, so with a font that has neither feature the\n"
    "letters stay as they are. Some families keep their small capitals in a\n"
    "font of their own instead of in these features. Then a show-set rule\n"
    "selects that font wherever small capitals are asked for:\n\n"
    "```smk\n"
    "#show smallcaps: set text(font: \"Inria Serif Small Caps\")\n"
    "```\n\n"
    "# Small-capital headings\n"
    "A show rule can set every heading in small capitals. The example below also\n"
    "centres the headings and gives them the regular weight, so the small\n"
    "capitals are not made bold:\n\n"
    "```example\n"
    "#set heading(numbering: \"I.\")\n"
    "#show heading: smallcaps\n"
    "#show heading: set align(center)\n"
    "#show heading: set text(weight: \"regular\")\n\n"
    "= A Crossing\n"
    "#lorem(24)\n"
    "```";

// The owner says where a name is bound: "global" for functions of the global scope, "elem:raw" for
// `line`, which belongs to `raw`, and "none" for kinds that markup makes and that have no binding.
// Elements that wrap content, such as `sub` or `underline`, name no plain-text function, as their
// words are in `body`. The initializers must keep the order in which ElementRow declares its
// members, as C++ requires for designated ones.
const ElementRow kTextRows[] = {
    {.owner = "global", .name = "text", .fields = kTextFields, .extra_params = kTextExtra, .styling = true, .repr = repr_text, .plain_text = plain_text_text, .check_arguments = warn_unknown_font_families, .debug = debug_text_element,
     .docs = "Customizes the look and layout of text in a variety of ways.\n\n"
             "This function is used frequently, both with set rules and directly. While\n"
             "the set rule is often the simpler choice, calling the `text` function\n"
             "directly can be useful when passing text as an argument to another\n"
             "function.\n\n"
             "# Example\n"
             "```example\n"
             "#set text(18pt)\n"
             "With a set rule.\n\n"
             "#emph(text(blue)[\n"
             "  With a function call.\n"
             "])\n"
             "```"},
    {.owner = "global", .name = "linebreak", .fields = kLinebreakFields, .plain_text = plain_text_linebreak,
     .docs = "Inserts a line break.\n\n"
             "Advances the paragraph to the next line. A single trailing line break at\n"
             "the end of a paragraph is ignored, but more than one creates additional\n"
             "empty lines.\n\n"
             "# Example\n"
             "```example\n"
             "*Date:* 26.12.2022 \\\n"
             "*Topic:* Infrastructure Test \\\n"
             "*Severity:* High \\\n"
             "```\n\n"
             "# Syntax\n"
             "This function also has dedicated syntax: To insert a line break, simply\n"
             "write a backslash followed by whitespace. This always creates an\n"
             "unjustified break."},
    {.owner = "global", .name = "smartquote", .fields = kSmartquoteFields, .plain_text = plain_text_smartquote,
     .debug_name = "SmartQuoteElem",
     .docs = "A language-aware quote that reacts to its context.\n\n"
             "Automatically turns into an appropriate opening or closing quote based\n"
             "on the active [text language]($text.lang).\n\n"
             "# Example\n"
             "```example\n"
             "\"This is in quotes.\"\n\n"
             "#set text(lang: \"de\")\n"
             "\"Das ist in Anführungszeichen.\"\n\n"
             "#set text(lang: \"fr\")\n"
             "\"C'est entre guillemets.\"\n"
             "```\n\n"
             "# Syntax\n"
             "This function also has dedicated syntax: The normal quote characters\n"
             "(`'` and `\"`). Setmark automatically makes your quotes smart."},
    {.owner = "global", .name = "sub", .fields = kSubFields, .docs = "Renders text in subscript."},
    {.owner = "global", .name = "super", .fields = kSuperFields, .docs = "Renders text in superscript."},
    {.owner = "global", .name = "underline", .fields = kUnderOverFields, .docs = "Underlines text."},
    {.owner = "global", .name = "overline", .fields = kUnderOverFields, .docs = "Adds a line over text.",
     .param_docs = kOverlineParamDocs},
    {.owner = "global", .name = "strike", .fields = kStrikeFields, .docs = "Strikes through text."},
    {.owner = "global", .name = "highlight", .fields = kHighlightFields,
     .docs = "Highlights text with a background color."},
    {.owner = "global", .name = "smallcaps", .fields = kSmallcapsFields, .docs = kSmallcapsDocs},
    {.owner = "global", .name = "raw", .fields = kRawFields, .plain_text = plain_text_raw,
     .docs = "Verbatim text, optionally syntax-highlighted.\n\nThe text is set as written, in a monospace font. Text between backticks\nin markup makes one."},
    {.owner = "elem:raw", .name = "line", .fields = kRawLineFields, .plain_text = plain_text_raw_line, .debug_name = "RawLine",
     .docs = "A highlighted line of raw text."},
    {.owner = "none", .name = "space", .fields = {}, .repr = repr_space, .plain_text = plain_text_space,
     .docs = "A text space."},
    {.owner = "none", .name = "symbol", .fields = kSymbolFields, .repr = repr_symbol, .plain_text = plain_text_field0,
     .docs = "A single character."},
    {.owner = "none", .name = "context", .fields = kContextFields, .docs = "Executes a `context` block."},
};

}  // namespace

// The span points at static rows, so it stays valid for the whole run and the caller owns nothing.
std::span<const ElementRow> element_rows_text() { return kTextRows; }

}  // namespace setmark
