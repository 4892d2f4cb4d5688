// `setmark-dev compile` and `frames` on whole documents: the main file's load error, the
// timing trace's scope names, the spacing in front of lists and hyphenation in real lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads in binary so that PDF and cache bytes compare unchanged. A file that cannot be opened
// gives an empty string rather than an error, which is why tests check that a reference PDF is not
// empty before comparing others with it.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one driver process left behind, copied out of its files, so a later run in the same folder
// does not alter an earlier result. A status of -1 means there was no normal exit.
struct DriverRun {
  std::string out, err;
  int status = -1;
};

// A project folder of its own per test, removed at the end.
class Project {
 public:
  Project() {
    static int counter = 0;
    // The process id keeps test processes running side by side apart, and the counter keeps
    // projects within one process apart.
    dir_ = fs::temp_directory_path() / ("setmark-compile-driver-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
  }
  ~Project() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }
  // Replaces a file of the same name, which lets a loop rewrite main.smk for each case. The
  // temporary stream closes at the end of the statement, so the text is on disk before a following
  // run starts the driver.
  void write(const std::string& name, std::string_view text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // The driver with `args`, each path given relative to the folder.
  DriverRun run(const std::string& args) const {
    // The shell splits `args` at spaces, so several options can be passed in one string. Both
    // output files are overwritten by each run. The driver inherits the test's environment,
    // including any SETMARK_FONT_CACHE set there.
    const std::string cmd = "cd " + dir_.string() + " && " + std::string(SETMARK_DEV) + " " + args + " >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code, so it has to be unpacked with the wait
    // macros before it can be compared with 1 or 2.
    return {slurp(dir_ / "out.txt"), slurp(dir_ / "err.txt"), WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
  }

 private:
  fs::path dir_;
};

TEST(CompileDriver, AMissingMainFileIsTheCompilesOwnError) {
  Project p;
  // The commands get the bare file name, but the error has to show the full path that was tried,
  // so the expected text is built from the project folder.
  const std::string searched = (p.dir() / "missing.smk").string();
  for (const char* command : {"compile missing.smk out.pdf", "frames missing.smk", "eval missing.smk"}) {
    DriverRun r = p.run(command);
    EXPECT_NE(r.err.find("error: "), std::string::npos) << command << ": " << r.err;
    EXPECT_NE(r.err.find("file not found (searched at " + searched + ")\n"), std::string::npos) << command << ": " << r.err;
    // The words "cannot read" would mean that the failure was reported in some other form than the
    // compile's file-not-found error, so they must not appear.
    EXPECT_EQ(r.err.find("cannot read"), std::string::npos) << command << ": " << r.err;
    EXPECT_EQ(r.status, 1) << command;
  }
}

// An error of the PDF export is reported as a compile's error is: its place and hints.
TEST(CompileDriver, AnExportErrorKeepsItsPlaceAndHint) {
  Project p;
  p.write("a.txt", "x");
  p.write("main.smk", "Text\n#pdf.embed(\"a.txt\")\n#pdf.embed(\"a.txt\")\n");
  DriverRun r = p.run("compile main.smk out.pdf");
  // Compares the whole of stderr, so an additional warning or a missing hint line fails as well.
  EXPECT_EQ(r.err,
            "error: 3:2: duplicate embedded file for path `a.txt`\n"
            "  hint: embedded file paths must be unique\n");
  EXPECT_EQ(r.status, 1);
}

// The data holds zero bytes, so its length must come from sizeof, less one for the literal's
// closing zero. Treating it as a C string would cut it at the first zero.
const char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00"
    "\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\xf8\xcf\x50\x0f\x00\x03\x86\x01\x80\x5a\x34"
    "\x7d\x6b\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// Every scope the engine opens, by name: a name outside this list in a trace is garbage.
const std::set<std::string> kKnownScopes = {
    "compile", "layout (1)", "layout (2)", "layout (3)", "layout (4)", "layout (5)", "check stabilized", "parse",
    "parse code", "parse math", "create source", "eval", "func call", "for loop", "while loop", "realize",
    "introspect pages", "state.get", "state.at", "layout document", "page run", "collect", "prepare", "finalize",
    "linebreak_simple", "linebreak_optimized", "linebreak_optimized_approximate", "linebreak_optimized_bounded",
    "block", "box", "layout_list", "layout_enum", "layout_grid", "layout_table", "layout_stack", "layout_columns",
    "layout_move", "layout_rotate", "layout_scale", "layout_skew", "layout_repeat", "layout_pad", "layout_line",
    "layout_curve", "layout_path", "layout_polygon", "layout_rect", "layout_square", "layout_ellipse",
    "layout_circle", "layout_image", "layout_equation_inline", "layout_equation_block", "grid_to_cellgrid",
    "table_to_cellgrid", "math.accent", "math.attach", "math.binom", "math.cancel", "math.cases", "math.class",
    "math.frac", "math.limits", "math.lr", "math.mat", "math.mid", "math.op", "math.overbrace", "math.overbracket",
    "math.overline", "math.overparen", "math.overshell", "math.primes", "math.root", "math.scripts",
    "math.stretch", "math.underbrace", "math.underbracket", "math.underline", "math.underparen",
    "math.undershell", "math.vec", "align", "bibliography", "cite", "context", "emph", "figure", "figure.caption",
    "footnote", "footnote.entry", "heading", "hide", "highlight", "link", "outline", "outline.entry", "overline",
    "quote", "raw", "raw.line", "ref", "smallcaps", "strike", "strong", "sub", "super", "underline",
    "load bibliography", "load plugin", "load raster image", "load svg", "load syntaxes",
    "create plugin instance", "restore snapshot", "call plugin", "save snapshot", "transition plugin", "pdf",
    "construct pages", "construct page", "write fonts", "subset font", "create cmap", "write images",
    "encode raster image", "encode alpha", "encode svg",
    // The show rules of lists, numbered lists, term lists and tables.
    "list", "enum", "terms", "table"};

// One begin ("B") or end ("E") record of the trace. The name stays as the JSON spells it, with
// escapes not undone.
struct TraceEvent {
  std::string name, phase;
  double ts;
  long long tid;
};

std::vector<TraceEvent> trace_events(const std::string& trace) {
  std::vector<TraceEvent> out;
  // Relies on the exact key order and on pid 1; a record of another shape is passed over silently.
  // The optional minus sign lets a negative time through to the test, where the check on `ts`
  // reports it instead of the record vanishing here.
  static const std::regex event(R"re(\{"name":"((?:[^"\\]|\\.)*)","ph":"(B|E)","ts":(-?[0-9.]+),"pid":1,"tid":([0-9]+))re");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), event); it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[1], (*it)[2], std::stod((*it)[3]), std::stoll((*it)[4])});
  return out;
}

TEST(CompileDriver, TheTimingTraceNamesEveryScopeOfASmallDocument) {
  Project p;
  p.write("dot.png", std::string_view(kPng, sizeof kPng - 1));
  p.write("pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\"/></svg>");
  p.write("refs.bib", "@book{knuth, author = {Donald Knuth}, title = {The Art of Programming}, year = {1968}, "
                      "publisher = {Addison-Wesley}}\n");
  p.write("toy.sublime-syntax", "%YAML 1.2\n---\nname: Toy\nfile_extensions: [toy]\nscope: source.toy\ncontexts:\n"
                                "  main:\n    - match: '\\b(let)\\b'\n      scope: keyword.toy\n");
  // Each construct is here to make the engine open particular scopes, such as `#skew` for
  // "layout_skew" or `@knuth` for "cite". Removing one means removing its scope from the list
  // checked at the end of the test, and a new scope in that list needs markup that triggers it.
  p.write("main.smk",
          "#set page(width: 300pt, height: 500pt)\n"
          "#let s = state(\"s\", 1)\n"
          "#context s.get() #context s.at(here())\n"
          "#block[Block]\n"
          "#line(length: 10pt) #curve(curve.move((0pt, 0pt)), curve.line((5pt, 5pt)))\n"
          "#path((0pt, 0pt), (5pt, 5pt)) #polygon((0pt, 0pt), (5pt, 0pt), (0pt, 5pt))\n"
          "#rect(width: 5pt, height: 5pt) #square(size: 5pt) #ellipse(width: 5pt, height: 3pt) #circle(radius: 3pt)\n"
          "#move(dx: 1pt)[m] #rotate(10deg)[r] #scale(50%)[s] #skew(ax: 10deg)[k]\n"
          "#box(width: 50pt, repeat[.]) #pad(1pt)[p] #stack[a][b]\n"
          "#image(\"dot.png\", width: 5pt) #image(\"pic.svg\", width: 5pt)\n"
          "#align(center)[c] #hide[h]\n"
          "$overline(x) underline(x) overbrace(x) underbrace(x) overbracket(x) underbracket(x) "
          "overparen(x) underparen(x) overshell(x) undershell(x)$\n"
          "#raw(\"let x\", lang: \"toy\", syntaxes: \"toy.sublime-syntax\", block: true)\n"
          "See @knuth.\n"
          "#bibliography(\"refs.bib\")\n");
  DriverRun r = p.run("compile main.smk out.pdf --timings trace.json");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<TraceEvent> events = trace_events(slurp(p.dir() / "trace.json"));
  // Without this check, a trace the pattern does not match at all would get through the loop over
  // the events unexamined, and front() would be called on an empty vector.
  ASSERT_FALSE(events.empty());
  std::map<std::string, int> begun, ended;
  for (const TraceEvent& e : events) {
    EXPECT_TRUE(kKnownScopes.contains(e.name)) << "a scope name that is no scope's: \"" << e.name << "\"";
    // The pattern admits only "B" and "E", so whatever is not a begin is an end. The counts are
    // kept per name over all threads.
    ++(e.phase == "B" ? begun : ended)[e.name];
    EXPECT_GE(e.tid, 1);
    EXPECT_GE(e.ts, 0.0);
  }
  for (const char* scope :
       {"compile", "state.get", "state.at", "block", "layout_line", "layout_curve", "layout_path", "layout_polygon",
        "layout_rect", "layout_square", "layout_ellipse", "layout_circle", "layout_move", "layout_rotate",
        "layout_scale", "layout_skew", "layout_repeat", "layout_pad", "layout_stack", "layout_image", "align",
        "hide", "cite", "load raster image", "load svg", "load bibliography", "load syntaxes", "math.overline",
        "math.underline", "math.overbrace", "math.underbrace", "math.overbracket", "math.underbracket",
        "math.overparen", "math.underparen", "math.overshell", "math.undershell"}) {
    // Indexing the map adds a zero for a name that never occurred, so a missing scope shows up as
    // 0 against 1 together with its name.
    EXPECT_GE(begun[scope], 1) << scope;
    // Equal counts show that each opened scope was also closed. They say nothing about the order
    // or nesting of the records.
    EXPECT_EQ(begun[scope], ended[scope]) << scope;
  }
  // The compiling thread opened the first scope: it is thread 1.
  EXPECT_EQ(events.front().name, "compile");
  EXPECT_EQ(events.front().tid, 1);
}

// The page positions of the frame dump's texts: each entry's offset added to those of the
// frames that hold it (by indentation).
struct PlacedText {
  // In points, with y growing down the page, so a lower line has the larger y.
  double x, y;
  std::string text;
};
// Walks the dump line by line with a stack of the enclosing entries. For example, a group at
// indentation 2 placed at (10pt, 10pt) is pushed; a text at indentation 4 placed at (0pt, 5pt)
// then finds it on top and comes out at (10, 15).
std::vector<PlacedText> placed_texts(const std::string& dump) {
  std::vector<PlacedText> out;
  // Indentations grow strictly from bottom to top, because entries at the same or a deeper level
  // are popped before a new one is pushed. Each origin is already a sum over its parents.
  std::vector<std::pair<std::size_t, std::pair<double, double>>> stack;  // indentation, origin
  static const std::regex entry(R"re(^( *)\((-?[0-9.]+)pt, (-?[0-9.]+)pt\) (\w+)(?: "((?:[^"\\]|\\.)*)")?)re");
  std::size_t start = 0;
  while (start < dump.size()) {
    std::size_t end = dump.find('\n', start);
    // A last line without a newline still counts as a line.
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    // Lines that are not positioned entries leave the stack as it is; the next entry's indentation
    // sorts out which frames still enclose it.
    if (!std::regex_search(line, m, entry)) continue;
    const std::size_t indent = std::size_t(m[1].length());
    while (!stack.empty() && stack.back().first >= indent) stack.pop_back();
    double x = std::stod(m[2]), y = std::stod(m[3]);
    // Adding the top entry alone is enough, since its origin already includes those of the frames
    // further out.
    if (!stack.empty()) x += stack.back().second.first, y += stack.back().second.second;
    // A text cannot hold other entries, so only other kinds are pushed. One that turns out to have
    // no children is popped by the next entry at its level.
    if (m[4] == "text") out.push_back({x, y, m[5]});
    else stack.push_back({indent, {x, y}});
  }
  return out;
}

// Finds the first text that equals the word exactly, so the word must be a run of its own in the
// dump. A missing word is recorded as a failure but does not stop the test; the 0 returned only
// lets the caller go on.
double y_of(const std::vector<PlacedText>& texts, const std::string& word) {
  for (const PlacedText& t : texts)
    if (t.text == word) return t.y;
  ADD_FAILURE() << "no text \"" << word << "\"";
  return 0;
}

TEST(CompileDriver, ATightListAfterAParagraphIsOneLeadingBelowIt) {
  // The 10pt text size fixes the em lengths used below: 1.2em is 12pt and 0.65em is 6.5pt.
  const std::string page = "#set page(width: 200pt, height: 300pt, margin: 10pt)\n#set text(size: 10pt)\n";
  // A line break gives the distance of one line and one leading.
  Project p;
  p.write("main.smk", page + "Above \\ Below");
  DriverRun lines = p.run("frames main.smk");
  ASSERT_EQ(lines.status, 0) << lines.err;
  const auto line_texts = placed_texts(lines.out);
  const double line_step = y_of(line_texts, "Below") - y_of(line_texts, "Above");
  // Guards the reference itself: if both words landed on one line, the step would be 0 and the
  // cases would be measured against nothing useful.
  ASSERT_GT(line_step, 5.0) << lines.out;
  struct Case {
    std::string markup;
    double step;
  };
  // The marker forms follow a blank line and the function forms follow a plain line end. The tight
  // ones must all land at the same distance, so the blank line must not add paragraph spacing.
  const Case cases[] = {
      {"Above\n\n- Below", line_step},
      {"Above\n\n+ Below", line_step},
      {"Above\n\n/ Below: x", line_step},
      {"Above\n#list[Below]", line_step},
      {"Above\n#enum[Below]", line_step},
      // A wide list keeps the paragraph spacing: 1.2em instead of the 0.65em leading.
      {"Above\n#list(tight: false)[Below]", line_step + 12.0 - 6.5},
  };
  for (const Case& c : cases) {
    p.write("main.smk", page + c.markup);
    DriverRun r = p.run("frames main.smk");
    ASSERT_EQ(r.status, 0) << c.markup << "\n" << r.err;
    const auto texts = placed_texts(r.out);
    // Within the difference of a bold term's top edge; the paragraph spacing is 5.5pt more.
    EXPECT_NEAR(y_of(texts, "Below") - y_of(texts, "Above"), c.step, 0.2) << c.markup << "\n" << r.out;
  }
}

// Each language that had no patterns breaks its long words in a real paragraph: every line
// stays inside a 60pt column.
TEST(CompileDriver, HyphenationKeepsRealLinesInsideANarrowColumn) {
  Project p;
  struct Case {
    const char* lang;
    const char* text;
  };
  const Case cases[] = {
      {"fi", "Kirjastossa on paljon kirjoja ja aikakauslehtiä, joita opiskelijat lukevat mielellään iltaisin."},
      {"et", "Raamatukogus on palju raamatuid ja ajakirju, mida üliõpilased meelsasti loevad õhtuti."},
      {"tr", "Üniversitedeki kütüphanede öğrencilerin okuduğu birçok kitap ve dergi bulunmaktadır."},
      {"la", "Universitates antiquissimae bibliothecas magnificentissimas habebant."},
      {"sq", "Universiteti ka një bibliotekë shumëgjuhëshe me libra ndërkombëtarë."},
      {"tk", "Uniwersitetiň kitaphanasynda talyplaryň okaýan köp kitaplary we žurnallary bar."},
      {"ku", "Pirtûkxaneya zanîngehê gelek pirtûk û kovarên zanistî hene."},
      {"ka", "უნივერსიტეტის ბიბლიოთეკაში ბევრი წიგნი და ჟურნალია."},
  };
  // Picks the width from each text entry of the dump. The dot does not cross a line end, so the
  // width cannot be taken from a later line.
  static const std::regex line_width(R"re(\) text "[^"]*" .* width ([0-9.]+)pt)re");
  for (const Case& c : cases) {
    // The page is 80pt wide with 10pt margins on both sides, which leaves 80 - 2 * 10 = 60pt for
    // the text. The automatic height keeps the paragraph from running out of page.
    p.write("main.smk", std::string("#set page(width: 80pt, height: auto, margin: 10pt)\n#set text(size: 10pt, lang: \"") +
                            c.lang + "\", hyphenate: true)\n" + c.text);
    DriverRun r = p.run("frames main.smk");
    ASSERT_EQ(r.status, 0) << c.lang << "\n" << r.err;
    int lines = 0;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line_width); it != std::sregex_iterator(); ++it) {
      ++lines;
      EXPECT_LE(std::stod((*it)[1]), 60.0) << c.lang << ": " << it->str();
    }
    // Keeps the width check from passing on nothing: if the pattern found no texts, or the
    // paragraph was hardly broken, the loop above would have had little to reject.
    EXPECT_GE(lines, 5) << c.lang << "\n" << r.out;
  }
}

// A word too wide for its line that holds a digit is set whole, never hyphenated.
TEST(CompileDriver, AWordWithADigitStaysWhole) {
  Project p;
  // The column is 100 - 2 * 10 = 80pt, too narrow at 10pt for either long word, so both face the
  // same pressure to break and differ in the digit.
  p.write("main.smk",
          "#set page(width: 100pt, height: auto, margin: 10pt)\n#set text(size: 10pt, lang: \"en\", hyphenate: true)\n"
          "A Supercalifragilistic2expialidocious word and Supercalifragilisticexpialidocious.");
  DriverRun r = p.run("frames main.smk");
  ASSERT_EQ(r.status, 0) << r.err;
  // The quotes on both sides demand a run of exactly this word. A hyphenated word would be dumped
  // as separate pieces and not be found.
  EXPECT_NE(r.out.find("text \"Supercalifragilistic2expialidocious\""), std::string::npos) << r.out;
  // The same word without the digit is hyphenated.
  EXPECT_EQ(r.out.find("text \"Supercalifragilisticexpialidocious.\""), std::string::npos) << r.out;
}

// `compile --repeat N` times every compile, and the later compiles, served by the memo
// caches, write the same PDF as a single compile; a count below 1 is a usage error.
TEST(CompileDriver, RepeatedCompilesAreTimedAndWriteTheSamePdf) {
  Project p;
  p.write("main.smk",
          "#set page(width: 200pt, height: 200pt)\n#set par(justify: true)\n#set text(hyphenate: true, lang: \"en\")\n"
          "= Heading\nThe quick brown fox jumps over the lazy dog; officially, waffles fly. "
          "_Emphasis_ and *strong* words, an extraordinarily long hyphenatable word.\n\n"
          "#pagebreak()\nA second page with #box[a box] and tracking #text(tracking: 1pt)[wide words].\n");
  DriverRun once = p.run("compile main.smk once.pdf");
  ASSERT_EQ(once.status, 0) << once.err;
  // A plain compile prints nothing on stdout, and timings appear on stderr only when asked for.
  EXPECT_EQ(once.out, "");
  DriverRun again = p.run("compile main.smk again.pdf --repeat 3");
  ASSERT_EQ(again.status, 0) << again.err;
  const std::regex line(R"(^compile ([0-9]+): [0-9]+\.[0-9] ms, pdf [0-9]+\.[0-9] ms$)");
  std::vector<int> numbers;
  std::istringstream err(again.err);
  for (std::string l; std::getline(err, l);) {
    std::smatch m;
    // The whole line must match, so a warning or any other message on stderr fails the test too.
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    numbers.push_back(std::stoi(m[1]));
  }
  // Checks the count and the order at once: three compiles, numbered from 1.
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
  const std::string pdf = slurp(p.dir() / "once.pdf");
  // Two missing files would both read as empty and compare equal, so the reference has to have
  // content first.
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(slurp(p.dir() / "again.pdf"), pdf);
  // Covers a count below the range, a value that is no number and an option without its value.
  // Each must give status 2, the usage error, as opposed to 1 for a document that fails to
  // compile.
  for (const char* bad : {"--repeat 0", "--repeat x", "--repeat"}) {
    DriverRun r = p.run(std::string("compile main.smk bad.pdf ") + bad);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("usage: setmark-dev compile"), std::string::npos) << bad << ": " << r.err;
  }
}

}  // namespace

namespace {

// The machine's font catalogue comes from the cache file SETMARK_FONT_CACHE names: written on
// the first start, used on the next, rebuilt when broken; each start makes the same PDF as one
// without a cache.
TEST(CompileDriver, TheFontCatalogueCacheGivesTheSamePdf) {
  Project p;
  // Strong, raw, math and non-ASCII text ask for more than the regular text face, so the
  // comparison also covers how other faces are chosen from the catalogue.
  p.write("main.smk", "Hello *world* and `code`, $x^2$ \u00e9\u4e2d\n");
  // The assignment in front of the command holds for that one driver process only. The cache sits
  // in a folder that does not exist yet, so the driver has to create it. The result is the raw
  // wait status, of which only zero is tested.
  auto compile = [&](const std::string& out) {
    const std::string cmd = "cd " + p.dir().string() + " && SETMARK_FONT_CACHE=" + (p.dir() / "cache/fonts").string() + " " +
                            std::string(SETMARK_DEV) + " compile main.smk " + out + " >out.txt 2>err.txt";
    return std::system(cmd.c_str());
  };
  // The variable is set to nothing rather than left out, because an unset one would select the
  // cache file in the user's XDG folder. This run comes first, while no cache folder can be there
  // from the others.
  const std::string nocache = "cd " + p.dir().string() + " && SETMARK_FONT_CACHE= " + std::string(SETMARK_DEV) +
                              " compile main.smk none.pdf >out.txt 2>err.txt";
  ASSERT_EQ(std::system(nocache.c_str()), 0) << slurp(p.dir() / "err.txt");
  EXPECT_FALSE(fs::exists(p.dir() / "cache")) << "an empty SETMARK_FONT_CACHE keeps none";
  ASSERT_EQ(compile("first.pdf"), 0) << slurp(p.dir() / "err.txt");
  ASSERT_TRUE(fs::exists(p.dir() / "cache/fonts"));
  const std::string cache = slurp(p.dir() / "cache/fonts");
  ASSERT_EQ(compile("second.pdf"), 0) << slurp(p.dir() / "err.txt");
  EXPECT_EQ(slurp(p.dir() / "cache/fonts"), cache) << "the second start reads the cache and leaves it";
  // Cuts the file to half its length. The full bytes stay in `cache`, and the rebuilt file must
  // equal them, so what is written for unchanged fonts has to be the same each time.
  std::ofstream(p.dir() / "cache/fonts", std::ios::binary | std::ios::trunc) << cache.substr(0, cache.size() / 2);
  ASSERT_EQ(compile("broken.pdf"), 0) << slurp(p.dir() / "err.txt");
  EXPECT_EQ(slurp(p.dir() / "cache/fonts"), cache) << "a broken cache is rebuilt";
  const std::string none = slurp(p.dir() / "none.pdf");
  ASSERT_FALSE(none.empty());
  for (const char* name : {"first.pdf", "second.pdf", "broken.pdf"}) EXPECT_EQ(slurp(p.dir() / name), none) << name;
}

}  // namespace
