// A context element's function runs again in a later compile only when what it asked has
// changed: the pages are those of a cold compile either way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/layout/frame_dump.hpp"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"
#include "utils/timing.hpp"

namespace setmark {
namespace {

namespace fs = std::filesystem;

struct MemoProject {
  fs::path dir = fs::temp_directory_path() / ("context-memo-" + std::to_string(::getpid()));
  MemoProject() { fs::create_directories(dir); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
  ~MemoProject() { fs::remove_all(dir); }
};

struct MemoLaid {
  std::string dump;
  std::size_t contexts = 0;  // context functions called
};

MemoLaid lay_out_counting(const FsEnvironment& env, bool cold) {
  if (cold) memo_evict(0);
  timing_clear();
  set_timing_enabled(true);
  CompileResult r = compile(env);
  set_timing_enabled(false);
  MemoLaid out;
  for (const auto& e : r.errors) out.dump += std::string(e.message.view()) + "\n";
  if (r.document) {
    std::vector<Frame> frames;
    for (const LaidOutPage& p : r.document->pages) frames.push_back(p.frame);
    out.dump += pages_dump(frames);
  }
  for (const auto& e : timing_events())
    if (e.phase == TimingEvent::Phase::Start && e.name == "context") ++out.contexts;
  return out;
}

// Ten measuring contexts that ask nothing of the document, in a file of their own so that
// their spans stay as they were; in the edited file one context reads a state that the file
// sets, one the heading count.
const char* kMeasuredBoxes = "#let boxes = range(10).map(i => context [Box #i is #measure([word #i]).width wide.])\n"
                     "#boxes.join(parbreak())\n";

std::string memo_ending(const std::string& mood, int headings) {
  std::string doc = "#let mood = state(\"mood\", \"\")\n#mood.update(\"" + mood + "\")\n";
  for (int h = 0; h < headings; ++h) doc += "= Part " + std::to_string(h) + "\n";
  return doc + "#context [The mood is #mood.get(), with #counter(heading).get().first() headings.]\n";
}

TEST(ContextMemo, OnlyContextsWhoseAnswersChangedRunAgain) {
  MemoProject project;
  project.write("main.smk", "#set page(width: 200pt, height: 200pt)\n#set text(size: 9pt)\n#include \"boxes.smk\"\n#include \"end.smk\"\n");
  project.write("boxes.smk", kMeasuredBoxes);
  project.write("end.smk", memo_ending("calm", 2));
  FsEnvironment env(project.dir, project.dir / "main.smk");
  MemoLaid cold = lay_out_counting(env, true);
  ASSERT_NE(cold.dump.find("page"), std::string::npos) << cold.dump.substr(0, 400);
  ASSERT_GE(cold.contexts, 11u);

  // The state's value and the heading count change: the context that reads them runs again
  // and shows the new values; the measuring ones are reused.
  project.write("end.smk", memo_ending("stormy", 3));
  env.reset();
  MemoLaid warm = lay_out_counting(env, false);
  MemoLaid fresh = lay_out_counting(env, true);
  EXPECT_EQ(warm.dump, fresh.dump);
  EXPECT_NE(warm.dump, cold.dump);
  EXPECT_GE(warm.contexts, 1u);
  EXPECT_LT(warm.contexts, 10u) << "the measuring contexts are reused";
}

}  // namespace
}  // namespace setmark
