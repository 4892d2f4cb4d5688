// SVG path data written command by command into a text buffer ("M 0 0 L 1 0 Z "): each
// command letter and coordinate is followed by one blank, and a coordinate is the shortest
// decimal that reads back as the same 32-bit float, without an exponent.
#pragma once
#include <string>

namespace setmark {

struct SvgPathWriter {
  std::string* out;
};

void svg_path_move_to(SvgPathWriter w, float x, float y);
void svg_path_line_to(SvgPathWriter w, float x, float y);
void svg_path_quad_to(SvgPathWriter w, float cx, float cy, float x, float y);
void svg_path_curve_to(SvgPathWriter w, float c1x, float c1y, float c2x, float c2y, float x, float y);
void svg_path_close(SvgPathWriter w);

// Appends one coordinate in the form the commands use.
void svg_path_number(std::string& out, float v);

}  // namespace setmark
