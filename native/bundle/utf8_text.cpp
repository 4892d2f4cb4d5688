/*
 * Checks and repairs UTF-8 with one shared decoder step. Both public functions walk the bytes from
 * sequence to sequence: the check stops at the first invalid one, the repair replaces it and goes
 * on.
 */
#include "bundle/utf8_text.h"

#include <cstddef>
#include <cstdint>

namespace proselane::bundle {
namespace {

struct Step {
  bool valid;
  std::size_t length;  // of the sequence, or of the maximal invalid subpart (at least 1)
};

bool in(std::uint8_t b, std::uint8_t lo, std::uint8_t hi) { return b >= lo && b <= hi; }

// Looks at the sequence starting at s[i] (i < s.size()).
Step step_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
  const std::uint8_t b0 = byte(0);
  if (b0 < 0x80) return {true, 1};

  std::size_t need;
  // Narrowed for four lead bytes: E0 and F0 would otherwise allow overlong forms, ED the
  // surrogates, and F4 values above U+10FFFF.
  std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  if (in(b0, 0xC2, 0xDF)) {
    need = 1;
  } else if (b0 == 0xE0) {
    need = 2, lo = 0xA0;
  } else if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF)) {
    need = 2;
  } else if (b0 == 0xED) {
    need = 2, hi = 0x9F;
  } else if (b0 == 0xF0) {
    need = 3, lo = 0x90;
  } else if (in(b0, 0xF1, 0xF3)) {
    need = 3;
  } else if (b0 == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    return {false, 1};
  }

  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return {false, k};
    const std::uint8_t b = byte(k);
    const bool ok = k == 1 ? in(b, lo, hi) : in(b, 0x80, 0xBF);
    // The offending byte is not counted, so it is looked at again as a possible start: E2 82 41
    // gives length 2, hence one U+FFFD followed by "A".
    if (!ok) return {false, k};
  }
  return {true, need + 1};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Step st = step_at(bytes, i);
    if (!st.valid) return false;
    i += st.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Step st = step_at(bytes, i);
    if (st.valid)
      out.append(bytes.substr(i, st.length));
    else
      out.append("\xEF\xBF\xBD");
    i += st.length;
  }
  return out;
}

}  // namespace proselane::bundle
