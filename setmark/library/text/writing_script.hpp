// Writing-script codes (ISO 15924, or "math") of the text element's `script` field.
#pragma once
#include <array>
#include <cstdint>
#include <expected>

#include "library/foundations/value.hpp"
#include "utils/diag.hpp"

namespace setmark {

// Four code bytes (a three-letter code padded with a space), capitals stored small, and
// the count (3 or 4).
struct WritingScript {
  std::array<char, 4> code{' ', ' ', ' ', ' '};
  std::uint8_t count = 0;
  friend bool operator==(const WritingScript&, const WritingScript&) = default;
};

// A str (or a symbol's text) of three or four ASCII bytes.
std::expected<WritingScript, HintedMessage> cast_writing_script(ScriptValue value);
// The code as written back: "latn" for a code cast from "Latn".
ScriptValue four_letter_code_as_str(const WritingScript& script);

}  // namespace setmark
