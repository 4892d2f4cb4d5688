/*
 * Runs the lexer over small texts and compares what comes out, token by token, in markup, code and
 * math mode. Most cases sit in tables: lex_all collects kind and text up to the end token, and
 * raw_children prints the subtree that a raw token carries. The remaining tests call the lexer
 * step by step, because they check state that moves with it: the line break flag, the cursor after
 * a probe, and the columns of byte offsets.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;
using K = SyntaxKind;

namespace {

using Tokens = std::vector<std::pair<SyntaxKind, std::string>>;

// One row of the token table. The end token is not listed, so an empty text goes with an empty
// list.
struct LexCase {
  LexerMode mode;
  std::string text;
  Tokens tokens;
};

constexpr auto M = LexerMode::Markup;
constexpr auto C = LexerMode::Code;
constexpr auto X = LexerMode::Math;

TEST(Lexer, TokenTable) {
  // Neighbouring rows differ in one detail that changes the result. Two newlines are a Parbreak in
  // markup but a plain Space in code. `==x` stays text because no space or comment follows the
  // equals signs. A star or underscore between letters or digits is text (`a_b`), yet it is a
  // token of its own between Japanese characters. In code, `1.` is a Float but `1.e3` is Int, Dot,
  // Ident, and `1..5` keeps both dots for the range. 9223372036854775807 is the largest signed
  // 64-bit integer, so one more becomes a Float.
  const std::vector<LexCase> cases = {
      {M, "", {}},
      {M, "a\n\nb", {{K::Text, "a"}, {K::Parbreak, "\n\n"}, {K::Text, "b"}}},
      {C, "a\n\nb", {{K::Ident, "a"}, {K::Space, "\n\n"}, {K::Ident, "b"}}},
      {M, "\r\n\r\n", {{K::Parbreak, "\r\n\r\n"}}},
      {M, "\r\n", {{K::Space, "\r\n"}}},
      {M, "#!x\ny", {{K::Shebang, "#!x"}, {K::Space, "\n"}, {K::Text, "y"}}},
      {M, "a #!x", {{K::Text, "a"}, {K::Space, " "}, {K::Hash, "#"}, {K::Text, "!x"}}},
      {M, "/* a /* b */ c */", {{K::BlockComment, "/* a /* b */ c */"}}},
      {M, "/* a", {{K::BlockComment, "/* a"}}},
      {M, "*/", {{K::Error, "*/"}}},
      {M, "= Title", {{K::HeadingMarker, "="}, {K::Space, " "}, {K::Text, "Title"}}},
      {M, "==x", {{K::Text, "==x"}}},
      {M, "=// c", {{K::HeadingMarker, "="}, {K::LineComment, "// c"}}},
      {M, "- item", {{K::ListMarker, "-"}, {K::Space, " "}, {K::Text, "item"}}},
      {M, "-1", {{K::Shorthand, "-"}, {K::Text, "1"}}},
      {M, "-x", {{K::Text, "-x"}}},
      {M, "---", {{K::Shorthand, "---"}}},
      {M, "-?", {{K::Shorthand, "-?"}}},
      {M, "1. a", {{K::EnumMarker, "1."}, {K::Space, " "}, {K::Text, "a"}}},
      {M, "1.a", {{K::Text, "1.a"}}},
      {M, "1", {{K::Text, "1"}}},
      {M, "123456789012345678901. ", {{K::Text, "123456789012345678901."}, {K::Space, " "}}},
      {M, "a_b", {{K::Text, "a"}, {K::Text, "_b"}}},
      {M, "_a_", {{K::Underscore, "_"}, {K::Text, "a"}, {K::Underscore, "_"}}},
      {M, "2*3", {{K::Text, "2"}, {K::Text, "*3"}}},
      {M, "日本_語", {{K::Text, "日本"}, {K::Underscore, "_"}, {K::Text, "語"}}},
      {M, "a b", {{K::Text, "a b"}}},
      {M, "a  b", {{K::Text, "a"}, {K::Space, "  "}, {K::Text, "b"}}},
      {M, "a -b", {{K::Text, "a"}, {K::Space, " "}, {K::Text, "-b"}}},
      {M, "@ x", {{K::RefMarker, "@"}, {K::Space, " "}, {K::Text, "x"}}},
      {M, "me@ x", {{K::Text, "me@ x"}}},
      {M, "me@", {{K::Text, "me@"}}},
      {M, "@intro.", {{K::RefMarker, "@intro"}, {K::Text, "."}}},
      {M, "@fig:a", {{K::RefMarker, "@fig:a"}}},
      {M, "<a", {{K::Error, "<a"}}},
      {M, "< a", {{K::Text, "< a"}}},
      {M, "<.", {{K::Text, "<."}}},
      {M, "<intro>", {{K::Label, "<intro>"}}},
      {M, "https://a.b/(c))", {{K::Link, "https://a.b/(c)"}, {K::Text, ")"}}},
      {M, "https://a.b/(c", {{K::Error, "https://a.b/(c"}}},
      {M, "http://", {{K::Link, "http://"}}},
      {M, "http://x.org.", {{K::Link, "http://x.org"}, {K::Text, "."}}},
      {M, "\\u{1F600}", {{K::Escape, "\\u{1F600}"}}},
      {M, "\\u{D800}", {{K::Error, "\\u{D800}"}}},
      {M, "\\u{41", {{K::Error, "\\u{41"}}},
      {M, "\\", {{K::Linebreak, "\\"}}},
      {M, "\\ a", {{K::Linebreak, "\\"}, {K::Space, " "}, {K::Text, "a"}}},
      {M, "\\#", {{K::Escape, "\\#"}}},
      {M, "x\u00A0y", {{K::Text, "x"}, {K::Text, "\u00A0y"}}},
      {C, "a-b", {{K::Ident, "a-b"}}},
      {C, "a - b", {{K::Ident, "a"}, {K::Space, " "}, {K::Minus, "-"}, {K::Space, " "}, {K::Ident, "b"}}},
      {C, "a\u2212b", {{K::Ident, "a"}, {K::Minus, "\u2212"}, {K::Ident, "b"}}},
      {C, "x.in", {{K::Ident, "x"}, {K::Dot, "."}, {K::Ident, "in"}}},
      {C, "in", {{K::In, "in"}}},
      {C, "_", {{K::Underscore, "_"}}},
      {C, "_x", {{K::Ident, "_x"}}},
      {C, "..none", {{K::Dots, ".."}, {K::None, "none"}}},
      {C, "1..5", {{K::Int, "1"}, {K::Dots, ".."}, {K::Int, "5"}}},
      {C, "1.5", {{K::Float, "1.5"}}},
      {C, ".5", {{K::Float, ".5"}}},
      {C, "1.", {{K::Float, "1."}}},
      {C, "1.e3", {{K::Int, "1"}, {K::Dot, "."}, {K::Ident, "e3"}}},
      {C, "12pt", {{K::Numeric, "12pt"}}},
      {C, "1.5em", {{K::Numeric, "1.5em"}}},
      {C, "50%", {{K::Numeric, "50%"}}},
      {C, "1e2em", {{K::Numeric, "1e2em"}}},
      {C, "0x1F", {{K::Int, "0x1F"}}},
      {C, "9223372036854775807", {{K::Int, "9223372036854775807"}}},
      {C, "9223372036854775808", {{K::Float, "9223372036854775808"}}},
      {C, "<a>", {{K::Label, "<a>"}}},
      {C, "<=", {{K::LtEq, "<="}}},
      {C, "< a", {{K::Lt, "<"}, {K::Space, " "}, {K::Ident, "a"}}},
      {C, "!=", {{K::ExclEq, "!="}}},
      {C, "=> == =", {{K::Arrow, "=>"}, {K::Space, " "}, {K::EqEq, "=="}, {K::Space, " "}, {K::Eq, "="}}},
      {C, "\"a\\\"b\\\\\"", {{K::Str, "\"a\\\"b\\\\\""}}},
      {C, "\u00A0", {{K::Space, "\u00A0"}}},
      {X, "->", {{K::MathShorthand, "->"}}},
      {X, "<==>", {{K::MathShorthand, "<==>"}}},
      {X, "<", {{K::MathText, "<"}}},
      {X, "=", {{K::MathText, "="}}},
      {X, "-", {{K::MathShorthand, "-"}}},
      {X, "|x|", {{K::MathText, "|"}, {K::MathText, "x"}, {K::MathText, "|"}}},
      {X, "||", {{K::MathShorthand, "||"}}},
      {X, "12.5", {{K::MathText, "12.5"}}},
      {X, "12.", {{K::MathText, "12"}, {K::Dot, "."}}},
      {X, "\u00B2", {{K::MathText, "\u00B2"}}},
      {X, "\u221Ax", {{K::Root, "\u221A"}, {K::MathText, "x"}}},
      {X, "(", {{K::MathText, "("}}},
      {X, ")", {{K::RightParen, ")"}}},
      {X, "x_1", {{K::MathText, "x"}, {K::Underscore, "_"}, {K::MathText, "1"}}},
      {X, "xy x2", {{K::MathIdent, "xy"}, {K::Space, " "}, {K::MathIdent, "x2"}}},
      {X, "ab.c.de", {{K::FieldAccess, "ab.c.de"}}},
      {X, "a.b", {{K::MathText, "a"}, {K::Dot, "."}, {K::MathText, "b"}}},
      {X, "e\u0301", {{K::MathIdent, "e\u0301"}}},
      {X, "\U0001F44D\U0001F3FD", {{K::Text, "\U0001F44D\U0001F3FD"}}},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lex_all(c.text, c.mode), c.tokens) << c.text;
}

TEST(Lexer, ErrorMessages) {
  struct Case {
    LexerMode mode;
    std::string text;
    std::string message;
    std::string hint;
  };
  // Each text must lex as a single error token that covers all of it. An empty hint means that the
  // error must carry no hints at all. A unit after a base prefix is reported in two ways: `0b10pt`
  // has valid binary digits, so the prefix is blamed, while `0x10pt` counts as a bad hexadecimal
  // number as a whole.
  const std::vector<Case> cases = {
      {M, "*/", "unexpected end of block comment",
       "consider escaping the `*` with a backslash or opening the block comment with `/*`"},
      {C, "*/", "unexpected end of block comment",
       "consider escaping the `*` with a backslash or opening the block comment with `/*`"},
      {M, "<a", "unclosed label", ""},
      {M, "http://a(b", "automatic links cannot contain unbalanced brackets, use the `link` function instead", ""},
      {M, "\\u{41", "unclosed Unicode escape sequence", ""},
      {M, "\\u{D800}", "invalid Unicode codepoint: D800", ""},
      {M, "\\u{}", "invalid Unicode codepoint: ", ""},
      {C, "#", "the character `#` is not valid in code", ""},
      {C, "!", "the character `!` is not valid in code", ""},
      {C, "\"abc", "unclosed string", ""},
      {C, "2x", "invalid number suffix: x", ""},
      {C, "0xG", "invalid hexadecimal number: 0xG", ""},
      {C, "0b102", "invalid binary number: 0b102", ""},
      {C, "0o9", "invalid octal number: 0o9", ""},
      {C, "0b10pt", "invalid base-2 prefix", "numbers with a unit cannot have a base prefix"},
      {C, "0x10%", "invalid base-16 prefix", "numbers with a unit cannot have a base prefix"},
      {C, "0x10pt", "invalid hexadecimal number: 0x10pt", ""},
      {C, "1e", "invalid number: 1e", ""},
      {C, "1.5e+", "invalid number: 1.5e+", ""},
      {M, "`abc", "unclosed raw text", ""},
      {M, "```", "unclosed raw text", ""},
  };
  for (const Case& c : cases) {
    Lexer lx(c.text, 0, c.mode);
    auto [k, n] = lx.next_token();
    // ASSERT rather than EXPECT: the lines below read the error list of the token, so a token of
    // another kind ends the test here and later rows are not run.
    ASSERT_EQ(k, K::Error) << c.text;
    EXPECT_EQ(n.text(), c.text);
    auto errs = n.errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message.view(), c.message) << c.text;
    if (c.hint.empty())
      EXPECT_TRUE(errs[0].hints.empty()) << c.text;
    else
      EXPECT_EQ(errs[0].hints[0].view(), c.hint) << c.text;
    // Together with the text comparison above, this shows that the error token used up the whole
    // input.
    EXPECT_EQ(lx.next_token().first, K::End);
  }
}

TEST(Lexer, LineBreakFlagAndColumns) {
  Lexer lx("a\n\nb", 0, M);
  lx.next_token();
  lx.next_token();
  // The flag describes the latest token alone: it is set after the two newlines and cleared again
  // by `b`.
  EXPECT_TRUE(lx.saw_line_break());
  lx.next_token();
  EXPECT_FALSE(lx.saw_line_break());
  EXPECT_EQ(lx.next_token().first, K::End);
  // Asking again at the end is allowed and gives the end token once more.
  EXPECT_EQ(lx.next_token().first, K::End);

  Lexer cols("ab\ncd\n\u00E9x", 0, M);
  // Arguments are byte offsets and results count from zero within the line. The line `cd` starts
  // at byte 3. The accented letter takes bytes 6 and 7, so `x` at byte 8 is in column 1, not 2.
  // The last call goes back to the first line, so calls need not come in rising order.
  EXPECT_EQ(cols.column_at(3), 0u);
  EXPECT_EQ(cols.column_at(4), 1u);
  EXPECT_EQ(cols.column_at(8), 1u);  // counted in characters
  EXPECT_EQ(cols.column_at(1), 1u);
}

TEST(Lexer, MathProbes) {
  Lexer a("x: 1", 0, X);
  auto n = a.probe_math_named_argument(0);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->kind(), K::Ident);
  // On success the cursor stands right after the name, with the colon still unread. On failure, as
  // in the loop below, it is back at 0, so the caller can lex the same text as an ordinary
  // expression.
  EXPECT_EQ(a.cursor(), 1u);
  for (const char* t : {"x := 1", "x"}) {
    Lexer b(t, 0, X);
    EXPECT_FALSE(b.probe_math_named_argument(0)) << t;
    EXPECT_EQ(b.cursor(), 0u);
  }
  // An underscore before a colon still counts as a named argument, but the node returned is an
  // error.
  Lexer u("_: 1", 0, X);
  auto e = u.probe_math_named_argument(0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->errors()[0].message.view(), "expected identifier, found underscore");

  Lexer s("..x", 0, X);
  auto d = s.probe_math_spread_argument(0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->kind(), K::Dots);
  // The two dots count as a spread only when something to spread follows at once: a third dot, a
  // space or a comment rules it out.
  for (const char* t : {"...", ".. x", "..//c"}) {
    Lexer b(t, 0, X);
    EXPECT_FALSE(b.probe_math_spread_argument(0)) << t;
  }
}

TEST(Lexer, LinkPrefixAndLabels) {
  // The pair is the length of the link in bytes and whether its brackets are balanced. `a/b_(c).`
  // has 8 bytes, and the trailing dot is left out, which gives 7. An unopened closing bracket ends
  // the link and leaves it balanced, as in `a]`; an unclosed opening one stays inside the link and
  // yields false.
  EXPECT_EQ(link_prefix_len("a/b_(c)."), std::make_pair(std::size_t(7), true));
  EXPECT_EQ(link_prefix_len("a/b(c"), std::make_pair(std::size_t(5), false));
  EXPECT_EQ(link_prefix_len("a]"), std::make_pair(std::size_t(1), true));
  EXPECT_EQ(link_prefix_len("a b"), std::make_pair(std::size_t(1), true));
  EXPECT_TRUE(is_label_text("fig:a-1.b"));
  EXPECT_FALSE(is_label_text(""));
  EXPECT_FALSE(is_label_text("a b"));
}

// A whole raw text is one token whose node is already a tree, so a single call to the lexer is
// enough. Spaces are kept in the output.
std::string raw_children(std::string_view text) {
  auto [k, n] = Lexer(text, 0, M).next_token();
  return sexpr(n, false);
}

TEST(Lexer, RawText) {
  struct Case {
    std::string text, tree;
  };
  // With three backticks, the indentation shared by the lines moves into RawTrimmed, and the line
  // of the closing delimiter counts too. With the delimiter indented by two, `a` loses two spaces
  // and `b` keeps two of its four; with the delimiter at the margin nothing is shared and both
  // lines keep all their spaces. In `` ``` foo` ``` `` the space before the delimiter is trimmed
  // because the text itself ends in a backtick.
  const std::vector<Case> cases = {
      {"``", "Raw(RawDelim\"`\" RawDelim\"`\")"},
      {"`a`", "Raw(RawDelim\"`\" Text\"a\" RawDelim\"`\")"},
      {"`a\nb`", "Raw(RawDelim\"`\" Text\"a\" RawTrimmed\"\n\" Text\"b\" RawDelim\"`\")"},
      {"`a\r\nb`", "Raw(RawDelim\"`\" Text\"a\" RawTrimmed\"\r\n\" Text\"b\" RawDelim\"`\")"},
      {"`a\n`", "Raw(RawDelim\"`\" Text\"a\" RawTrimmed\"\n\" Text\"\" RawDelim\"`\")"},
      {"```xml <a/>```", "Raw(RawDelim\"```\" RawLang\"xml\" RawTrimmed\" \" Text\"<a/>\" RawDelim\"```\")"},
      {"```\n  a\n    b\n  ```",
       "Raw(RawDelim\"```\" RawTrimmed\"\n  \" Text\"a\" RawTrimmed\"\n  \" Text\"  b\" RawTrimmed\"\n  \" RawDelim\"```\")"},
      {"```\n  a\n    b\n```",
       "Raw(RawDelim\"```\" RawTrimmed\"\n\" Text\"  a\" RawTrimmed\"\n\" Text\"    b\" RawTrimmed\"\n\" RawDelim\"```\")"},
      {"``` foo` ```", "Raw(RawDelim\"```\" RawTrimmed\" \" Text\"foo`\" RawTrimmed\" \" RawDelim\"```\")"},
      {"```   ```", "Raw(RawDelim\"```\" RawTrimmed\"   \" RawDelim\"```\")"},
      {"```xml```", "Raw(RawDelim\"```\" RawLang\"xml\" RawDelim\"```\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(raw_children(c.text), c.tree) << c.text;

  // Two backticks are a complete empty raw text, not an opening delimiter, so this gives raw,
  // text, raw.
  Tokens t = lex_all("``x``", M);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1], std::make_pair(K::Text, std::string("x")));
  Tokens t2 = lex_all("`a` b `", M);
  EXPECT_EQ(t2[0].second, "`a`");
  Tokens t3 = lex_all("```a````", M);
  EXPECT_EQ(t3[0].second, "```a```");
  EXPECT_EQ(t3[1].first, K::Error);  // the fourth backtick opens an unclosed raw
}

TEST(Lexer, SplitLines) {
  auto lines = split_lines("a\r\nb\rc\n");
  // `\r\n` counts as one break and a lone `\r` as another. The final `\n` opens a fourth, empty
  // line, just as an empty text still has one line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(lines[2], "c");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(split_lines("").size(), 1u);
}

}  // namespace
