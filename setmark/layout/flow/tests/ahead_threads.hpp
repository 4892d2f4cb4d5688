// For tests of layouts made ahead on the work pool: a project folder of one main file, and a
// paragraph layout that notes the threads it ran on.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "layout/flow/inline_seam.hpp"
#include "layout/flow/tests/compiled_document.hpp"

namespace setmark::ahead_test {

struct MainFileProject {
  std::filesystem::path dir;
  MainFileProject(const std::string& name, const std::string& text)
      : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "main.smk") << text;
  }
  ~MainFileProject() { std::filesystem::remove_all(dir); }
};

inline std::mutex g_lock;
inline std::set<std::thread::id> g_threads;

inline Result<LayoutFragment> noting_inline(EngineContext& engine, std::span<const RealizedPair> children,
                                            Locator& locator, const StyleCascade& shared, AbsLength width,
                                            AbsLength height, bool expand, ParagraphPlacement placement,
                                            const ParagraphOptions& options) {
  {
    std::lock_guard guard(g_lock);
    g_threads.insert(std::this_thread::get_id());
  }
  return layout_inline(engine, children, locator, shared, width, height, expand, placement, options);
}

// While alive, paragraphs are laid out through `noting_inline`; `threads` counts the threads
// they ran on.
struct NotedThreads {
  NotedThreads() {
    g_threads.clear();
    flow::set_flow_inline_layout(noting_inline);
  }
  ~NotedThreads() { flow::set_flow_inline_layout(nullptr); }
  std::size_t threads() const {
    std::lock_guard guard(g_lock);
    return g_threads.size();
  }
};

// The developer driver writes `markup` with the engine's own pool on 1, 2 and 8 threads:
// each document passes `check` and has the bytes of the one on 1 thread.
inline void expect_same_bytes_on_threads(const std::string& markup,
                                         const std::function<void(const compiled_test::CompiledDocument&)>& check) {
  const char* given = std::getenv("SETMARK_THREADS");
  const std::string saved = given ? given : "";
  std::string first;
  for (const char* threads : {"1", "2", "8"}) {
    ::setenv("SETMARK_THREADS", threads, 1);
    compiled_test::CompiledDocument doc = compiled_test::compile_markup(markup);
    ASSERT_EQ(doc.status, 0) << doc.err;
    ASSERT_FALSE(doc.pdf.empty());
    check(doc);
    if (first.empty())
      first = doc.pdf;
    else
      EXPECT_TRUE(doc.pdf == first) << "the PDF on " << threads << " threads differs from the one on 1";
  }
  if (given)
    ::setenv("SETMARK_THREADS", saved.c_str(), 1);
  else
    ::unsetenv("SETMARK_THREADS");
}

}  // namespace setmark::ahead_test
