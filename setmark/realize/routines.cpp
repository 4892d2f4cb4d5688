#include "realize/routines.hpp"

#include "eval/evaluator.hpp"
#include "layout/flow/flow.hpp"
#include "layout/grid/grid.hpp"
#include "layout/shapes/shapes.hpp"
#include "realize/pipeline/realize.hpp"

namespace setmark {

const EngineRoutines& engine_routines() {
  static const EngineRoutines routines = [] {
    EngineRoutines r = eval_routines();
    r.realize = &realize;
    r.layout_fragment = &layout_fragment;
    r.layout_frame = &layout_frame;
    r.layout_list = &layout_list;
    r.layout_enum = &layout_enum;
    r.layout_grid = &layout_grid;
    r.layout_table = &layout_table;
    r.layout_stack = &layout_stack;
    r.layout_columns = &layout_columns;
    r.layout_move = &layout_move;
    r.layout_rotate = &layout_rotate;
    r.layout_scale = &layout_scale;
    r.layout_skew = &layout_skew;
    r.layout_repeat = &layout_repeat;
    r.layout_pad = &layout_pad;
    r.layout_line = &layout_line;
    r.layout_curve = &layout_curve;
    r.layout_path = &layout_path;
    r.layout_polygon = &layout_polygon;
    r.layout_rect = &layout_rect;
    r.layout_square = &layout_square;
    r.layout_ellipse = &layout_ellipse;
    r.layout_circle = &layout_circle;
    r.layout_image = &layout_image;
    // Equations (slots 27 and 28) wait for math layout.
    return r;
  }();
  return routines;
}

}  // namespace setmark
