// Markup cases of the show rules run through `setmark-dev frames`: the texts of the laid-out
// pages, and the diagnostics as the driver prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Frames {
  std::string dump, err;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pages of a main file holding `markup`, with `files` beside it.
Frames frames_of(const std::string& markup, const std::map<std::string, std::string>& files = {}) {
  static int run = 0;
  fs::path dir = fs::temp_directory_path() / ("setmark-show-markup-" + std::to_string(::getpid()) + "-" + std::to_string(run++));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk", std::ios::binary) << markup;
  for (const auto& [name, text] : files) std::ofstream(dir / name, std::ios::binary) << text;
  std::string cmd = std::string(SETMARK_DEV) + " frames " + (dir / "main.smk").string() + " >" + (dir / "out").string() +
                    " 2>" + (dir / "err").string();
  (void)std::system(cmd.c_str());
  Frames f{read_file(dir / "out"), read_file(dir / "err")};
  fs::remove_all(dir);
  return f;
}

// The glyph texts of a dump, one page after another.
std::string texts(const std::string& dump) {
  std::string out;
  for (std::size_t at = dump.find(") text \""); at != std::string::npos; at = dump.find(") text \"", at + 1)) {
    std::size_t start = at + 8, end = dump.find("\" ", start);
    out += dump.substr(start, end - start);
  }
  return out;
}

const std::string kPage = "#set page(width: 200pt, height: 300pt, margin: 10pt)\n#set text(size: 10pt)\n";

// Line breaks and the fill's length depend on the fonts: spaces are dropped and a fill of
// dots reads as "..".
std::string plain(const std::string& t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ' ') continue;
    if (t.compare(i, 3, "...") == 0) {
      while (i + 1 < t.size() && (t[i + 1] == '.' || t[i + 1] == ' ')) ++i;
      out += "..";
      continue;
    }
    out += t[i];
  }
  return out;
}

// A markup case: the texts of its pages, or the start of its diagnostics.
struct Case {
  std::string markup, texts, err = "";
};

void expect_cases(std::initializer_list<Case> cases, const std::map<std::string, std::string>& files = {}) {
  for (const Case& c : cases) {
    Frames f = frames_of(kPage + c.markup, files);
    if (!c.err.empty()) {
      EXPECT_EQ(f.err.substr(0, c.err.size()), c.err) << c.markup;
      continue;
    }
    EXPECT_EQ(f.err, "") << c.markup;
    EXPECT_EQ(plain(texts(f.dump)), plain(c.texts)) << c.markup << "\n" << f.dump;
  }
}

// The title (localised, given or none), one entry per outlined heading up to the depth with
// the fill and its page number, the numbers hanging before the title; the title heading
// itself is neither listed nor numbered.
TEST(ShowMarkup, OutlineListsHeadingsWithPageNumbers) {
  ASSERT_TRUE(fs::exists(SETMARK_DEV)) << "setmark-dev is missing: " << SETMARK_DEV;
  expect_cases({
      {"#outline()\n= Intro\n== Sub\n#pagebreak()\n= Second",
       "ContentsIntro ............... \\u{2060}1Sub ............... \\u{2060}1Second .............. \\u{2060}2IntroSubSecond"},
      {"#outline(title: none, depth: 1)\n= Intro\n== Sub\n= Second",
       "Intro ............... \\u{2060}1Second .............. \\u{2060}1IntroSubSecond"},
      {"#set heading(numbering: \"1.\")\n#outline(title: [Contents])\n= Intro\n== Sub",
       "Contents1.Intro ............ \\u{2060}11.1.Sub ......... \\u{2060}11.Intro1.1.Sub"},
      {"#outline(title: none)\nNo headings.", "No headings."},
      {"#outline(title: none)\n#heading(outlined: false)[Hidden]\n= Shown", "Shown ............... \\u{2060}1HiddenShown"},
      {"#outline(title: none, target: figure)\n#figure(rect(), caption: [A box])",
       "Figure\\u{a0}1A box .............. \\u{2060}1Figure\\u{a0}1: A box"},
      // Figures number by kind: the table figure is Table 1 beside Figure 1.
      {"#outline(title: none, target: figure.where(kind: table))\n#figure(rect(), caption: [Img])\n"
       "#figure(table[x], caption: [Tab])",
       "Table\\u{a0}1Tab .............. \\u{2060}1Figure\\u{a0}1: ImgxTable\\u{a0}1: Tab"},
      // An unnumbered figure without a caption is not listed.
      {"#outline(title: none, target: figure)\n#figure(rect(), numbering: none)", ""},
  });
}

// A figure is prepared before it is shown: its kind from its body, the supplement from the
// kind's name, a counter per kind, the caption numbered, references to it.
TEST(ShowMarkup, FiguresNumberByKind) {
  expect_cases({
      {"#figure(rect(), caption: [Cat]) <c>\nSee @c.", "Figure\\u{a0}1: CatSee Figure\\u{a0}1.", ""},
      {"#figure(table[x], caption: [T]) <t>\n#figure(rect(), caption: [I])\n#figure(table[y], caption: [U])\n@t",
       "xTable\\u{a0}1: TFigure\\u{a0}1: IyTable\\u{a0}2: UTable\\u{a0}1", ""},
      {"#set text(lang: \"fr\")\n#figure(rect(), caption: [Chat])", "Fig.\\u{a0}1.\\u{a0}\u2013 Chat", ""},
      {"#figure(rect(), caption: [Cat], numbering: none)", "Cat", ""},
      {"#figure(rect(), caption: [Cat], supplement: [Pic])", "Pic\\u{a0}1: Cat", ""},
      // A supplement function gets the table inside the figure.
      {"#figure(table(columns: 3)[x], caption: [T], supplement: t => [#t.columns cols])", "x(auto, auto, auto) cols\\u{a0}1: T", ""},
      {"#figure([Code], kind: \"algo\", caption: [A])", "", "error: 3:2: please specify the figure's supplement"},
      {"#figure([Code], kind: \"algo\", supplement: [Algorithm], caption: [A])\n"
       "#figure([More], kind: \"algo\", supplement: [Algorithm], caption: [B])",
       "CodeAlgorithm\\u{a0}1: AMoreAlgorithm\\u{a0}2: B", ""},
      {"#figure([Code], kind: \"algo\", numbering: none, caption: [A])", "CodeA", ""},
      {"#figure(rect(), caption: [Cat])\n#context counter(figure.where(kind: image)).get()", "Figure\\u{a0}1: Cat(1,)", ""},
  });
}

// Numbered block equations alone step their counter and are outlined; references show
// the supplement and the number.
TEST(ShowMarkup, EquationsAsReferencesAndOutlineEntries) {
  expect_cases({
      {"#set math.equation(numbering: \"(1)\")\n$ x $ <e>\n$ y $ $z$\n$ w $ <w>\n@e @w",
       "\U0001D465(1)\U0001D466(2)\U0001D467\U0001D464(3)Equation\\u{a0}(1) Equation\\u{a0}(3)"},
      {"#set math.equation(numbering: \"(1)\", supplement: none)\n$ x $ <e>\n@e", "\U0001D465(1)(1)"},
      {"#set text(lang: \"de\")\n#set math.equation(numbering: \"1\")\n$ x $ <e>\n@e", "\U0001D4651Gleichung\\u{a0}1"},
      {"#outline(target: math.equation, title: none)\n#set math.equation(numbering: \"(1)\")\n$ x $\n$y$\n$ z $",
       "Equation\\u{a0}(1) ... \\u{2060}1Equation\\u{a0}(2) ... \\u{2060}1\U0001D465(1)\U0001D466\U0001D467(2)"},
  });
  Frames unnumbered = frames_of(kPage + "$ x $ <e>\n@e");
  EXPECT_EQ(unnumbered.err.substr(0, 56), "error: 4:1: cannot reference equation without numbering\n");
  EXPECT_NE(unnumbered.err.find("`#set math.equation(numbering: \"1.\")`"), std::string::npos) << unnumbered.err;
}

// Equations take the math family and book weight whatever the body font: the missing
// family stands for the installed Latin Modern Math.
TEST(ShowMarkup, EquationsSetTheirOwnFontAndWeight) {
  expect_cases({
      {"#set text(font: \"DejaVu Serif\")\nA $x$", "A\U0001D465"},
      {"$#context text.weight$ $#context repr(text.font)$", "450\\\"new computer modern math\\\""},
  });
}

// The entry's methods build custom entries: level, body, prefix and page.
TEST(ShowMarkup, OutlineEntryMethods) {
  expect_cases({
      {"#set heading(numbering: \"1.\")\n#show outline.entry: it => [<#it.level|#it.body()|#it.prefix()|#it.page()>]\n"
       "#outline(title: none)\n= Intro\n== Sub",
       "<1|Intro|1.|1><2|Sub|1.1.|1>1.Intro1.1.Sub", ""},
      // An unnumbered heading has no prefix; `indented` with none holds the inner content.
      {"#show outline.entry: it => it.indented(it.prefix(), [(#it.body())])\n#outline(title: none)\n= Intro",
       "(Intro)Intro", ""},
      // The kPage lines come first: errors are on line 3.
      {"#context outline.entry(1, heading(numbering: \"1\")[A]).prefix()", "",
       "error: 3:10: heading must have a location\n  hint: try using a show rule to customize the outline.entry instead\n"},
      {"#outline.entry(1, [A]).body()", "", "error: 3:2: cannot outline text\n"},
      {"#context outline.entry.prefix([A])", "", "error: 3:31: expected outline entry\n"},
      {"#context { let e = outline.entry(1, query(heading).first()); e.indented(none, [x]) }\n= A", "",
       "error: 3:62: must be called within the context of an outline\n"},
      {"#outline.entry(1, [A]).page()", "", "error: 3:2: can only be used when context is known"},
  });
}

// With automatic indentation the titles of one level align to its widest number, and the
// next level's numbers start where those titles start; a fixed indent steps by level.
TEST(ShowMarkup, OutlineIndentsByPrefixWidths) {
  auto x_of = [](const std::string& dump, const std::string& text) {
    std::size_t at = dump.find(") text \"" + text + "\"");
    if (at == std::string::npos) return std::string("missing");
    std::size_t open = dump.rfind('(', at);
    return dump.substr(open + 1, dump.find(',', open) - open - 1);
  };
  std::string many = "#set heading(numbering: \"1.\")\n#outline(title: none)\n";
  for (int i = 0; i < 10; ++i) many += "= H" + std::to_string(i) + "\n";
  many += "== Sub\n";
  Frames f = frames_of(kPage + many);
  EXPECT_EQ(f.err, "");
  std::string title = x_of(f.dump, "H0 ");
  EXPECT_NE(title, "missing") << f.dump;
  EXPECT_EQ(x_of(f.dump, "H9 "), title);
  EXPECT_EQ(x_of(f.dump, "10.1."), title);
  EXPECT_NE(x_of(f.dump, "Sub "), title);
  Frames fixed = frames_of(kPage + "#outline(title: none, indent: 2em)\n= A\n== B\n=== C");
  EXPECT_EQ(fixed.err, "");
  EXPECT_EQ(x_of(fixed.dump, "A "), "0pt");
  EXPECT_EQ(x_of(fixed.dump, "B "), "20pt");
  EXPECT_EQ(x_of(fixed.dump, "C "), "40pt");
  Frames by_function = frames_of(kPage + "#outline(title: none, indent: n => n * 1em + 1pt)\n= A\n== B");
  EXPECT_EQ(by_function.err, "");
  EXPECT_EQ(x_of(by_function.dump, "A "), "1pt");
  EXPECT_EQ(x_of(by_function.dump, "B "), "11pt");
}

// Citations show the citation run's text; the bibliography its title and references, in
// a grid when the style gives them prefixes.
TEST(ShowMarkup, BibliographyListsTheCitedWorks) {
  const std::string bib = "@book{knuth1984,\n  author = {Donald E. Knuth},\n  title = {The {TeX}book},\n"
                          "  publisher = {Addison-Wesley},\n  address = {Reading, MA},\n  year = 1984,\n}\n";
  expect_cases({
      {"See #cite(<knuth1984>).\n#bibliography(\"refs.bib\", title: none)",
       "See [1].[1]D. E. Knuth, TheTeXbook. Reading, MA:Addison-Wesley,1984."},
      {"#cite(<knuth1984>)\n#bibliography(\"refs.bib\", style: \"apa\")",
       "(Knuth, 1984)BibliographyKnuth, D. E. (1984).The TeXbook. Addison-Wesley."},
      // A reference to a bibliography key is a citation.
      {"See @knuth1984 and @knuth1984[p. 4].\n#bibliography(\"refs.bib\", title: none, style: \"apa\")",
       "See (Knuth, 1984) and (Knuth, 1984, p. 4).Knuth, D. E. (1984).The TeXbook. Addison-Wesley."},
  }, {{"refs.bib", bib}});
  Frames both = frames_of(kPage + "= A <knuth1984>\nSee @knuth1984.\n#bibliography(\"refs.bib\")", {{"refs.bib", bib}});
  EXPECT_EQ(both.err, "error: 4:5: label occurs in the document and its bibliography\n");
  Frames nowhere = frames_of(kPage + "See @nope.\n#bibliography(\"refs.bib\")", {{"refs.bib", bib}});
  EXPECT_EQ(nowhere.err, "error: 3:5: label `nope` does not exist in the document\n");
}

// Math in bibliography data is set as math; math holding code stays text and reads no file.
TEST(ShowMarkup, BibliographyMathIsSealed) {
  const std::string bib = "@book{m1,\n  author = {Ann Author},\n"
                          "  title = {On $x^2$ and $#read(\"secret.txt\")$},\n  publisher = {P},\n  year = 2000,\n}\n";
  expect_cases({{"#cite(<m1>)\n#bibliography(\"m.bib\", title: none, style: \"apa\")",
                 "(Author, 2000)Author, A. (2000). On \U0001D4652 and $#read(\\\"secret.txt\\\")$. P."}},
               {{"m.bib", bib}, {"secret.txt", "hush"}});
}

// Each show rule runs in a timing scope named after its element.
// Script characters only when the first requested family the host has takes every one of
// them, within its coverage; otherwise the digit is shrunk and shifted.
TEST(ShowMarkup, ScriptFormsComeFromTheDecidingFamily) {
  expect_cases({
      {"#set text(font: \"DejaVu Sans\")\nH#sub[2]O x#super[n+1]", "H\u2082O x\u207f\u207a\u00b9"},
      {"#set text(font: \"Courier Prime\")\nH#sub[2]O", "H2O"},
      {"#set text(font: ((name: \"DejaVu Sans\", covers: regex(\"[0-9]\")),))\nH#sub[2]O", "H2O"},
      {"#set text(font: ((name: \"DejaVu Sans\", covers: regex(\"[\u2080-\u2089]\")), \"DejaVu Serif\"))\nH#sub[2]O",
       "H\u2082O"},
  });
}

// A raw grammar of an outer set rule is found before one of an inner set rule.
TEST(ShowMarkup, RawGrammarsOfOuterSetRulesComeFirst) {
  auto grammar = [](const char* scope) {
    return std::string("name: G\nfile_extensions: [zz]\nscope: source.g\ncontexts:\n  main:\n    - match: 'k'\n      scope: ") +
           scope + "\n";
  };
  Frames f = frames_of(kPage + "#set raw(syntaxes: \"kw.sublime-syntax\")\n#[\n#set raw(syntaxes: \"st.sublime-syntax\")\n"
                               "#raw(\"k\", lang: \"zz\")\n]",
                       {{"kw.sublime-syntax", grammar("keyword.g")}, {"st.sublime-syntax", grammar("string.g")}});
  EXPECT_EQ(f.err, "");
  EXPECT_NE(f.dump.find("text \"k\""), std::string::npos) << f.dump;
  EXPECT_NE(f.dump.find("fill rgb(\"#d73a49\")"), std::string::npos) << f.dump;  // the keyword's colour
  EXPECT_EQ(f.dump.find("fill rgb(\"#298e0d\")"), std::string::npos) << f.dump;  // not the string's
}

TEST(ShowMarkup, ShowRulesOpenTimingScopes) {
  fs::path dir = fs::temp_directory_path() / ("setmark-show-timing-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk", std::ios::binary)
      << kPage << "#outline()\n= A\n#quote[x] #link(\"http://a\")[l]\n- a\n#figure(rect(), caption: [C]) <f> @f\n"
      << "#context 1\n/ a: b\n`raw`\n#footnote[n] _e_ #underline[u] #sub[1]";
  std::string cmd = std::string(SETMARK_DEV) + " compile " + (dir / "main.smk").string() + " " + (dir / "out.pdf").string() +
                    " --timings " + (dir / "t.json").string() + " >/dev/null 2>&1";
  (void)std::system(cmd.c_str());
  std::string trace = read_file(dir / "t.json");
  fs::remove_all(dir);
  for (const char* name : {"outline", "outline.entry", "heading", "quote", "link", "list", "figure", "figure.caption", "ref",
                           "context", "terms", "raw", "footnote", "footnote.entry", "emph", "strong", "underline", "sub"})
    EXPECT_NE(trace.find("\"name\":\"" + std::string(name) + "\""), std::string::npos) << name;
}

// A table line's stroke folds over the set rules' strokes, resolved at the text size.
TEST(ShowMarkup, TableLinesFoldTheirStrokes) {
  Frames f = frames_of(kPage + "#set table.hline(stroke: red)\n#table(stroke: none, [a], table.hline(stroke: 2pt), [b])\n"
                               "#table(stroke: none, columns: 2, [c], table.vline(x: 1, stroke: 1em), [d])\n"
                               "#table(stroke: none, [e], table.hline(stroke: none), [f])");
  EXPECT_EQ(f.err, "");
  EXPECT_NE(f.dump.find("stroke 2pt + rgb(\"#ff4136\")"), std::string::npos) << f.dump;
  EXPECT_NE(f.dump.find("stroke 10pt + luma(0%)"), std::string::npos) << f.dump;
  std::size_t lines = 0;
  for (std::size_t at = f.dump.find("shape Line"); at != std::string::npos; at = f.dump.find("shape Line", at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << f.dump;
}

// Quotes take the language's marks, or the custom ones of `smartquote`, alternating by depth.
TEST(ShowMarkup, QuotesTakeCustomMarks) {
  expect_cases({
      {"#quote[a #quote[b]]", "\u201ca \u2018b\u2019\u201d"},
      {"#set text(lang: \"de\")\n#quote[a]", "\u201ea\u201c"},
      {"#set smartquote(quotes: \"<>\")\n#quote[a #quote[b]]", "<a \u2018b\u2019>"},
      {"#set smartquote(quotes: (single: (\"(\", \")\")))\n#quote[a #quote[b]]", "\u201ca (b)\u201d"},
      {"#set smartquote(quotes: (double: \"\u00ab\u00bb\", single: \"\u2039\u203a\"))\n#quote[a #quote[b]]",
       "\u00aba \u2039b\u203a\u00bb"},
  });
}

// The blank after an attribution's dash is the markup's space: it joins a space that opens
// the attribution into one.
TEST(ShowMarkup, QuoteAttributionFollowsItsDashWithOneSpace) {
  for (const char* markup : {"#quote(block: true, attribution: [ Me])[Q]", "#quote(block: true, attribution: [Me])[Q]"}) {
    Frames f = frames_of(kPage + markup);
    EXPECT_EQ(f.err, "") << markup;
    EXPECT_EQ(texts(f.dump), "Q\u2014 Me") << markup << "\n" << f.dump;
  }
}

// Counters, states and queries read the laid-out document of the previous pass.
TEST(ShowMarkup, CountersStatesAndQueriesOverTheLaidOutDocument) {
  expect_cases({
      {"#let c = counter(\"c\")\n#c.step()#c.step(level: 3)#context c.display()", "1.0.1"},
      {"#set heading(numbering: \"1\")\n= A\n= B\n#context counter(heading).get()", "1A2B(2,)"},
      {"#let s = state(\"s\", 1)\n#context s.get() #s.update(2)#context s.get() #context s.final()", "1 2 2"},
      {"#type(12)", "int"},
      // A page counter displays with the page's own numbering: the pattern of two numbers shows
      // the current page and the count.
      {"#set page(numbering: \"i / I\")\n#context counter(page).display(both: true)", "i / Ii / I"},
      {"#set page(numbering: \"i\")\n#context counter(page).display()", "ii"},
      {"#context counter(page).display(both: true)", "1.1"},
      {"#context query(heading).map(h => h.body).join([,])\n= A\n== B\n= C", "A,B,CABC"},
      {"#context query(heading.where(level: 1)).len()\n= A\n== B\n= C", "2ABC"},
      {"= A <a>\n#context locate(<a>).page()", "A1"},
      {"= A <a>\n= B <a>\n#context locate(<a>)", "",
       "error: 5:10: label `a` occurs multiple times in the document"},
      {"@nope", "", "error: 3:1: label `nope` does not exist in the document"},
      // A state that feeds on itself stops with the compile loop's attempts.
      {"#let s = state(\"loop\", 0)\n#context s.update(s.final() + 1)", "",
       "warning: 0:0: layout did not converge within 5 attempts"},
  });
}

// A reference to a footnote's label repeats its marker.
TEST(ShowMarkup, ReferenceToAFootnoteRepeatsItsNumber) {
  Frames f = frames_of(kPage + "A#footnote[One] <a> B#footnote[Two] <b> C@b D@a.");
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(plain(texts(f.dump)), plain("A\u00b9 B\u00b2 C\u00b2 D\u00b9.\u00b9One\u00b2Two")) << f.dump;
}

}  // namespace
