// A shaped run of a line as a frame: glyph runs of one font and vertical offset, with the
// line's justification applied glyph by glyph and the text's decorations around them.
#pragma once
#include <memory>
#include <vector>

#include "layout/inline/paragraph.hpp"

namespace setmark {

// What the styles of runs give their frames (fill, stroke, decorations, baseline shift...),
// found once per style chain for the lines of one paragraph.
class RunLooks {
 public:
  struct Looks;
  RunLooks();
  ~RunLooks();
  const Looks& of(const StyleCascade& styles);
  // Whether punctuation of runs in these styles hangs out of the line (`text_overhang`).
  bool overhang(const StyleCascade& styles);

 private:
  std::vector<std::pair<StyleCascade, std::unique_ptr<Looks>>> entries_;
};

Frame shaped_run_build_frame(const ShapedRun& run, EngineContext& engine, const TextSpanMap& spans, double ratio,
                             AbsLength extra, RunLooks* looks = nullptr);

}  // namespace setmark
