// Fixtures of the flow tests: content from code, an engine whose routines table holds
// flow layout, a paragraph stand-in that sets one 10pt line per word, and a realization
// stand-in that lays footnote entries out as fixed blocks.
#pragma once
#include <memory>
#include <ostream>
#include <string>

#include "eval/tests/helpers.hpp"
#include "layout/flow/flow.hpp"
#include "layout/flow/inline_seam.hpp"
#include "library/layout/frame_dump.hpp"
#include "library/layout/regions.hpp"

namespace setmark::flow_test {

// Content evaluated from code; a failure is a broken test.
Content code(std::string_view text);

// The routines table with the flow entries (realization through the stand-in).
const EngineRoutines& flow_routines();

struct Fixture {
  test::MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine;
  Fixture();
  ~Fixture();
};

// Regions of the given width and heights (the first is the current one).
RegionSequence regions(double width, std::initializer_list<double> heights, std::optional<double> last = std::nullopt,
                       Axes<bool> expand = {false, false});

std::string dump(const Result<LayoutFragment>& r, const CompileEnvironment& env);

// A row of a table of flow cases: markup, the regions it is laid out in and what it gives.
struct FlowCase {
  const char* name;
  const char* code;
  RegionSequence regions;
  const char* expected;
};
inline void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

}  // namespace setmark::flow_test
