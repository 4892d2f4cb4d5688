/*
 * Checks what the ast_* functions read out of syntax nodes, using single leaves built with leaf()
 * and trees parsed from short markup, code and math texts. The literal tests compare decoded
 * values, including the fallback for malformed text. The view tests check how a node is
 * classified, which child an accessor picks and what comes back when that child is absent. Views
 * such as AstExpr point at nodes instead of holding them, so a tree has to outlive the views taken
 * from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;
using K = SyntaxKind;

namespace {

// The first expression of a code text.
SyntaxNode code_expr(std::string_view text) {
  // The root needs a name because the view from ast_first_expr holds a pointer to a node;
  // returning by value copies that node before the root goes away.
  SyntaxNode root = parse_code(text);
  return *ast_first_expr(root).node;
}

TEST(Literals, Numbers) {
  struct IntCase {
    const char* text;
    std::int64_t value;
  };
  // The largest signed 64-bit value still decodes, but one more, 9223372036854775808, gives 0,
  // just as junk does. A result of 0 therefore doesn't tell a literal zero from a failed one.
  for (IntCase c : {IntCase{"0x1F", 31}, IntCase{"0o17", 15}, IntCase{"0b101", 5}, IntCase{"0", 0},
                    IntCase{"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                    IntCase{"9223372036854775808", 0}, IntCase{"junk", 0}})
    EXPECT_EQ(ast_int_value(leaf(K::Int, c.text)), c.value) << c.text;
  EXPECT_EQ(ast_float_value(leaf(K::Float, "1.5e3")), 1500.0);
  EXPECT_EQ(ast_float_value(leaf(K::Float, "x")), 0.0);
  struct NumCase {
    const char* text;
    double value;
    NumericUnit unit;
  };
  // In 1e3mm the exponent belongs to the number, giving 1000 and the unit mm, while the e of 2.5em
  // starts the unit and must not be read as an exponent. 50% stays 50, not 0.5.
  for (NumCase c : {NumCase{"12pt", 12.0, NumericUnit::Pt}, NumCase{"2.5em", 2.5, NumericUnit::Em},
                    NumCase{"50%", 50.0, NumericUnit::Percent}, NumCase{"90deg", 90.0, NumericUnit::Deg},
                    NumCase{"1e3mm", 1000.0, NumericUnit::Mm}, NumCase{"1rad", 1.0, NumericUnit::Rad},
                    NumCase{"3fr", 3.0, NumericUnit::Fr}, NumCase{"2in", 2.0, NumericUnit::In}}) {
    auto [v, u] = ast_numeric_value(leaf(K::Numeric, c.text));
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(u, c.unit) << c.text;
  }
  EXPECT_TRUE(ast_bool_value(leaf(K::Bool, "true")));
  EXPECT_FALSE(ast_bool_value(leaf(K::Bool, "false")));
}

TEST(Literals, Strings) {
  struct Case {
    const char* literal;
    const char* value;
  };
  for (Case c : {Case{R"("plain")", "plain"}, Case{R"("a\nb")", "a\nb"}, Case{R"("\u{1F600}")", "\U0001F600"},
                 Case{R"("\u{D800}")", R"(\u{D800})"}, Case{R"("\q")", R"(\q)"}, Case{R"("\u{41")", "A"},
                 Case{R"("\"\\\t\r")", "\"\\\t\r"}, Case{R"("\u")", R"(\u)"},
                 Case{R"("\u{110000}")", R"(\u{110000})"}})
    EXPECT_EQ(ast_str_value(leaf(K::Str, c.literal)).view(), c.value) << c.literal;
  // One quote can't serve as both the opening and the closing one, so this throws instead of
  // giving an empty string.
  EXPECT_THROW(ast_str_value(leaf(K::Str, "\"")), FatalError);
}

TEST(Literals, EscapesShorthandsAndMarkers) {
  EXPECT_EQ(ast_escape_char(leaf(K::Escape, "\\#")), U'#');
  EXPECT_EQ(ast_escape_char(leaf(K::Escape, "\\u{2192}")), U'\u2192');
  // A string can keep a bad escape as text, but here the result is a single character, so U+0000
  // stands for a code point out of range.
  EXPECT_EQ(ast_escape_char(leaf(K::Escape, "\\u{110000}")), U'\0');
  EXPECT_EQ(ast_escape_char(leaf(K::Escape, "\\u")), U'u');
  EXPECT_EQ(ast_shorthand_char(leaf(K::Shorthand, "---")), U'\u2014');
  EXPECT_EQ(ast_shorthand_char(leaf(K::Shorthand, "~")), U'\u00A0');
  EXPECT_EQ(ast_math_shorthand_char(leaf(K::MathShorthand, "<==>")), U'\u27FA');
  EXPECT_EQ(ast_math_shorthand_char(leaf(K::MathShorthand, "=:=")), U'\0');
  EXPECT_TRUE(ast_smart_quote_is_double(leaf(K::SmartQuote, "\"")));
  EXPECT_FALSE(ast_smart_quote_is_double(leaf(K::SmartQuote, "'")));
  EXPECT_EQ(ast_label_name(leaf(K::Label, "<intro>")), "intro");

  SyntaxNode md = parse_markup("=== Deep\n@fig:a[x]\n3. three\n+ auto");
  auto exprs = ast_markup_exprs(md);
  // Spaces are filtered out so that the heading, the reference and the two list items sit at fixed
  // indices 0 to 3.
  std::vector<AstExpr> items;
  for (auto e : exprs)
    if (e.kind != AstExprKind::Space) items.push_back(e);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(ast_heading_depth(*items[0].node), 3u);
  EXPECT_EQ(ast_ref_target(*items[1].node), "fig:a");
  ASSERT_TRUE(ast_ref_supplement(*items[1].node));
  EXPECT_EQ(ast_enum_item_number(*items[2].node), 3u);
  // A + item has no number of its own; the result is empty, not a computed 4.
  EXPECT_EQ(ast_enum_item_number(*items[3].node), std::nullopt);
}

TEST(Literals, EquationsRawAndMath) {
  // The node is returned by value, so it is copied while the temporary tree it points into still
  // exists.
  auto first = [](std::string_view text) { return *ast_markup_exprs(parse_markup(text))[0].node; };
  EXPECT_TRUE(ast_equation_is_block(first("$ x $")));
  EXPECT_FALSE(ast_equation_is_block(first("$x$")));
  // A block equation needs space on both sides of its content; a leading space alone leaves it
  // inline.
  EXPECT_FALSE(ast_equation_is_block(first("$ x$")));

  SyntaxNode block = first("```rust\nfn x\n```");
  ASSERT_TRUE(ast_raw_lang(block));
  EXPECT_EQ(ast_raw_lang(block)->text(), "rust");
  EXPECT_TRUE(ast_raw_is_block(block));
  // Three backticks allow a language tag, but without a line break the raw text stays inline.
  // Between single backticks, rust is content and not a tag.
  SyntaxNode oneline = first("```rust x```");
  EXPECT_TRUE(ast_raw_lang(oneline));
  EXPECT_FALSE(ast_raw_is_block(oneline));
  SyntaxNode inl = first("`rust`");
  EXPECT_FALSE(ast_raw_lang(inl));

  SyntaxNode number = leaf(K::MathText, "12.5");
  // is_number tells which member to read: text for a number such as 12.5, ch for a single
  // character.
  auto v = ast_math_text(number);
  EXPECT_TRUE(v.is_number);
  EXPECT_EQ(v.text, "12.5");
  auto c = ast_math_text(leaf(K::MathText, "x"));
  EXPECT_FALSE(c.is_number);
  EXPECT_EQ(c.ch, U'x');
  SyntaxNode root = parse_math("\u221Bx");
  EXPECT_EQ(ast_math_root_index(root.children()[0]), 3);
}

TEST(AstViews, Classification) {
  EXPECT_FALSE(ast_expr_from_node(leaf(K::Space, " ")));
  ASSERT_TRUE(ast_expr_from_node_with_space(leaf(K::Space, " ")));
  EXPECT_EQ(ast_expr_from_node_with_space(leaf(K::Space, " "))->kind, AstExprKind::Space);
  // The numeric values matter: tags such as AstArg's share one std::uint8_t between AstExprKind
  // values and codes of their own, so reordering the enum would shift them.
  EXPECT_EQ(int(AstExprKind::Ident), 28);
  EXPECT_EQ(int(AstExprKind::DestructAssignment), 47);
  SyntaxNode paren = code_expr("(a)");
  EXPECT_EQ(ast_expr_from_node(paren)->kind, AstExprKind::Parenthesized);
  EXPECT_EQ(ast_pattern_from_node(paren)->tag, AstPattern::kParenthesized);

  SyntaxNode call = code_expr("f(a: 1, ..b, (c, d))");
  const SyntaxNode& args = ast_call_args(call);
  // Parentheses, commas and spaces yield no parameter, which leaves three tags. An argument that
  // is neither named nor spread is tagged with its expression kind, here Array for (c, d).
  std::vector<std::uint8_t> tags;
  for (const SyntaxNode& c : args.children())
    if (auto a = ast_param_from_node(c)) tags.push_back(a->tag);
  EXPECT_EQ(tags, (std::vector<std::uint8_t>{AstArg::kNamed, AstArg::kSpread,
                                              std::uint8_t(AstExprKind::Array)}));
  SyntaxNode params = *ast_first_expr(parse_code("(x, (y, z), ..r) => x")).node;
  std::vector<std::uint8_t> ptags;
  // Before an arrow, (y, z) is a pattern and gets kDestructuring, although the same shape was an
  // Array as a call argument.
  for (const SyntaxNode& c : ast_closure_params(params).children())
    if (auto d = ast_destructuring_item_from_node(c)) ptags.push_back(d->tag);
  EXPECT_EQ(ptags, (std::vector<std::uint8_t>{std::uint8_t(AstExprKind::Ident),
                                               AstPattern::kDestructuring, AstDestructuringItem::kSpread}));
}

TEST(AstViews, Accessors) {
  SyntaxNode cond = code_expr("if a {b}");
  EXPECT_EQ(ast_conditional_if_body(cond).kind, AstExprKind::CodeBlock);
  EXPECT_FALSE(ast_conditional_else_body(cond));
  SyntaxNode bare = code_expr("if a");
  // A missing if body gives a view of kind None, whereas a missing else body gives an empty
  // optional, so callers test the two differently.
  EXPECT_EQ(ast_conditional_if_body(bare).kind, AstExprKind::None);

  SyntaxNode call = code_expr("f");
  EXPECT_TRUE(ast_call_args(call).children().empty());

  SyntaxNode keyed = *ast_first_expr(parse_code("(\"k\": (a: 1))")).node;
  const SyntaxNode& pair = keyed.children()[1];
  ASSERT_EQ(pair.kind(), K::Keyed);
  EXPECT_EQ(ast_pair_value(pair)->kind, AstExprKind::Str);

  struct BinCase {
    const char* text;
    AstBinaryOp op;
  };
  // The operator a not in b spans two keywords; reading just the second would wrongly give In.
  for (BinCase c : {BinCase{"a not in b", AstBinaryOp::NotIn}, BinCase{"a in b", AstBinaryOp::In},
                    BinCase{"a += 1", AstBinaryOp::AddAssign}, BinCase{"a / b", AstBinaryOp::Div}})
    EXPECT_EQ(ast_binary_op(code_expr(c.text)), c.op) << c.text;
  EXPECT_EQ(ast_unary_op(code_expr("not a")), AstUnaryOp::Not);
  EXPECT_EQ(ast_unary_op(code_expr("-a")), AstUnaryOp::Neg);

  EXPECT_TRUE(ast_args_trailing_comma(ast_call_args(code_expr("f(a, b, )"))));
  EXPECT_FALSE(ast_args_trailing_comma(ast_call_args(code_expr("f(a, b)"))));
  EXPECT_FALSE(ast_args_trailing_comma(ast_call_args(code_expr("f()"))));
}

TEST(AstViews, LetBindings) {
  SyntaxNode f = code_expr("let f(x) = x");
  // For let f(x) = x the pattern is the name f, tagged kClosure, and the initialiser is the whole
  // closure, not its body x.
  AstLetBindingKind k = ast_binding_pattern(f);
  EXPECT_EQ(k.tag, AstLetBindingKind::kClosure);
  EXPECT_EQ(k.node->text(), "f");
  EXPECT_EQ(ast_let_binding_kind(f)->kind, AstExprKind::Closure);

  SyntaxNode d = code_expr("let (a, b) = p");
  EXPECT_EQ(ast_binding_pattern(d).tag, AstPattern::kDestructuring);
  EXPECT_EQ(ast_let_binding_kind(d)->node->text(), "p");
  auto names = ast_binding_kind_names(ast_binding_pattern(d));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1]->text(), "b");

  SyntaxNode x = code_expr("let x");
  EXPECT_FALSE(ast_let_binding_kind(x));
  SyntaxNode y = code_expr("let y = 2");
  EXPECT_EQ(ast_let_binding_kind(y)->node->text(), "2");

  SyntaxNode nested = code_expr("let (a, (b, ..c), d: e) = p");
  // Names come in text order, through nested patterns and the spread. In d: e, d is the key to
  // look up and e the name bound, so d is not in the list.
  auto all = ast_binding_kind_names(ast_binding_pattern(nested));
  std::vector<std::string> texts;
  for (auto* n : all) texts.emplace_back(n->text());
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "e"}));
}

TEST(AstViews, Imports) {
  struct Case {
    const char* text;
    std::variant<std::string, BareImportError> want;
  };
  // A path gives its last component without the extension, ignoring a trailing slash or /. at the
  // end. A package gives its name, my-pkg. A stem that can't be an identifier, such as my file, is
  // PathInvalid, and a call has no name to derive.
  const std::vector<Case> cases = {
      {"import foo", std::string("foo")},
      {"import a.b", std::string("b")},
      {"import \"lib/utils.smk\"", std::string("utils")},
      {"import \"@preview/my-pkg:1.0.0\"", std::string("my-pkg")},
      {"import \"my file.smk\"", BareImportError::PathInvalid},
      {"import \"lib/utils/\"", std::string("utils")},
      {"import \"lib/utils.smk/.\"", std::string("utils")},
      {"import \"lib\\\\utils.smk\"", std::string("utils")},
      {"import \".hidden\"", BareImportError::PathInvalid},
      {"import \"lib/..\"", BareImportError::PathInvalid},
      {"import \"./\"", BareImportError::PathInvalid},
      {"import \"\"", BareImportError::PathInvalid},
      {"import \"@preview\"", BareImportError::PackageInvalid},
      {"import f()", BareImportError::NotIdentifiable},
  };
  for (const Case& c : cases) EXPECT_EQ(ast_import_bare_name(code_expr(c.text)), c.want) << c.text;

  SyntaxNode imp = code_expr("import \"m.smk\" as m: a.b as c, d");
  ASSERT_TRUE(ast_import_new_name(imp));
  EXPECT_EQ(ast_import_new_name(imp)->text(), "m");
  auto items = ast_import_imports(imp);
  ASSERT_TRUE(items && items->kind == AstImports::Kind::Items);
  std::vector<const SyntaxNode*> list;
  for (const SyntaxNode& c : items->items->children())
    if (c.kind() == K::ImportItemPath || c.kind() == K::RenamedImportItem) list.push_back(&c);
  ASSERT_EQ(list.size(), 2u);
  // The name bound by a.b as c is the new one, c, while the path itself ends in b.
  EXPECT_EQ(ast_import_item_bound_name(*list[0]).text(), "c");
  EXPECT_EQ(ast_import_path_idents(*list[0]).text(), "b");
  EXPECT_EQ(ast_import_item_bound_name(*list[1]).text(), "d");
  EXPECT_EQ(ast_import_imports(code_expr("import \"m.smk\": *"))->kind, AstImports::Kind::Wildcard);
}

TEST(AstViews, MarkupSequenceDropsSpaceAfterStatements) {
  // No Space is expected between the let binding and Hello, although a newline stands there. The
  // spaces around #f() remain, since dropping them would join the words to its result.
  SyntaxNode root = parse_markup("#let x = 1\nHello #f() world");
  std::vector<AstExprKind> kinds;
  for (auto e : ast_markup_exprs(root)) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<AstExprKind>{AstExprKind::LetBinding, AstExprKind::Text,
                                              AstExprKind::Space, AstExprKind::FuncCall,
                                              AstExprKind::Space, AstExprKind::Text}));
}

TEST(AstViews, MathAttachments) {
  SyntaxNode root = parse_math("x'_a^b");
  // One node holds the base, the prime, the subscript and the superscript, so each accessor has to
  // pick out its own part.
  const SyntaxNode& att = root.children()[0];
  ASSERT_EQ(att.kind(), K::MathAttach);
  EXPECT_EQ(ast_math_attach_bottom(att)->node->text(), "a");
  EXPECT_EQ(ast_math_attach_top(att)->node->text(), "b");
  ASSERT_TRUE(ast_math_attach_primes(att));
  EXPECT_EQ(ast_math_primes_count(*ast_math_attach_primes(att)), 1u);
}

}  // namespace
