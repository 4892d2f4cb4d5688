// The `color` type in the language: the casts of colour arguments, the eight
// constructors, the twelve methods, the colour maps and the type's scope.
#pragma once
#include <optional>
#include <variant>

#include "library/foundations/casts.hpp"
#include "library/visualize/color.hpp"
#include "library/foundations/function_record.hpp"

namespace setmark {

// An int 0..255 (n / 255) or a ratio 0%..100%.
CastResult<double> cast_color_component(ScriptValue v);
// A ratio 0%..100%.
CastResult<double> cast_unit_ratio(ScriptValue v);
// An int or float as it is, a ratio times 0.4 (the extent of Oklab a/b and chroma).
CastResult<float> cast_float_or_ratio(ScriptValue v);
// An int or float as it is, a ratio as its fraction.
CastResult<double> cast_mix_weight(ScriptValue v);
// A colour (weight 1) or an array of a colour and a weight.
CastResult<WeightedColor> cast_weighted_color(ScriptValue v);
// One of the eight constructor functions, by identity.
CastResult<ColorSpace> cast_color_space(ScriptValue v);

// A stop as written: a colour and maybe an offset (not range-tested here).
struct StopValue {
  Color color;
  std::optional<double> offset;
};
CastResult<StopValue> cast_color_stop(ScriptValue v);

enum class RelativePlacement : std::uint8_t { Self = 0, Parent = 1 };
// "self" or "parent" exactly.
CastResult<RelativePlacement> cast_gradient_relative(ScriptValue v);

// Where a gradient is sampled: an angle or a ratio.
using SamplePosition = std::variant<Angle, Ratio>;
CastResult<SamplePosition> cast_angle_or_ratio(ScriptValue v);

// The constructor function that names a space (`rgb`, `color.hsl`, ...).
const NativeFunctionRecord& color_space_constructor(ColorSpace space);
ScriptValue color_space_function_value(ColorSpace space);

// The predefined colour of that name (`red`, `gray`, ...), or nothing.
std::optional<Color> predefined_color(std::string_view name);

// The module `map` of predefined colour maps, built once.
const Module& color_maps_module();
// The scope of the type `color`, built once.
const Scope& define_color_type_scope();

// Binds the type scope and the five global constructors. Called once at start.
void install_color_bindings();

}  // namespace setmark
