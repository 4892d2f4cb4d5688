// Strokes as written: six parts, each unset or set (paint, thickness, cap, join, dash,
// miter limit), their casts from values, the stroke value, its repr and the fold.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/casts.hpp"
#include "library/visualize/paint.hpp"

namespace setmark {

enum class LineCap : std::uint8_t { Butt = 0, Round, Square };
enum class LineJoin : std::uint8_t { Miter = 0, Round, Bevel };

// One dash or gap: the stroke's thickness ("dot") or a length.
struct DashEntry {
  bool line_width = false;
  Length length{};
};
struct DashPattern {
  std::vector<DashEntry> array;
  Length phase{};
};
bool dash_pattern_eq(const DashPattern& a, const DashPattern& b);

struct Stroke {
  std::optional<Paint> paint = {};
  std::optional<Length> thickness = {};
  std::optional<LineCap> cap = {};
  std::optional<LineJoin> join = {};
  std::optional<std::optional<DashPattern>> dash = {};  // set to none: no dash
  std::optional<double> miter_limit = {};
};
bool stroke_eq(const Stroke& a, const Stroke& b);

inline constexpr u128 kStrokeTypeIdentity = (u128(0x7374726f6b650000ull) << 64) | 0x0000000000000004ull;

ScriptValue stroke_to_value(Stroke s);
// The stroke a stroke value holds, or null.
const Stroke* value_as_stroke(const ScriptValue& v);
std::string repr_stroke(const Stroke& s);

// A length, paint, stroke value or dictionary of parts; else the mismatch naming
// length, color, gradient, tiling, dictionary, stroke.
CastResult<Stroke> cast_stroke(ScriptValue v);
// Every unset part of the inner stroke is taken from the outer one.
Stroke fold_stroke(Stroke inner, const Stroke& outer);

CastResult<LineCap> cast_line_cap(const ScriptValue& v);
CastResult<LineJoin> cast_line_join(const ScriptValue& v);
// Any array or dictionary, or one of the ten pattern names.
bool is_dash_pattern_name(const ScriptValue& v);
AcceptedInput describe_dash_input();
CastResult<DashPattern> dash_pattern_from_value(ScriptValue v);
// none (no dash) or a pattern.
CastResult<std::optional<DashPattern>> cast_dash(ScriptValue v);
// auto; none (no dash) or a pattern; else the dash names, array, dictionary, none, auto.
CastResult<AutoOrValue<std::optional<DashPattern>>> cast_smart_dash(ScriptValue v);
Dictionary dash_pattern_to_dict(const DashPattern& d);
// A stroke's fields by their names; unset parts read as auto; nothing for other names.
std::optional<ScriptValue> stroke_field(const Stroke& s, std::string_view name);

// The stroke type's constructor and the `+` of a length and a paint. Called once at start.
void install_stroke_bindings();

}  // namespace setmark
