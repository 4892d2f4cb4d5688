// libFuzzer target: any input parses, in all three modes, into a tree whose leaves
// reproduce it; a numbered source finds the span of its root.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/syntax.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace setmark;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int entry = 0; entry < 3; ++entry) {
    SyntaxNode root = entry == 0 ? parse_markup(text) : entry == 1 ? parse_code(text) : parse_math(text);
    if (root.len() != size || root.into_text().view() != text) __builtin_trap();
    for (const auto& e : root.errors())
      if (e.message.empty()) __builtin_trap();
  }
  static const FileId id = file_id_new(std::nullopt, rooted_path_new("fuzz.smk"));
  Source source = source_new(id, std::string(text));
  auto range = source_span_range(source, source.root().span());
  if (!range || range->second != size) __builtin_trap();
  return 0;
}
