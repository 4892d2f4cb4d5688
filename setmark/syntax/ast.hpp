// Typed views over syntax nodes, and the decoding of literal and leaf values.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "syntax/node.hpp"

namespace setmark {

// Expression variants, in view order (differs from the kind order).
enum class AstExprKind : std::uint8_t {
  // Values run from Text = 0 to FuncReturn = 58 and double as tags in the view structs below.
  // Adding or removing an enumerator moves the first free tag, so kAstExprCount and the special
  // tags from 59 upwards have to change with it.
  Text, Space, Linebreak, Parbreak, Escape, Shorthand, SmartQuote, Strong, Emph, Raw, Link,
  Label, Ref, Heading, ListItem, EnumItem, TermItem, Equation, Math, MathText, MathIdent,
  MathShorthand, MathAlignPoint, MathDelimited, MathAttach, MathPrimes, MathFrac, MathRoot,
  Ident, None, Auto, Bool, Int, Float, Numeric, Str, CodeBlock, ContentBlock, Parenthesized,
  Array, Dict, Unary, Binary, FieldAccess, FuncCall, Closure, LetBinding, DestructAssignment,
  SetRule, ShowRule, Contextual, Conditional, WhileLoop, ForLoop, ModuleImport, ModuleInclude,
  LoopBreak, LoopContinue, FuncReturn,
};
// Written by hand rather than derived from the enum, so it must be kept at the number of
// enumerators: FuncReturn is 58, hence 59.
inline constexpr std::uint8_t kAstExprCount = 59;

// Holds a borrowed pointer: the tree that owns the node must outlive the view, and the same holds
// for the other views here.
struct AstExpr {
  AstExprKind kind;
  const SyntaxNode* node;
};

// Views built from expressions: tags 0-58 are expressions, the rest below.
struct AstPattern {
  // These tags start right after the last expression. A parenthesized pattern is 60, which keeps
  // it apart from AstExprKind::Parenthesized, whose value is 38.
  static constexpr std::uint8_t kPlaceholder = 59, kParenthesized = 60, kDestructuring = 61;
  std::uint8_t tag;
  const SyntaxNode* node;
  // An identifier pattern carries tag 28 (AstExprKind::Ident) and gives true; a destructuring
  // carries 61 and gives false. Only when this is true can the tag be cast to AstExprKind.
  bool is_expr() const { return tag < kAstExprCount; }
};
struct AstArg {
  // The numbers 59 and 60 mean something else in AstPattern, so tags can be compared only within
  // one view type.
  static constexpr std::uint8_t kNamed = 59, kSpread = 60;
  std::uint8_t tag;
  const SyntaxNode* node;
};
struct AstDestructuringItem {
  // Numbering starts at 62, after AstPattern's last tag, so 59 to 61 can keep their pattern
  // meaning here.
  static constexpr std::uint8_t kNamed = 62, kSpread = 63;
  std::uint8_t tag;
  const SyntaxNode* node;
};
struct AstArrayItem {
  static constexpr std::uint8_t kSpread = 59;
  std::uint8_t tag;
  const SyntaxNode* node;
};
struct AstLetBindingKind {
  // One past AstPattern::kDestructuring (61), so a single byte can hold either a pattern tag or
  // the closure case without overlap.
  static constexpr std::uint8_t kClosure = 62;
  std::uint8_t tag;          // a pattern tag, or kClosure
  const SyntaxNode* node;    // the pattern, or the closure's name identifier
};

enum class BareImportError : std::uint8_t { NotIdentifiable = 0, PathInvalid = 1, PackageInvalid = 2 };

const SyntaxNode& ast_default_node(SyntaxKind kind);  // Args, Code, Math, None, Ident, Markup, Params, ImportItemPath
AstExpr ast_default_expr();

// An empty result means the node is not an expression; the highlighter relies on that to leave
// some hashes untagged.
std::optional<AstExpr> ast_expr_from_node(const SyntaxNode& node);
std::optional<AstExpr> ast_expr_from_node_with_space(const SyntaxNode& node);
std::optional<AstPattern> ast_pattern_from_node(const SyntaxNode& node);
std::optional<AstArg> ast_param_from_node(const SyntaxNode& node);
std::optional<AstDestructuringItem> ast_destructuring_item_from_node(const SyntaxNode& node);
std::optional<AstArrayItem> ast_array_item_from_node(const SyntaxNode& node);
template <class V>
const SyntaxNode& ast_view_node(const V& view) {
  // Works for any view with a `node` pointer, and dereferences it without a check, so the pointer
  // must not be null.
  return *view.node;
}
inline std::string_view ast_ident_text(const SyntaxNode& node) { return node.text(); }

// The expressions of a markup node; a space after a statement is dropped.
class AstChildrenIter {
 public:
  // Keeps a span over the node's children, not a copy, so the markup node must stay alive and
  // unmodified while iterating.
  explicit AstChildrenIter(const SyntaxNode& markup) : kids_(markup.children()) {}
  std::optional<AstExpr> next();

 private:
  std::span<const SyntaxNode> kids_;
  std::size_t i_ = 0;
  // Carried from one next() call to the next, because dropping a space depends on the expression
  // that came before it.
  bool after_statement_ = false;
};
inline AstChildrenIter ast_children_iter(const SyntaxNode& node) { return AstChildrenIter(node); }
std::vector<AstExpr> ast_markup_exprs(const SyntaxNode& markup);

// Accessors.
AstExpr ast_first_expr(const SyntaxNode& n);
// The optional form lets a caller tell "no such expression" from a real one; the plain AstExpr
// form has no way to report absence.
std::optional<AstExpr> ast_first_expr_opt(const SyntaxNode& n);
AstExpr ast_last_expr(const SyntaxNode& n);
std::optional<AstExpr> ast_last_expr_opt(const SyntaxNode& n);
AstExpr ast_conditional_if_body(const SyntaxNode& n);
std::optional<AstExpr> ast_conditional_else_body(const SyntaxNode& n);
AstExpr ast_for_iterable(const SyntaxNode& n);
std::optional<AstExpr> ast_set_rule_condition(const SyntaxNode& n);
std::optional<AstExpr> ast_pair_value(const SyntaxNode& n);
AstPattern ast_first_pattern(const SyntaxNode& n);
AstPattern ast_last_pattern(const SyntaxNode& n);
const SyntaxNode& ast_first_ident(const SyntaxNode& n);
// Accessors returning a pointer can express a missing node, while those returning a reference
// cannot. Check the pointer before using it.
const SyntaxNode* ast_first_child_ident(const SyntaxNode& n);
const SyntaxNode* ast_closure_name(const SyntaxNode& n);
const SyntaxNode& ast_closure_params(const SyntaxNode& n);
const SyntaxNode& ast_field_access_field(const SyntaxNode& n);
const SyntaxNode& ast_call_args(const SyntaxNode& n);
const SyntaxNode& ast_markup_child(const SyntaxNode& n);
const SyntaxNode& ast_term_description(const SyntaxNode& n);
const SyntaxNode& ast_math_body(const SyntaxNode& n);
const SyntaxNode& ast_code_block_body(const SyntaxNode& n);
std::optional<AstExpr> ast_math_attach_top(const SyntaxNode& n);
std::optional<AstExpr> ast_math_attach_bottom(const SyntaxNode& n);
const SyntaxNode* ast_math_attach_primes(const SyntaxNode& n);
std::size_t ast_math_primes_count(const SyntaxNode& n);
const SyntaxNode* ast_ref_supplement(const SyntaxNode& n);
bool ast_args_trailing_comma(const SyntaxNode& n);

struct AstImports {
  enum class Kind : std::uint8_t { Wildcard, Items } kind;
  const SyntaxNode* items;  // the ImportItems node for Items
};
// The optional adds a third outcome beside Wildcard and Items, so test it before reading `kind`.
std::optional<AstImports> ast_import_imports(const SyntaxNode& n);
const SyntaxNode* ast_import_new_name(const SyntaxNode& n);
// Check which alternative is held before reading: either an owned name or the reason why none
// could be derived.
std::variant<std::string, BareImportError> ast_import_bare_name(const SyntaxNode& n);
const SyntaxNode& ast_import_item_path(const SyntaxNode& item);
const SyntaxNode& ast_import_item_bound_name(const SyntaxNode& item);
const SyntaxNode& ast_import_path_idents(const SyntaxNode& renamed);
const SyntaxNode& ast_import_path_last_ident(const SyntaxNode& path);
// Despite the name, this does not tell a closure from a pattern; ast_binding_pattern does that.
std::optional<AstExpr> ast_let_binding_kind(const SyntaxNode& n);  // the initial value
AstLetBindingKind ast_binding_pattern(const SyntaxNode& n);
// Takes the result of ast_binding_pattern. The returned pointers refer to nodes in the tree, so
// only the vector itself belongs to the caller.
std::vector<const SyntaxNode*> ast_binding_kind_names(const AstLetBindingKind& k);
std::vector<const SyntaxNode*> ast_pattern_bindings(const AstPattern& p);

enum class AstUnaryOp : std::uint8_t { Pos = 0, Neg = 1, Not = 2 };
// Add to Div are 0 to 3 and AddAssign to DivAssign are 15 to 18 in the same order, so MulAssign
// (17) lies 15 above Mul (2).
enum class AstBinaryOp : std::uint8_t {
  Add, Sub, Mul, Div, And, Or, Eq, Neq, Lt, Leq, Gt, Geq, Assign, In, NotIn,
  AddAssign, SubAssign, MulAssign, DivAssign,
};
AstUnaryOp ast_unary_op(const SyntaxNode& n);
AstBinaryOp ast_binary_op(const SyntaxNode& n);

// Literal and leaf values.
enum class NumericUnit : std::uint8_t { Pt = 0, Mm = 1, Cm = 2, In = 3, Rad = 4, Deg = 5, Em = 6, Fr = 7, Percent = 8 };
// is_number selects the field that counts: `text` for a number, which may span several characters,
// or `ch` for a single character.
struct AstMathTextValue {
  bool is_number;
  char32_t ch;            // when not a number
  std::string_view text;  // when a number
};

std::int64_t ast_int_value(const SyntaxNode& n);
double ast_float_value(const SyntaxNode& n);
// The unit is returned beside the number, so lengths written in different units need converting
// before they can be compared.
std::pair<double, NumericUnit> ast_numeric_value(const SyntaxNode& n);
bool ast_bool_value(const SyntaxNode& n);
CowString ast_str_value(const SyntaxNode& n);
char32_t ast_escape_char(const SyntaxNode& n);
char32_t ast_shorthand_char(const SyntaxNode& n);
char32_t ast_math_shorthand_char(const SyntaxNode& n);
bool ast_smart_quote_is_double(const SyntaxNode& n);
std::string_view ast_label_name(const SyntaxNode& n);
std::string_view ast_ref_target(const SyntaxNode& n);
std::size_t ast_heading_depth(const SyntaxNode& n);
// The optional separates an item without an explicit number from one numbered 0.
std::optional<std::uint64_t> ast_enum_item_number(const SyntaxNode& n);
bool ast_equation_is_block(const SyntaxNode& n);
std::optional<int> ast_math_root_index(const SyntaxNode& n);
AstMathTextValue ast_math_text(const SyntaxNode& n);
const SyntaxNode* ast_raw_lang(const SyntaxNode& n);
bool ast_raw_is_block(const SyntaxNode& n);

}  // namespace setmark
