// The parser: turns Setmark text into a lossless syntax tree. It never fails;
// syntax errors are error nodes in the tree.
#pragma once
#include <string_view>

#include "syntax/node.hpp"

namespace setmark {

SyntaxNode parse_markup(std::string_view text);
SyntaxNode parse_code(std::string_view text);
SyntaxNode parse_math(std::string_view text);

// Nesting levels the parser follows before it reports an error node instead.
inline constexpr int kMaxParseDepth = 384;

}  // namespace setmark
