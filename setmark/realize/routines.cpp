#include "realize/routines.hpp"

#include "eval/evaluator.hpp"
#include "layout/flow/flow.hpp"
#include "realize/pipeline/realize.hpp"

namespace setmark {

const EngineRoutines& engine_routines() {
  static const EngineRoutines routines = [] {
    EngineRoutines r = eval_routines();
    r.realize = &realize;
    r.layout_fragment = &layout_fragment;
    r.layout_frame = &layout_frame;
    return r;
  }();
  return routines;
}

}  // namespace setmark
