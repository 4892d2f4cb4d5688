/*
 * Reads a script code into a fixed four-byte form and writes it back as a str without the padding.
 */
#include "library/text/writing_script.hpp"

#include "library/foundations/casts.hpp"

namespace setmark {

std::expected<WritingScript, HintedMessage> cast_writing_script(ScriptValue value) {
  auto text = cast_str(value);
  if (!text) return std::unexpected(std::move(text.error()));
  std::string_view t = text->view();
  bool ascii = true;
  for (char c : t) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // The size counts bytes, so two characters of two UTF-8 bytes each would pass without the ASCII
  // test.
  if ((t.size() != 3 && t.size() != 4) || !ascii)
    return std::unexpected(HintedMessage{CowString("expected three or four letter script code (ISO 15924 or 'math')"), {}});
  WritingScript out;
  // Setting bit 0x20 makes 'L' into 'l'.
  for (std::size_t i = 0; i < t.size(); ++i) out.code[i] = (t[i] >= 'A' && t[i] <= 'Z') ? char(t[i] | 0x20) : t[i];
  out.count = std::uint8_t(t.size());
  return out;
}

ScriptValue four_letter_code_as_str(const WritingScript& script) {
  return ScriptValue(Str(std::string_view(script.code.data(), script.count > 4 ? 4 : script.count)));
}

}  // namespace setmark
