// Replaces home-directory paths by "<user>" placeholders: "/Users/<user>", "/home/<user>" and
// "X:\Users\<user>", in that order. The patterns are compiled once per process, on first use.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace proselane::telemetry {

std::string scrub_home_paths(std::string_view text);

// Scrubs `text` where it stands; a text without a home path is left untouched (not reallocated).
// Returns whether anything was replaced.
bool scrub_home_paths_in_place(std::string& text);

// Every string inside `value`, to any depth, scrubbed in place; object keys, numbers, booleans
// and null are left as they are.
void scrub_json_value(nlohmann::json& value);

}  // namespace proselane::telemetry
