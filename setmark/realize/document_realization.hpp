// The realization of the whole document, kept for the compile's next layout pass: a pass
// realizes the same content under the same styles as the one before it, and takes that
// realization over while every question it asked (of the environment, the introspector,
// the route) gets the same answer again. Kept only while one compile runs.
#pragma once
#include "library/foundations/context.hpp"
#include "library/foundations/realized.hpp"

namespace setmark {

// While it lives, document realizations on this thread are kept for the next pass.
class PassRealizations {
 public:
  PassRealizations();
  ~PassRealizations();
  PassRealizations(const PassRealizations&) = delete;
  PassRealizations& operator=(const PassRealizations&) = delete;

  struct State;

 private:
  State* outer_;
  State* state_;
};

// Slot 3 of the routines table: `realize`, with the document's realization taken from the
// last pass when it still holds.
Result<std::vector<RealizedPair>> realize_across_passes(RealizeTarget& target, EngineContext& engine,
                                                        Locator& locator, RealizeArenas& arenas,
                                                        const Content& content, const StyleCascade& styles);

// How many document realizations were taken over from the pass before, in this process.
std::size_t document_realizations_kept();

}  // namespace setmark
