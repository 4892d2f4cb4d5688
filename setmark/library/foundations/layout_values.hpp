// The alignment and direction values: small dynamic values with their casts, reprs,
// addition of alignments, the type scopes and the global constants.
#pragma once
#include <cstdint>
#include <optional>

#include "library/foundations/casts.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

enum class HAlign : std::uint8_t { Start = 0, Left, Center, Right, End };
enum class VAlign : std::uint8_t { Top = 0, Horizon, Bottom };

// Horizontal only, vertical only, or both parts.
struct Alignment {
  std::optional<HAlign> h;
  std::optional<VAlign> v;
  static Alignment horizontal(HAlign h) { return {h, std::nullopt}; }
  static Alignment vertical(VAlign v) { return {std::nullopt, v}; }
  friend bool operator==(const Alignment&, const Alignment&) = default;
};

inline constexpr u128 kDirectionTypeIdentity = (u128(0x646972656374696full) << 64) | 0x6e00000000000003ull;

// "left", "top", "center + horizon" (horizontal part first).
std::string alignment_repr(const Alignment& a);
ScriptValue alignment_to_value(Alignment a);
bool is_alignment_value(const ScriptValue& v);
// Any alignment; other values: the mismatch naming alignment.
CastResult<Alignment> cast_alignment(const ScriptValue& v);
// Horizontal only: "expected `start`, `left`, `center`, `right`, or `end`, found …".
CastResult<HAlign> cast_h_alignment(const ScriptValue& v);
// Vertical only: "expected `top`, `horizon`, or `bottom`, found …".
CastResult<VAlign> cast_v_alignment(const ScriptValue& v);
// Horizontal only, not center: "expected `start`, `left`, `right`, or `end`, found …".
CastResult<HAlign> cast_outer_h_alignment(const ScriptValue& v);
// Vertical only, not horizon: "expected `top` or `bottom`, found …".
CastResult<VAlign> cast_outer_v_alignment(const ScriptValue& v);
// Any kind whose horizontal part (when it has one) is not center; the error names
// only that part.
CastResult<Alignment> cast_alignment_outer_h_and_v(const ScriptValue& v);
// Any kind whose vertical part (when it has one) is not horizon.
CastResult<Alignment> cast_alignment_h_and_outer_v(const ScriptValue& v);
inline CastResult<Alignment> cast_alignment_outer_h(const ScriptValue& v) { return cast_alignment_outer_h_and_v(v); }
inline CastResult<Alignment> cast_alignment_outer_v(const ScriptValue& v) { return cast_alignment_h_and_outer_v(v); }
// A horizontal and a vertical alignment, in either order, give both parts.
CastResult<Alignment> alignment_add(const Alignment& a, const Alignment& b);
Alignment alignment_inv(Alignment a);

enum class Direction : std::uint8_t { Ltr = 0, Rtl, Ttb, Btt };
std::string_view direction_name(Direction d);
ScriptValue direction_to_value(Direction d);
CastResult<Direction> cast_direction(const ScriptValue& v);


}  // namespace setmark
