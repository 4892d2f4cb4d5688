#pragma once

#include <string>
#include <string_view>

namespace hostkit {
// The path of a URI ("scheme://host/path?query#fragment" → "/path"), still percent-encoded.
std::string uri_path(std::string_view uri);
// Percent-decodes text; byte sequences that are not valid UTF-8 become U+FFFD.
std::string percent_decode(std::string_view text);
}  // namespace hostkit
