/*
 * Fills the engine's table of function pointers, starting from the evaluation routines and adding
 * realization and layout.
 */
#include "realize/routines.hpp"

#include "eval/evaluator.hpp"
#include "layout/flow/flow.hpp"
#include "layout/grid/grid.hpp"
#include "layout/grid/html_grid.hpp"
#include "layout/math/math.hpp"
#include "layout/shapes/shapes.hpp"
#include "realize/document_realization.hpp"
#include "realize/pipeline/realize.hpp"

namespace setmark {

const EngineRoutines& engine_routines() {
  // Built on the first call, which C++ makes thread-safe for a local static; later calls return
  // the same table.
  static const EngineRoutines routines = [] {
    EngineRoutines r = eval_routines();
    r.realize = &realize_across_passes;
    r.layout_fragment = &layout_fragment;
    r.layout_frame = &layout_frame;
    r.layout_list = &layout_list;
    r.layout_enum = &layout_enum;
    r.layout_grid = &layout_grid;
    r.layout_table = &layout_table;
    r.layout_columns = &layout_columns;
    install_shape_routines(r);
    // Takes no table: its effect lies outside `r` and happens once, with this initializer.
    install_html_table_show();
    r.layout_equation_inline = &layout_equation_inline;
    r.layout_equation_block = &layout_equation_block;
    return r;
  }();
  return routines;
}

}  // namespace setmark
