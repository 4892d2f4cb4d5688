/*
 * Gives typed access to the untyped syntax tree: a node goes in, its direct children are searched
 * by kind or position, and out comes a tagged pointer to a node or a value read from token text.
 * The pointers lead into the tree, which must outlive them. The ast_*_from_node functions classify
 * one node, and the accessors for parts of a construct build on them. The helpers that search by
 * kind pass over error nodes, and where a required part is absent a shared empty node or a `none`
 * expression takes its place, so a caller can go on with a broken tree.
 */
#include "syntax/ast.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "syntax/chars.hpp"
#include "syntax/package.hpp"
#include "utils/fatal.hpp"
#include "utils/utf8.hpp"

namespace setmark {

using K = SyntaxKind;

namespace {

using E = AstExprKind;

// Decides which kinds count as expressions. Named, Spread, Underscore, Destructuring, Space and
// the punctuation fall to the default, and nth_expr relies on that: moving a kind in or out of
// this list shifts the positions by which conditionals and let bindings find their parts.
std::optional<E> expr_kind(K k) {
  switch (k) {
    case K::Text: return E::Text;
    case K::Linebreak: return E::Linebreak;
    case K::Parbreak: return E::Parbreak;
    case K::Escape: return E::Escape;
    case K::Shorthand: return E::Shorthand;
    case K::SmartQuote: return E::SmartQuote;
    case K::Strong: return E::Strong;
    case K::Emph: return E::Emph;
    case K::Raw: return E::Raw;
    case K::Link: return E::Link;
    case K::Label: return E::Label;
    case K::Ref: return E::Ref;
    case K::Heading: return E::Heading;
    case K::ListItem: return E::ListItem;
    case K::EnumItem: return E::EnumItem;
    case K::TermItem: return E::TermItem;
    case K::Equation: return E::Equation;
    case K::Math: return E::Math;
    case K::MathText: return E::MathText;
    case K::MathIdent: return E::MathIdent;
    case K::MathShorthand: return E::MathShorthand;
    case K::MathAlignPoint: return E::MathAlignPoint;
    case K::MathDelimited: return E::MathDelimited;
    case K::MathAttach: return E::MathAttach;
    case K::MathPrimes: return E::MathPrimes;
    case K::MathFrac: return E::MathFrac;
    case K::MathRoot: return E::MathRoot;
    case K::Ident: return E::Ident;
    case K::None: return E::None;
    case K::Auto: return E::Auto;
    case K::Bool: return E::Bool;
    case K::Int: return E::Int;
    case K::Float: return E::Float;
    case K::Numeric: return E::Numeric;
    case K::Str: return E::Str;
    case K::CodeBlock: return E::CodeBlock;
    case K::ContentBlock: return E::ContentBlock;
    case K::Parenthesized: return E::Parenthesized;
    case K::Array: return E::Array;
    case K::Dict: return E::Dict;
    case K::Unary: return E::Unary;
    case K::Binary: return E::Binary;
    case K::FieldAccess: return E::FieldAccess;
    case K::FuncCall: return E::FuncCall;
    case K::Closure: return E::Closure;
    case K::LetBinding: return E::LetBinding;
    case K::DestructAssignment: return E::DestructAssignment;
    case K::SetRule: return E::SetRule;
    case K::ShowRule: return E::ShowRule;
    case K::Contextual: return E::Contextual;
    case K::Conditional: return E::Conditional;
    case K::WhileLoop: return E::WhileLoop;
    case K::ForLoop: return E::ForLoop;
    case K::ModuleImport: return E::ModuleImport;
    case K::ModuleInclude: return E::ModuleInclude;
    case K::LoopBreak: return E::LoopBreak;
    case K::LoopContinue: return E::LoopContinue;
    case K::FuncReturn: return E::FuncReturn;
    default: return std::nullopt;
  }
}

// Looks at direct children and no deeper, so a match inside a nested construct does not count.
// Null when there is none.
const SyntaxNode* find_kind(const SyntaxNode& n, K k) {
  for (const SyntaxNode& c : n.children())
    if (!c.is_error() && c.kind() == k) return &c;
  return nullptr;
}
// The mirror of find_kind, for constructs where an earlier child may have the same kind as the
// wanted one.
const SyntaxNode* rfind_kind(const SyntaxNode& n, K k) {
  auto kids = n.children();
  for (std::size_t i = kids.size(); i-- > 0;)
    if (!kids[i].is_error() && kids[i].kind() == k) return &kids[i];
  return nullptr;
}
// The k-th expression child (from 0), if there are that many.
std::optional<AstExpr> nth_expr(const SyntaxNode& n, std::size_t k) {
  // The index runs over expression children alone, so keywords, spaces, comments and errors
  // between them do not shift it.
  for (const SyntaxNode& c : n.children())
    if (auto e = ast_expr_from_node(c)) {
      if (k == 0) return e;
      --k;
    }
  return std::nullopt;
}
// The first expression child after the first child of kind k.
std::optional<AstExpr> expr_after(const SyntaxNode& n, K k) {
  bool seen = false;
  for (const SyntaxNode& c : n.children()) {
    if (!seen) {
      // The child that sets the flag is passed over itself; the search for an expression begins
      // with the next one.
      seen = !c.is_error() && c.kind() == k;
      continue;
    }
    if (auto e = ast_expr_from_node(c)) return e;
  }
  return std::nullopt;
}
// Returns the node and not the AstPattern, because the let binding functions branch on the node's
// own kind, such as Closure, which the pattern tag expresses in another numbering.
const SyntaxNode* first_pattern_child(const SyntaxNode& n) {
  for (const SyntaxNode& c : n.children())
    if (ast_pattern_from_node(c)) return &c;
  return nullptr;
}

char32_t hex_scalar(std::string_view digits, bool& ok) {
  std::uint32_t v = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
  // from_chars stops quietly at the first character that is no digit, so the end pointer is
  // compared to refuse text that was read in part.
  ok = !digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size() &&
       utf8::is_scalar(v);
  return ok ? char32_t(v) : 0;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// One empty leaf for each kind, built together on the first call and kept from then on, so
// references to them may be stored like references into a tree. The kind's number is the index,
// which needs the kinds to be numbered from 0 without gaps up to kSyntaxKindCount.
const SyntaxNode& ast_default_node(SyntaxKind kind) {
  static const std::array<SyntaxNode, kSyntaxKindCount> defaults = [] {
    std::array<SyntaxNode, kSyntaxKindCount> a;
    for (int i = 0; i < kSyntaxKindCount; ++i) a[std::size_t(i)] = SyntaxNode::leaf(SyntaxKind(i), {});
    return a;
  }();
  return defaults[std::size_t(kind)];
}

AstExpr ast_default_expr() { return AstExpr{E::None, &ast_default_node(K::None)}; }

// The result points at the argument itself, so it must be a node of a living tree and not a
// temporary.
std::optional<AstExpr> ast_expr_from_node(const SyntaxNode& node) {
  if (node.is_error()) return std::nullopt;
  if (auto k = expr_kind(node.kind())) return AstExpr{*k, &node};
  return std::nullopt;
}

// Spaces matter where markup is laid out in sequence; the other lookups use the plain form, in
// which a space is no expression and cannot upset a count.
std::optional<AstExpr> ast_expr_from_node_with_space(const SyntaxNode& node) {
  if (!node.is_error() && node.kind() == K::Space) return AstExpr{E::Space, &node};
  return ast_expr_from_node(node);
}

std::optional<AstPattern> ast_pattern_from_node(const SyntaxNode& node) {
  if (node.is_error()) return std::nullopt;
  // These kinds are tested before the expressions because Parenthesized is in both sets: `(a)`
  // asked for as a pattern must get the pattern tag, not the tag of a parenthesized expression.
  switch (node.kind()) {
    case K::Underscore: return AstPattern{AstPattern::kPlaceholder, &node};
    case K::Parenthesized: return AstPattern{AstPattern::kParenthesized, &node};
    case K::Destructuring: return AstPattern{AstPattern::kDestructuring, &node};
    default: break;
  }
  // Expression kinds and the pattern constants share one byte-sized tag, so the constants must
  // stay clear of the numbers of AstExprKind, and those must fit in a byte.
  if (auto e = ast_expr_from_node(node)) return AstPattern{std::uint8_t(e->kind), &node};
  return std::nullopt;
}

std::optional<AstArg> ast_param_from_node(const SyntaxNode& node) {
  if (node.is_error()) return std::nullopt;
  if (node.kind() == K::Named) return AstArg{AstArg::kNamed, &node};
  if (node.kind() == K::Spread) return AstArg{AstArg::kSpread, &node};
  if (auto e = ast_expr_from_node(node)) return AstArg{std::uint8_t(e->kind), &node};
  return std::nullopt;
}

std::optional<AstDestructuringItem> ast_destructuring_item_from_node(const SyntaxNode& node) {
  if (node.is_error()) return std::nullopt;
  if (node.kind() == K::Named) return AstDestructuringItem{AstDestructuringItem::kNamed, &node};
  if (node.kind() == K::Spread) return AstDestructuringItem{AstDestructuringItem::kSpread, &node};
  // The pattern's tag is passed on unchanged: the item and pattern types have to agree on its
  // numbering, with kNamed and kSpread distinct from it.
  if (auto p = ast_pattern_from_node(node)) return AstDestructuringItem{p->tag, &node};
  return std::nullopt;
}

std::optional<AstArrayItem> ast_array_item_from_node(const SyntaxNode& node) {
  if (node.is_error()) return std::nullopt;
  if (node.kind() == K::Spread) return AstArrayItem{AstArrayItem::kSpread, &node};
  if (auto e = ast_expr_from_node(node)) return AstArrayItem{std::uint8_t(e->kind), &node};
  return std::nullopt;
}

// Yields expressions and spaces in source order, leaving out a space that directly follows a
// statement, so that a rule on its own line adds no space to the content. A statement, a space and
// a text give the statement and then the text.
std::optional<AstExpr> AstChildrenIter::next() {
  while (i_ < kids_.size()) {
    const SyntaxNode& c = kids_[i_++];
    // The old flag is saved before this child overwrites it. A child that is no statement clears
    // it, the dropped space included, so one space at most is dropped for each statement.
    bool was_statement = after_statement_;
    after_statement_ = !c.is_error() && is_statement(c.kind());
    if (was_statement && !c.is_error() && c.kind() == K::Space) continue;
    if (auto e = ast_expr_from_node_with_space(c)) return e;
  }
  return std::nullopt;
}

std::vector<AstExpr> ast_markup_exprs(const SyntaxNode& markup) {
  std::vector<AstExpr> out;
  AstChildrenIter it(markup);
  while (auto e = it.next()) out.push_back(*e);
  return out;
}

AstExpr ast_first_expr(const SyntaxNode& n) {
  return ast_first_expr_opt(n).value_or(ast_default_expr());
}
std::optional<AstExpr> ast_first_expr_opt(const SyntaxNode& n) {
  for (const SyntaxNode& c : n.children())
    if (auto e = ast_expr_from_node(c)) return e;
  return std::nullopt;
}
// A node with a single expression child gives that same child as its first and as its last
// expression; for an incomplete construct the two accessors can therefore return one node.
AstExpr ast_last_expr(const SyntaxNode& n) {
  return ast_last_expr_opt(n).value_or(ast_default_expr());
}
std::optional<AstExpr> ast_last_expr_opt(const SyntaxNode& n) {
  auto kids = n.children();
  for (std::size_t i = kids.size(); i-- > 0;)
    if (auto e = ast_expr_from_node(kids[i])) return e;
  return std::nullopt;
}
// In `if a { b } else { c }` the condition is expression 0, this body 1 and the else body 2.
AstExpr ast_conditional_if_body(const SyntaxNode& n) {
  return nth_expr(n, 1).value_or(ast_default_expr());
}
std::optional<AstExpr> ast_conditional_else_body(const SyntaxNode& n) { return nth_expr(n, 2); }
// Found by the keyword and not by position: `x` in `for x in xs` is an expression, but the pattern
// `(a, b)` in its place is a Destructuring, which is not, so a count would vary with the pattern.
AstExpr ast_for_iterable(const SyntaxNode& n) {
  return expr_after(n, K::In).value_or(ast_default_expr());
}
// Nothing without an `if`; the target and its arguments stand before the keyword and are not
// considered.
std::optional<AstExpr> ast_set_rule_condition(const SyntaxNode& n) { return expr_after(n, K::If); }
std::optional<AstExpr> ast_pair_value(const SyntaxNode& n) {
  auto kids = n.children();
  std::size_t colon = kids.size();
  for (std::size_t i = kids.size(); i-- > 0;)
    if (!kids[i].is_error() && kids[i].kind() == K::Colon) {
      colon = i;
      break;
    }
  for (std::size_t i = colon; i-- > 0;)
    if (auto e = ast_expr_from_node(kids[i])) return e;
  return std::nullopt;
}
// Without a pattern child the result is a `none` expression, which binds no names in
// ast_pattern_bindings.
AstPattern ast_first_pattern(const SyntaxNode& n) {
  if (const SyntaxNode* p = first_pattern_child(n)) return *ast_pattern_from_node(*p);
  return AstPattern{std::uint8_t(E::None), &ast_default_node(K::None)};
}
AstPattern ast_last_pattern(const SyntaxNode& n) {
  auto kids = n.children();
  for (std::size_t i = kids.size(); i-- > 0;)
    if (auto p = ast_pattern_from_node(kids[i])) return *p;
  return AstPattern{std::uint8_t(E::None), &ast_default_node(K::None)};
}
const SyntaxNode& ast_first_ident(const SyntaxNode& n) {
  const SyntaxNode* f = find_kind(n, K::Ident);
  return f ? *f : ast_default_node(K::Ident);
}
// Tests the very first child and nothing after it: an identifier further on has another role, so
// it gives null here.
const SyntaxNode* ast_first_child_ident(const SyntaxNode& n) {
  auto kids = n.children();
  if (!kids.empty() && !kids[0].is_error() && kids[0].kind() == K::Ident) return &kids[0];
  return nullptr;
}
const SyntaxNode* ast_closure_name(const SyntaxNode& n) { return find_kind(n, K::Ident); }
const SyntaxNode& ast_closure_params(const SyntaxNode& n) {
  const SyntaxNode* f = find_kind(n, K::Params);
  return f ? *f : ast_default_node(K::Params);
}
// In `a.b` both the target and the field are Ident children, so the field has to be searched from
// the end.
const SyntaxNode& ast_field_access_field(const SyntaxNode& n) {
  const SyntaxNode* f = rfind_kind(n, K::Ident);
  return f ? *f : ast_default_node(K::Ident);
}
const SyntaxNode& ast_call_args(const SyntaxNode& n) {
  const SyntaxNode* f = rfind_kind(n, K::Args);
  return f ? *f : ast_default_node(K::Args);
}
const SyntaxNode& ast_markup_child(const SyntaxNode& n) {
  const SyntaxNode* f = find_kind(n, K::Markup);
  return f ? *f : ast_default_node(K::Markup);
}
// Term and description are both Markup children, the term first. With one such child this returns
// the same node as ast_markup_child.
const SyntaxNode& ast_term_description(const SyntaxNode& n) {
  const SyntaxNode* f = rfind_kind(n, K::Markup);
  return f ? *f : ast_default_node(K::Markup);
}
const SyntaxNode& ast_math_body(const SyntaxNode& n) {
  const SyntaxNode* f = find_kind(n, K::Math);
  return f ? *f : ast_default_node(K::Math);
}
const SyntaxNode& ast_code_block_body(const SyntaxNode& n) {
  const SyntaxNode* f = find_kind(n, K::Code);
  return f ? *f : ast_default_node(K::Code);
}
// Searching by the sign makes the order irrelevant: `a^b_c` and `a_c^b` both give b at the top and
// c at the bottom.
std::optional<AstExpr> ast_math_attach_top(const SyntaxNode& n) { return expr_after(n, K::Hat); }
std::optional<AstExpr> ast_math_attach_bottom(const SyntaxNode& n) {
  return expr_after(n, K::Underscore);
}
// The primes belong to the base only when they are the very next child after the first expression;
// a child of another kind in between, even a space, gives null.
const SyntaxNode* ast_math_attach_primes(const SyntaxNode& n) {
  auto kids = n.children();
  for (std::size_t i = 0; i < kids.size(); ++i) {
    if (ast_expr_from_node(kids[i])) {
      if (i + 1 < kids.size() && !kids[i + 1].is_error() && kids[i + 1].kind() == K::MathPrimes)
        return &kids[i + 1];
      return nullptr;
    }
  }
  return nullptr;
}
std::size_t ast_math_primes_count(const SyntaxNode& n) {
  std::size_t k = 0;
  for (const SyntaxNode& c : n.children()) k += !c.is_error() && c.kind() == K::Prime;
  return k;
}
const SyntaxNode* ast_ref_supplement(const SyntaxNode& n) { return rfind_kind(n, K::ContentBlock); }
bool ast_args_trailing_comma(const SyntaxNode& n) {
  auto kids = n.children();
  if (kids.size() < 2) return false;
  // Starts at the second last child, since the last one is taken for the closing delimiter, and
  // steps back over trivia. `(a, )` ends at the comma and gives true, `(a, b)` ends at b and gives
  // false.
  for (std::size_t i = kids.size() - 1; i-- > 0;) {
    if (is_trivia(kids[i].kind())) continue;
    return !kids[i].is_error() && kids[i].kind() == K::Comma;
  }
  return false;
}

// Nothing means a bare import, with neither `*` nor a list. A wildcard carries no node, so its
// pointer is null and the kind has to be looked at first.
std::optional<AstImports> ast_import_imports(const SyntaxNode& n) {
  for (const SyntaxNode& c : n.children()) {
    if (c.is_error()) continue;
    if (c.kind() == K::Star) return AstImports{AstImports::Kind::Wildcard, nullptr};
    if (c.kind() == K::ImportItems) return AstImports{AstImports::Kind::Items, &c};
  }
  return std::nullopt;
}
// Looks for `as` among the direct children alone, so a rename nested inside the ImportItems child
// is not mistaken for a new name of the whole module.
const SyntaxNode* ast_import_new_name(const SyntaxNode& n) {
  bool seen = false;
  for (const SyntaxNode& c : n.children()) {
    if (c.is_error()) continue;
    if (!seen) {
      seen = c.kind() == K::As;
      continue;
    }
    if (c.kind() == K::Ident) return &c;
  }
  return nullptr;
}

// Derives the name that an import without a list or rename binds: an identifier gives itself,
// `a.b` gives b, a string gives its package name or the stem of its path. Sources of other kinds
// have no name that can be read from the syntax.
std::variant<std::string, BareImportError> ast_import_bare_name(const SyntaxNode& n) {
  auto src = ast_first_expr_opt(n);
  if (!src) return BareImportError::NotIdentifiable;
  std::string candidate;
  switch (src->kind) {
    case E::Ident: return std::string(src->node->text());
    case E::FieldAccess: return std::string(ast_field_access_field(*src->node).text());
    case E::Str: {
      CowString value = ast_str_value(*src->node);
      std::string_view v = value.view();
      // A leading @ marks a package, whose name comes from the parsed specification and not from
      // path rules.
      if (!v.empty() && v[0] == '@') {
        auto spec = package_spec_from_str(v);
        if (!spec) return BareImportError::PackageInvalid;
        candidate = spec->name;
      } else {
        // The last component of the path: separators at the end and "." components are
        // no components, so "lib/utils/" and "lib/utils/." name "utils".
        std::string_view rest = v;
        // Stays empty when no component is left, as for an empty string or one of slashes alone,
        // and the check after the loop turns that into PathInvalid.
        std::string_view last;
        while (!rest.empty()) {
          std::size_t slash = rest.find_last_of("/\\");
          std::string_view part = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
          rest = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
          if (part.empty() || part == ".") continue;
          last = part;
          break;
        }
        // A parent directory has no name of its own to bind.
        if (last.empty() || last == "..") return BareImportError::PathInvalid;
        std::size_t dot = last.rfind('.');
        // Cuts off the last extension alone: "lib/utils.x" gives "utils", while "a.b.x" gives
        // "a.b". A dot in first place is kept, since cutting there would leave an empty stem.
        std::string_view stem = dot == std::string_view::npos || dot == 0 ? last : last.substr(0, dot);
        candidate = std::string(stem);
      }
      // Package names and path stems alike must be usable as identifiers, because the result
      // becomes a variable; both kinds of failure are reported as PathInvalid here.
      if (!is_valid_ident(candidate)) return BareImportError::PathInvalid;
      return candidate;
    }
    default: return BareImportError::NotIdentifiable;
  }
}

// Accepts an item in either shape: a plain one is the path itself, a renamed one has it as a
// child.
const SyntaxNode& ast_import_item_path(const SyntaxNode& item) {
  if (!item.is_error() && item.kind() == K::ImportItemPath) return item;
  const SyntaxNode* f = find_kind(item, K::ImportItemPath);
  return f ? *f : ast_default_node(K::ImportItemPath);
}
// The last direct identifier is the bound one in both shapes: `a.b` binds b, and `a.b as c` binds
// c, because there a and b lie one level deeper, inside the path.
const SyntaxNode& ast_import_item_bound_name(const SyntaxNode& item) {
  const SyntaxNode* f = rfind_kind(item, K::Ident);
  return f ? *f : ast_default_node(K::Ident);
}
// Returns one identifier, the name before the rename: b for `a.b as c`.
const SyntaxNode& ast_import_path_idents(const SyntaxNode& renamed) {
  const SyntaxNode* p = find_kind(renamed, K::ImportItemPath);
  if (!p) return ast_default_node(K::Ident);
  return ast_import_path_last_ident(*p);
}
const SyntaxNode& ast_import_path_last_ident(const SyntaxNode& path) {
  const SyntaxNode* f = rfind_kind(path, K::Ident);
  return f ? *f : ast_default_node(K::Ident);
}

// Gives the expression that initializes the binding, or nothing for `let x` alone. In `let x = 1`
// the name is expression 0 and the value expression 1.
std::optional<AstExpr> ast_let_binding_kind(const SyntaxNode& n) {
  const SyntaxNode* p = first_pattern_child(n);
  if (p) {
    // Underscore and Destructuring are no expressions, so the value is then expression 0. For `let
    // f(x) = y` the closure is both the pattern found and the value, again expression 0. A
    // parenthesized pattern does count as an expression and so takes the path below.
    K k = p->kind();
    if (k == K::Closure || k == K::Underscore || k == K::Destructuring) return nth_expr(n, 0);
  }
  return nth_expr(n, 1);
}

AstLetBindingKind ast_binding_pattern(const SyntaxNode& n) {
  const SyntaxNode* p = first_pattern_child(n);
  if (!p) return AstLetBindingKind{std::uint8_t(E::None), &ast_default_node(K::None)};
  if (p->kind() == K::Closure) {
    const SyntaxNode* name = ast_first_child_ident(*p);
    // A closure without a leading name gets the empty Ident, so the node is not null.
    return AstLetBindingKind{AstLetBindingKind::kClosure, name ? name : &ast_default_node(K::Ident)};
  }
  return AstLetBindingKind{ast_pattern_from_node(*p)->tag, p};
}

// Collects the identifiers a pattern introduces, in source order and with duplicates kept, by
// recursion into nested patterns: `(a, b: (c, _), ..d)` gives a, c and d.
std::vector<const SyntaxNode*> ast_pattern_bindings(const AstPattern& p) {
  std::vector<const SyntaxNode*> out;
  if (p.is_expr()) {
    // Other expressions, such as `a.b`, can stand as targets but introduce no name.
    if (p.tag == std::uint8_t(E::Ident)) out.push_back(p.node);
    return out;
  }
  if (p.tag == AstPattern::kPlaceholder) return out;
  if (p.tag == AstPattern::kParenthesized) return ast_pattern_bindings(ast_first_pattern(*p.node));
  for (const SyntaxNode& c : p.node->children()) {
    if (c.is_error()) continue;
    if (c.kind() == K::Named) {
      // The key before the colon only selects an entry; the pattern after it is what binds.
      auto sub = ast_pattern_bindings(ast_last_pattern(c));
      out.insert(out.end(), sub.begin(), sub.end());
    } else if (c.kind() == K::Spread) {
      // A spread without an identifier discards the rest and adds nothing.
      if (const SyntaxNode* id = find_kind(c, K::Ident)) out.push_back(id);
    } else if (auto sp = ast_pattern_from_node(c)) {
      auto sub = ast_pattern_bindings(*sp);
      out.insert(out.end(), sub.begin(), sub.end());
    }
  }
  return out;
}

std::vector<const SyntaxNode*> ast_binding_kind_names(const AstLetBindingKind& k) {
  // The closure's parameters are not among the names, as they belong to its own scope. For an
  // unnamed closure the list holds the empty Ident.
  if (k.tag == AstLetBindingKind::kClosure) return {k.node};
  // Works because both types use the same numbers for the tags they share.
  return ast_pattern_bindings(AstPattern{k.tag, k.node});
}

// Falls back to Pos when no operator token is present, so a damaged node still has an operator.
AstUnaryOp ast_unary_op(const SyntaxNode& n) {
  for (const SyntaxNode& c : n.children()) {
    if (c.is_error()) continue;
    if (c.kind() == K::Plus) return AstUnaryOp::Pos;
    if (c.kind() == K::Minus) return AstUnaryOp::Neg;
    if (c.kind() == K::Not) return AstUnaryOp::Not;
  }
  return AstUnaryOp::Pos;
}

AstBinaryOp ast_binary_op(const SyntaxNode& n) {
  // `not in` arrives as two tokens, so Not is remembered until In settles it. The `not` in front
  // of an operand sits inside that operand's own node and is not seen here.
  bool not_seen = false;
  for (const SyntaxNode& c : n.children()) {
    if (c.is_error()) continue;
    switch (c.kind()) {
      case K::Not: not_seen = true; continue;
      case K::In: return not_seen ? AstBinaryOp::NotIn : AstBinaryOp::In;
      case K::Plus: return AstBinaryOp::Add;
      case K::Minus: return AstBinaryOp::Sub;
      case K::Star: return AstBinaryOp::Mul;
      case K::Slash: return AstBinaryOp::Div;
      case K::And: return AstBinaryOp::And;
      case K::Or: return AstBinaryOp::Or;
      case K::EqEq: return AstBinaryOp::Eq;
      case K::ExclEq: return AstBinaryOp::Neq;
      case K::Lt: return AstBinaryOp::Lt;
      case K::LtEq: return AstBinaryOp::Leq;
      case K::Gt: return AstBinaryOp::Gt;
      case K::GtEq: return AstBinaryOp::Geq;
      case K::Eq: return AstBinaryOp::Assign;
      case K::PlusEq: return AstBinaryOp::AddAssign;
      case K::HyphEq: return AstBinaryOp::SubAssign;
      case K::StarEq: return AstBinaryOp::MulAssign;
      case K::SlashEq: return AstBinaryOp::DivAssign;
      default: continue;
    }
  }
  return AstBinaryOp::Add;
}

// ---------------------------------------------------------------- literals

std::int64_t ast_int_value(const SyntaxNode& n) {
  std::string_view t = n.text();
  int base = 10;
  // "0x1F" loses its prefix and is read in base 16 as 31, "0b101" in base 2 as 5; a plain "0" is
  // too short for a prefix and stays decimal.
  if (t.size() >= 2 && t[0] == '0') {
    if (t[1] == 'x') base = 16;
    else if (t[1] == 'o') base = 8;
    else if (t[1] == 'b') base = 2;
    if (base != 10) t.remove_prefix(2);
  }
  // from_chars accepts a minus sign but no plus sign.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  std::int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, base);
  // Text that is not a whole number, or one too large for 64 signed bits, such as
  // 9223372036854775808, gives 0.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return 0;
  return v;
}

namespace {
// Succeeds only if the entire text is a number within the range of double; "1e999" and "1x" give
// nothing, which the callers turn into 0.0.
std::optional<double> read_float(std::string_view t) {
  if (t.empty()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}
}  // namespace

double ast_float_value(const SyntaxNode& n) { return read_float(n.text()).value_or(0.0); }

// Splits at the last character that is neither a lowercase letter nor a percent sign: "12.5pt"
// gives 12.5 and Pt. An exponent survives, since its digits stop the scan: "1e3pt" gives 1000.
std::pair<double, NumericUnit> ast_numeric_value(const SyntaxNode& n) {
  std::string_view t = n.text();
  std::size_t s = t.size();
  while (s > 0 && ((t[s - 1] >= 'a' && t[s - 1] <= 'z') || t[s - 1] == '%')) --s;
  std::string_view suffix = t.substr(s);
  double v = read_float(t.substr(0, s)).value_or(0.0);
  // Percent also stands for an unrecognized suffix. The number is not scaled: "50%" gives 50 with
  // Percent, not 0.5.
  NumericUnit u = NumericUnit::Percent;
  if (suffix == "pt") u = NumericUnit::Pt;
  else if (suffix == "mm") u = NumericUnit::Mm;
  else if (suffix == "cm") u = NumericUnit::Cm;
  else if (suffix == "in") u = NumericUnit::In;
  else if (suffix == "em") u = NumericUnit::Em;
  else if (suffix == "fr") u = NumericUnit::Fr;
  else if (suffix == "deg") u = NumericUnit::Deg;
  else if (suffix == "rad") u = NumericUnit::Rad;
  return {v, u};
}

bool ast_bool_value(const SyntaxNode& n) { return n.text() == "true"; }

// Takes off the quotes and resolves escapes in one pass from left to right. What is not a valid
// escape is kept as written, so no text is lost.
CowString ast_str_value(const SyntaxNode& n) {
  std::string_view t = n.text();
  invariant(t.size() >= 2, "string literal without quotes");
  std::string_view c = t.substr(1, t.size() - 2);
  // Most of the work below is needed for escapes alone; without a backslash the content is taken
  // in one piece.
  if (c.find('\\') == std::string_view::npos) return CowString(c);
  CowString out;
  std::size_t i = 0;
  while (i < c.size()) {
    if (c[i] != '\\') {
      // Copies the whole run up to the next backslash at once, or to the end when none follows.
      std::size_t j = c.find('\\', i);
      if (j == std::string_view::npos) j = c.size();
      out.append(c.substr(i, j - i));
      i = j;
      continue;
    }
    // A backslash with nothing after it stands for itself.
    if (i + 1 >= c.size()) {
      out.append("\\");
      ++i;
      continue;
    }
    char e = c[i + 1];
    switch (e) {
      case '"': out.append("\""); i += 2; continue;
      case '\\': out.append("\\"); i += 2; continue;
      case 'n': out.append("\n"); i += 2; continue;
      case 'r': out.append("\r"); i += 2; continue;
      case 't': out.append("\t"); i += 2; continue;
      case 'u':
        if (i + 2 < c.size() && c[i + 2] == '{') {
          std::size_t j = i + 3;
          while (j < c.size() && is_hex(c[j])) ++j;
          std::string_view digits = c.substr(i + 3, j - (i + 3));
          bool closed = j < c.size() && c[j] == '}';
          std::size_t end = closed ? j + 1 : j;
          bool ok = false;
          char32_t ch = hex_scalar(digits, ok);
          if (ok)
            out.push_char(ch);
          else
            out.append(c.substr(i, end - i));
          i = end;
          continue;
        }
        break;
      default: break;
    }
    // Unknown escape: keep the backslash and the character after it.
    auto d = utf8::decode(c, i + 1);
    // Steps by the decoded length, so a character of several bytes after the backslash is not
    // split: for one of two bytes, three bytes are copied.
    out.append(c.substr(i, 1 + d.len));
    i += 1 + d.len;
  }
  return out;
}

char32_t ast_escape_char(const SyntaxNode& n) {
  std::string_view t = n.text();
  invariant(!t.empty() && t[0] == '\\', "escape without backslash");
  if (t.size() >= 3 && t.substr(1, 2) == "u{") {
    std::size_t j = 3;
    while (j < t.size() && is_hex(t[j])) ++j;
    bool ok = false;
    char32_t c = hex_scalar(t.substr(3, j - 3), ok);
    return ok ? c : 0;
  }
  if (t.size() < 2) return 0;
  return utf8::decode(t, 1).ch;
}

// Compares the whole token, so the order of the tests does not matter although "-" is a prefix of
// "---". 0 means the text is no known shorthand.
char32_t ast_shorthand_char(const SyntaxNode& n) {
  std::string_view t = n.text();
  if (t == "...") return 0x2026;
  if (t == "~") return 0x00A0;
  if (t == "-") return 0x2212;
  if (t == "--") return 0x2013;
  if (t == "---") return 0x2014;
  if (t == "-?") return 0x00AD;
  return 0;
}

// Separate from the markup shorthands because the same text can differ: "~" is a no-break space
// there and the tilde operator U+223C here.
char32_t ast_math_shorthand_char(const SyntaxNode& n) {
  static constexpr std::pair<std::string_view, char32_t> kTable[] = {
      {"...", 0x2026}, {"-", 0x2212},   {"*", 0x2217},    {"~", 0x223C},   {"!=", 0x2260},
      {":=", 0x2254},  {"::=", 0x2A74}, {"=:", 0x2255},   {"<<", 0x226A},  {"<<<", 0x22D8},
      {">>", 0x226B},  {">>>", 0x22D9}, {"<=", 0x2264},   {">=", 0x2265},  {"->", 0x2192},
      {"-->", 0x27F6}, {"|->", 0x21A6}, {">->", 0x21A3},  {"->>", 0x21A0}, {"<-", 0x2190},
      {"<--", 0x27F5}, {"<-<", 0x21A2}, {"<<-", 0x219E},  {"<->", 0x2194}, {"<-->", 0x27F7},
      {"~>", 0x21DD},  {"~~>", 0x27FF}, {"<~", 0x21DC},   {"<~~", 0x2B33}, {"=>", 0x21D2},
      {"|=>", 0x2907}, {"==>", 0x27F9}, {"<==", 0x27F8},  {"<=>", 0x21D4}, {"<==>", 0x27FA},
      {"[|", 0x27E6},  {"|]", 0x27E7},  {"||", 0x2016},
  };
  // Entries must match in full, so "<" sequences that begin alike can stand in any order.
  for (auto [s, c] : kTable)
    if (n.text() == s) return c;
  return 0;
}

bool ast_smart_quote_is_double(const SyntaxNode& n) { return n.text() == "\""; }

// The view points into the node's own text; "<intro>" gives "intro".
std::string_view ast_label_name(const SyntaxNode& n) {
  std::string_view t = n.text();
  while (!t.empty() && t.front() == '<') t.remove_prefix(1);
  while (!t.empty() && t.back() == '>') t.remove_suffix(1);
  return t;
}

// A missing marker gives an empty view, just as a marker of nothing but @ does.
std::string_view ast_ref_target(const SyntaxNode& n) {
  const SyntaxNode* m = find_kind(n, K::RefMarker);
  if (!m) return {};
  std::string_view t = m->text();
  while (!t.empty() && t.front() == '@') t.remove_prefix(1);
  return t;
}

// The length of the marker is the depth, 2 for `==`. The result is at least 1, even without a
// marker.
std::size_t ast_heading_depth(const SyntaxNode& n) {
  const SyntaxNode* m = find_kind(n, K::HeadingMarker);
  return m && m->len() > 0 ? m->len() : 1;
}

// "12." gives 12. A bare "+" is left empty by the stripping and gives nothing, as does a number
// beyond 64 bits, so the caller can tell an explicit number from an automatic one.
std::optional<std::uint64_t> ast_enum_item_number(const SyntaxNode& n) {
  for (const SyntaxNode& c : n.children()) {
    if (c.is_error() || c.kind() != K::EnumMarker) continue;
    std::string_view t = c.text();
    while (!t.empty() && t.back() == '.') t.remove_suffix(1);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) continue;
    std::uint64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
  }
  return std::nullopt;
}

bool ast_equation_is_block(const SyntaxNode& n) {
  auto kids = n.children();
  // A block equation has a space just inside both dollar signs: `$ x $` is one, `$x$` and `$ x$`
  // are not. In `$ $` a single space is second and second last at once and passes both tests. The
  // size check comes first to keep both indices in range.
  return kids.size() >= 2 && kids[1].kind() == K::Space && kids[kids.size() - 2].kind() == K::Space;
}

// The cube and fourth root signs carry their index in the character; for other roots nothing is
// returned.
std::optional<int> ast_math_root_index(const SyntaxNode& n) {
  auto kids = n.children();
  if (kids.empty()) return std::nullopt;
  std::string_view t = kids[0].text();
  if (t == "\u221B") return 3;
  if (t == "\u221C") return 4;
  return std::nullopt;
}

AstMathTextValue ast_math_text(const SyntaxNode& n) {
  std::string_view t = n.text();
  invariant(!t.empty(), "empty math text");
  auto d = utf8::decode(t, 0);
  // The first character decides for the whole text: a numeric one makes all of it a number, as in
  // "12", while otherwise the text must be exactly one character, which the invariant below
  // enforces.
  if (is_numeric_char(d.ch)) return AstMathTextValue{true, 0, t};
  invariant(d.len == t.size(), "math text of several characters");
  return AstMathTextValue{false, d.ch, {}};
}

const SyntaxNode* ast_raw_lang(const SyntaxNode& n) {
  const SyntaxNode* d = find_kind(n, K::RawDelim);
  // A language tag needs a delimiter of at least three backticks.
  if (!d || d->len() < 3) return nullptr;
  return find_kind(n, K::RawLang);
}

// Needs both a delimiter of three or more and a line break inside a RawTrimmed child; a long
// delimiter on a single line is still inline.
bool ast_raw_is_block(const SyntaxNode& n) {
  const SyntaxNode* d = find_kind(n, K::RawDelim);
  if (!d || d->len() < 3) return false;
  for (const SyntaxNode& c : n.children()) {
    if (c.is_error() || c.kind() != K::RawTrimmed) continue;
    std::string_view t = c.text();
    for (std::size_t i = 0; i < t.size();) {
      auto dc = utf8::decode(t, i);
      if (is_line_break_char(dc.ch)) return true;
      // Advances by whole characters, because the line break test takes a code point and not a
      // byte.
      i += dc.len;
    }
  }
  return false;
}

}  // namespace setmark
