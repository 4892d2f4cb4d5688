#include "text/utf8_text.h"

#include <cstddef>

#include "utils/utf8.hpp"

namespace proselane::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the longest run at s[i] that could begin a well-formed sequence (at least 1):
// a prefix qualifies when, completed with the smallest continuation bytes, it decodes.
std::size_t maximal_invalid_subpart(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t need = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                           : 1;
  std::size_t k = 1;
  while (k < need && i + k < s.size()) {
    char probe[4] = {'\x80', '\x80', '\x80', '\x80'};
    s.copy(probe, k + 1, i);
    if (setmark::utf8::decode(std::string_view(probe, need), 0).len != need) break;
    ++k;
  }
  return k;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return setmark::utf8::is_valid(bytes); }

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto d = setmark::utf8::decode(bytes, i);
    if (d.len > 1 || d.ch != setmark::utf8::kReplacement) {
      out.append(bytes.substr(i, d.len));
      i += d.len;
    } else {
      out.append(kReplacement);
      i += maximal_invalid_subpart(bytes, i);
    }
  }
  return out;
}

}  // namespace proselane::text
