// Locations as values of the type `location`.
#pragma once
#include <optional>
#include <string>

#include "library/foundations/locator.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

inline constexpr u128 kLocationTypeIdentity = (u128(0x6c6f636174696f6eull) << 64) | 0x0000000000000004ull;

ScriptValue location_into_value(Location l);
std::optional<Location> location_of(const ScriptValue& v);
bool value_is_location(const ScriptValue& v);
// "Location(" the identity as an unsigned decimal ")".
std::string debug_format_location(const Location& l);

}  // namespace setmark
