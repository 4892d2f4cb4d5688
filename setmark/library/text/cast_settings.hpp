// Casts of text, font, data and show-rule settings: top-edge metrics, stylistic sets,
// font features, show transformations, encodings and the small optional casts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/def_collect.hpp"
#include "library/foundations/function.hpp"
#include "library/text/lang.hpp"

namespace setmark {

enum class TopEdgeMetric : std::uint8_t { Ascender, CapHeight, XHeight, Baseline, Bounds };
// The five metrics with their texts, in order.
AcceptedInput describe_top_edge_input();
bool is_top_edge_name(const ScriptValue& v);
CastResult<TopEdgeMetric> cast_top_edge(ScriptValue v);

// Bit n holds set n (1 to 20).
CastResult<std::uint32_t> cast_stylistic_set(ScriptValue v);
CastResult<std::vector<FontFeature>> cast_font_features(ScriptValue v);

// The right side of a show rule: content, or a function (a type gives its constructor).
using ShowTransform = std::variant<Content, Function>;
CastResult<ShowTransform> cast_show_transform(ScriptValue v);

// None, symbol, str or content as content ("expected content, found …").
CastResult<Content> cast_content_unit(ScriptValue v);
CastResult<std::optional<Content>> cast_content_or_none(ScriptValue v);

enum class TextEncoding : std::uint8_t { Utf8 };
CastResult<std::optional<TextEncoding>> cast_encoding_or_none(ScriptValue v);

CastResult<std::monostate> cast_none(ScriptValue v);

// none, or a two-letter region code (a str or a symbol's text).
CastResult<std::optional<Region>> cast_region_or_none(ScriptValue v);

// Str or symbol as its text, or bytes as they are.
CastResult<std::variant<Str, Bytes>> cast_str_or_bytes(ScriptValue v);
// Str or symbol as an owned copy of its text.
CastResult<std::string> cast_string(ScriptValue v);

// HTML tag names and attributes (names validated, values cast to text).
CastResult<InternedName> cast_html_tag(ScriptValue v);
CastResult<std::vector<std::pair<InternedName, Str>>> cast_html_attrs(ScriptValue v);

// The forms of a citation: "normal", "prose", "full", "author", "year", then none.
AcceptedInput describe_cite_form_input();

}  // namespace setmark
