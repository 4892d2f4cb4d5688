// Syntax highlighting tags of the engine's own languages.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "syntax/node.hpp"

namespace setmark {

enum class HighlightTag : std::uint8_t {
  Comment, Punctuation, Escape, Strong, Emph, Link, Raw, Label, Ref, Heading, ListMarker,
  ListTerm, MathDelimiter, MathOperator, Keyword, Operator, Number, String, Function,
  Interpolated, Error,
};

std::string_view highlight_tag_scope(HighlightTag tag) noexcept;
std::optional<HighlightTag> syntax_highlight_tag(const NodeCursor& cursor);

}  // namespace setmark
