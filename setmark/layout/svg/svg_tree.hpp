// The drawing tree an SVG document simplifies to: nested groups with a transform, an
// opacity, a clip and a mask, holding filled and stroked paths and embedded raster images in user
// units. Paints are resolved to colours and gradients; everything that styles, references
// or sizes is gone.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

struct GradientPaint;
struct StrokeStyle {
  Rgba color;  // with a gradient: its mean colour
  double width = 1;
  Cap cap = Cap::Butt;
  Join join = Join::Miter;
  double miter_limit = 4;
  std::vector<double> dashes;  // empty: solid
  double dash_offset = 0;
  std::shared_ptr<const GradientPaint> gradient;
};

// A linear or radial gradient in its own coordinates, which `to_user` maps into the user
// space of the path it paints (object bounding box and gradient transform folded in).
// The stops carry the paint's opacity; `mean` is their average colour.
struct GradientPaint {
  enum class Kind : std::uint8_t { Linear, Radial };
  enum class Spread : std::uint8_t { Pad, Reflect, Repeat };
  Kind kind = Kind::Linear;
  Spread spread = Spread::Pad;
  std::vector<std::pair<double, Rgba>> stops;  // offsets ascending in [0, 1]
  Matrix to_user;
  double x1 = 0, y1 = 0, x2 = 1, y2 = 0;                 // linear
  double cx = 0.5, cy = 0.5, r = 0.5, fx = 0.5, fy = 0.5, fr = 0;  // radial
};

struct DrawPath {
  PathData path;
  std::optional<Rgba> fill;  // with a gradient: its mean colour
  std::optional<GradientPaint> fill_gradient;
  Rule fill_rule = Rule::NonZero;
  std::optional<StrokeStyle> stroke;
};

// An embedded raster image (PNG, JPEG, GIF or WebP data), drawn into the rectangle
// (x, y, width, height) of user space; `clip`, when set, is the viewport it is cut to.
struct DrawImage {
  std::string data;
  enum class Codec : std::uint8_t { Png, Jpeg, Gif, Rgba8 };  // WebP arrives decoded, as raw RGBA
  Codec codec = Codec::Png;
  std::uint32_t pixel_width = 0, pixel_height = 0;
  double x = 0, y = 0, width = 0, height = 0;
  std::optional<PathData> clip;
  double opacity = 1;
};

// A piece of text in one style and placement: a text node of a text or tspan element, cut
// where a character has a position of its own (the x, y, dx, dy and rotate lists assign
// them character by character). A piece with an x or y starts a new chunk there; dx and dy
// move the pen before it. Anchors align chunks.
struct TextPiece {
  std::string text;
  std::optional<double> x, y;
  double dx = 0, dy = 0;
  double rotate = 0;  // degrees, each glyph about its own origin
  double letter_spacing = 0, word_spacing = 0;  // user units after each character, each space
  // On a text path: the path in the text's user space. The first piece of a text path
  // starts a chunk at the start offset along it (a fraction of its length when `percent`).
  std::shared_ptr<const PathData> path;
  bool path_begins = false;
  double path_start = 0;
  bool path_start_percent = false;
  std::vector<std::string> families;  // as written, generic keywords included
  std::uint16_t weight = 400;
  std::uint8_t style = 0;   // 0 normal, 1 italic, 2 oblique
  std::uint16_t stretch = 1000;
  double size = 12;
  std::uint8_t anchor = 0;  // 0 start, 1 middle, 2 end
  std::optional<Rgba> fill;
  std::optional<StrokeStyle> stroke;
};
struct DrawText {
  std::vector<TextPiece> pieces;
};

struct DrawNode;
struct DrawGroup {
  Matrix transform;
  double opacity = 1;
  std::optional<PathData> clip;  // in the group's coordinates, after its transform
  Rule clip_rule = Rule::NonZero;
  std::vector<DrawNode> children;
  // A mask in the group's coordinates, like the clip: the content shows as far as the
  // mask's drawing is light times its alpha, or, for an alpha mask, as its alpha.
  std::shared_ptr<const DrawGroup> mask;
  bool mask_alpha = false;
};
struct DrawNode {
  std::optional<DrawPath> path;  // set for a path, else the group is the node
  DrawGroup group;
  std::optional<DrawImage> image;  // set for an image (then path is empty)
  std::optional<DrawText> text;    // set for a text element
};

// The tight box of the geometry a group paints (paths and images; clips and text left out,
// strokes too unless `strokes`, then grown by as far as they may reach), through its
// transform and then `m`: x0, y0, x1, y1; none when it paints nothing.
std::optional<std::array<double, 4>> group_bounds(const DrawGroup& g, const Matrix& m, bool strokes = false);
// The same for nodes under the transform `m`.
std::optional<std::array<double, 4>> nodes_bounds(const std::vector<DrawNode>& nodes, const Matrix& m,
                                                  bool strokes = false);

struct Drawing {
  double width = 100, height = 100;  // user units
  DrawGroup root;                    // in the document's user space (0, 0)-(width, height)
  // An image element embeds data that is no image we know (it draws nothing).
  bool unknown_image = false;
};

}  // namespace setmark::svg
