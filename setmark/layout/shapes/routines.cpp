/*
 * Connects the shape layouts to the engine by storing each function's address in the table slot of
 * the same name; slots not named here keep what they held.
 */
#include "layout/shapes/shapes.hpp"

namespace setmark {

void install_shape_routines(EngineRoutines& r) {
  r.layout_stack = &layout_stack;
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
}

}  // namespace setmark
