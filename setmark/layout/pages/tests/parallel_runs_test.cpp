// Page runs laid out side by side give the document that one thread gives: the same frames,
// the same warnings in the same order, the same number of passes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "layout/flow/inline_seam.hpp"
#include "layout/flow/tests/laid_document.hpp"
#include "layout/pages/page_seams.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/layout/frame_dump.hpp"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {

namespace fs = std::filesystem;

struct ThreadsGuard {
  std::size_t saved = page_run_threads();
  ~ThreadsGuard() { page_run_threads() = saved; }
};

// Six runs: page settings change at every chapter, the header reads the page counter and
// the heading count, and each chapter warns once about an unknown font.
std::string many_runs() {
  std::string doc =
      "#set page(width: 200pt, height: 160pt, numbering: \"1\", "
      "header: context [Ch. #counter(heading).get().first() of #counter(heading).final().first()])\n"
      "#set text(size: 9pt)\n";
  for (int c = 1; c <= 6; ++c) {
    doc += "#set page(margin: " + std::to_string(10 + c * 3) + "pt)\n";
    doc += "= Chapter " + std::to_string(c) + "\n";
    doc += "#text(font: \"No Such Face " + std::to_string(c) + "\")[odd] ";
    for (int p = 0; p < 6; ++p) {
      for (int w = 0; w < 30; ++w) doc += "word" + std::to_string((c * 7 + p * 3 + w) % 11) + " ";
      doc += "\n\n";
    }
    doc += "#context [#query(heading).len() headings]\n\n";
  }
  doc += "#pagebreak(to: \"odd\")\n= The end\nDone.\n";
  return doc;
}

using laid_test::Laid;

struct Project {
  fs::path dir = fs::temp_directory_path() / ("parallel-runs-" + std::to_string(::getpid()));
  explicit Project(const std::string& text) {
    fs::create_directories(dir);
    write("main.smk", text);
  }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
  ~Project() { fs::remove_all(dir); }
};

Laid lay_out(const FsEnvironment& env, std::size_t threads, bool cold = true) {
  ThreadsGuard guard;
  page_run_threads() = threads;
  if (cold) memo_evict(0);
  return laid_test::laid_document(env);
}

TEST(ParallelPageRuns, FourThreadsLayOutWhatOneThreadDoes) {
  Project project(many_runs());
  FsEnvironment env(project.dir, project.dir / "main.smk");
  Laid one = lay_out(env, 1);
  ASSERT_NE(one.dump.find("page"), std::string::npos) << one.dump.substr(0, 400);
  EXPECT_GE(one.passes, 2u);
  EXPECT_EQ(std::count(one.warnings.begin(), one.warnings.end(), '\n'), 6) << one.warnings;
  for (int round = 0; round < 3; ++round) {
    Laid four = lay_out(env, 4);
    EXPECT_EQ(four.dump, one.dump);
    EXPECT_EQ(four.warnings, one.warnings);
    EXPECT_EQ(four.passes, one.passes);
  }
  // The engine's own pool, as a compile uses it.
  Laid pool = lay_out(env, 0);
  EXPECT_EQ(pool.dump, one.dump);
  EXPECT_EQ(pool.warnings, one.warnings);
}

// A chapter per file, so that a change to one leaves the others' spans as they were.
std::string chapter(int c, const std::string& extra) {
  std::string text = "#pagebreak(weak: true)\n= Chapter " + std::to_string(c) + "\n" + extra;
  for (int p = 0; p < 4; ++p) {
    for (int w = 0; w < 40; ++w) text += "word" + std::to_string((c + p + w) % 7) + " ";
    text += "\n\n";
  }
  return text;
}

TEST(PageRunMemo, AnEditLaysOutOnlyTheRunItTouches) {
  Project project(
      "#set page(width: 200pt, height: 200pt, footer: context [#counter(page).get().first()])\n"
      "#set text(size: 9pt)\n"
      "#include \"c1.smk\"\n#include \"c2.smk\"\n#include \"c3.smk\"\n#include \"c4.smk\"\n");
  for (int c = 1; c <= 4; ++c) project.write("c" + std::to_string(c) + ".smk", chapter(c, ""));
  FsEnvironment env(project.dir, project.dir / "main.smk");
  Laid cold = lay_out(env, 0);
  ASSERT_EQ(cold.warnings, "");
  ASSERT_GE(cold.passes, 2u);

  // Unchanged: every run of every pass comes from the memo, and the pages are the same.
  std::size_t before = page_runs_laid_out();
  Laid again = lay_out(env, 0, false);
  EXPECT_EQ(page_runs_laid_out(), before);
  EXPECT_EQ(again.dump, cold.dump);

  // One word changed in the third chapter (its page count unchanged): only its run is laid
  // out again, once per pass, and the pages are those of a cold compile of the edited book.
  std::string changed = chapter(3, "");
  changed.replace(changed.find("word"), 4, "ward");
  project.write("c3.smk", changed);
  env.reset();
  before = page_runs_laid_out();
  Laid edited = lay_out(env, 0, false);
  EXPECT_EQ(page_runs_laid_out() - before, edited.passes);
  EXPECT_NE(edited.dump, cold.dump);
  Laid edited_cold = lay_out(env, 0);
  EXPECT_EQ(edited.dump, edited_cold.dump);
}

// A run is kept without its locator: the same chapter again at other places comes from the
// memo while it draws no location, and is laid out at each place once it holds a heading, whose
// locations stay its own.
TEST(PageRunMemo, TheSameRunAtAnotherPlaceIsLaidOutAgainOnlyWhenItLocatesSomething) {
  struct Case {
    const char* what;
    const char* chapter;
    std::size_t passes, runs;
    const char* pages;
  };
  const Case cases[] = {
      // One layout of the chapter and one of the closing line.
      {"plain words", "[Some words of a chapter.]", 1, 2,
       "Some words of a chapter.|Some words of a chapter.|Some words of a chapter.|"},
      // Each chapter in the first pass, from the memo in the second; the closing line in each.
      {"a heading", "[= Head]", 2, 5, "Head|Head|Head|1 2 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project project(std::string("#set page(width: 200pt, height: 100pt)\n#let c = ") + c.chapter +
                    "\n#(c, pagebreak(), c, pagebreak(), c, pagebreak()).join()\n"
                    "#context query(heading).map(h => str(h.location().page())).join(\" \")\n");
    FsEnvironment env(project.dir, project.dir / "main.smk");
    const std::size_t before = page_runs_laid_out();
    Laid laid = lay_out(env, 1);
    ASSERT_EQ(laid.warnings, "");
    EXPECT_EQ(laid.passes, c.passes);
    EXPECT_EQ(page_runs_laid_out() - before, c.runs);
    std::string texts;
    for (std::size_t at = laid.dump.find("page "); at != std::string::npos; at = laid.dump.find("page ", at + 1)) {
      if (at != 0) texts += '|';
      const std::size_t next = laid.dump.find("page ", at + 1);
      const std::string page = laid.dump.substr(at, next == std::string::npos ? std::string::npos : next - at);
      std::string words;
      for (std::size_t t = page.find("text \""); t != std::string::npos; t = page.find("text \"", t + 1)) {
        if (!words.empty()) words += ' ';
        words += page.substr(t + 6, page.find('"', t + 6) - t - 6);
      }
      texts += words;
    }
    EXPECT_EQ(texts, c.pages);
  }
}

TEST(DocumentMemo, AnUnchangedBookIsNotLaidOutAgain) {
  // The picture warns while its page run is laid out.
  std::string picture = "#image(\"pic.svg\", width: 20pt)\n";
  Project project(many_runs() + picture);
  project.write("pic.svg",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                "<foreignObject width=\"5\" height=\"5\"></foreignObject></svg>");
  FsEnvironment env(project.dir, project.dir / "main.smk");
  Laid cold = lay_out(env, 0);
  ASSERT_GE(cold.passes, 2u);
  EXPECT_NE(cold.warnings.find("image contains foreign object"), std::string::npos) << cold.warnings;
  // Every pass takes its document from the memo, with the runs' warnings replayed.
  std::size_t documents = documents_laid_out(), runs = page_runs_laid_out();
  Laid again = lay_out(env, 0, false);
  EXPECT_EQ(documents_laid_out(), documents);
  EXPECT_EQ(page_runs_laid_out(), runs);
  EXPECT_EQ(again.dump, cold.dump);
  EXPECT_EQ(again.warnings, cold.warnings);
  EXPECT_EQ(again.passes, cold.passes);
  // A changed source is laid out again, once per pass.
  project.write("main.smk", many_runs() + picture + "One more line.\n");
  env.reset();
  Laid edited = lay_out(env, 0, false);
  EXPECT_EQ(documents_laid_out() - documents, edited.passes);
  EXPECT_NE(edited.dump.find("One more line"), std::string::npos);
  EXPECT_EQ(edited.warnings, cold.warnings);
}

// Paragraph layouts counted by what they say: "plain" ones read nothing, "Counted" ones
// show the heading counter.
std::atomic<int> g_plain{0}, g_counted{0};

Result<LayoutFragment> counting_inline(EngineContext& engine, std::span<const RealizedPair> children, Locator& locator,
                                       const StyleCascade& shared, AbsLength width, AbsLength height, bool expand,
                                       ParagraphPlacement placement, const ParagraphOptions& options) {
  std::string text;
  for (const RealizedPair& p : children) text += std::string(content_plain_text(*p.content).view());
  if (text.find("plain") != std::string::npos) ++g_plain;
  if (text.find("Counted") != std::string::npos) ++g_counted;
  return layout_inline(engine, children, locator, shared, width, height, expand, placement, options);
}

struct InlineGuard {
  InlineGuard() { flow::set_flow_inline_layout(counting_inline); }
  ~InlineGuard() { flow::set_flow_inline_layout(nullptr); }
};

std::string counted_chapter(int c, const std::string& edit) {
  std::string text = "= Chapter " + std::to_string(c) + "\n";
  for (int p = 0; p < 3; ++p) {
    text += p == 1 ? edit : "";
    for (int w = 0; w < 30; ++w) text += "plain" + std::to_string((c + p + w) % 5) + " ";
    text += "\n\n";
  }
  return text + "Counted #context counter(heading).display()\n\n";
}

TEST(FlowMemo, AnEditInOnePageRunReusesTheUnchangedParagraphsWhileTheirQuestionsHold) {
  // One page run (no page breaks), so the page memo cannot serve the unchanged chapters.
  Project project(
      "#set page(width: 220pt, height: 300pt)\n#set text(size: 9pt)\n#set heading(numbering: \"1.\")\n"
      "#include \"c1.smk\"\n#include \"x.smk\"\n#include \"c2.smk\"\n#include \"c3.smk\"\n#include \"c4.smk\"\n");
  for (int c = 1; c <= 4; ++c) project.write("c" + std::to_string(c) + ".smk", counted_chapter(c, ""));
  project.write("x.smk", "");
  FsEnvironment env(project.dir, project.dir / "main.smk");
  InlineGuard guard;
  Laid cold = lay_out(env, 1);
  ASSERT_EQ(cold.warnings, "");
  ASSERT_NE(cold.dump.find("page"), std::string::npos) << cold.dump.substr(0, 400);
  ASSERT_GT(g_plain.load(), 0);

  // One word of the third chapter changed: of the plain paragraphs only the edited one is
  // laid out again, and none of the counter paragraphs (their answers are unchanged).
  project.write("c3.smk", counted_chapter(3, "edited "));
  env.reset();
  g_plain = g_counted = 0;
  Laid edited = lay_out(env, 1, false);
  EXPECT_EQ(g_plain.load(), 1);
  EXPECT_EQ(g_counted.load(), 0);
  EXPECT_EQ(edited.dump, lay_out(env, 1).dump);

  // A heading added after the first chapter changes the numbers of the three chapters
  // after it: exactly their counter paragraphs are laid out again.
  project.write("c3.smk", counted_chapter(3, ""));
  env.reset();
  lay_out(env, 1);
  project.write("x.smk", "= Extra\n");
  env.reset();
  g_plain = g_counted = 0;
  Laid more = lay_out(env, 1, false);
  EXPECT_EQ(g_plain.load(), 0);
  EXPECT_EQ(g_counted.load(), 3);
  EXPECT_EQ(more.dump, lay_out(env, 1).dump);
}

}  // namespace
}  // namespace setmark
