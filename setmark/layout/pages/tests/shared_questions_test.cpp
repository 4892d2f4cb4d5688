// A stored layout keeps the introspector questions of the layouts it took in by sharing their
// lists: a later compile whose notes number otherwise lays out again what read the numbers,
// however deep inside other layouts it lies, and gives the pages of a cold compile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "layout/flow/tests/ahead_threads.hpp"
#include "library/layout/frame_dump.hpp"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {


std::string questions_pages_of(const FsEnvironment& env) {
  CompileResult r = compile(env);
  std::string out;
  for (const auto& e : r.errors) out += std::string(e.message.view()) + "\n";
  if (r.document) {
    std::vector<Frame> frames;
    for (const LaidOutPage& p : r.document->pages) frames.push_back(p.frame);
    out += pages_dump(frames);
  }
  return out;
}

// Notes inside cells inside list items, and a note in a quote in an item: each number is read
// several layouts deep. The file's spans stay as they are when only the main file changes.
std::string cells_noted_body() {
  std::string doc;
  for (int i = 0; i < 24; ++i) {
    doc += "- item " + std::to_string(i) + " #table(columns: 2, [cell#footnote[Cell note " + std::to_string(i) +
           ".]], [plain])\n";
    if (i % 4 == 0) doc += "  #quote(block: true)[quoted#footnote[Quote note " + std::to_string(i) + ".]]\n";
  }
  return doc;
}

// The notes' counter set ahead of the body: every number changes, and nothing else does (the
// digits are equally wide), so the body's layouts meet the same regions.
std::string notes_main_file(int first_number) {
  return "#set page(width: 220pt, height: 240pt, margin: 20pt)\n#counter(footnote).update(" +
         std::to_string(first_number) + ")\n#include \"body.smk\"\n";
}

// The marker of note `n` as the dump shows it (a superscript digit).
std::string marker(int n) {
  const char* digits[] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074", "\u2075"};
  return std::string("text \"") + digits[n] + "\"";
}

struct NotesEditCase {
  const char* name;
  int before, after;  // the notes' counter ahead of the included body
};

TEST(SharedQuestions, NestedLayoutsThatReadNumbersAreLaidOutAgainWhenTheNumbersChange) {
  const NotesEditCase cases[] = {
      {"numbered from one more", 0, 1},
      {"numbered from one less", 3, 2},
      {"unchanged", 1, 1},
  };
  for (const NotesEditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ahead_test::MainFileProject project("shared-questions", notes_main_file(c.before));
    std::ofstream(project.dir / "body.smk") << cells_noted_body();
    FsEnvironment env(project.dir, project.dir / "main.smk");
    memo_evict(0);
    const std::string first = questions_pages_of(env);
    ASSERT_NE(first.find("Cell note 23."), std::string::npos);
    std::ofstream(project.dir / "main.smk") << notes_main_file(c.after);
    FsEnvironment edited(project.dir, project.dir / "main.smk");
    const std::string warm = questions_pages_of(edited);
    memo_evict(0);
    const std::string cold = questions_pages_of(edited);
    EXPECT_EQ(warm, cold);
    // The first note shows the number after the counter's.
    EXPECT_NE(warm.find(marker(c.after + 1)), std::string::npos);
    if (c.before == c.after) EXPECT_EQ(warm, first);
    else EXPECT_NE(warm, first);
  }
}

}  // namespace
}  // namespace setmark
