// The realization of a document is kept between the layout passes and the compiles: it is
// done again only when what it asked the introspector (or the environment) is answered
// differently, and the pages are those of a cold compile either way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/layout/frame_dump.hpp"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "realize/pipeline/realize.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {

namespace fs = std::filesystem;

struct Project {
  fs::path dir = fs::temp_directory_path() / ("document-memo-" + std::to_string(::getpid()));
  Project() { fs::create_directories(dir); }
  void write(const std::string& text) const { std::ofstream(dir / "main.smk") << text; }
  ~Project() { fs::remove_all(dir); }
};

struct Laid {
  std::string dump;
  std::size_t passes = 0;
  std::size_t realized = 0;  // documents realized afresh
};

Laid lay_out(const FsEnvironment& env) {
  std::size_t before = documents_realized();
  CompileResult r = compile(env);
  Laid out;
  out.realized = documents_realized() - before;
  out.passes = r.passes;
  for (const auto& e : r.errors) out.dump += std::string(e.message.view()) + "\n";
  if (r.document) {
    std::vector<Frame> frames;
    for (const LaidOutPage& p : r.document->pages) frames.push_back(p.frame);
    out.dump += pages_dump(frames);
  }
  return out;
}

const char* kPage = "#set page(width: 120pt, height: 120pt, footer: context counter(page).display())\n";

TEST(DocumentMemo, ADocumentIsRealizedAgainOnlyWhenItsQuestionsAreAnsweredDifferently) {
  struct Case {
    const char* name;
    std::string body;
    std::size_t realized;  // in the two passes of a cold compile
    const char* shown;
  } cases[] = {
      // Only the footers ask: the second pass takes the first pass's realization.
      {"footers ask", "= One\nFirst words.\n#pagebreak()\n= Two\nLast words.\n", 1, "Last"},
      // Realization itself asks (the context is shown there): the empty document of the
      // first pass and the laid-out one answer differently, so the second pass realizes anew.
      {"realization asks", "#context [Seen #query(heading).len() headings.]\n= One\n= Two\n", 2, "Seen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    project.write(kPage + c.body);
    FsEnvironment env(project.dir, project.dir / "main.smk");
    memo_evict(0);
    Laid cold = lay_out(env);
    EXPECT_EQ(cold.passes, 2u);
    EXPECT_EQ(cold.realized, c.realized);
    EXPECT_NE(cold.dump.find(c.shown), std::string::npos) << cold.dump.substr(0, 600);
    // The same pages from a compile that finds everything kept.
    env.reset();
    Laid warm = lay_out(env);
    EXPECT_EQ(warm.dump, cold.dump);
    EXPECT_EQ(warm.realized, 0u);
  }
}

TEST(DocumentMemo, ARealizationThatAskedSeesTheNewAnswer) {
  Project project;
  project.write(std::string(kPage) + "#context [Seen #query(heading).len() headings.]\n= One\n= Two\n");
  FsEnvironment env(project.dir, project.dir / "main.smk");
  memo_evict(0);
  Laid two = lay_out(env);
  // One heading more: the kept realizations of the old document ask of a new one.
  project.write(std::string(kPage) + "#context [Seen #query(heading).len() headings.]\n= One\n= Two\n= Three\n");
  env.reset();
  Laid three = lay_out(env);
  memo_evict(0);
  Laid fresh = lay_out(env);
  EXPECT_EQ(three.dump, fresh.dump);
  EXPECT_NE(three.dump, two.dump);
}

}  // namespace
}  // namespace setmark
