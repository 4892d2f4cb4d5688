/*
 * Writes SVG path commands by appending to the caller's string, which must outlive the writer that
 * points to it. Each public command passes its letter and coordinates to `command`, which formats
 * every number through `append_coordinate`.
 */
#include "library/layout/svg_path.hpp"

#include <charconv>
#include <initializer_list>
#include <string_view>

namespace setmark {

namespace {

// The shortest round-trip digits (scientific form), written out without an exponent.
void append_coordinate(std::string& out, float c) {
  char buf[64];
  char* end = std::to_chars(buf, buf + sizeof buf, c, std::chars_format::scientific).ptr;
  std::string_view s(buf, std::size_t(end - buf));
  // These spellings have no exponent, and the parsing below relies on finding an 'e'.
  if (s == "inf" || s == "-inf" || s == "nan" || s == "-nan") {
    out += s;
    return;
  }
  bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  std::size_t e = s.find('e');
  int exponent = 0;
  // `from_chars` accepts a minus but not a plus, so a plus is skipped by hand.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  std::string digits;
  for (char ch : s.substr(0, e))
    if (ch != '.') digits += ch;
  // digits = d1 d2 ... with the point after d1, moved by the exponent.
  int point = 1 + exponent;
  // 1.5e+02 has digits "15" and point 3, giving "150"; 1.25e+00 has point 1, giving "1.25"; 5e-03
  // has point -2, giving "0.005".
  std::string text;
  if (point <= 0) {
    text = "0." + std::string(std::size_t(-point), '0') + digits;
  } else if (std::size_t(point) >= digits.size()) {
    text = digits + std::string(std::size_t(point) - digits.size(), '0');
  } else {
    text = digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point));
  }
  // Negative zero keeps its sign and is written "-0".
  if (negative) out += '-';
  out += text;
}

void command(SvgPathWriter w, char letter, std::initializer_list<float> coords) {
  w.out->push_back(letter);
  w.out->push_back(' ');
  for (float c : coords) {
    append_coordinate(*w.out, c);
    w.out->push_back(' ');
  }
}

}  // namespace

void svg_path_number(std::string& out, float v) { append_coordinate(out, v); }

void svg_path_move_to(SvgPathWriter w, float x, float y) { command(w, 'M', {x, y}); }
void svg_path_line_to(SvgPathWriter w, float x, float y) { command(w, 'L', {x, y}); }
void svg_path_quad_to(SvgPathWriter w, float cx, float cy, float x, float y) { command(w, 'Q', {cx, cy, x, y}); }
void svg_path_curve_to(SvgPathWriter w, float c1x, float c1y, float c2x, float c2y, float x, float y) {
  command(w, 'C', {c1x, c1y, c2x, c2y, x, y});
}
void svg_path_close(SvgPathWriter w) { command(w, 'Z', {}); }

}  // namespace setmark
