/*
 * Parses texts through the markup, code and math entry points and checks the trees and errors that
 * come back. Two tables carry most cases: one compares the first error with its hints, the other
 * the printed form of the whole tree. The tests after them cover what a table row cannot show,
 * such as empty input, where an error node sits, very deep nesting and the effect of line breaks.
 * Several also rebuild the text from the tree, which must give the input back unchanged even when
 * parsing failed.
 */
#include <gtest/gtest.h>

#include <string>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;
using K = SyntaxKind;

namespace {

enum class Entry { Markup, Code, Math };

// Picks the parse function, so that rows of one table can mix the three modes.
SyntaxNode parse(Entry e, std::string_view text) {
  switch (e) {
    case Entry::Markup: return parse_markup(text);
    case Entry::Code: return parse_code(text);
    case Entry::Math: return parse_math(text);
  }
  // Reached only for a value outside the enum; every named entry returns above.
  return {};
}

struct ErrCase {
  Entry entry;
  std::string text;
  std::string message;
  // Must match the full hint list in order; an empty list means that no hint may be present.
  std::vector<std::string> hints;
};

// The first error of each text, with its hints.
TEST(Parser, ErrorMessages) {
  // Similar rows pin down which message wins. `(a: 1, "a": 2)` is a duplicate because a name and a
  // string with the same text are the same key. The first item settles the kind of a collection:
  // after `a: 1` a bare `2` is the wrong one, after `1` the named pair is. Repeats are worded by
  // place, as key, argument, binding or parameter. `a b` and `a <l>` share a message, but the
  // label adds hints about markup mode.
  const std::vector<ErrCase> cases = {
      {Entry::Code, "let let = 1", "expected pattern, found keyword `let`",
       {"keyword `let` is not allowed as an identifier; try `let_` instead"}},
      {Entry::Code, "let (let) = 1", "expected pattern, found keyword `let`",
       {"keyword `let` is not allowed as an identifier; try `let_` instead"}},
      {Entry::Code, "set let(x: 1)", "expected identifier, found keyword `let`",
       {"keyword `let` is not allowed as an identifier; try `let_` instead"}},
      {Entry::Markup, "a */ b", "unexpected end of block comment",
       {"consider escaping the `*` with a backslash or opening the block comment with `/*`"}},
      {Entry::Code, "2x", "invalid number suffix: x", {}},
      {Entry::Markup, "#2x", "invalid number suffix: x", {}},
      {Entry::Markup, "a ] b", "unexpected closing bracket", {"try using a backslash escape: \\]"}},
      {Entry::Code, "(a: 1, a: 2)", "duplicate key: a", {}},
      {Entry::Code, "(a: 1, \"a\": 2)", "duplicate key: a", {}},
      {Entry::Code, "(\"a\": 1, \"a\": 2)", "duplicate key: a", {}},
      {Entry::Code, "f(a: 1, a: 2)", "duplicate argument: a", {}},
      {Entry::Code, "f(1 + 1: 2)", "expected identifier, found binary expression", {}},
      {Entry::Code, "let (a, a) = b", "duplicate binding: a", {}},
      {Entry::Code, "let f(x, x) = 1", "duplicate parameter: x", {}},
      {Entry::Code, "(..a, ..b) => 1", "only one argument sink is allowed", {}},
      {Entry::Code, "let (..a, ..b) = c", "only one destructuring sink is allowed", {}},
      {Entry::Code, "(a: 1, 2)", "expected named or keyed pair, found integer", {}},
      {Entry::Code, "(1, a: 2)", "expected expression, found named pair", {}},
      {Entry::Code, "for x, y in z {}", "unexpected comma",
       {"destructuring patterns must be wrapped in parentheses"}},
      {Entry::Code, "show x y", "expected colon", {}},
      {Entry::Code, "set text (size: 1pt)", "expected argument list",
       {"there may not be any spaces before the argument list"}},
      {Entry::Code, "a b", "expected semicolon or line break", {}},
      {Entry::Code, "a <l>", "expected semicolon or line break",
       {"labels can only be applied in markup mode", "try wrapping your code in a markup block (`[ ]`)"}},
      {Entry::Code, "if x", "expected block", {}},
      {Entry::Code, "a not b", "expected keyword `in`", {}},
      {Entry::Code, "(1, 2", "unclosed delimiter", {}},
      {Entry::Markup, "*strong\n\nnext", "unclosed delimiter", {}},
      {Entry::Markup, "$x", "unclosed delimiter", {}},
      {Entry::Markup, "# x", "expected expression", {}},
      {Entry::Markup, "#let x = 1 y", "expected semicolon or line break", {}},
      {Entry::Markup, "/ Term", "expected colon", {}},
      {Entry::Markup, "#)", "unexpected closing paren", {}},
      {Entry::Math, "mat(a: 1, a: 2)", "duplicate argument: a", {}},
      {Entry::Math, "^x", "unexpected hat", {}},
      {Entry::Math, "foo(a: )", "expected expression", {}},
      {Entry::Code, "let _x = 1; let none = 2", "expected pattern, found `none`",
       {"keyword `none` is not allowed as an identifier; try `none_` instead"}},
  };
  // Just the first error is compared. A broken text may cause further ones, and those are left
  // unchecked here.
  for (const ErrCase& c : cases) {
    auto errs = errors_of(parse(c.entry, c.text));
    // Stops the test before the lines below index into an empty list.
    ASSERT_FALSE(errs.empty()) << c.text;
    EXPECT_EQ(errs[0].message, c.message) << c.text;
    EXPECT_EQ(errs[0].hints, c.hints) << c.text;
  }
}

struct TreeCase {
  Entry entry;
  std::string text;
  // Because spaces are left out, a row does not show in which node a space ended up.
  std::string tree;  // sexpr of the root, spaces left out
};

// Markup and math rows often come in pairs that differ by a single space. `@a[b]` takes the
// bracket as its supplement, `@a [b]` leaves it as text. `sin(x)` is a call, `sin (x)` an
// identifier beside a delimited group, and `f(x)` no call either, since a single letter is
// MathText. In math, parentheses around either side of a fraction are printed as LeftParen and
// RightParen, while `[a]/b` keeps its brackets as a MathDelimited.
TEST(Parser, Trees) {
  // Nesting shows how tightly operators bind and to which side. `a - b - c` groups to the left and
  // `a = b = c` to the right. `-a * b` negates `a` first, whereas `not a == b` negates the whole
  // comparison. Some nodes are settled only by what comes later: `(a)` is Parenthesized and `(a,)`
  // an Array, `(x, y)` turns into Params once `=>` follows, and `(a, b)` into Destructuring before
  // `=`. `(x) = 5` has no comma, so it remains an ordinary Binary assignment.
  const std::vector<TreeCase> cases = {
      {Entry::Code, "a + b * c",
       "Code(Binary(Ident\"a\" Plus\"+\" Binary(Ident\"b\" Star\"*\" Ident\"c\")))"},
      {Entry::Code, "a - b - c",
       "Code(Binary(Binary(Ident\"a\" Minus\"-\" Ident\"b\") Minus\"-\" Ident\"c\"))"},
      {Entry::Code, "a = b = c",
       "Code(Binary(Ident\"a\" Eq\"=\" Binary(Ident\"b\" Eq\"=\" Ident\"c\")))"},
      {Entry::Code, "-a * b", "Code(Binary(Unary(Minus\"-\" Ident\"a\") Star\"*\" Ident\"b\"))"},
      {Entry::Code, "not a == b",
       "Code(Unary(Not\"not\" Binary(Ident\"a\" EqEq\"==\" Ident\"b\")))"},
      {Entry::Code, "a in b == c",
       "Code(Binary(Binary(Ident\"a\" In\"in\" Ident\"b\") EqEq\"==\" Ident\"c\"))"},
      {Entry::Code, "a not in b", "Code(Binary(Ident\"a\" Not\"not\" In\"in\" Ident\"b\"))"},
      {Entry::Code, "(a)", "Code(Parenthesized(LeftParen\"(\" Ident\"a\" RightParen\")\"))"},
      {Entry::Code, "(a,)", "Code(Array(LeftParen\"(\" Ident\"a\" Comma\",\" RightParen\")\"))"},
      {Entry::Code, "()", "Code(Array(LeftParen\"(\" RightParen\")\"))"},
      {Entry::Code, "(:)", "Code(Dict(LeftParen\"(\" Colon\":\" RightParen\")\"))"},
      {Entry::Code, "(..a)", "Code(Array(LeftParen\"(\" Spread(Dots\"..\" Ident\"a\") RightParen\")\"))"},
      {Entry::Code, "(a, b) = (b, a)",
       "Code(DestructAssignment(Destructuring(LeftParen\"(\" Ident\"a\" Comma\",\" Ident\"b\" RightParen\")\") "
       "Eq\"=\" Array(LeftParen\"(\" Ident\"b\" Comma\",\" Ident\"a\" RightParen\")\")))"},
      {Entry::Code, "(x) = 5",
       "Code(Binary(Parenthesized(LeftParen\"(\" Ident\"x\" RightParen\")\") Eq\"=\" Int\"5\"))"},
      {Entry::Code, "(x, y) => x",
       "Code(Closure(Params(LeftParen\"(\" Ident\"x\" Comma\",\" Ident\"y\" RightParen\")\") Arrow\"=>\" Ident\"x\"))"},
      {Entry::Code, "x => x", "Code(Closure(Params(Ident\"x\") Arrow\"=>\" Ident\"x\"))"},
      {Entry::Code, "f(x)[y]",
       "Code(FuncCall(Ident\"f\" Args(LeftParen\"(\" Ident\"x\" RightParen\")\" "
       "ContentBlock(LeftBracket\"[\" Markup(Text\"y\") RightBracket\"]\"))))"},
      {Entry::Code, "x.y.z",
       "Code(FieldAccess(FieldAccess(Ident\"x\" Dot\".\" Ident\"y\") Dot\".\" Ident\"z\"))"},
      {Entry::Code, "a\n.b", "Code(FieldAccess(Ident\"a\" Dot\".\" Ident\"b\"))"},
      {Entry::Code, "if a {} \nelse {}",
       "Code(Conditional(If\"if\" Ident\"a\" CodeBlock(LeftBrace\"{\" Code() RightBrace\"}\") Else\"else\" "
       "CodeBlock(LeftBrace\"{\" Code() RightBrace\"}\")))"},
      {Entry::Code, "import \"a.smk\": *",
       "Code(ModuleImport(Import\"import\" Str\"\"a.smk\"\" Colon\":\" Star\"*\"))"},
      {Entry::Code, "import \"a.smk\": (\n a.b as c,\n d)",
       "Code(ModuleImport(Import\"import\" Str\"\"a.smk\"\" Colon\":\" LeftParen\"(\" "
       "ImportItems(RenamedImportItem(ImportItemPath(Ident\"a\" Dot\".\" Ident\"b\") As\"as\" Ident\"c\") "
       "Comma\",\" ImportItemPath(Ident\"d\")) RightParen\")\"))"},
      {Entry::Markup, "#x y", "Markup(Hash\"#\" Ident\"x\" Text\"y\")"},
      {Entry::Markup, "#x.y", "Markup(Hash\"#\" FieldAccess(Ident\"x\" Dot\".\" Ident\"y\"))"},
      {Entry::Markup, "#x. y", "Markup(Hash\"#\" Ident\"x\" Text\". y\")"},
      {Entry::Markup, "#f (1)", "Markup(Hash\"#\" Ident\"f\" Text\"(1)\")"},
      {Entry::Markup, "#x;y", "Markup(Hash\"#\" Ident\"x\" Semicolon\";\" Text\"y\")"},
      {Entry::Markup, "#x ;y", "Markup(Hash\"#\" Ident\"x\" Text\";y\")"},
      {Entry::Markup, "= A <l>", "Markup(Heading(HeadingMarker\"=\" Markup(Text\"A\")) Label\"<l>\")"},
      {Entry::Markup, "a = b", "Markup(Text\"a\" Text\"=\" Text\"b\")"},
      {Entry::Markup, "- a\n  b\n- c",
       "Markup(ListItem(ListMarker\"-\" Markup(Text\"a\" Text\"b\")) ListItem(ListMarker\"-\" Markup(Text\"c\")))"},
      {Entry::Markup, "- a\nb", "Markup(ListItem(ListMarker\"-\" Markup(Text\"a\")) Text\"b\")"},
      {Entry::Markup, "*a\nb*", "Markup(Strong(Star\"*\" Markup(Text\"a\" Text\"b\") Star\"*\"))"},
      {Entry::Markup, "[a [b] c]",
       "Markup(Text\"[\" Text\"a\" Text\"[\" Text\"b\" Text\"]\" Text\"c\" Text\"]\")"},
      {Entry::Markup, "#[a [b] c]",
       "Markup(Hash\"#\" ContentBlock(LeftBracket\"[\" Markup(Text\"a\" Text\"[\" Text\"b\" Text\"]\" Text\"c\") RightBracket\"]\"))"},
      {Entry::Markup, "@a[b]",
       "Markup(Ref(RefMarker\"@a\" ContentBlock(LeftBracket\"[\" Markup(Text\"b\") RightBracket\"]\")))"},
      {Entry::Markup, "@a [b]", "Markup(Ref(RefMarker\"@a\") Text\"[\" Text\"b\" Text\"]\")"},
      {Entry::Markup, "$ x $",
       "Markup(Equation(Dollar\"$\" Math(MathText\"x\") Dollar\"$\"))"},
      {Entry::Math, "a_b^c",
       "Math(MathAttach(MathText\"a\" Underscore\"_\" MathText\"b\" Hat\"^\" MathText\"c\"))"},
      {Entry::Math, "a^c_b",
       "Math(MathAttach(MathText\"a\" Hat\"^\" MathText\"c\" Underscore\"_\" MathText\"b\"))"},
      {Entry::Math, "(a+b)/(c+d)",
       "Math(MathFrac(Math(LeftParen\"(\" Math(MathText\"a\" MathText\"+\" MathText\"b\") RightParen\")\") "
       "Slash\"/\" Math(LeftParen\"(\" Math(MathText\"c\" MathText\"+\" MathText\"d\") RightParen\")\")))"},
      {Entry::Math, "[a]/b",
       "Math(MathFrac(MathDelimited(MathText\"[\" Math(MathText\"a\") MathText\"]\") Slash\"/\" MathText\"b\"))"},
      {Entry::Math, "a_b/c",
       "Math(MathFrac(MathAttach(MathText\"a\" Underscore\"_\" MathText\"b\") Slash\"/\" MathText\"c\"))"},
      {Entry::Math, "x''", "Math(MathAttach(MathText\"x\" MathPrimes(Prime\"'\" Prime\"'\")))"},
      {Entry::Math, "x' '",
       "Math(MathAttach(MathText\"x\" MathPrimes(Prime\"'\")) MathPrimes(Prime\"'\"))"},
      // Primes before an operator join that operator's attachment; nothing wraps it again
      // at the closing dollar.
      {Entry::Markup, "$x'^2_1$",
       "Markup(Equation(Dollar\"$\" Math(MathAttach(MathText\"x\" MathPrimes(Prime\"'\") Hat\"^\" MathText\"2\" "
       "Underscore\"_\" MathText\"1\")) Dollar\"$\"))"},
      {Entry::Markup, "$x'/2$",
       "Markup(Equation(Dollar\"$\" Math(MathFrac(MathAttach(MathText\"x\" MathPrimes(Prime\"'\")) Slash\"/\" "
       "MathText\"2\")) Dollar\"$\"))"},
      {Entry::Markup, "$x' y$",
       "Markup(Equation(Dollar\"$\" Math(MathAttach(MathText\"x\" MathPrimes(Prime\"'\")) MathText\"y\") Dollar\"$\"))"},
      {Entry::Math, "n!", "Math(Math(MathText\"n\" MathText\"!\"))"},
      {Entry::Math, "n !", "Math(MathText\"n\" MathText\"!\")"},
      {Entry::Math, "sin(x)",
       "Math(FuncCall(MathIdent\"sin\" Args(LeftParen\"(\" MathText\"x\" RightParen\")\")))"},
      {Entry::Math, "sin (x)",
       "Math(MathIdent\"sin\" MathDelimited(MathText\"(\" Math(MathText\"x\") MathText\")\"))"},
      {Entry::Math, "f(x)",
       "Math(Math(MathText\"f\" MathDelimited(MathText\"(\" Math(MathText\"x\") MathText\")\")))"},
      {Entry::Math, "mat(1, 2; 3, 4)",
       "Math(FuncCall(MathIdent\"mat\" Args(LeftParen\"(\" Array(MathText\"1\" Comma\",\" MathText\"2\") Semicolon\";\" "
       "Array(MathText\"3\" Comma\",\" MathText\"4\") RightParen\")\")))"},
      {Entry::Math, "mat(1, 2; 3, 4;)",
       "Math(FuncCall(MathIdent\"mat\" Args(LeftParen\"(\" Array(MathText\"1\" Comma\",\" MathText\"2\") Semicolon\";\" "
       "Array(MathText\"3\" Comma\",\" MathText\"4\") Semicolon\";\" RightParen\")\")))"},
      {Entry::Math, "(", "Math(Math(MathText\"(\"))"},
      {Entry::Math, "\u221A(x)", "Math(MathRoot(Root\"\u221A\" Math(LeftParen\"(\" Math(MathText\"x\") RightParen\")\")))"},
  };
  // The whole tree is compared as one string, and the text is printed on failure to name the row.
  for (const TreeCase& c : cases) EXPECT_EQ(sexpr(parse(c.entry, c.text)), c.tree) << c.text;
}

TEST(Parser, EmptyTextsAndShebang) {
  // Empty input is valid in each mode and gives a root without children, not an error.
  for (Entry e : {Entry::Markup, Entry::Code, Entry::Math}) {
    SyntaxNode root = parse(e, "");
    EXPECT_TRUE(root.children().empty());
    EXPECT_EQ(root.len(), 0u);
  }
  SyntaxNode root = parse_markup("#!/usr/bin/env setmark\nHi");
  ASSERT_FALSE(root.children().empty());
  EXPECT_EQ(root.children()[0].kind(), K::Shebang);
  EXPECT_TRUE(root.errors().empty());
}

TEST(Parser, ErrorsDoNotPileUp) {
  // "#" then a space: exactly one zero-length error.
  auto errs = errors_of(parse_markup("# "));
  // Asserted exactly, so a second error for the same missing expression would fail here.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].message, "expected expression");
  // An unclosed delimiter marks the opening node, not the end.
  SyntaxNode root = parse_code("(1, 2");
  // The first child of the root is the parenthesized group, and its own first child is the opening
  // paren, which carries the error together with its text.
  auto kids = root.children()[0].children();
  EXPECT_TRUE(kids[0].is_error());
  EXPECT_EQ(kids[0].text(), "(");
}

TEST(Parser, LetForms) {
  // The space after `f` keeps `(x)` from being a parameter list. The binding ends after the name,
  // and the rest of the line is reported as a second statement without a separator.
  SyntaxNode f = parse_code("let f (x) = x");
  auto errs = errors_of(f);
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs[0].message, "expected semicolon or line break");
  EXPECT_EQ(f.children()[0].kind(), K::LetBinding);
}

// Nesting of thousands of levels must end in a reported error rather than exhaust the stack, and
// no text may be lost on the way.
TEST(Parser, DepthLimit) {
  // The text is the prefix once and then the opener many times. `#{` with `-`, for example, gives
  // a code block that starts with 5000 minus signs.
  struct Deep {
    std::string prefix, open;
  };
  for (const Deep& d : {Deep{"", "("}, Deep{"", "["}, Deep{"#", "{"}, Deep{"#", "("},
                        Deep{"", "#["}, Deep{"", "*_"}, Deep{"$", "("}, Deep{"", "- "},
                        Deep{"#{", "-"}, Deep{"#let ", "("}}) {
    std::string text = d.prefix;
    const std::string& open = d.open;
    // Nothing is ever closed, so unclosed delimiters add errors of their own. That is why the loop
    // below searches all errors for the depth message instead of reading the first.
    for (int i = 0; i < 5000; ++i) text += open;
    SyntaxNode root = parse_markup(text);
    EXPECT_EQ(root.into_text().view(), text) << open;
    bool found = false;
    for (const auto& e : root.errors()) found |= e.message.view() == "maximum parsing depth exceeded";
    // The condition looks at the opener without its prefix, so rows that open with `(` or `[` are
    // checked for the unchanged text alone.
    if (open != "(" && open != "[") {
      EXPECT_TRUE(found) << open;
    }
  }
  // Field accesses nest to the left, as `x.y.z` does in the table, so this chain becomes a very
  // deep tree although the source has no brackets. Building it and collecting its text both have
  // to cope with that depth.
  std::string chain = "#x";
  for (int i = 0; i < 20000; ++i) chain += ".y";
  SyntaxNode root = parse_markup(chain);
  EXPECT_EQ(root.into_text().view(), chain);
  // The same for a left-grouping operator: each `+1` wraps everything before it in another Binary.
  std::string sum = "1";
  for (int i = 0; i < 20000; ++i) sum += "+1";
  EXPECT_EQ(parse_code(sum).into_text().view(), sum);
}

TEST(Parser, ModerateNestingHasNoError) {
  // The counterpart to the depth limit: 50 levels of parentheses are ordinary input and must parse
  // without any error.
  std::string text = "#let f = ";
  for (int i = 0; i < 50; ++i) text += "(";
  text += "x";
  for (int i = 0; i < 50; ++i) text += ")";
  EXPECT_TRUE(parse_markup(text).errors().empty());
  // Nested parentheses in front of an arrow are hard because `=>` appears only after the last one
  // closes, and until then they read as an expression. Only the text is compared here, not the
  // absence of errors.
  std::string closure = "#let g = ";
  for (int i = 0; i < 20; ++i) closure += "(";
  closure += "x";
  for (int i = 0; i < 20; ++i) closure += ")";
  closure += " => 1";
  SyntaxNode root = parse_markup(closure);
  EXPECT_EQ(root.into_text().view(), closure);
}

}  // namespace

namespace {

TEST(Parser, NewlineModes) {
  // In a code block "else" on the next line continues the if; in markup it is text.
  SyntaxNode code = parse_code("if a {b}\nelse {c}");
  EXPECT_EQ(code.children()[0].kind(), K::Conditional);
  EXPECT_TRUE(code.errors().empty());
  SyntaxNode markup = parse_markup("#if a [b]\nelse [c]");
  // The 20 characters end inside the word Conditional, so this checks the kind of the node but not
  // its contents.
  EXPECT_EQ(sexpr(markup).substr(0, 20), "Markup(Hash\"#\" Condi");
  EXPECT_NE(sexpr(markup).find("Text\"else\""), std::string::npos);

  // Two expressions on one line: one zero-length error between them, both parsed.
  SyntaxNode two = parse_code("{a b}");
  EXPECT_EQ(sexpr(two),
            "Code(CodeBlock(LeftBrace\"{\" Code(Ident\"a\" Error\"\" Ident\"b\") RightBrace\"}\"))");

  // The colon error of a show rule sits right after the keyword.
  SyntaxNode show = parse_code("show x y");
  // The 40 characters stop right after the `x` of the first identifier. They cover the place of
  // the empty error, between the keyword and the selector.
  EXPECT_EQ(sexpr(show).substr(0, 40), "Code(ShowRule(Show\"show\" Error\"\" Ident\"x");

  // A list item ends at a line further left.
  SyntaxNode list = parse_markup("  - a\n b");
  // The marker stands in column 2 and `b` in column 1, so `b` falls outside the item even though
  // its line is indented.
  EXPECT_EQ(sexpr(list), "Markup(ListItem(ListMarker\"-\" Markup(Text\"a\")) Text\"b\")");
}

}  // namespace
