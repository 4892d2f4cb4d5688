#pragma once

#include <string_view>

namespace hostkit::acl {

// Label patterns: "*" matches any run of characters, "?" any one character,
// everything else itself (case-sensitive).
bool glob_match(std::string_view pattern, std::string_view text);

// URL patterns: "*" matches any run of characters, "/" included; everything
// else, "?" too, matches itself.
bool url_pattern_match(std::string_view pattern, std::string_view text);

}  // namespace hostkit::acl
