// The drawing tree an SVG document simplifies to: nested groups with a transform, an
// opacity and a clip, holding filled and stroked paths in user units. Paints are resolved
// to plain colours; everything that styles, references or sizes is gone.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace setmark::svg {

// (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
// Applies `second` after `first`.
Matrix matrix_then(const Matrix& first, const Matrix& second);
bool matrix_is_identity(const Matrix& m);

struct Point {
  double x = 0, y = 0;
};
Point matrix_apply(const Matrix& m, Point p);

struct Segment {
  enum class Kind : std::uint8_t { Move, Line, Cubic, Close };
  Kind kind = Kind::Move;
  Point c1, c2, to;
};
struct PathData {
  std::vector<Segment> segments;
};
PathData path_transformed(const PathData& p, const Matrix& m);
// The bounding box of the points and control points: x0, y0, x1, y1; none when empty.
std::optional<std::array<double, 4>> path_bounds(const PathData& p);

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;  // sRGB, 0..1
};

enum class Rule : std::uint8_t { NonZero, EvenOdd };
enum class Cap : std::uint8_t { Butt, Round, Square };
enum class Join : std::uint8_t { Miter, Round, Bevel };

struct StrokeStyle {
  Rgba color;
  double width = 1;
  Cap cap = Cap::Butt;
  Join join = Join::Miter;
  double miter_limit = 4;
  std::vector<double> dashes;  // empty: solid
  double dash_offset = 0;
};

struct DrawPath {
  PathData path;
  std::optional<Rgba> fill;
  Rule fill_rule = Rule::NonZero;
  std::optional<StrokeStyle> stroke;
};

struct DrawNode;
struct DrawGroup {
  Matrix transform;
  double opacity = 1;
  std::optional<PathData> clip;  // in the group's coordinates, after its transform
  std::vector<DrawNode> children;
};
struct DrawNode {
  std::optional<DrawPath> path;  // set for a path, else the group is the node
  DrawGroup group;
};

struct Drawing {
  double width = 100, height = 100;  // user units
  DrawGroup root;                    // in the document's user space (0, 0)-(width, height)
};

}  // namespace setmark::svg
