#pragma once

#include <string>
#include <string_view>

namespace hostkit::serve {

// Decodes "%XX" escapes (a "%" not followed by two hex digits stays as it is);
// byte sequences that are not valid UTF-8 become U+FFFD, one per maximal
// invalid subsequence.
std::string percent_decode_lossy(std::string_view text);

}  // namespace hostkit::serve
