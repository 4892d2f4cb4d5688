// A document laid out with every helper of the engine on one thread, so that no two pages
// lay out the same content at once, and the timing events of its compile: for tests that
// count what the passes laid out.
#pragma once
#include <string>
#include <vector>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/tests/ahead_threads.hpp"
#include "layout/flow/tests/laid_document.hpp"
#include "layout/pages/page_seams.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"
#include "utils/timing.hpp"

namespace setmark::laid_test {

struct TimedLaid {
  Laid laid;
  std::vector<TimingEvent> events;
};

// Compiles `markup` as the main file of a project named `project` with empty caches.
inline TimedLaid lay_out_on_one_thread(const std::string& project, const std::string& markup) {
  ahead_test::MainFileProject files(project, markup);
  FsEnvironment env(files.dir, files.dir / "main.smk");
  const std::size_t saved[3] = {page_run_threads(), marginal_ahead_threads(), flow::paragraph_ahead_threads()};
  page_run_threads() = marginal_ahead_threads() = flow::paragraph_ahead_threads() = 1;
  memo_evict(0);
  timing_clear();
  set_timing_enabled(true);
  TimedLaid out{laid_document(env), {}};
  set_timing_enabled(false);
  page_run_threads() = saved[0];
  marginal_ahead_threads() = saved[1];
  flow::paragraph_ahead_threads() = saved[2];
  out.events = timing_events();
  return out;
}

}  // namespace setmark::laid_test
