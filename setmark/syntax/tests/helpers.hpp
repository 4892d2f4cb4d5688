// Helpers shared by the syntax tests.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "syntax/syntax.hpp"
#include "utils/fatal.hpp"

namespace setmark::testing {

// Kind and text of every token the lexer hands out, up to the end.
inline std::vector<std::pair<SyntaxKind, std::string>> lex_all(std::string_view text, LexerMode mode) {
  Lexer lx(text, 0, mode);
  std::vector<std::pair<SyntaxKind, std::string>> out;
  while (true) {
    auto [k, n] = lx.next_token();
    if (k == SyntaxKind::End) break;
    out.emplace_back(k, n.into_text().str());
  }
  return out;
}

// Compact tree form: inner nodes as Kind(children), leaves as Kind"text".
inline void sexpr_into(const SyntaxNode& n, std::string& out, bool skip_space) {
  if (n.is_inner()) {
    out += syntax_kind_debug_name(n.kind());
    out += '(';
    bool first = true;
    for (const SyntaxNode& c : n.children()) {
      if (skip_space && c.kind() == SyntaxKind::Space) continue;
      if (!first) out += ' ';
      first = false;
      sexpr_into(c, out, skip_space);
    }
    out += ')';
  } else {
    out += syntax_kind_debug_name(n.kind());
    out += '"';
    out += n.text();
    out += '"';
  }
}
inline std::string sexpr(const SyntaxNode& n, bool skip_space = true) {
  std::string out;
  sexpr_into(n, out, skip_space);
  return out;
}

struct Err {
  std::string message;
  std::vector<std::string> hints;
};
inline std::vector<Err> errors_of(const SyntaxNode& root) {
  std::vector<Err> out;
  for (const SyntaxErrorRecord& e : root.errors()) {
    Err x{e.message.str(), {}};
    for (const CowString& h : e.hints) x.hints.push_back(h.str());
    out.push_back(std::move(x));
  }
  return out;
}

// A leaf node of that kind and text.
inline SyntaxNode leaf(SyntaxKind kind, std::string_view text) { return SyntaxNode::leaf(kind, CowString(text)); }

}  // namespace setmark::testing
