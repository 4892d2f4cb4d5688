#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>
#include <new>

#include "pdf/generate.h"
#include "pdf/markup.h"
#include "realize/memo.hpp"
#include "syntax/source.hpp"
#include "utils/timing.hpp"
#include "pdf/tests/temp_dir.h"
#include "syntax/file.hpp"
#include "utils/fatal.hpp"

namespace proselane::pdf {
namespace {

namespace fs = std::filesystem;

setmark::Source main_source(std::string text) {
  setmark::FileId id = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("main.smk"));
  return setmark::source_new(id, std::move(text));
}

TEST(Generate, DiagnosticLines) {
  setmark::Source src = main_source("ab\n\xC3\xA9x\n");
  setmark::FileId id = src.id();
  auto at = [&](std::uint64_t start, std::uint64_t end) { return setmark::Span::from_range(id, start, end); };
  auto diag = setmark::SourceDiagnostic::error(at(0, 1), "unknown variable: x");
  EXPECT_EQ(format_engine_diagnostic(diag, src), "unknown variable: x at line 1:1");
  diag.span = at(3, 4);
  EXPECT_EQ(format_engine_diagnostic(diag, src), "unknown variable: x at line 2:1");
  diag.span = at(5, 6);  // after a two-byte character
  diag.with_hint("first").with_hint("second");
  EXPECT_EQ(format_engine_diagnostic(diag, src), "unknown variable: x at line 2:3 (hint: first)");
  diag.span = setmark::Span::detached();
  EXPECT_EQ(format_engine_diagnostic(diag, src), "unknown variable: x (hint: first)");
  // A span that names a node of the tree.
  const auto& last = src.root().children().back();
  diag.span = last.span();
  EXPECT_TRUE(format_engine_diagnostic(diag, src).starts_with("unknown variable: x at line 2:")) << format_engine_diagnostic(diag, src);
  setmark::FileId other = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("other.smk"));
  diag.span = setmark::Span::from_range(other, 0, 1);
  EXPECT_EQ(format_engine_diagnostic(diag, src), "unknown variable: x (hint: first)");
}

TEST(Generate, ExportErrorsInDebugForm) {
  EXPECT_EQ(join_export_errors({}), "[]");
  setmark::DiagnosticList list;
  list.push_back(setmark::SourceDiagnostic::error(setmark::Span::detached(), "a \"b\"").with_hint("h"));
  list.push_back(setmark::SourceDiagnostic::warning(setmark::Span::from_raw(42), "c"));
  EXPECT_EQ(join_export_errors(list),
            "[SourceDiagnostic { severity: Error, span: Span(1), message: \"a \\\"b\\\"\", trace: [], hints: [\"h\"] }, "
            "SourceDiagnostic { severity: Warning, span: Span(42), message: \"c\", trace: [], hints: [] }]");
}

TEST(Generate, WritesAtomically) {
  TempDir dir;
  fs::path out = dir.path / "book.pdf";
  std::ofstream(out) << "old";
  ASSERT_TRUE(write_pdf_file(out.string(), "%PDF"));
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "%PDF");
  // Nothing but the target is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

  auto missing = write_pdf_file((dir.path / "no" / "book.pdf").string(), "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to write PDF: No such file or directory (os error 2)");
  // A directory in the way: the temporary file is removed again.
  fs::create_directories(dir.path / "taken.pdf");
  EXPECT_FALSE(write_pdf_file((dir.path / "taken.pdf").string(), "x"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(Generate, AnswersRecordErrorsAndTypesetsTheBook) {
  using Json = nlohmann::ordered_json;
  auto r = read_book_argument(Json::object());
  EXPECT_EQ(r.error(), "invalid args `book` for command `generate_pdf`: missing field `title`");
  TempDir dir;
  fs::path out = dir.path / "book.pdf";
  Json book = {{"title", "T"}, {"chapters", Json::array({{{"id", "c"}, {"title", "C"}, {"content", "<p>x</p>"}}})},
               {"parts", Json::array()},
               {"ornamentLibrary", {{"o", {{"type", "svg"}, {"value", ""}, {"previewText", ""}, {"imageData", "PHN2Zz4="}}}}}};
  auto record = read_book_argument(book);
  ASSERT_TRUE(record) << record.error();
  auto g = generate_pdf(std::move(*record), out.string());
  ASSERT_TRUE(g) << g.error();
  std::ifstream in(out, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, "%PDF-1.7");
}

// The opening paragraph of a chapter keeps the spaces around its emphasis, and a long
// chapter title wraps without a hyphen.
TEST(Generate, OpeningParagraphKeepsItsSpaces) {
  TempDir dir;
  fs::path out = dir.path / "book.pdf";
  BookData book;
  book.title = "T";
  ChapterData chapter;
  chapter.id = "c";
  chapter.title = "The Extraordinary Lighthousekeeping Misadventures";
  chapter.content = "<p>Then came the tide and <em>nobody</em> was there.</p>";
  book.chapters.push_back(chapter);
  auto& opening = book.styles["first_paragraph"].openingScene;
  opening.dropCapEnabled = true;
  opening.textTransformType = "smallCaps";
  auto g = generate_pdf(std::move(book), out.string());
  ASSERT_TRUE(g) << g.error();
  std::string cmd = "pdftotext -layout " + out.string() + " -";
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    ::pclose(p);
  }
  // Lines may fall anywhere beside the drop cap; the words and their spaces stay.
  std::string words;
  for (char c : text)
    if (c != ' ' && c != '\n') words += c;
    else if (!words.empty() && words.back() != ' ') words += ' ';
  EXPECT_NE(words.find("hen came the tide and nobody was there."), std::string::npos) << text;
  EXPECT_EQ(text.find("-\n"), std::string::npos) << text;
}

BookData small_book() {
  BookData b;
  b.title = "T";
  b.ornamentLibrary["o"] = OrnamentData{"svg", "", "", std::nullopt, "PHN2Zz4=", "png"};
  b.styles["paragraph"].typography.fontSize = "huge";
  return b;
}

// A compile that checks what it was given and hands back a PDF with one warning.
CompileOutcome fake_success(const BookEnvironment& env) {
  setmark::FileId svg = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("ornament-o.svg"));
  if (!env.file_bytes(svg)) return {std::unexpected(setmark::DiagnosticList{}), {}};
  setmark::DiagnosticList warnings;
  warnings.push_back(setmark::SourceDiagnostic::warning(setmark::Span::detached(), "unknown font family: nonesuch"));
  // The same fault at another place of the generated source is one warning.
  warnings.push_back(setmark::SourceDiagnostic::warning(setmark::Span::from_range(env.main_file(), 3, 4), "unknown font family: nonesuch"));
  // A fallback of a list that is set in its first family is never reached.
  warnings.push_back(setmark::SourceDiagnostic::warning(setmark::Span::detached(), "unknown font family: times new roman"));
  warnings.push_back(setmark::SourceDiagnostic::warning(setmark::Span::from_range(env.main_file(), 0, 1),
                                                        "a line is wider than the space available and overflows it")
                         .with_hint("x"));
  // A note on the generated markup's code is not the author's.
  warnings.push_back(setmark::SourceDiagnostic::warning(setmark::Span::from_range(env.main_file(), 0, 1),
                                                        "the `path` function is deprecated, use `curve` instead"));
  return {std::string("%PDF"), warnings};
}

CompileOutcome fake_fatal(const BookEnvironment&) { setmark::fatal("layout lost its region"); }

CompileOutcome fake_out_of_memory(const BookEnvironment&) { throw std::bad_alloc(); }

CompileOutcome fake_two_errors(const BookEnvironment& env) {
  setmark::DiagnosticList errors;
  errors.push_back(setmark::SourceDiagnostic::error(setmark::Span::from_range(env.main_file(), 0, 1), "first"));
  errors.push_back(setmark::SourceDiagnostic::error(setmark::Span::detached(), "second").with_hint("try"));
  return {std::unexpected(errors), {}};
}

TEST(Generate, WritesThePdfAndReturnsWarnings) {
  TempDir dir;
  fs::path out = dir.path / "book.pdf";
  auto r = generate_pdf_with(small_book(), out.string(), fake_success);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(fs::exists(out));
  // The generator's own fonts (the book's styles name none) are what the book asked for.
  EXPECT_EQ(r->warnings, (std::vector<std::string>{"unknown font family: nonesuch",
                                                  "a line is wider than the space available and overflows it (hint: x)"}));
  auto bad = generate_pdf_with(small_book(), (dir.path / "none" / "b.pdf").string(), fake_success);
  EXPECT_EQ(bad.error(), "Failed to write PDF: No such file or directory (os error 2)");
}

TEST(Generate, FontSubstitutionsBecomeWarnings) {
  GenerateReport report;
  report.add(font_substitution_warning("Palatino", "TeX Gyre Pagella"));
  report.add(font_substitution_warning("Palatino", "TeX Gyre Pagella"));
  report.add(font_substitution_warning("Georgia \"Pro\"", "Gelasio"));
  EXPECT_EQ(report.warnings, (std::vector<std::string>{"font \"Palatino\" is set in \"TeX Gyre Pagella\"",
                                                       "font \"Georgia \"Pro\"\" is set in \"Gelasio\""}));
}

TEST(Generate, MarkupFontListsAreReadAsWritten) {
  std::string markup =
      "#set text(font: (\"Nope\", \"Georgia\", \"serif\"), size: 11pt)\n"
      "#text(font: \"EB Garamond\")[a]\n#set text(\n  font: (\"georgia\"),\n)\n#text(font: \"Nope\")[b]\n"
      "#text(font: \"EB Garamond\")[c]\n#text(font: (\"Say \\\"Q\\\"\", \"serif\"))[d]\n";
  EXPECT_EQ(markup_font_lists(markup), (std::vector<std::vector<std::string>>{
                                           {"Nope", "Georgia", "serif"}, {"EB Garamond"}, {"georgia"}, {"Nope"},
                                           {"Say \"Q\"", "serif"}}));
}

CompileOutcome fake_plain(const BookEnvironment&) { return {std::string("%PDF"), {}}; }

// A family named in many styles is one warning, with every place it sets; a family installed
// itself is none; a family before the one a list is set in is said with that face.
TEST(Generate, EachSubstitutedFamilyIsOneWarning) {
  TempDir dir;
  BookData b;
  b.title = "T";
  for (auto target : {"paragraph", "chapter_title", "h2", "running_header"}) b.styles[target].typography.fontFamily = "Palatino";
  b.styles["running_header"].runningContent.leftPage = "%title%";
  b.styles["scene_header"].typography.fontFamily = "Nonesuch Sans, Palatino";  // the first it can set
  b.styles["blockquote"].typography.fontFamily = "EB Garamond";
  b.styles["first_paragraph"].openingScene.dropCapEnabled = true;
  b.styles["first_paragraph"].openingScene.dropCapFont = "Palatino";
  ChapterData c;
  c.id = "c";
  c.title = "One";
  c.content = "<p>Hello <span data-font-family=\"EB Garamond\">there</span>.</p><blockquote><p>Q</p></blockquote>";
  b.chapters.push_back(std::move(c));
  auto r = generate_pdf_with(b, (dir.path / "b.pdf").string(), fake_plain);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->warnings,
            (std::vector<std::string>{
                "font \"Palatino\" is set in \"TeX Gyre Pagella\" in the running heads, the body text, the chapter titles, "
                "the sub-headings, the scene headers and the drop cap",
                "font \"Nonesuch Sans\" is set in \"TeX Gyre Pagella\" in the scene headers"}));
}

// What a novelist is told of the fonts: of each family the design names and the machine
// lacks, the face set in its place and where; nothing of a generic family, of the
// generator's own choice or of a fallback never reached.
// The engine warns of each family of a list that the catalogue lacks.
CompileOutcome fake_fallback_warnings(const BookEnvironment& env) {
  setmark::DiagnosticList warnings;
  for (auto family : {"Palatino Linotype", "Book Antiqua", "Times New Roman"})
    if (env.main_source().text().find(family) != std::string_view::npos)
      warnings.push_back(setmark::SourceDiagnostic::warning(setmark::Span::detached(),
                                                            "unknown font family: " + to_lower(family)));
  return {std::string("%PDF"), warnings};
}

TEST(Generate, FontWarningsNameTheFamiliesTheDesignChoseAndWhereTheyAreSet) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> fonts;  // style target → font family
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"nothing named", {}, {}},
      {"generic families", {{"paragraph", "serif"}, {"running_header", "serif"}, {"h2", "sans-serif"}}, {}},
      {"installed itself", {{"paragraph", "EB Garamond"}, {"chapter_title", "'EB Garamond', serif"}}, {}},
      {"the template's drop cap beside the author's fonts",
       {{"paragraph", "Palatino"}, {"chapter_title", "Garamond"}, {"drop_cap", "Georgia, serif"},
        {"running_header", "serif"}},
       {"font \"Palatino\" is set in \"TeX Gyre Pagella\" in the body text",
        "font \"Garamond\" is set in \"EB Garamond\" in the chapter titles",
        "font \"Georgia\" is set in \"TeX Gyre Schola\" in the drop cap"}},
      {"fallbacks never reached",
       {{"paragraph", "Palatino, 'Palatino Linotype', 'Book Antiqua', serif"}},
       {"font \"Palatino\" is set in \"TeX Gyre Pagella\" in the body text"}},
      {"a family before the one set", {{"running_header", "Nonesuch, Garamond"}},
       {"font \"Nonesuch\" is set in \"EB Garamond\" in the running heads",
        "font \"Garamond\" is set in \"EB Garamond\" in the running heads"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BookData b;
    b.title = "T";
    b.styles["running_header"].runningContent.leftPage = "%title%";
    for (const auto& [target, family] : c.fonts) {
      if (target == "drop_cap") {
        b.styles["first_paragraph"].openingScene.dropCapEnabled = true;
        b.styles["first_paragraph"].openingScene.dropCapFont = family;
      } else {
        b.styles[target].typography.fontFamily = family;
      }
    }
    auto r = generate_pdf_with(b, (dir.path / "b.pdf").string(), fake_fallback_warnings);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->warnings, c.warnings);
  }
}

TEST(Generate, EngineFaultsBecomeAnswers) {
  TempDir dir;
  auto fatal = generate_pdf_with(small_book(), (dir.path / "a.pdf").string(), fake_fatal);
  EXPECT_EQ(fatal.error(), "PDF generation error: internal error: layout lost its region");
  auto oom = generate_pdf_with(small_book(), (dir.path / "a.pdf").string(), fake_out_of_memory);
  EXPECT_EQ(oom.error(), "PDF generation error: the book needs more memory than is available");
  auto errors = generate_pdf_with(small_book(), (dir.path / "a.pdf").string(), fake_two_errors);
  EXPECT_EQ(errors.error(), "Setmark compilation error: first at line 1:1, second (hint: try)");
  EXPECT_FALSE(fs::exists(dir.path / "a.pdf"));
}

}  // namespace
}  // namespace proselane::pdf

namespace proselane::pdf {
namespace {

// A book of three chapters of fourteen paragraphs; `edits` puts a word in front of the
// paragraphs it names (chapter, paragraph).
BookData three_chapters(const std::vector<std::pair<int, int>>& edits = {}) {
  BookData b;
  b.title = "Edits";
  b.styles["paragraph"].alignment.textAlign = "justify";
  for (int c = 0; c < 3; ++c) {
    ChapterData ch;
    ch.id = "c" + std::to_string(c);
    ch.title = "Chapter " + std::to_string(c + 1);
    for (int p = 0; p < 14; ++p) {
      std::string words;
      for (int w = 0; w < 40; ++w) words += " word" + std::to_string((c * 31 + p * 7 + w) % 53);
      bool edited = std::find(edits.begin(), edits.end(), std::pair{c, p}) != edits.end();
      ch.content += "<p>" + std::string(edited ? "Changed" : "Text") + words + ".</p>";
    }
    b.chapters.push_back(std::move(ch));
  }
  return b;
}

std::string file_bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t scopes_named(std::string_view name) {
  std::size_t n = 0;
  for (const auto& e : setmark::timing_events())
    if (e.phase == setmark::TimingEvent::Phase::Start && e.name == name) ++n;
  return n;
}

// The PDF of the edited book typeset in a fresh process: empty caches and a source
// numbered anew.
std::string compiled_anew(const BookData& book) {
  setmark::memo_evict(0);
  SystemFonts fonts = cached_system_fonts();
  setmark::FileId main = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("main.smk"));
  BookEnvironment fresh(StandardLibrary{}, std::move(fonts.catalog), {}, std::move(fonts.fonts),
                        setmark::source_new(main, build_book_markup(book).text));
  CompileOutcome cold = compile_book(fresh);
  return cold.pdf ? *cold.pdf : std::string();
}

// After an export, an export of the book with two paragraphs changed lays out those two
// paragraphs again and takes the others from the memo, those between the two changes too;
// its PDF is the bytes of the edited book typeset in a fresh process.
TEST(GenerateAfterEdit, OnlyChangedParagraphsAreLaidOutAgainAndTheBytesAreACompileAnew) {
  TempDir dir;
  fs::path out = dir.path / "book.pdf";
  ASSERT_TRUE(generate_pdf(three_chapters(), out.string()));
  const BookData edited = three_chapters({{0, 5}, {2, 3}});
  setmark::timing_clear();
  setmark::set_timing_enabled(true);
  auto r = generate_pdf(edited, out.string());
  setmark::set_timing_enabled(false);
  ASSERT_TRUE(r) << r.error();
  // Each paragraph layout shapes its text once ("prepare"); the two changed ones, and
  // nothing between them, are shaped again.
  EXPECT_EQ(scopes_named("prepare"), 2u);
  setmark::timing_clear();

  EXPECT_TRUE(compiled_anew(edited) == file_bytes_of(out)) << "the export after an edit differs from a compile anew";
}

// Edits of every kind, each exported after the book before it: the bytes are those of the
// edited book compiled anew. The design opens chapters with a drop cap and scenes with
// small capitals, so that context functions and show rules run after the edit too.
TEST(GenerateAfterEdit, EveryKindOfEditGivesTheBytesOfACompileAnew) {
  auto designed = [](BookData b) {
    auto& os = b.styles["first_paragraph"].openingScene;
    os.dropCapEnabled = true;
    os.textTransformType = "smallCaps";
    os.textTransformScope = "firstPhrase";
    return b;
  };
  struct Edit {
    const char* what;
    std::function<void(BookData&)> change;
  };
  const Edit edits[] = {
      {"a word in a paragraph", [](BookData& b) { b.chapters[1].content.insert(3, "New "); }},
      {"a paragraph added", [](BookData& b) { b.chapters[0].content += "<p>One more paragraph at the end.</p>"; }},
      {"a paragraph taken out",
       [](BookData& b) { auto& c = b.chapters[2].content; c.erase(c.find("<p>"), c.find("</p>") + 4); }},
      {"a chapter title", [](BookData& b) { b.chapters[1].title = "Renamed"; }},
      {"a style", [](BookData& b) { b.styles["paragraph"].spacing.firstLineIndent = "12pt"; }},
      {"two chapters at once", [](BookData& b) {
         b.chapters[0].content.insert(3, "First ");
         b.chapters[2].content.insert(3, "Last ");
       }},
  };
  TempDir dir;
  fs::path out = dir.path / "book.pdf";
  BookData book = designed(three_chapters());
  ASSERT_TRUE(generate_pdf(book, out.string()));
  for (const Edit& e : edits) {
    e.change(book);
    auto r = generate_pdf(book, out.string());
    ASSERT_TRUE(r) << e.what << ": " << r.error();
    const std::string warm = file_bytes_of(out);
    EXPECT_TRUE(compiled_anew(book) == warm) << "after " << e.what;
  }
}

}  // namespace
}  // namespace proselane::pdf
