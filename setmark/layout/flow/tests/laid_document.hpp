// A compile's pages as a frame dump (its errors first), its warnings and its passes: for
// tests that lay one document out in two ways and compare.
#pragma once
#include <string>
#include <vector>

#include "library/layout/frame_dump.hpp"
#include "realize/compile.hpp"

namespace setmark::laid_test {

struct Laid {
  std::string dump, warnings;
  std::size_t passes = 0;
};

inline Laid laid_document(const CompileEnvironment& env) {
  CompileResult r = compile(env);
  Laid out;
  for (const auto& e : r.errors) out.dump += std::string(e.message.view()) + "\n";
  if (r.document) {
    std::vector<Frame> frames;
    for (const LaidOutPage& p : r.document->pages) frames.push_back(p.frame);
    out.dump += pages_dump(frames);
  }
  for (const auto& w : r.warnings) out.warnings += std::string(w.message.view()) + "\n";
  out.passes = r.passes;
  return out;
}

}  // namespace setmark::laid_test
