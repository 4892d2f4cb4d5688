// Test helper: what markup prints when it is plain text, and whether it parses cleanly.
#pragma once

#include <string>
#include <string_view>

#include "syntax/parser.hpp"

namespace proselane::pdf::testing {

// The text a markup source shows when it holds nothing but text, spaces, escapes and
// quotes; "<syntax>" as soon as any other construct appears.
inline std::string printed_text(std::string_view markup) {
  setmark::SyntaxNode root = setmark::parse_markup(markup);
  if (!root.errors().empty()) return "<error>";
  std::string out;
  for (const auto& n : root.children()) {
    switch (n.kind()) {
      case setmark::SyntaxKind::Text:
      case setmark::SyntaxKind::Space:
      case setmark::SyntaxKind::SmartQuote: out += n.text(); break;
      case setmark::SyntaxKind::Escape: out += n.text().substr(1); break;
      default: return "<syntax>";
    }
  }
  return out;
}

inline std::string parse_errors(std::string_view markup) {
  std::string out;
  for (const auto& e : setmark::parse_markup(markup).errors()) out += std::string(e.message.view()) + "; ";
  return out;
}

}  // namespace proselane::pdf::testing
