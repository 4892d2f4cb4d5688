/*
 * Turns loosely typed script values into the typed settings that text, citation, data, html and
 * show-rule code work with. Each cast tests the value's kind first and hands the real work to a
 * shared cast or collector; a kind it does not take ends in `mismatch`, which builds the error
 * from a description of the accepted input. Errors from the inner casts are passed on as they are.
 * The tables of names serve both the matching and the error texts. Values come in by copy, so a
 * cast may move out of its argument, but only once it no longer needs it for a mismatch error.
 */
#include "library/text/cast_settings.hpp"

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/foundations_funcs.hpp"
#include "library/foundations/part_casts.hpp"

namespace setmark {

namespace {

// T has to be named at each call because nothing in the parameters gives it away. The value must
// still be intact here, since the error describes what was found, so no caller may have moved from
// it.
template <class T>
CastResult<T> mismatch(const AcceptedInput& accepted, const ScriptValue& v) {
  return std::unexpected(cast_mismatch_error(accepted, v));
}

bool is_text(const ScriptValue& v) { return v.is<Str>() || v.is<Symbol>(); }
// None counts as content here. A cast that gives none a meaning of its own has to test for it
// before it calls this.
bool is_content_like(const ScriptValue& v) { return v.is<NoneValue>() || is_text(v) || v.is<Content>(); }

struct NamedText {
  std::string_view name;
  std::string_view text;
};

// The order is a contract with TopEdgeMetric: cast_top_edge turns the index of the matching row
// into the enum value, so "x-height" at index 2 becomes XHeight. Insert or move a row only
// together with its enumerator.
constexpr NamedText kTopEdges[] = {
    {"ascender", "The font's ascender, which typically exceeds the height of all glyphs."},
    {"cap-height", "The approximate height of uppercase letters."},
    {"x-height", "The approximate height of non-ascending lowercase letters."},
    {"baseline", "The baseline on which the letters rest."},
    {"bounds", "The top edge of the glyph's bounding box."},
};

constexpr NamedText kCiteForms[] = {
    {"normal", "Display in the standard way for the active style."},
    {"prose", "Produces a citation that is suitable for inclusion in a sentence."},
    {"full", "Mimics a bibliography entry, with full information about the cited work."},
    {"author", "Shows only the cited work's author(s)."},
    {"year", "Shows only the cited work's year."},
};

// Joins the descriptions from the first row to the last, so error texts list the names in table
// order. The first row is read before the loop, to give the join something to start from.
template <std::size_t N>
AcceptedInput describe_values(const NamedText (&values)[N]) {
  AcceptedInput out = AcceptedInput::of_value(ScriptValue(Str(values[0].name)), values[0].text);
  for (std::size_t i = 1; i < N; ++i)
    out = join_accepted_inputs(std::move(out), AcceptedInput::of_value(ScriptValue(Str(values[i].name)), values[i].text));
  return out;
}

// The range check comes before the shift, so the shift count stays inside the 32 bits. Set 1 gives
// 2 and set 20 gives 1048576; bit 0 stays clear.
CastResult<std::uint32_t> stylistic_bit(std::int64_t n) {
  if (n < 1 || n > 20) return std::unexpected(HintedMessage{"stylistic set must be between 1 and 20", {}});
  return std::uint32_t(1) << n;
}

}  // namespace

AcceptedInput describe_top_edge_input() { return describe_values(kTopEdges); }

// Accepts a Str only, as cast_top_edge does: a symbol with the same text is not a name here.
bool is_top_edge_name(const ScriptValue& v) {
  const Str* s = v.get_if<Str>();
  if (!s) return false;
  for (const auto& e : kTopEdges)
    if (s->view() == e.name) return true;
  return false;
}

CastResult<TopEdgeMetric> cast_top_edge(ScriptValue v) {
  if (const Str* s = v.get_if<Str>())
    for (std::size_t i = 0; i < std::size(kTopEdges); ++i)
      if (s->view() == kTopEdges[i].name) return TopEdgeMetric(i);
  return mismatch<TopEdgeMetric>(describe_top_edge_input(), v);
}

CastResult<std::uint32_t> cast_stylistic_set(ScriptValue v) {
  // None means no sets and gives 0, the same result as an empty list of numbers.
  if (v.is<NoneValue>()) return 0u;
  if (v.is<std::int64_t>()) return stylistic_bit(v.as<std::int64_t>());
  if (v.is<Array>()) {
    // Moves the array out of `v`, so past this point the argument can no longer be used for a
    // mismatch error.
    auto numbers = collect_stylistic_set(std::move(v.as_mut<Array>()));
    if (!numbers) return std::unexpected(std::move(numbers.error()));
    std::uint32_t sets = 0;
    for (std::int64_t n : *numbers) {
      auto bit = stylistic_bit(n);
      if (!bit) return std::unexpected(std::move(bit.error()));
      // Joining by OR makes order and repeats irrelevant: 1 and 3 give 2 | 8 = 10, and so do 3, 1,
      // 3. The first number out of range ends the cast, and the bits gathered so far are dropped.
      sets |= *bit;
    }
    return sets;
  }
  return mismatch<std::uint32_t>(accepted_union({part_casts::kind(ValueKind::None), part_casts::kind(ValueKind::Int),
                                                 part_casts::kind(ValueKind::Array)}),
                                 v);
}

CastResult<std::vector<FontFeature>> cast_font_features(ScriptValue v) {
  // The array's storage is handed over, while the dictionary is only read.
  if (v.is<Array>()) return collect_font_features_from_array(std::move(v.as_mut<Array>()));
  if (v.is<Dictionary>()) return collect_font_features_from_dict(v.as<Dictionary>());
  return mismatch<std::vector<FontFeature>>(
      accepted_union({part_casts::kind(ValueKind::Array), part_casts::kind(ValueKind::Dictionary)}), v);
}

CastResult<ShowTransform> cast_show_transform(ScriptValue v) {
  if (is_content_like(v)) {
    auto c = cast_content(std::move(v));
    if (!c) return std::unexpected(std::move(c.error()));
    return ShowTransform(std::move(*c));
  }
  // A type is let through to cast_function, which may still refuse it; that error is returned
  // unchanged instead of the general mismatch below.
  if (v.is<Function>() || v.is<TypeRef>()) {
    auto f = cast_function(std::move(v));
    if (!f) return std::unexpected(std::move(f.error()));
    return ShowTransform(std::move(*f));
  }
  return mismatch<ShowTransform>(
      accepted_union({part_casts::kind(ValueKind::Content), part_casts::kind(ValueKind::Function)}), v);
}

CastResult<Content> cast_content_unit(ScriptValue v) {
  if (is_content_like(v)) return cast_content(std::move(v));
  return mismatch<Content>(part_casts::kind(ValueKind::Content), v);
}

CastResult<std::optional<Content>> cast_content_or_none(ScriptValue v) {
  // Has to come before the content test, which takes none as well; otherwise none would become a
  // piece of content and the empty optional would never be produced.
  if (v.is<NoneValue>()) return std::optional<Content>();
  if (is_content_like(v)) {
    auto c = cast_content(std::move(v));
    if (!c) return std::unexpected(std::move(c.error()));
    return std::optional<Content>(std::move(*c));
  }
  return mismatch<std::optional<Content>>(
      accepted_union({part_casts::kind(ValueKind::Content), part_casts::kind(ValueKind::None)}), v);
}

CastResult<std::optional<TextEncoding>> cast_encoding_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<TextEncoding>();
  // The match is exact and for a Str only, so "UTF8" or "utf-8" ends in the mismatch, which names
  // "utf8" and none.
  if (const Str* s = v.get_if<Str>(); s && s->view() == "utf8") return std::optional<TextEncoding>(TextEncoding::Utf8);
  return mismatch<std::optional<TextEncoding>>(
      accepted_union({AcceptedInput::of_value(ScriptValue(Str("utf8")), "The Unicode UTF-8 encoding."),
                      part_casts::kind(ValueKind::None)}),
      v);
}

CastResult<std::monostate> cast_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::monostate{};
  return mismatch<std::monostate>(part_casts::kind(ValueKind::None), v);
}

CastResult<std::variant<Str, Bytes>> cast_str_or_bytes(ScriptValue v) {
  // The kind is tested here first so that any other value gets an error naming both str and bytes.
  if (is_text(v)) {
    auto s = cast_str(v);
    if (!s) return std::unexpected(std::move(s.error()));
    return std::variant<Str, Bytes>(std::move(*s));
  }
  if (const Bytes* b = v.get_if<Bytes>()) return std::variant<Str, Bytes>(*b);
  return mismatch<std::variant<Str, Bytes>>(
      accepted_union({part_casts::kind(ValueKind::Str), part_casts::kind(ValueKind::Bytes)}), v);
}

CastResult<std::string> cast_string(ScriptValue v) {
  auto s = cast_str(v);
  if (!s) return std::unexpected(std::move(s.error()));
  // Copies the characters, because the view belongs to the local `s` and would dangle after the
  // return.
  return std::string(s->view());
}

CastResult<InternedName> cast_html_tag(ScriptValue v) {
  auto s = cast_str(v);
  if (!s) return std::unexpected(std::move(s.error()));
  auto name = cast_html_tag_name(s->view());
  // The name check reports plain text, so it is wrapped into a message without hints to fit the
  // result type.
  if (!name) return std::unexpected(HintedMessage{std::move(name.error()), {}});
  return *name;
}

CastResult<std::vector<std::pair<InternedName, Str>>> cast_html_attrs(ScriptValue v) {
  using Out = std::vector<std::pair<InternedName, Str>>;
  if (!v.is<Dictionary>()) return mismatch<Out>(part_casts::kind(ValueKind::Dictionary), v);
  Out out;
  // Pairs keep the dictionary's order. The first bad name or value ends the cast, and the pairs
  // collected so far are thrown away.
  for (const DictEntry& e : v.as<Dictionary>()) {
    auto name = cast_html_attr_name(e.key.view());
    if (!name) return std::unexpected(HintedMessage{std::move(name.error()), {}});
    auto text = cast_str(e.value);
    if (!text) return std::unexpected(std::move(text.error()));
    out.emplace_back(*name, std::move(*text));
  }
  return out;
}

AcceptedInput describe_cite_form_input() {
  return join_accepted_inputs(describe_values(kCiteForms), part_casts::kind(ValueKind::None));
}

CastResult<std::optional<Region>> cast_region_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Region>();
  // Tested up front so that a wrong kind gets an error naming str and none; only text goes on to
  // cast_region.
  if (!v.is<Str>() && !v.is<Symbol>())
    return std::unexpected(cast_mismatch_error(
        join_accepted_inputs(part_casts::kind(ValueKind::Str), part_casts::kind(ValueKind::None)), v));
  auto r = cast_region(std::move(v));
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<Region>(*r);
}

}  // namespace setmark
