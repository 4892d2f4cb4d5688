// The contextual function `measure`: the size of content laid out in a region.
#pragma once
#include <cstddef>
#include <optional>
#include <utility>

#include "library/foundations/cascade.hpp"
#include "library/foundations/function_record.hpp"

namespace setmark {

// The region `measure` lays out into, in 1/127 pt units: auto (nothing) is unbounded;
// a length is its absolute part plus its em part times the chain's text size, where a
// product that is not finite and a sum that is not a number count as zero.
std::pair<double, double> measure_region_size(const std::optional<Length>& width, const std::optional<Length>& height,
                                              const StyleCascade* chain);

Result<ScriptValue> native_measure(EngineContext& engine, const CallContext& context, Arguments& args);

// How many measurements were laid out rather than taken from the memo.
std::size_t measure_layouts();

// Binds `measure`. Called once at start.
void install_measure();

}  // namespace setmark
