// Casts of settings that several elements share: track sizes, points, page positions,
// link destinations, string lists, angle-or-function, label-or-content; and the
// parameter default routines.
#pragma once
#include <cstdint>
#include <variant>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/content.hpp"

namespace setmark {

// A length gets ratio 0, a ratio gets length 0, a relative length stays.
CastResult<Relative> cast_relative(ScriptValue value);

struct TrackSize {
  enum class Kind : std::uint8_t { Auto = 0, Relative = 1, Fraction = 2 };
  Kind kind = Kind::Auto;
  Relative rel{};
  double fr = 0;
};
CastResult<TrackSize> cast_sizing(ScriptValue value);
// One track, a list of tracks, or n auto tracks for a positive int n.
CastResult<std::vector<TrackSize>> cast_track_sizes(ScriptValue value);

struct Point {
  Relative x, y;
};
CastResult<Point> cast_point(ScriptValue value);

// A page position: page (from 1) and a point on it.
struct Position {
  std::uint64_t page = 1;
  Length x, y;
};
CastResult<Position> cast_position(ScriptValue value);

// A URL, a page position or a label (locations come with the introspection library).
using LinkDestinationValue = std::variant<Str, Position, Label>;
CastResult<LinkDestinationValue> cast_destination(ScriptValue value);
inline constexpr std::size_t kMaxUrlBytes = 8000;

CastResult<std::vector<Str>> cast_str_or_array(ScriptValue value);
// One data text (a str, a symbol's text, or bytes) or an array of them.
using DataText = std::variant<Str, Bytes>;
CastResult<std::vector<DataText>> cast_str_bytes_or_array(ScriptValue value);
// What the table's per-cell stroke accepts, for its parameter description.
AcceptedInput input_description_paint_or_array();
CastResult<std::variant<Content, Label>> cast_label_or_content(ScriptValue value);
CastResult<std::variant<double, Function>> cast_angle_or_function(ScriptValue value);

// Parameter defaults.
ScriptValue default_int_zero();
ScriptValue default_zero_sides();
ScriptValue default_empty_stroke_sides();

}  // namespace setmark
