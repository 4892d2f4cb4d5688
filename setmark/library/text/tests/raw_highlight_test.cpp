// Raw highlighting: tab expansion and line preparation, the built-in theme on the
// built-in grammars and on the engine's own languages, document grammars that do not
// load or cannot highlight a line.
#include "library/text/raw_highlight.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "library/foundations/content_build.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/styles.hpp"
#include "realize/memo.hpp"
#include "element_args.hpp"

namespace setmark {
namespace {

// A tab at column c adds size - c % size spaces: in "ab\tc" with size 4 the column is 2, so two
// spaces follow. A line break sets the column back to 0, a letter with its combining accent counts
// as one column, and size 0 drops the tab altogether.
TEST(RawTabs, ExpandToTheNextStopByClusters) {
  struct Case {
    std::string_view text;
    std::uint64_t size;
    std::string_view out;
  } cases[] = {
      {"a\tb", 4, "a   b"},        {"ab\tc", 4, "ab  c"},           {"x\n\ty", 4, "x\n    y"},
      {"a\tb", 0, "ab"},           {"xy\r\n\tz", 4, "xy\r\n    z"}, {"e\u0301\tb", 4, "e\u0301   b"},
      {"\t\t", 2, "    "},         {"no tabs", 8, "no tabs"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_tabs(c.text, c.size), c.out) << c.text;
  // A huge tab size is narrowed, so one tab cannot become gigabytes of spaces.
  EXPECT_EQ(expand_tabs("\t", std::uint64_t(1) << 40), std::string(kMaxTabSize, ' '));
}

TEST(RawLines, SplitAtEveryBreakWithTheElementSpan) {
  Span span = Span::from_number(3, 77);
  auto texts = [&](std::string_view t) {
    std::vector<std::string> out;
    for (const auto& l : prepare_raw_lines(t, 2, span)) {
      EXPECT_EQ(l.span, span);
      out.push_back(l.text);
    }
    return out;
  };
  // CRLF counts as one break, and U+2028 also ends a line.
  EXPECT_EQ(texts("a\nb\r\nc\u2028d"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // A trailing break leaves an empty last line, and empty text still gives one line, so the result
  // holds at least one line in both cases.
  EXPECT_EQ(texts("a\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(texts(""), (std::vector<std::string>{""}));
  EXPECT_EQ(texts("\tx"), (std::vector<std::string>{"  x"}));
}

// Scales channels from 0..1 to bytes. Rounding matters: 215/255 kept as a float and multiplied by
// 255 can land just below 215, and truncation would then print d6 instead of d7. The fourth
// channel is not shown, so two colours that differ only in alpha look equal here.
std::string hex_of(const Color& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(std::lround(c.c[0] * 255)), int(std::lround(c.c[1] * 255)),
                int(std::lround(c.c[2] * 255)));
  return buf;
}

// A piece's text and its marks: the fill ("#d73a49") and the font styles, outermost
// wrapper first ("+underline+bold").
struct Described {
  std::string text, marks;
};
// Peels one wrapper after another off the piece until neither a style nor a strong, emph or
// underline element is left, then reads the text from what remains. Something that is not text
// comes out as "?", so a mismatch shows up in the expected strings and does not crash the test.
Described describe_piece(const Content& piece) {
  static const TableElementKind* text = table_element_kind("global", "text");
  static const TableElementKind* strong = table_element_kind("global", "strong");
  static const TableElementKind* emph = table_element_kind("global", "emph");
  static const TableElementKind* underline = table_element_kind("global", "underline");
  std::string marks, fill;
  Content c = piece;
  for (;;) {
    if (const StyledPayload* s = content_as_styled(c)) {
      // Each fill found overwrites the one before it. As the walk goes from the outside in, the
      // innermost fill is the one reported, which is also the one that takes effect on the text.
      for (const StyleEntry& e : styles_entries(s->styles))
        if (const StyleProperty* p = e.property(); p && p->field == *text->field("fill"))
          if (const ScriptValue* v = p->value.get_as<ScriptValue>(); v && v->is<Color>()) fill = hex_of(v->as<Color>());
      c = s->child;
      continue;
    }
    const TableElementKind* wrappers[] = {strong, emph, underline};
    const char* names[] = {"+bold", "+italic", "+underline"};
    bool wrapped = false;
    // The content changes inside the loop, so strong around emph is peeled in one pass, while
    // underline around strong needs two: underline is tried last, and strong is only met on the
    // next round. Either way the marks are added in nesting order, giving "+underline+bold" for
    // the latter.
    for (int i = 0; i < 3; ++i)
      if (wrappers[i]->is(c)) {
        marks += names[i];
        c = wrappers[i]->get(c, "body")->as<Content>();
        wrapped = true;
      }
    // Going round again after any wrapper is needed because a style may sit beneath it.
    if (!wrapped) break;
  }
  const ScriptValue* t = text->get(c, "text");
  return {t ? std::string(t->as<Str>().view()) : std::string("?"), fill + marks};
}
std::string text_with_marks(const Content& piece) {
  Described d = describe_piece(piece);
  return d.text + d.marks;
}

// The coloured or marked pieces of every line, blanks left out.
std::vector<std::string> styled_pieces(const std::vector<Content>& lines) {
  // Flattens all lines into one list, so expected values do not show where a line ends. A piece
  // with neither fill nor font style is dropped, which is why plain identifiers and brackets are
  // absent from the expected lists.
  static const TableElementKind* line = table_element_kind("elem:raw", "line");
  std::vector<std::string> out;
  for (const Content& l : lines) {
    Content body = line->get(l, "body")->as<Content>();
    std::vector<Content> pieces;
    // A body with several pieces is a sequence; a body with a single piece may be that piece
    // itself and is wrapped here, so both take the same path.
    if (const auto* children = content_sequence_children(body)) pieces = *children;
    else pieces.push_back(body);
    for (const Content& p : pieces) {
      Described d = describe_piece(p);
      if (!d.marks.empty() && d.text.find_first_not_of(' ') != std::string::npos) out.push_back(d.text + d.marks);
    }
  }
  return out;
}

// Sets only the text, language and span; the other settings keep their defaults, which the
// expected colours and tab width in the tests below depend on.
RawHighlightInput input(std::string text, std::string lang) {
  RawHighlightInput in;
  in.text = std::move(text);
  in.lang = std::move(lang);
  in.span = Span::from_number(2, 10);
  return in;
}

TEST(RawHighlight, BuiltInGrammarsColourTheirTokensWithTheBuiltInTheme) {
  std::vector<SourceDiagnostic> warnings;
  EXPECT_EQ(styled_pieces(highlight_raw_lines(input("def f(x):  # note\n    return \"s\" + 42", "python"), warnings)),
            (std::vector<std::string>{"def#d73a49", "f#4b69c6", "# note#8a8a8a", "return#d73a49", "\"s\"#298e0d",
                                      "+#d73a49", "42#b60157"}));
  // "RS" is a file extension in capitals, whereas "python" above is a language name; both must
  // find their grammar.
  EXPECT_EQ(styled_pieces(highlight_raw_lines(input("fn main() {\n  let v = vec![1]; // done\n}", "RS"), warnings)),
            (std::vector<std::string>{"fn#d73a49", "main#4b69c6", "let#d73a49", "=#d73a49", "vec!#16718d", "1#b60157",
                                      "// done#8a8a8a"}));
  EXPECT_TRUE(warnings.empty());
}

TEST(RawHighlight, EngineLanguagesFollowTheirSyntaxTree) {
  std::vector<SourceDiagnostic> warnings;
  auto heading = styled_pieces(highlight_raw_lines(input("= Title", "smk"), warnings));
  ASSERT_FALSE(heading.empty());
  // Only the last piece is compared, so the test does not depend on how the marker before the
  // title is split. "Title" has no colour in front of its marks: a heading is set apart by font
  // style alone.
  EXPECT_EQ(heading.back(), "Title+underline+bold");
  auto code = styled_pieces(highlight_raw_lines(input("let x = 1 // c", "smkc"), warnings));
  EXPECT_EQ(code.front(), "let#d73a49");
  EXPECT_EQ(code.back(), "// c#8a8a8a");
}

TEST(RawHighlight, LinesAreNumberedWithTheirTextAndAPlainLanguageStaysUncoloured) {
  static const TableElementKind* line = table_element_kind("elem:raw", "line");
  std::vector<SourceDiagnostic> warnings;
  // The final break makes a third, empty line, so the total is 3. No tab size is given, and "a b"
  // below shows the default to be 2: the tab stands at column 1 and needs one space to reach
  // column 2.
  auto lines = highlight_raw_lines(input("a\tb\nc\n", "txt"), warnings);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(line->get(lines[0], "number")->as<std::int64_t>(), 1);
  // Every line carries the total as its count, while its number starts from 1.
  EXPECT_EQ(line->get(lines[2], "count")->as<std::int64_t>(), 3);
  EXPECT_EQ(line->get(lines[0], "text")->as<Str>().view(), "a b");
  EXPECT_TRUE(styled_pieces(lines).empty());
  // An unknown language is plain text too.
  EXPECT_TRUE(styled_pieces(highlight_raw_lines(input("def x", "cobol"), warnings)).empty());
}

// Sets only the fields listed. A field left out stays unset and reads back as null, which is not
// the same as passing none or an empty value.
Content raw_with(std::initializer_list<std::pair<std::string_view, ScriptValue>> fields) {
  return table_element_kind("global", "raw")->make(fields);
}

TEST(RawHighlight, ABrokenDocumentGrammarWarnsAndShowsTheCodePlain) {
  EngineContext engine;
  std::vector<SourceDiagnostic> warnings;
  // The pattern '(' opens a group that is not closed, so the grammar fails when its patterns are
  // compiled, although its YAML is well formed.
  Content raw = raw_with({{"text", ScriptValue(Str("def f(): pass"))},
                          {"lang", ScriptValue(Str("python"))},
                          {"syntaxes", ScriptValue(Bytes(std::string("scope: s\ncontexts:\n  main:\n    - match: '('\n")))}});
  auto lines = highlight_raw(raw, StyleCascade{}, engine, warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].severity, Severity::Warning);
  // Only the beginning is compared, because the rest of the message depends on how the regular
  // expression library words its error.
  EXPECT_TRUE(warnings[0].message.view().starts_with("failed to parse syntax (invalid pattern")) << warnings[0].message.view();
  ASSERT_EQ(lines.size(), 1u);
  // The built-in Python grammar does not step in for the broken one: "def" would be coloured if it
  // did.
  EXPECT_TRUE(styled_pieces(lines).empty());
  EXPECT_EQ(table_element_kind("elem:raw", "line")->get(lines[0], "text")->as<Str>().view(), "def f(): pass");
}

// The grammar is broken, so reading it leaves a warning; the number of warnings therefore tells
// whether it was read at all. The upper-case "SMKC" shows that the engine's own tags are
// recognised regardless of case before any document grammar is touched.
TEST(RawHighlight, DocumentGrammarsAreReadOnlyWhenOneIsLookedFor) {
  const Bytes broken(std::string("scope: s\ncontexts:\n  main:\n    - match: '('\n"));
  struct Case {
    const char* lang;
    ScriptValue theme;
    std::size_t warnings;
  } cases[] = {
      {"smk", ScriptValue::auto_(), 0},   // the engine's own markup: from its syntax tree
      {"SMKC", ScriptValue::auto_(), 0},
      {"python", ScriptValue::none(), 0},  // highlighting is off
      {"python", ScriptValue::auto_(), 1},
  };
  for (const Case& c : cases) {
    EngineContext engine;
    std::vector<SourceDiagnostic> warnings;
    Content raw = raw_with({{"text", ScriptValue(Str("x"))}, {"lang", ScriptValue(Str(c.lang))},
                            {"syntaxes", ScriptValue(broken)}, {"theme", c.theme}});
    highlight_raw(raw, StyleCascade{}, engine, warnings);
    EXPECT_EQ(warnings.size(), c.warnings) << c.lang;
  }
}

TEST(RawHighlight, ALineTheGrammarCannotHighlightStaysAsPlainText) {
  EngineContext engine;
  std::vector<SourceDiagnostic> warnings;
  // After '!' the context "again" matches the empty string and pushes itself, so the parser goes
  // deeper without moving forward in the line. That is the condition the highlighter has to detect
  // and give up on. The 'k' rule shows which lines are still coloured.
  const std::string grammar = R"(name: Stuck
file_extensions: [stuck]
scope: source.stuck
contexts:
  main:
    - match: '!'
      push: again
    - match: 'k'
      scope: keyword.stuck
  again:
    - match: ''
      push: again
)";
  Content raw = raw_with({{"text", ScriptValue(Str("k\nk!k\nk"))},
                          {"lang", ScriptValue(Str("stuck"))},
                          {"syntaxes", ScriptValue(Bytes(grammar))}});
  auto lines = highlight_raw(raw, StyleCascade{}, engine, warnings);
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message.view(), "failed to highlight line 2 of raw text, it is shown as plain text");
  // Line 2 keeps all of its text; the lines around it are highlighted.
  EXPECT_EQ(styled_pieces(lines), (std::vector<std::string>{"k#d73a49", "k#d73a49"}));
  // The first "k" of this line stands before the '!' and would match on its own, yet it is plain
  // too: a line is highlighted as a whole or not at all.
  EXPECT_EQ(text_with_marks(table_element_kind("elem:raw", "line")->get(lines[1], "body")->as<Content>()), "k!k");
}

TEST(RawHighlight, TheLanguageTagIsLowerCasedInFull) {
  // The tag is a letter outside ASCII, so lower-casing only A to Z would leave "Ä" without a
  // grammar. The row with "a" shows that accents are not stripped to find a match, and that a tag
  // without a grammar gives plain text and no warning.
  const std::string grammar = R"(name: Umlaut
file_extensions: [ä]
scope: source.umlaut
contexts:
  main:
    - match: 'k'
      scope: keyword.umlaut
)";
  struct Case {
    const char* lang;
    std::vector<std::string> pieces;
  } cases[] = {
      {"ä", {"k#d73a49"}},
      {"Ä", {"k#d73a49"}},  // the capital finds the grammar of the small letter
      {"a", {}},
  };
  for (const Case& c : cases) {
    EngineContext engine;
    std::vector<SourceDiagnostic> warnings;
    Content raw = raw_with({{"text", ScriptValue(Str("k x"))},
                            {"lang", ScriptValue(Str(c.lang))},
                            {"syntaxes", ScriptValue(Bytes(grammar))}});
    EXPECT_EQ(styled_pieces(highlight_raw(raw, StyleCascade{}, engine, warnings)), c.pieces) << c.lang;
    EXPECT_TRUE(warnings.empty()) << c.lang;
  }
  std::vector<SourceDiagnostic> warnings;
  EXPECT_EQ(styled_pieces(highlight_raw_lines(input("let x = 1", "SMKC"), warnings)).front(), "let#d73a49");
  // Compares two runs with each other and not with fixed colours, so the check holds whatever the
  // theme gives to JSON.
  EXPECT_EQ(styled_pieces(highlight_raw_lines(input("{\"a\": 1}", "JSON"), warnings)),
            styled_pieces(highlight_raw_lines(input("{\"a\": 1}", "json"), warnings)));
}

TEST(RawHighlight, AnInputHighlightedBeforeGivesItsLinesAndWarningsAgain) {
  // This grammar gets stuck at the '!', so the first run yields a warning as well as lines. The
  // warning has to be kept with the stored result, or the second run would lose it.
  const std::string grammar = R"(name: Stuck again
file_extensions: [stuck2]
scope: source.stuck2
contexts:
  main:
    - match: '!'
      push: again
  again:
    - match: ''
      push: again
)";
  EngineContext engine;
  Content raw = raw_with({{"text", ScriptValue(Str("a!"))},
                          {"lang", ScriptValue(Str("stuck2"))},
                          {"syntaxes", ScriptValue(Bytes(grammar))}});
  std::vector<SourceDiagnostic> first, second;
  auto a = highlight_raw(raw, StyleCascade{}, engine, first);
  // Read after the first run and compared as a difference, since the counter is not tied to this
  // engine and earlier tests may already have raised it. Exactly one more hit means that the whole
  // result came from a single lookup.
  const std::uint64_t hits = memo_stats().hits;
  auto b = highlight_raw(raw, StyleCascade{}, engine, second);
  EXPECT_EQ(memo_stats().hits, hits + 1);  // not highlighted again
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].message.view(), first[0].message.view());
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(content_equal(a[0], b[0]));
}

// A grammar for the tag "zz" that gives `k` the scope `scope`.
Bytes zz_grammar(std::string_view name, std::string_view scope) {
  // The tag "py" is listed too, so that the same grammar can compete with the built-in Python one.
  return Bytes("name: " + std::string(name) + "\nfile_extensions: [zz, py]\nscope: source." + std::string(name) +
               "\ncontexts:\n  main:\n    - match: 'k'\n      scope: " + std::string(scope) + "\n");
}

TEST(RawHighlight, AGrammarOfAnOuterSetRuleWinsOverInnerOnes) {
  // Both grammars match the same "k" but give it different scopes, so the colour tells which one
  // was used: #d73a49 for the keyword scope, #298e0d for the string scope.
  const Bytes keyword = zz_grammar("kw", "keyword.kw"), string = zz_grammar("st", "string.st");
  struct Case {
    const char* what;
    std::vector<Bytes> outward;  // set rules, the innermost first
    std::optional<Bytes> own;
    const char* lang;
    std::string piece;
  } cases[] = {
      {"outer over inner set rule", {string, keyword}, std::nullopt, "zz", "k#d73a49"},
      {"inner set rule over the element", {keyword}, string, "zz", "k#d73a49"},
      {"the element's own alone", {}, string, "zz", "k#298e0d"},
      {"a document grammar over the built-in one", {keyword}, std::nullopt, "py", "k#d73a49"},
  };
  const TableElementKind& raw = *table_element_kind("global", "raw");
  for (const Case& c : cases) {
    EngineContext engine;
    std::vector<Styles> lists;
    // The styles come from the element's own set function, so the values pass through the same
    // argument handling as a set rule in a document.
    for (const Bytes& g : c.outward) {
      Arguments args = testing::args_of({testing::named_arg("syntaxes", ScriptValue(g))});
      auto set = raw.record->set(engine, args);
      ASSERT_TRUE(set) << c.what;
      lists.push_back(*set);
    }
    // Sized before the loop, so that no link moves in memory while another is being extended from
    // it.
    std::vector<StyleCascade> links(lists.size());
    StyleCascade chain;
    // Counts down because the outermost rule is last in the list and must be the root. With two
    // lists, links[1] is the root made from lists[1], links[0] extends it with lists[0], and the
    // chain ends as links[0], the innermost. With no lists the loop does not run and the chain
    // stays empty.
    for (std::size_t i = lists.size(); i-- > 0;) {
      links[i] = i + 1 == lists.size() ? style_cascade_root(lists[i]) : style_cascade_extend(links[i + 1], lists[i]);
      chain = links[i];
    }
    // Without a grammar of its own the element leaves "syntaxes" out altogether and does not set
    // it to an empty list.
    Content element = c.own ? raw_with({{"text", ScriptValue(Str("k"))}, {"lang", ScriptValue(Str(c.lang))},
                                        {"syntaxes", ScriptValue(*c.own)}})
                            : raw_with({{"text", ScriptValue(Str("k"))}, {"lang", ScriptValue(Str(c.lang))}});
    std::vector<SourceDiagnostic> warnings;
    EXPECT_EQ(styled_pieces(highlight_raw(element, chain, engine, warnings)), std::vector<std::string>{c.piece}) << c.what;
  }
}

TEST(RawHighlight, PiecesInTheThemesOwnForegroundStayUnfilled) {
  // The theme's foreground is #010203: keywords in it take the surrounding text's fill,
  // strings keep their own colour.
  Bytes theme(std::string(R"(<plist><dict><key>settings</key><array>
    <dict><key>settings</key><dict><key>foreground</key><string>#010203</string></dict></dict>
    <dict><key>scope</key><string>keyword</string><key>settings</key><dict><key>foreground</key><string>#010203</string></dict></dict>
    <dict><key>scope</key><string>string</string><key>settings</key><dict><key>foreground</key><string>#0a0b0c</string></dict></dict>
    </array></dict></plist>)"));
  EngineContext engine;
  std::vector<SourceDiagnostic> warnings;
  Content raw = raw_with({{"text", ScriptValue(Str("if \"s\""))}, {"lang", ScriptValue(Str("py"))}, {"theme", ScriptValue(theme)}});
  // The keyword "if" is matched and gets #010203, but that equals the theme's general foreground,
  // so no fill is set and the piece is not listed.
  EXPECT_EQ(styled_pieces(highlight_raw(raw, StyleCascade{}, engine, warnings)), (std::vector<std::string>{"\"s\"#0a0b0c"}));
  EXPECT_TRUE(warnings.empty());
}

TEST(RawHighlight, ThemesLoadFromBytesOnceAndNoneSwitchesHighlightingOff) {
  Bytes theme(std::string(R"(<plist><dict><key>settings</key><array>
    <dict><key>scope</key><string>keyword</string><key>settings</key><dict><key>foreground</key><string>#010203</string></dict></dict>
    </array></dict></plist>)"));
  auto a = load_raw_theme(theme);
  // Built from a copy of the characters, so getting the same object back shows that themes are
  // looked up by their content and not by the identity of the buffer.
  auto b = load_raw_theme(Bytes(std::string(theme.view())));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get());  // same input, one loaded object
  EngineContext engine;
  std::vector<SourceDiagnostic> warnings;
  Content themed = raw_with({{"text", ScriptValue(Str("if x"))}, {"lang", ScriptValue(Str("py"))}, {"theme", ScriptValue(theme)}});
  EXPECT_EQ(styled_pieces(highlight_raw(themed, StyleCascade{}, engine, warnings)), (std::vector<std::string>{"if#010203"}));
  // Passing none is different from leaving the field out: without the field the built-in theme
  // applies and "if" would be coloured.
  Content off = raw_with({{"text", ScriptValue(Str("if x"))}, {"lang", ScriptValue(Str("py"))}, {"theme", ScriptValue::none()}});
  EXPECT_TRUE(styled_pieces(highlight_raw(off, StyleCascade{}, engine, warnings)).empty());
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace setmark

namespace setmark {
namespace {

TEST(RawSynthesize, FillsTheLinesWhichTakeNoPartInEqualityButInTheHash) {
  // The capability comes back as an untyped pointer, so the cast has to name the type that belongs
  // to this key.
  const auto* cap = static_cast<const SynthesizeCapability*>(
      table_element_kind("global", "raw")->record->capability(kSynthesizeCapability));
  ASSERT_TRUE(cap);
  Content a = raw_with({{"text", ScriptValue(Str("x = 1"))}, {"lang", ScriptValue(Str("py"))}});
  // The copy shares its content with the original. Synthesis fills in "lines" on the copy it is
  // given, which must first be separated from the original, or both would change.
  Content b = a;
  EngineContext engine;
  std::vector<SourceDiagnostic> warnings;
  ASSERT_TRUE(cap->synthesize(b, engine, StyleCascade{}, warnings));
  const ScriptValue* lines = table_element_kind("global", "raw")->get(b, "lines");
  ASSERT_TRUE(lines && lines->is<Array>());
  EXPECT_EQ(lines->as<Array>().size(), 1u);
  EXPECT_EQ(table_element_kind("global", "raw")->get(a, "lines"), nullptr);  // the shared original is untouched
  EXPECT_TRUE(content_equal(a, b));
  // Equal contents can thus have different payload hashes, so a differing hash must not be taken
  // as proof that two elements are unequal.
  EXPECT_NE(content_payload_hash(a), content_payload_hash(b));
  // Only raw has it among these kinds; markers answer from the capability table.
  EXPECT_EQ(table_element_kind("global", "pad")->record->capability(kSynthesizeCapability), nullptr);
  // For markers only the presence of a pointer counts; it is compared with null and not cast to a
  // type or called.
  EXPECT_NE(table_element_kind("global", "raw")->record->capability(kFigureKindCapability), nullptr);
  EXPECT_NE(table_element_kind("global", "place")->record->capability(kNonQueryableCapability), nullptr);
  EXPECT_NE(table_element_kind("global", "place")->record->capability(kLocatableCapability), nullptr);
  EXPECT_EQ(table_element_kind("elem:place", "flush")->record->capability(kLocatableCapability), nullptr);
}

}  // namespace
}  // namespace setmark
