/*
 * Chooses a highlight tag for a position in the syntax tree and maps tags to editor scope names.
 * syntax_highlight_tag switches on the node kind and looks at the parent or next sibling where one
 * token has several meanings. Identifiers go through ident_tag, which judges them by neighbouring
 * leaves, and a hash takes the tag of the code that follows it by recursion. An empty result means
 * that this node adds no tag of its own. Nothing is kept between calls.
 */
#include "syntax/highlight.hpp"

#include "syntax/ast.hpp"

namespace setmark {

using K = SyntaxKind;

namespace {
using H = HighlightTag;

std::optional<K> parent_kind(const NodeCursor& c) {
  if (const NodeCursor* p = c.parent()) return p->kind();
  return std::nullopt;
}

std::optional<H> ident_tag(const NodeCursor& c) {
  auto next = c.next_leaf();
  // The next leaf must touch the identifier: in "f(x)" the parenthesis starts where "f" ends, but
  // in "f (x)" the gap rules out a function.
  if (next && next->offset() == c.offset() + c.node().len()) {
    // The bracket's parent matters as well, since a parenthesis that merely groups an expression
    // does not make a call.
    auto pk = parent_kind(*next);
    if (next->kind() == K::LeftParen && (pk == K::Args || pk == K::Params)) return H::Function;
    if (next->kind() == K::LeftBracket && pk == K::ContentBlock) return H::Function;
  }
  // Comes after the call test, so a math identifier with an argument list is still tagged as a
  // function.
  if (c.kind() == K::MathIdent) return H::Interpolated;
  const NodeCursor* top = &c;
  const NodeCursor* anc = c.parent();
  // Climbs to the outermost field access, so that in "#a.b.c" each of the three names finds the
  // same hash in front of the chain.
  while (anc && anc->kind() == K::FieldAccess) {
    top = anc;
    anc = anc->parent();
  }
  if (anc && anc->kind() == K::ShowRule) {
    auto prev = c.prev_leaf();
    // Covers a name on either side of the colon in a show rule, as in "show heading: f", where
    // both become functions.
    if ((next && next->kind() == K::Colon) || (prev && prev->kind() == K::Colon)) return H::Function;
  }
  if (auto before = top->prev_leaf(); before && before->kind() == K::Hash) return H::Interpolated;
  // A field with no tag by now takes that of the name before the dot. Each step moves further
  // left, so the recursion ends.
  if (auto prev = c.prev_leaf(); prev && prev->kind() == K::Dot) {
    if (auto pp = prev->prev_leaf(); pp && (pp->kind() == K::Ident || pp->kind() == K::MathIdent))
      return ident_tag(*pp);
  }
  return std::nullopt;
}

// Lists the expressions whose first leaf may colour the hash. Unary, Binary, Closure and the
// markup and math kinds fall to the default and leave it untagged.
bool hash_follower(AstExprKind e) {
  using E = AstExprKind;
  switch (e) {
    case E::Ident: case E::None: case E::Auto: case E::Bool: case E::Int: case E::Float:
    case E::Numeric: case E::Str: case E::CodeBlock: case E::ContentBlock: case E::Parenthesized:
    case E::Array: case E::Dict: case E::FieldAccess: case E::FuncCall: case E::LetBinding:
    case E::SetRule: case E::ShowRule: case E::Contextual: case E::Conditional: case E::WhileLoop:
    case E::ForLoop: case E::ModuleImport: case E::ModuleInclude: case E::LoopBreak:
    case E::LoopContinue: case E::FuncReturn:
      return true;
    default: return false;
  }
}

}  // namespace

std::string_view highlight_tag_scope(HighlightTag tag) noexcept {
  // The tag's numeric value is the index, so the order must follow HighlightTag. A new tag needs
  // its scope at the same position.
  static constexpr std::string_view kScopes[] = {
      "comment.setmark", "punctuation.setmark", "constant.character.escape.setmark",
      "markup.bold.setmark", "markup.italic.setmark", "markup.underline.link.setmark",
      "markup.raw.setmark", "entity.name.label.setmark", "markup.other.reference.setmark",
      "markup.heading.setmark", "punctuation.definition.list.setmark", "markup.list.term.setmark",
      "punctuation.definition.math.setmark", "keyword.operator.math.setmark", "keyword.setmark",
      "keyword.operator.setmark", "constant.numeric.setmark", "string.quoted.double.setmark",
      "entity.name.function.setmark", "meta.interpolation.setmark", "invalid.setmark",
  };
  return kScopes[std::size_t(tag)];
}

std::optional<HighlightTag> syntax_highlight_tag(const NodeCursor& c) {
  // Runs before the switch, so a node marked as an error gets the error tag whatever its kind.
  if (c.node().is_error()) return H::Error;
  auto pk = parent_kind(c);
  switch (c.kind()) {
    case K::Error: return H::Error;
    case K::Shebang: case K::LineComment: case K::BlockComment: return H::Comment;
    case K::Markup:
      // A term item can hold more than one markup child; only the one directly followed by the
      // colon is the term.
      if (pk == K::TermItem && c.next_sibling_kind() == K::Colon) return H::ListTerm;
      return std::nullopt;
    case K::Linebreak: case K::Escape: case K::Shorthand: case K::MathShorthand: return H::Escape;
    case K::Strong: return H::Strong;
    case K::Emph: return H::Emph;
    case K::Raw: return H::Raw;
    case K::Link: return H::Link;
    case K::Label: return H::Label;
    case K::Ref: return H::Ref;
    case K::Heading: return H::Heading;
    case K::ListMarker: case K::EnumMarker: case K::TermMarker: return H::ListMarker;
    case K::MathIdent: case K::Ident: return ident_tag(c);
    case K::MathAlignPoint: case K::Hat: case K::Prime: case K::Root: return H::MathOperator;
    case K::Hash: {
      auto next = c.next_sibling();
      if (!next) return std::nullopt;
      auto e = ast_expr_from_node(next->node());
      if (!e || !hash_follower(e->kind)) return std::nullopt;
      // The first leaf decides: for "#let x" it is "let", so the hash becomes a keyword, and for
      // "#f(x)" it is "f", so it becomes a function.
      auto leaf = next->leftmost_leaf();
      if (!leaf) return std::nullopt;
      return syntax_highlight_tag(*leaf);
    }
    case K::LeftBrace: case K::RightBrace: case K::LeftBracket: case K::RightBracket:
    case K::LeftParen: case K::RightParen: case K::Comma: case K::Semicolon: case K::Colon:
    case K::Dot:
      return H::Punctuation;
    case K::Star:
      // The enclosing Strong node already carries a tag, so its delimiters add none; elsewhere a
      // star is an operator.
      if (pk == K::Strong) return std::nullopt;
      return H::Operator;
    case K::Underscore:
      // Outside a math attachment an underscore stays untagged.
      if (pk == K::MathAttach) return H::MathOperator;
      return std::nullopt;
    case K::Dollar: return H::MathDelimiter;
    case K::Plus: case K::Minus: case K::EqEq: case K::ExclEq: case K::Lt: case K::LtEq:
    case K::Gt: case K::GtEq: case K::PlusEq: case K::HyphEq: case K::StarEq: case K::SlashEq:
    case K::Dots: case K::Arrow:
      return H::Operator;
    case K::Slash:
      // The same character divides in code and builds a fraction in math; the parent tells them
      // apart.
      if (pk == K::MathFrac) return H::MathOperator;
      return H::Operator;
    case K::Eq:
      // The Heading node itself is tagged, so an equals sign directly inside one gets nothing
      // extra.
      if (pk == K::Heading) return std::nullopt;
      return H::Operator;
    case K::Not: case K::And: case K::Or: case K::None: case K::Auto: case K::Let: case K::Set:
    case K::Show: case K::Context: case K::If: case K::Else: case K::For: case K::In:
    case K::While: case K::Break: case K::Continue: case K::Return: case K::Import:
    case K::Include: case K::As: case K::Bool:
      return H::Keyword;
    case K::Int: case K::Float: case K::Numeric: return H::Number;
    case K::Str: return H::String;
    default: return std::nullopt;
  }
}

}  // namespace setmark
