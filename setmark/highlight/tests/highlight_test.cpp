/*
 * Checks scope selectors, theme reading, syntax definitions, the line highlighter and the regex
 * wrapper through their public functions. The highlighter tests chain these pieces: a parsed
 * definition gives a start state, each line yields tokens while moving that state on, and a
 * StyleResolver turns scopes into colours. The scoped helper uses those colours as labels, so
 * expected results can be written as plain text. Broken input is tested by the error or false
 * result it must give.
 */
#include <gtest/gtest.h>

#include "highlight/regex.hpp"
#include "highlight/scope.hpp"
#include "highlight/syntax.hpp"
#include "highlight/theme.hpp"

namespace setmark::hl {
namespace {

ScopeStack stack_of(std::initializer_list<std::string_view> names) {
  ScopeStack s;
  for (auto n : names) s.push_back(Scope::parse(n));
  return s;
}

// The stack runs from outermost to innermost scope. "str" fails because a selector matches whole
// dot-separated atoms, "string source" fails because the order is reversed, and "string -
// constant" fails because the excluded scope is also on the stack.
TEST(HighlightScope, SelectorsMatchPrefixesInOrderAndScoreDeeperAndLongerHigher) {
  auto stack = stack_of({"source.python", "string.quoted.double.python", "constant.character.escape.python"});
  struct Case {
    std::string_view selector;
    bool matches;
  } cases[] = {
      {"string", true},           {"string.quoted", true},      {"str", false},
      {"source string", true},    {"string source", false},     {"comment, constant", true},
      {"string - constant", false}, {"source - comment", true}, {"keyword", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScopeSelector::parse(c.selector).score(stack).has_value(), c.matches) << c.selector;
  // Dereferencing is fine here since the table above already expects these selectors to match.
  // "string" hits the second scope and "constant" the third, so depth decides the first
  // comparison; the second has equal depth and is decided by the extra atom.
  auto shallow = *ScopeSelector::parse("string").score(stack);
  auto deep = *ScopeSelector::parse("constant").score(stack);
  auto longer = *ScopeSelector::parse("constant.character").score(stack);
  EXPECT_LT(shallow, deep);
  EXPECT_LT(deep, longer);
}

TEST(HighlightTheme, ReadsAPropertyListWithGlobalSettingsAndItems) {
  auto theme = parse_tm_theme(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>name</key><string>Test</string>
  <key>settings</key><array>
    <dict><key>settings</key><dict><key>foreground</key><string>#112233</string></dict></dict>
    <dict><key>scope</key><string>comment</string>
      <key>settings</key><dict><key>foreground</key><string>#8a8a8a80</string><key>fontStyle</key><string>italic bold</string></dict></dict>
  </array>
</dict></plist>)");
  ASSERT_TRUE(theme) << theme.error();
  EXPECT_EQ(theme->name, "Test");
  EXPECT_EQ(*theme->foreground, (Rgba{0x11, 0x22, 0x33, 255}));
  ASSERT_EQ(theme->items.size(), 1u);
  StyleResolver styles(*theme);
  // The item's colour has eight digits, so its last pair 80 becomes the alpha. The stack without a
  // comment scope falls back to the global colour, whose six digits imply alpha 255.
  Style s = styles.style_for(stack_of({"source.x", "comment.line.x"}));
  EXPECT_EQ(s.foreground, (Rgba{0x8a, 0x8a, 0x8a, 0x80}));
  EXPECT_EQ(s.font_style, kItalic | kBold);
  EXPECT_EQ(styles.style_for(stack_of({"source.x"})).foreground, (Rgba{0x11, 0x22, 0x33, 255}));
}

TEST(HighlightTheme, BrokenFilesFailWithAReason) {
  // In turn: elements left open, a root that is an array, a dictionary without the settings array,
  // and a colour with non-hex digits.
  for (std::string_view bad : {"<plist><dict>", "<plist><array/></plist>", "<plist><dict><key>x</key><string>y</string></dict></plist>",
                               R"(<plist><dict><key>settings</key><array><dict><key>scope</key><string>a</string>
                                  <key>settings</key><dict><key>foreground</key><string>#zz</string></dict></dict></array></dict></plist>)"})
    EXPECT_FALSE(parse_tm_theme(bad)) << bad;
}

TEST(HighlightSyntax, BrokenDefinitionsFailWithAReason) {
  struct Case {
    std::string_view yaml, reason;
  } cases[] = {
      {"name: x\nscope: [", "line"},
      {"name: x\ncontexts: {main: []}", "missing key `scope`"},
      {"scope: s\ncontexts: {other: []}", "missing context `main`"},
      {"scope: s\ncontexts:\n  main:\n    - match: '('\n", "invalid pattern"},
      {"scope: s\ncontexts:\n  main:\n    - match: 'a'\n      push: nowhere\n", "unknown context `nowhere`"},
      {"scope: s\ncontexts:\n  main:\n    - include: nowhere\n", "unknown context `nowhere`"},
      {"scope: s\ncontexts:\n  main:\n    - match: '{{nope}}'\n", "unknown variable `nope`"},
  };
  // Each reason is only a fragment looked for in the message, so wording around it may change. The
  // ASSERT leaves the test before error() is read from a result that holds a definition.
  for (const auto& c : cases) {
    auto s = parse_sublime_syntax(c.yaml);
    ASSERT_FALSE(s) << c.yaml;
    EXPECT_NE(s.error().find(c.reason), std::string::npos) << s.error();
  }
}

// The scopes of each token, as "text=scope scope" for the innermost two scopes.
std::vector<std::string> scoped(const Syntax& syntax, std::initializer_list<std::string_view> lines) {
  // A theme whose items colour each scope of interest distinctly.
  Theme theme;
  const char* names[] = {"comment", "string", "constant.numeric", "keyword", "storage", "entity.name", "constant.character.escape", "constant.language"};
  // Item i gets red value i + 1, which leaves 0 for text that no item matches, since the default
  // foreground is black. "string" is index 1, so red 2 maps back to names[1].
  for (std::size_t i = 0; i < std::size(names); ++i)
    theme.items.push_back(ThemeItem{ScopeSelector::parse(names[i]), Rgba{std::uint8_t(i + 1), 0, 0, 255}, {}, {}});
  StyleResolver styles(theme);
  // One state serves all lines in order, so a string or comment left open on one line carries on
  // in the next.
  ParseState state = parse_state_start(syntax);
  std::vector<std::string> out;
  std::vector<Token> tokens;
  for (auto line : lines) {
    EXPECT_TRUE(highlight_line(syntax, state, styles, line, tokens));
    for (const Token& t : tokens) {
      if (t.style.foreground.r == 0) continue;
      out.push_back(std::string(line.substr(t.start, t.end - t.start)) + "=" + names[t.style.foreground.r - 1]);
    }
  }
  return out;
}

TEST(HighlightSyntax, BuiltInPythonAndRustScopeTheirTokens) {
  const Syntax* py = find_syntax({}, "py");
  ASSERT_TRUE(py);
  // Comparing addresses shows that the extension and the name lead to the same built-in object,
  // not to two equal ones.
  EXPECT_EQ(py, find_syntax({}, "Python"));
  // The escape splits its string into three tokens. An entry such as "==keyword" is the text "=",
  // the separator "=", then the scope. The last line starts inside the ''' string, so y''' is
  // still a string only because the state was carried over.
  EXPECT_EQ(scoped(*py, {"def f(x):  # note", "    return \"a\\n\" + 42", "s = '''x", "y''' if True else None"}),
            (std::vector<std::string>{"def=storage", "f=entity.name", "# note=comment", "return=keyword", "\"a=string",
                                      "\\n=constant.character.escape", "\"=string", "+=keyword", "42=constant.numeric", "==keyword", "'''x=string",
                                      "y'''=string", "if=keyword", "True=constant.language", "else=keyword",
                                      "None=constant.language"}));
  const Syntax* rs = find_syntax({}, "rs");
  ASSERT_TRUE(rs);
  EXPECT_EQ(scoped(*rs, {"fn main() { let x = 0x1F; /* a", "b */ }"}),
            (std::vector<std::string>{"fn=storage", "main=entity.name", "let=storage", "==keyword", "0x1F=constant.numeric", "/* a=comment",
                                      "b */=comment"}));
  EXPECT_EQ(find_syntax({}, "cobol"), nullptr);
}

TEST(HighlightSyntax, OwnDefinitionsComeFirstAndEmptyMatchesMakeProgress) {
  auto own = parse_sublime_syntax(R"(name: Mine
file_extensions: [py]
scope: source.mine
contexts:
  main:
    - match: '(?=x)'
    - match: 'x'
      scope: keyword.mine
    - match: ''
      push: again
  again:
    - match: ''
      pop: true
)");
  ASSERT_TRUE(own) << own.error();
  // The returned pointer points into this vector, so the vector must stay alive and unchanged
  // while s is used. "py" also names a built-in syntax, which makes the check below prove that own
  // definitions win.
  std::vector<Syntax> set{*own};
  const Syntax* s = find_syntax(set, "py");
  ASSERT_EQ(s, &set[0]);
  Theme theme;
  StyleResolver styles(theme);
  ParseState state = parse_state_start(*s);
  std::vector<Token> tokens;
  // Empty push/pop pairs stall: the line gives up instead of looping, and the state stays.
  EXPECT_FALSE(highlight_line(*s, state, styles, "axb", tokens));
  EXPECT_TRUE(tokens.empty());
  EXPECT_EQ(state.frames.size(), 1u);
}

TEST(HighlightRegex, CompilesRubySyntaxAndReportsCaptures) {
  auto r = Regex::compile(R"((?<=a)(b+)(c)?)");
  ASSERT_TRUE(r);
  Captures m;
  // In "xabbd" the lookbehind needs the a at 1 but does not consume it, so the match is bytes 2 to
  // 4, end exclusive. The optional group took no part and reports -1 for both ends. From offset 4
  // only d is left, hence no match.
  ASSERT_TRUE(r->search("xabbd", 0, m));
  EXPECT_EQ(m.groups[0], (std::pair{2, 4}));
  EXPECT_EQ(m.groups[2], (std::pair{-1, -1}));
  EXPECT_FALSE(r->search("xabbd", 4, m));
  EXPECT_FALSE(Regex::compile("(").has_value());
}

}  // namespace
}  // namespace setmark::hl
