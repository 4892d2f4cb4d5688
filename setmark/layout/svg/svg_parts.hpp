// The converter's inner steps, shared between its files and tests: value syntax
// (numbers, lengths, colours, transforms, path data) and the style sheet.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/svg/svg_tree.hpp"

namespace setmark::svg {

// A cursor over attribute text: numbers with optional comma-whitespace separators.
struct Scanner {
  std::string_view s;
  std::size_t i = 0;
  void skip_space();
  void skip_separator();  // whitespace with at most one comma
  bool done();
  std::optional<double> number();
  std::optional<bool> flag();  // an arc flag: a single 0 or 1
};

std::vector<double> number_list(std::string_view s);

// A length in user units; `percent_of` is the reference for percentages, `font_size` for em.
std::optional<double> parse_length(std::string_view s, double percent_of, double font_size = 16);

std::optional<Rgba> parse_color(std::string_view s);

// A transform list; none when malformed (the attribute is then ignored).
std::optional<Matrix> parse_transform(std::string_view s);

// Path data up to its first error.
PathData parse_path_data(std::string_view d);

// Cubic curves for an elliptical arc from `from` to `to`, appended to `out`.
void arc_to_cubics(Point from, double rx, double ry, double x_axis_rotation_deg, bool large_arc, bool sweep,
                   Point to, std::vector<Segment>& out);

// One rule of a style sheet, a simple selector (type, class, id, or type with class or
// id, or '*') with its declarations.
struct CssRule {
  std::string type;  // empty: any
  std::string cls;
  std::string id;
  int specificity = 0;
  std::size_t order = 0;
  std::vector<std::pair<std::string, std::string>> declarations;
};
// Rules of the sheet; compound or combined selectors are dropped.
void parse_style_sheet(std::string_view text, std::vector<CssRule>& out);
// "fill: red; stroke: blue" as name-value pairs.
std::vector<std::pair<std::string, std::string>> parse_declarations(std::string_view text);

std::string_view trim(std::string_view s);

// The tight bounding box of a path's geometry (curves at their extremes, not their
// control points): x0, y0, x1, y1; none when empty.
std::optional<std::array<double, 4>> path_extent(const PathData& p);

// The bytes of a data URL (base64 or percent-encoded); none for any other reference, for
// malformed data or when the bytes would exceed `limit`.
std::optional<std::string> data_url_bytes(std::string_view url, std::size_t limit);

}  // namespace setmark::svg
