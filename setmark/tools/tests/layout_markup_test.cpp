// Markup cases of the layout primitives run through `setmark-dev eval` (and `frames`):
// each case's standard output and diagnostics as the driver prints them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct DriverRun {
  std::string out, err;
  int status = -1;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the driver on a main file holding `markup`.
DriverRun run_driver(std::string_view command, std::string_view markup) {
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() / ("setmark-layout-markup-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(counter++));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk", std::ios::binary) << markup;
  std::string cmd = std::string(SETMARK_DEV) + " " + std::string(command) + " " + (dir / "main.smk").string() +
                    " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  int rc = std::system(cmd.c_str());
  DriverRun r{slurp(dir / "out"), slurp(dir / "err"), WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
  fs::remove_all(dir);
  return r;
}

TEST(LayoutMarkup, EvalCases) {
  ASSERT_TRUE(fs::exists(SETMARK_DEV)) << "setmark-dev is missing: " << SETMARK_DEV;
  struct Case {
    std::string_view markup;
    std::string_view out;
    std::string_view err;
  };
  const Case cases[] = {
      {"#repr(12pt + 1.5em)", "12pt + 1.5em\n", ""},
      {"#repr(12pt) #repr(1.5em) #repr(0pt + 0em) #repr(1pt / 3)", "12pt 1.5em 0pt 0.33pt\n", ""},
      {"#let b = block(spacing: 2em, above: 1em)\n#repr(b.above) #repr(b.below)", "1em 2em\n", ""},
      {"#let b = block(spacing: 2em)\n#repr(b.above) #repr(b.has(\"spacing\"))", "2em false\n", ""},
      {"#repr(block(spacing: auto).below)", "auto\n", ""},
      {"#block(spacing: \"x\", above: 1em, below: 1em)", "",
       "error: 1:17: expected relative length, fraction, or auto, found string\n"},
      {"#box(inset: (left: 1pt, foo: 1pt, bar: 2pt))[x]", "",
       "error: 1:13: unexpected keys \"foo\" and \"bar\", valid keys are \"left\", \"top\", \"right\", "
       "\"bottom\", \"x\", \"y\", and \"rest\"\n"},
      {"#box(inset: (foo: 1pt))[x]", "", "error: 1:13: unexpected key \"foo\"\n"},
      {"#box(radius: (top-left: 1pt, foo: 1pt))[x]", "",
       "error: 1:14: unexpected key \"foo\", valid keys are \"top-left\", \"top-right\", \"bottom-right\", "
       "\"bottom-left\", \"left\", \"top\", \"right\", \"bottom\", and \"rest\"\n"},
      {"#box(inset: (left: \"a\", foo: 1pt))[x]", "",
       "error: 1:13: expected relative length, found string\n"},
      {"#let s = scale(x: -100%)[a]\n#repr(s.x) #repr(s.has(\"y\"))", "-100% false\n", ""},
      {"#repr(scale(50%, y: 200%)[a].fields())", "(x: 50%, y: 200%, body: [a])\n", ""},
      {"#rotate(angle: 45deg)[x]", "", "error: 1:9: unexpected argument: angle\n"},
      {"#repr(rotate(45deg)[x].angle)", "45deg\n", ""},
      {"#repr(x => x)", "(..) => ..\n", ""},
      {"#repr((a, b) => a + b)", "(..) => ..\n", ""},
      // Values without a text of their own show as their repr.
      {"#footnote #heading[x].func() #(x => x)", "footnote heading (..) => ..\n", ""},
      {"#let f(x) = x\n#repr(f) #repr(f.with(1)) #repr((x => x).with(1))", "f f (..) => ..\n", ""},
      // Sides and corners: the per-key rule, uniform records back to one value.
      {"#repr(box(inset: (x: 1pt, left: 2pt)).inset)", "(left: 0% + 2pt, right: 0% + 1pt)\n", ""},
      {"#repr(box(inset: (rest: 3pt, x: 1pt)).inset)", "(\n  left: 0% + 1pt,\n  top: 0% + 3pt,\n  right: 0% + 1pt,\n  bottom: 0% + 3pt,\n)\n", ""},
      {"#repr(box(inset: (rest: 3pt, left: 1pt)).inset)", "(\n  left: 0% + 1pt,\n  top: 0% + 3pt,\n  right: 0% + 3pt,\n  bottom: 0% + 3pt,\n)\n", ""},
      {"#repr(box(inset: 5pt).inset) #repr(box(inset: 50%).inset) #repr(box(inset: (:)).inset)", "0% + 5pt 50% + 0pt (:)\n", ""},
      {"#box(inset: \"a\")", "", "error: 1:13: expected relative length or dictionary, found string\n"},
      {"#repr(box(radius: (left: 5pt, rest: 2pt)).radius)", "0% + 2pt\n", ""},
      {"#repr(box(radius: (top: 1pt, left: 2pt)).radius)", "(\n  top-left: 0% + 1pt,\n  top-right: 0% + 1pt,\n  bottom-left: 0% + 2pt,\n)\n", ""},
      {"#repr(box(radius: (top-left: 3pt, rest: 1pt)).radius)",
       "(\n  top-left: 0% + 3pt,\n  top-right: 0% + 1pt,\n  bottom-right: 0% + 1pt,\n  bottom-left: 0% + 1pt,\n)\n", ""},
      {"#repr(box(stroke: (paint: red, thickness: 2pt)).stroke)", "2pt + rgb(\"#ff4136\")\n", ""},
      {"#box(stroke: (left: red, paint: blue))", "",
       "error: 1:14: unexpected key \"paint\", valid keys are \"left\", \"top\", \"right\", \"bottom\", \"x\", "
       "\"y\", and \"rest\"\n"},
      {"#box(inset: (left: 1pt, foo: 1pt, bar: 2pt))", "",
       "error: 1:13: unexpected keys \"foo\" and \"bar\", valid keys are \"left\", \"top\", \"right\", "
       "\"bottom\", \"x\", \"y\", and \"rest\"\n"},
      // Page parity: a string of the listed kind leaves the found part out.
      {"#pagebreak(to: \"Even\")", "", "error: 1:16: expected \"even\", \"odd\", or none\n"},
      {"#pagebreak(to: 1)", "", "error: 1:16: expected \"even\", \"odd\", or none, found integer\n"},
      // Directions are never strings.
      {"#stack(dir: \"ltr\")[a]", "", "error: 1:13: expected direction, found string\n"},
      {"#repr(rtl == direction.rtl)", "true\n", ""},
      {"#repr(direction.ltr.axis()) #repr(ltr.inv()) #repr(ttb.start()) #repr(btt.end())",
       "\"horizontal\" rtl top top\n", ""},
      // Box and block fields as written; a box width is a relative length.
      {"#repr(block(above: 5pt).above) #repr(block(above: 50%).above) #repr(block(above: 1fr).above) "
       "#repr(box(width: 5pt).width) #type(box(width: 5pt).width)",
       "5pt 50% 1fr 0% + 5pt relative\n", ""},
      {"#repr(box()) #repr(block())", "box() block()\n", ""},
      {"#repr(block(spacing: 2em).fields())", "(above: 2em, below: 2em)\n", ""},
      {"#repr(block(spacing: 2em).spacing)", "", "error: 1:27: block does not have field \"spacing\"\n"},
      {"#repr(block(breakable: true) == block())", "false\n", ""},
      // Only content, a string, a symbol or none is a container's body.
      {"#box[a][b]", "", "error: 1:8: unexpected argument\n"},
      {"#box(1)", "", "error: 1:6: unexpected argument\n"},
      {"#block(1pt)", "", "error: 1:8: unexpected argument\n"},
      {"#repr(box(\"s\").body) #repr(block(none).has(\"body\"))", "[s] true\n", ""},
      // Transforms.
      {"#repr(scale(50%)[a].fields()) #repr(scale[a].fields())", "(x: 50%, y: 50%, body: [a]) (body: [a])\n", ""},
      {"#repr(move(dx: 5pt)[a] == move([a], dx: 5pt))", "true\n", ""},
      {"#repr(rotate(45deg)[a] == rotate([a], 45deg))", "true\n", ""},
      {"#repr(rotate(0deg)[a] == rotate[a])", "false\n", ""},
      {"#move(dx: 5pt)", "", "error: 1:2: missing argument: body\n"},
      {"#repr(skew(ax: 10deg)[a].fields())", "(ax: 10deg, body: [a])\n", ""},
      {"#repr(scale(auto)[a].x) #repr(move(dx: 5pt)[a].dx)", "auto 0% + 5pt\n", ""},
      {"#repr(rotate[a].origin)", "", "error: 1:17: field \"origin\" in rotate is not known at this point\n"},
      // Set rules take positional settable fields as construction does.
      {"#set align(bottom)\n#set rotate(45deg)\n#set columns(3)\n#set box([d])\nx", "x\n", ""},
      {"#set rotate(1pt)", "", "error: 1:13: unexpected argument\n"},
      // Named arguments: the last of a spread list and an own one wins; written twice in
      // one call it is a syntax error.
      {"#repr(repeat(..arguments(gap: 1pt), gap: 2pt)[x].gap)", "2pt\n", ""},
      {"#repeat(gap: 1pt, gap: 2pt)[x]", "", "error: 1:19: duplicate argument: gap\n"},
      // A regular polygon's vertices are relative lengths, the last one repeating the first.
      {"#repr(polygon.regular(size: 30pt, vertices: 3).vertices)",
       "(\n  (0% + 25.98pt, 0% + 22.5pt),\n  (0% + 0pt, 0% + 22.5pt),\n  (0% + 12.99pt, 0% + 0pt),\n"
       "  (0% + 25.98pt, 0% + 22.5pt),\n)\n",
       ""},
      // Matrix rows: with a named argument last, the last row's cells stay single positional
      // values, and the first of them fails at its own span.
      {"$mat(1, 2; 3, 4, augment: #1)$", "", "error: 1:12: expected array, found content\n"},
      {"#math.mat((1, 2), [3], augment: 1)", "", "error: 1:19: expected array, found content\n"},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("eval", c.markup);
    EXPECT_EQ(r.out, c.out) << c.markup;
    EXPECT_EQ(r.err, c.err) << c.markup;
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1) << c.markup;
  }
}

TEST(LayoutMarkup, FramesPrintsEachPage) {
  DriverRun ok = run_driver("frames", "#set page(width: 100pt, height: 50pt, margin: 10pt)\n#rect(width: 20pt, height: 10pt, fill: red)");
  EXPECT_EQ(ok.out, "page 1\n  frame hard 100pt x 50pt\n    (10pt, 10pt) shape Rect(20pt, 10pt) fill rgb(\"#ff4136\")\n");
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.status, 0);

  // Diagnostics of the evaluation come first, and stop there.
  DriverRun bad = run_driver("frames", "#rotate(angle: 45deg)[x]");
  EXPECT_EQ(bad.err, "error: 1:9: unexpected argument: angle\n");
  EXPECT_EQ(bad.status, 1);
}

// The quoted texts of the frame dump's text items, in order.
std::string texts(const std::string& dump) {
  std::string out;
  for (std::size_t at = dump.find(") text \""); at != std::string::npos; at = dump.find(") text \"", at + 1)) {
    std::size_t start = at + 8, end = dump.find("\" ", start);
    out += dump.substr(start, end - start);
  }
  return out;
}

// `layout` calls its function with the region's width and full height and lays out what it
// returns; raw text shows its lines (a block of them, or inline) in the monospace font.
TEST(LayoutMarkup, LayoutCallsItsFunctionAndRawShowsItsLines) {
  const std::string page = "#set page(width: 300pt, height: 200pt, margin: 10pt)\n";
  struct Case {
    std::string markup;
    std::string texts;
  };
  const Case cases[] = {
      {"#layout(s => repr(s))", "(width: 280pt, height: 180pt)"},
      {"#box(width: 100pt, height: 50pt, layout(s => repr(s.width)))", "100pt"},
      {"#v(60pt)\n#layout(s => repr(s.height))", "180pt"},
      {"#layout(s => none)", ""},
      {"#layout(s => 42)", "42"},
      {"```\nab\ncd\n```", "abcd"},
      {"#raw(\"\")", ""},
      {"#link(\"https://example.org\")[site] and #link(\"mailto:a@b.c\")", "site and a@b.c"},
      {"= Head <h>\n#link(<h>)[back]", "Headback"},
      {"/ Term: what it means\n/ Other: more", "Termwhat it meansOthermore"},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", page + c.markup);
    EXPECT_EQ(texts(r.out), c.texts) << c.markup << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.markup;
  }
  // Raw text is 0.8em of DejaVu Sans Mono, a block's lines one under the other.
  DriverRun block = run_driver("frames", page + "#set text(size: 10pt)\n```\nab\ncd\n```");
  EXPECT_NE(block.out.find("text \"ab\" 8pt font \"DejaVu Sans Mono\""), std::string::npos) << block.out;
  EXPECT_NE(block.out.find("(0pt, 18.2pt) text \"cd\""), std::string::npos) << block.out;
  // Elements inside a paragraph keep their tags in the line.
  DriverRun tagged = run_driver("frames", page + "A #metadata(1) B");
  EXPECT_NE(tagged.out.find("tag start metadata"), std::string::npos) << tagged.out;
  EXPECT_EQ(tagged.err, "");
  // A term list hangs: the term starts 2em nearer the edge than the pad's start side.
  DriverRun terms = run_driver("frames", page + "#set text(size: 10pt)\n/ Term: what");
  EXPECT_NE(terms.out.find("(30pt, 10pt) group"), std::string::npos) << terms.out;
  EXPECT_NE(terms.out.find("(-20pt, "), std::string::npos) << terms.out;
  EXPECT_EQ(run_driver("frames", page + "#link(<nope>)[x]").err, "error: 2:2: label `nope` does not exist in the document\n");
  DriverRun failing = run_driver("frames", page + "#layout(s => s.nothing)");
  EXPECT_EQ(failing.err, "error: 2:16: dictionary does not contain key \"nothing\"\n");
  EXPECT_EQ(failing.status, 1);
  // The size argument carries the function's span, not the layout call's.
  EXPECT_EQ(run_driver("frames", page + "#let f = (x, y) => x\n#layout(f)").err, "error: 2:10: missing argument: y\n");
}

// Footnotes: superscript markers in the line, a footnote by label repeating the number of
// the one it names, note lines under the separator with their numbers; the errors of a
// reference that does not lead to a footnote.
TEST(LayoutMarkup, FootnoteMarkersAndNoteLines) {
  const std::string page = "#set page(width: 200pt, height: 150pt, margin: 10pt)\n#set text(size: 10pt)\n";
  DriverRun r = run_driver("frames", page + "A#footnote[Note.]<n> B#footnote(<n>) C#footnote[Two.]");
  EXPECT_EQ(r.err, "");
  // The markers as the font's superscript figures; the note lines at 0.85 of the text size.
  EXPECT_EQ(texts(r.out), "A\u00b9 B\u00b9 C\u00b2" "\u00b9Note.\u00b2Two.") << r.out;
  EXPECT_NE(r.out.find("text \"Note.\" 8.5pt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("shape Line(54pt, 0pt)"), std::string::npos) << r.out;
  struct Case {
    std::string markup, err;
  };
  const Case errors[] = {
      {"A#footnote(<a>)<a>", "error: 3:3: footnote cannot reference itself\n"},
      {"= H <h>\nA#footnote(<h>)", "error: 4:3: referenced element should be a footnote\n"},
      {"A#footnote(<x>)<y> B#footnote(<y>)<x>", "error: 3:3: footnote references form a cycle\nerror: 3:22: footnote references form a cycle\n"},
  };
  for (const Case& c : errors) EXPECT_EQ(run_driver("frames", page + c.markup).err, c.err) << c.markup;
}

// Under `context`, an element function's settable field reads what the set rules give it.
TEST(LayoutMarkup, ContextReadsPageAndPageBreakSettings) {
  struct Case {
    std::string markup;
    std::string texts;
  };
  const Case cases[] = {
      {"#set page(paper: \"a5\")\n#context [#page.width]", "419.53pt"},
      {"#set page(width: 200pt, height: 100pt)\n#context [#page.height]", "100pt"},
      {"#context [#repr(page.margin) #repr(page.numbering)]", "auto none"},
      {"#set pagebreak(weak: true)\n#context [#repr(pagebreak.weak) #repr(pagebreak.to)]", "true none"},
      // Language and region codes are kept in their normal case.
      {"#set text(lang: \"DE\", region: \"ch\")\n#context [#text.lang #text.region]", "de CH"},
      {"#set text(lang: \"EnG\")\n#context text.lang", "eng"},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", c.markup);
    EXPECT_EQ(texts(r.out), c.texts) << c.markup << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.markup;
  }
  EXPECT_EQ(run_driver("frames", "#context page.paper").err, "error: 1:15: function `page` does not contain field `paper`\n");
}

// A folded setting read under `context` combines every set rule in force, the inner
// over the outer, as layout does.
TEST(LayoutMarkup, ContextReadsFoldedSettings) {
  struct Case {
    std::string markup;
    std::string texts;
  };
  const Case cases[] = {
      {"#set text(size: 1.2em)\n#set text(size: 1.2em)\n#context repr(text.size)", "15.84pt"},
      {"#set align(bottom)\n#set align(left)\n#context repr(align.alignment)", "left + bottom"},
      // Font features: the outer ones first, a tag set again keeps its place.
      {"#set text(features: (liga: 0))\n#set text(features: (ss01: 1))\n#context repr(text.features)",
       "(liga: 0, ss01: 1)"},
      {"#set text(features: (\"liga\", \"kern\"))\n#set text(features: (liga: 0))\n#context repr(text.features)",
       "(liga: 0, kern: 1)"},
      {"#set text(features: (ss1: 2))\n#context repr(text.features)", R"((\"ss1 \": 2))"},
      {"#context repr(text.features)", "(:)"},
      // A matrix augmentation keeps its own lines and folds its stroke into the outer one.
      {"#set math.mat(augment: (hline: 1, stroke: red))\n#set math.mat(augment: (vline: 2, stroke: 2pt))\n"
       "#context [#repr(math.mat.augment.vline) #repr(math.mat.augment.stroke)]",
       R"((2,) 2pt + rgb(\"#ff4136\"))"},
      {"#set math.mat(augment: (hline: 1, stroke: red))\n#set math.mat(augment: 2)\n"
       "#context [#repr(math.mat.augment.hline) #repr(math.mat.augment.stroke)]",
       R"(() rgb(\"#ff4136\"))"},
      {"#set math.mat(augment: (hline: 1, stroke: red))\n#set math.mat(augment: none)\n"
       "#context repr(math.mat.augment)",
       "none"},
      {"#set grid(inset: 5pt)\n#set grid(inset: (1pt, 2pt))\n#context repr(grid.inset)", "(0% + 1pt, 0% + 2pt)"},
      {"#set line(stroke: red)\n#set line(stroke: 2pt)\n#context repr(line.stroke)", R"(2pt + rgb(\"#ff4136\"))"},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", "#set page(width: 400pt, height: auto)\n" + c.markup);
    // The frame dump escapes the quotes of the texts.
    EXPECT_EQ(texts(r.out), c.texts) << c.markup << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.markup;
  }
}

// The number of times `needle` occurs in `hay`.
std::size_t count_of(const std::string& hay, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// Numbered lines: every line of a paragraph carries a marker, and the page's flow sets a
// number beside each, counting on over paragraphs and pages (or again from 1 on each page).
TEST(LayoutMarkup, LineNumbersStandBesideEveryLine) {
  const std::string page =
      "#set page(width: 200pt, height: 100pt, margin: 20pt)\n#set text(size: 10pt)\n"
      "#set par.line(numbering: \"1\")\n";
  struct Case {
    std::string markup;
    std::string texts;       // the lines' texts, then the numbers, page by page
    std::string number_at;   // where the first number's group stands
  };
  const Case cases[] = {
      {"A \\ B \\ C\n\nD", "ABCD1234", "(6.14pt, 28.12pt) group"},
      {"#set par.line(numbering: \"i\", number-margin: right)\nA \\ B", "ABiii", "(187.5pt, 28.12pt) group"},
      {"A \\ B \\ C \\ D \\ E \\ F", "ABCD1234EF56", "(6.14pt, 28.12pt) group"},
      {"#set par.line(numbering-scope: \"page\")\nA \\ B \\ C \\ D \\ E \\ F", "ABCD1234EF12", "(6.14pt, 28.12pt) group"},
      // A box's lines are numbered where they stand on the page.
      {"A #box[B \\ C] D", "A BC D12", "(6.14pt, 28.12pt) group"},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", page + c.markup);
    EXPECT_EQ(texts(r.out), c.texts) << c.markup << "\n" << r.out;
    EXPECT_NE(r.out.find(c.number_at), std::string::npos) << c.markup << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.markup;
  }
  // Without numbering the lines carry no markers.
  DriverRun plain = run_driver("frames", "A \\ B");
  EXPECT_EQ(count_of(plain.out, "par-line-marker"), 0u) << plain.out;

  // In the PDF each line reads with its number before it.
  fs::path dir = fs::temp_directory_path() / ("setmark-line-numbers-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk", std::ios::binary) << page << "One \\ Two \\ Three";
  const std::string pdf = (dir / "out.pdf").string();
  ASSERT_EQ(std::system((std::string(SETMARK_DEV) + " compile " + (dir / "main.smk").string() + " " + pdf).c_str()), 0);
  ASSERT_EQ(std::system(("pdftotext -layout " + pdf + " " + (dir / "out.txt").string()).c_str()), 0);
  std::string text = slurp(dir / "out.txt");
  fs::remove_all(dir);
  std::string squeezed;
  for (char ch : text)
    if (ch != ' ') squeezed += ch;
  EXPECT_EQ(squeezed.substr(0, squeezed.find('\f')), "1One\n2Two\n3Three\n") << text;
}

// Expects the dump to hold each of `lines`, in this order.
void expect_in_order(const std::string& dump, const std::vector<std::string>& lines, const std::string& markup) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    at = dump.find(line, at);
    EXPECT_NE(at, std::string::npos) << markup << ": " << line << "\n" << dump;
    if (at == std::string::npos) return;
  }
}

// Inline boxes draw their fill and border beneath the body and clip it to their outline.
TEST(LayoutMarkup, InlineBoxesFillStrokeAndClip) {
  const std::string page = "#set page(width: 200pt, height: 100pt, margin: 20pt)\n#set text(size: 10pt)\n";
  struct Case {
    std::string markup;
    std::vector<std::string> shown;  // lines of the dump, in this order
  };
  const Case cases[] = {
      {"A #box(fill: red, stroke: 1pt, inset: 2pt)[B] C",
       {"frame hard 11.35pt x 12.12pt", "(0pt, 0pt) shape Rect(11.35pt, 12.12pt) fill rgb(\"#ff4136\") stroke 1pt",
        "(2pt, 10.12pt) text \"B\""}},
      {"A #box(outset: 2pt, fill: blue)[x]", {"(-2pt, -2pt) shape Rect(9.64pt, 12.12pt) fill rgb(\"#0074d9\")", "text \"x\""}},
      {"A #box(width: 20pt, height: 10pt, radius: 3pt, clip: true)[#rect(width: 40pt, height: 40pt)]",
       {"group clip Curve(Move(0pt, 3pt), Cubic((0pt, 1.34pt), (1.34pt, 0pt), (3pt, 0pt)), Line(17pt, 0pt)", "shape Rect(40pt, 40pt)"}},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", page + c.markup);
    expect_in_order(r.out, c.shown, c.markup);
    EXPECT_EQ(r.err, "") << c.markup;
  }
  // Neither fill nor stroke: no shape.
  EXPECT_EQ(count_of(run_driver("frames", page + "A #box(radius: 2pt)[B]").out, "shape"), 0u);
}

// The lines of the dump that hold `needle`, trimmed of their indent.
std::vector<std::string> lines_with(const std::string& dump, std::string_view needle) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < dump.size()) {
    std::size_t end = dump.find('\n', at);
    if (end == std::string::npos) end = dump.size();
    std::string line = dump.substr(at, end - at);
    if (line.find(needle) != std::string::npos) out.push_back(line.substr(line.find_first_not_of(' ')));
    at = end + 1;
  }
  return out;
}

// Decorations: an underline breaks around the descenders it would cross (0.08em clear of
// each crossing, pieces under 0.162em dropped), a strike never does; a background line
// and a highlight come before the text.
TEST(LayoutMarkup, DecorationsEvadeDescendersAndHighlightsLieBehind) {
  const std::string page = "#set page(width: 200pt, height: 100pt, margin: 20pt)\n#set text(size: 20pt)\n";
  struct Case {
    std::string markup;
    std::vector<std::string> lines;  // the text and shape lines of the dump, in order
  };
  const Case cases[] = {
      {"#underline[gyp]",
       {"(20pt, 36.24pt) text \"gyp\" 20pt font \"DejaVu Serif\" glyphs 3 width 36.9pt fill luma(0%)",
        "(20pt, 37.07pt) shape Line(7.04pt, 0pt) stroke 0.88pt + luma(0%)",
        "(32.02pt, 37.07pt) shape Line(3.92pt, 0pt) stroke 0.88pt + luma(0%)",
        "(40.34pt, 37.07pt) shape Line(4.46pt, 0pt) stroke 0.88pt + luma(0%)",
        "(49.8pt, 37.07pt) shape Line(7.1pt, 0pt) stroke 0.88pt + luma(0%)"}},
      // Without descenders the line is whole; with extent it reaches beyond the text.
      {"#underline(extent: 2pt)[ab]",
       {"(20pt, 36.24pt) text \"ab\"", "(18pt, 37.07pt) shape Line(28.73pt, 0pt) stroke 0.88pt + luma(0%)"}},
      {"#underline(evade: false)[gyp]",
       {"(20pt, 36.24pt) text \"gyp\"", "(20pt, 37.07pt) shape Line(36.9pt, 0pt) stroke 0.88pt + luma(0%)"}},
      {"#strike[gyp]", {"(20pt, 36.24pt) text \"gyp\"", "(20pt, 31.07pt) shape Line(36.9pt, 0pt) stroke 1pt + luma(0%)"}},
      {"#underline(background: true)[ab]",
       {"(20pt, 37.07pt) shape Line(24.73pt, 0pt) stroke 0.88pt + luma(0%)", "(20pt, 36.24pt) text \"ab\""}},
      {"#underline(stroke: red)[ab]", {"(20pt, 36.24pt) text \"ab\"", "shape Line(24.73pt, 0pt) stroke 0.88pt + rgb(\"#ff4136\")"}},
      {"#highlight(stroke: 1pt, radius: 2pt)[ab]",
       {"(20pt, 17.68pt) shape Curve(Move(0pt, 1.5pt)", "fill rgb(\"#fffd11a1\")", "(20pt, 17.68pt) shape Curve(Move(1.5pt, 0pt)",
        "stroke 1pt + rgb(\"#000000\")", "(20pt, 36.24pt) text \"ab\""}},
      // An offset counts from the baseline the text has without its shift.
      {"x #text(baseline: 3pt)[#underline(offset: 2pt, evade: false)[ab]]",
       {"(37.64pt, 39.24pt) text \"ab\"", "(37.64pt, 38.24pt) shape Line(24.73pt, 0pt)"}},
      // Bounds hug the glyphs: an x is lower than the ascender.
      {"#highlight(top-edge: \"bounds\", bottom-edge: \"bounds\")[x]",
       {"(20pt, 25.86pt) shape Rect(11.28pt, 10.38pt) fill rgb(\"#fffd11a1\")", "(20pt, 36.24pt) text \"x\""}},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", page + c.markup);
    std::string joined;
    for (const std::string& l : lines_with(r.out, "pt) ")) joined += l + "\n";
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      at = joined.find(line, at);
      ASSERT_NE(at, std::string::npos) << c.markup << ": " << line << "\n" << r.out;
    }
    EXPECT_EQ(r.err, "") << c.markup;
  }
}

// Orphan and widow prevention follow the text's `costs`: a first line does not stay alone
// at a page's foot, nor a last line at the head of the next, unless its cost is 0%.
TEST(LayoutMarkup, OrphanAndWidowCostsKeepLinesTogether) {
  const std::string page = "#set page(width: 200pt, height: 100pt, margin: 20pt)\n#set text(size: 10pt)\n";
  struct Case {
    std::string markup;
    std::string second_page;  // the texts of page 2
  };
  const Case cases[] = {
      {"A \\ B \\ C\n\nD \\ E", "DE"},
      {"#set text(costs: (orphan: 0%))\nA \\ B \\ C\n\nD \\ E", "E"},
      {"A \\ B \\ C \\ D \\ E", "DE"},
      {"#set text(costs: (widow: 0%))\nA \\ B \\ C \\ D \\ E", "E"},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", page + c.markup);
    const std::size_t second = r.out.find("page 2\n");
    ASSERT_NE(second, std::string::npos) << c.markup << "\n" << r.out;
    EXPECT_EQ(texts(r.out.substr(second)), c.second_page) << c.markup << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.markup;
  }
}

// Paragraph layout opens its timing scopes: collection, preparation, the breaking passes,
// boxes and the line frames.
TEST(LayoutMarkup, ParagraphLayoutRecordsItsTimingScopes) {
  fs::path dir = fs::temp_directory_path() / ("setmark-inline-timings-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    std::string markup;
    std::vector<std::string> scopes;
  };
  const Case cases[] = {
      {"A #box[b] c", {"collect", "prepare", "linebreak_simple", "box", "finalize"}},
      {"#set par(justify: true)\nA b c",
       {"linebreak_optimized", "linebreak_optimized_approximate", "linebreak_optimized_bounded"}},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "main.smk", std::ios::binary) << c.markup;
    const std::string cmd = std::string(SETMARK_DEV) + " compile " + (dir / "main.smk").string() + " " +
                            (dir / "out.pdf").string() + " --timings " + (dir / "trace.json").string() + " 2>" +
                            (dir / "err").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << c.markup << "\n" << slurp(dir / "err");
    const std::string trace = slurp(dir / "trace.json");
    for (const std::string& scope : c.scopes) {
      EXPECT_NE(trace.find("{\"name\":\"" + scope + "\",\"ph\":\"B\""), std::string::npos) << scope;
      EXPECT_NE(trace.find("{\"name\":\"" + scope + "\",\"ph\":\"E\""), std::string::npos) << scope;
    }
  }
  fs::remove_all(dir);
}

// A custom quotes setting reaches the quotes set in paragraphs; what it leaves out comes from
// the language.
TEST(LayoutMarkup, SmartQuotesTakeTheCustomSetting) {
  DriverRun r = run_driver("frames", "#set smartquote(quotes: \"\u00ab\u00bb\")\n\"x\" and 'y'");
  EXPECT_EQ(texts(r.out), "\u00abx\u00bb and \u2018y\u2019") << r.out;
  DriverRun single = run_driver("frames", "#set smartquote(quotes: (single: (\"<\", \">\")))\n\"a 'b' c\"");
  EXPECT_EQ(texts(single.out), "\u201ca <b> c\u201d") << single.out;
  EXPECT_EQ(single.err, "");
}

// Open shapes and stacks that cannot size themselves fail at the element, with nothing drawn.
TEST(LayoutMarkup, ShapesOfInfiniteSizeFail) {
  const std::string page = "#set page(width: auto, height: auto, margin: 0pt)\n#let inf = float.inf * 1pt\n";
  const std::string path_warning = "warning: 3:2: the `path` function is deprecated, use `curve` instead\n";
  struct Case {
    std::string markup;
    std::string err;
  };
  const Case cases[] = {
      {"#line(length: inf)", "error: 3:2: cannot create line with infinite length\n"},
      {"#line(length: inf, angle: 90deg)", "error: 3:2: cannot create line with infinite length\n"},
      {"#line(end: (0pt, inf))", "error: 3:2: cannot create line with infinite length\n"},
      {"#path((0pt, 0pt), (inf, 0pt))", path_warning + "error: 3:2: cannot create path with infinite length\n"},
      {"#path(((0pt, 0pt), (inf, 0pt)), (10pt, 0pt))",
       path_warning + "error: 3:2: cannot create path with infinite length\n"},
      {"#curve(curve.line((inf, 0pt)))", "error: 3:2: cannot create curve with infinite size\n"},
      {"#curve(curve.move((0pt, inf)))", "error: 3:2: cannot create curve with infinite size\n"},
      {"#curve(curve.cubic((inf, 0pt), none, (10pt, 10pt)))", "error: 3:2: cannot create curve with infinite size\n"},
      {"#polygon((0pt, 0pt), (10pt, inf))", "error: 3:2: cannot create polygon with infinite size\n"},
      {"#stack(dir: ltr, [a], h(inf), [b])", "error: 3:2: stack spacing is infinite\n"},
      {"#stack(spacing: inf, [a], [b])", "error: 3:2: stack spacing is infinite\n"},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", page + c.markup);
    EXPECT_EQ(r.err, c.err) << c.markup;
    EXPECT_EQ(r.out, "") << c.markup;
    EXPECT_EQ(r.status, 1) << c.markup;
  }
  // A finite line of the same form is drawn.
  DriverRun finite = run_driver("frames", page + "#line(length: 30pt)");
  EXPECT_NE(finite.out.find("frame hard 30pt x 0pt"), std::string::npos) << finite.out;
}

// A curve's frame reaches from the origin to the extremes of its segments, not to their
// control points; its debug text names the segments.
TEST(LayoutMarkup, CurveFramesSpanTheDrawnCurve) {
  const std::string page = "#set page(width: auto, height: auto, margin: 0pt)\n";
  struct Case {
    std::string markup;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"#curve(curve.cubic((0pt, 100pt), (100pt, 100pt), (100pt, 0pt)))",
       {"frame hard 100pt x 75pt",
        "(0pt, 0pt) shape Curve(Move(0pt, 0pt), Cubic((0pt, 100pt), (100pt, 100pt), (100pt, 0pt))) stroke 1pt"}},
      {"#curve(curve.move((20pt, 10pt)), curve.line((40pt, 30pt)), curve.close(mode: \"straight\"))",
       {"frame hard 40pt x 30pt", "shape Curve(Move(20pt, 10pt), Line(40pt, 30pt), Close) stroke 1pt"}},
      {"#polygon((0pt, 0pt), (20pt, 0pt), (10pt, 10pt))",
       {"frame hard 20pt x 10pt", "shape Curve(Move(0pt, 0pt), Line(20pt, 0pt), Line(10pt, 10pt), Close)"}},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", page + c.markup);
    expect_in_order(r.out, c.shown, c.markup);
    EXPECT_EQ(r.err, "") << c.markup;
  }
}

// A box's width and height in em are counted at its text size.
TEST(LayoutMarkup, BoxSizesInEmCountAtTheTextSize) {
  const std::string page = "#set page(width: auto, height: auto, margin: 0pt)\n#set text(size: 10pt)\n";
  struct Case {
    std::string markup;
    std::string frame;
  };
  const Case cases[] = {
      {"#box(width: 2em, height: 1em)", "frame hard 20pt x 10pt"},
      {"#box(width: 1em + 5pt, height: 0.5em, inset: 1pt)", "frame hard 15pt x 5pt"},
      {"#set text(size: 20pt)\n#box(width: 1em, height: 1em)", "frame hard 20pt x 20pt"},
  };
  for (const Case& c : cases) {
    DriverRun r = run_driver("frames", page + c.markup);
    EXPECT_NE(r.out.find("group\n      " + c.frame), std::string::npos) << c.markup << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.markup;
  }
}

// A highlight's border and corners read back as none on every side and 0pt at every corner
// when nothing sets them.
TEST(LayoutMarkup, HighlightStrokeAndRadiusReadBackTheirDefaults) {
  DriverRun r = run_driver("frames",
                           "#set page(width: 400pt, height: auto, margin: 0pt)\n"
                           "#context [#repr(highlight.stroke) / #repr(highlight.radius)]\n\n"
                           "#show highlight: it => [#repr(it.stroke) / #repr(it.radius)]\n#highlight[x]");
  EXPECT_EQ(texts(r.out), "none / 0% + 0ptnone / 0% + 0pt") << r.out;
  EXPECT_EQ(r.err, "");
}

// A delimiter assembled from pieces inside a link carries one link over its whole frame, not
// one per piece.
TEST(LayoutMarkup, AssembledGlyphInALinkHasOneLink) {
  DriverRun r = run_driver("frames",
                           "#set page(width: auto, height: auto, margin: 0pt)\n"
                           "$ #link(\"https://a.b\", $lr([ #box(height: 5em, width: 1pt) ])$) $");
  EXPECT_EQ(lines_with(r.out, "link "),
            (std::vector<std::string>{"(0pt, 0pt) link Url(https://a.b) 7.34pt x 104.5pt",
                                      "(0pt, 0pt) link Url(https://a.b) 1pt x 55pt",
                                      "(0pt, 0pt) link Url(https://a.b) 7.34pt x 104.5pt"}))
      << r.out;
  EXPECT_EQ(count_of(r.out, "text \"[\""), 9u) << r.out;
  EXPECT_EQ(r.err, "");
}

}  // namespace
