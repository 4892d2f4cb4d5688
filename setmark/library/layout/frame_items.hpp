// What a frame holds besides nested groups and text runs: drawn shapes, images, link
// areas and introspection tags.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "library/foundations/locator.hpp"
#include "library/foundations/value.hpp"
#include "library/layout/curve_path.hpp"
#include "library/layout/fixed_stroke.hpp"

namespace setmark {

enum class FillRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };

// A straight line from the item's point to `to` (relative to it).
struct ShapeLine {
  AbsPoint to;
};
struct ShapeRect {
  Size size;
};
using ShapeGeometry = std::variant<ShapeLine, ShapeRect, CurvePath>;

struct Shape {
  ShapeGeometry geometry = ShapeRect{};
  std::optional<Paint> fill;
  FillRule fill_rule = FillRule::NonZero;
  std::optional<FixedStroke> stroke;
};

// The pixels of a raster image as the PDF export embeds them: 8 bits a channel, rows
// from the top; a JPEG source keeps its file bytes so they can be embedded as they are.
struct RasterPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t channels = 3;  // 1 gray, 2 gray and alpha, 3 RGB, 4 RGBA
  std::string data;
  std::optional<std::string> icc_profile;
  bool jpg = false;  // decoded from a JPEG file
};

// A decoded image as frames hold it; the image library supplies the implementation.
class FrameImage {
 public:
  virtual ~FrameImage() = default;
  virtual std::string debug_text() const = 0;
  // The record as a frame's debug text shows it; the dump's text unless the record says more.
  virtual std::string record_debug() const { return debug_text(); }
  virtual u128 hash128() const = 0;
  // The raster pixels, or nothing for an image the export cannot embed.
  virtual const RasterPixels* raster() const { return nullptr; }
  virtual std::optional<std::string> alt_text() const { return std::nullopt; }
  // Whether the image asked to be scaled smoothly (not pixelated, not left to the viewer).
  virtual bool smooth_scaling() const { return false; }
};

// A page number (from 1) and a point on that page.
struct LinkPosition {
  std::uint64_t page = 1;
  AbsPoint point;
};
// Index 0, 1, 2: a URL, a page position, an element's location.
using LinkDestination = std::variant<Str, LinkPosition, Location>;

// Where a located element starts (holding the realized element) and where it ends.
struct Tag {
  enum class Kind : std::uint8_t { Start = 0, End = 1 };
  Kind kind = Kind::Start;
  Content element;    // start tags
  Location location;  // end tags
  u128 key = 0;
  static Tag start(Content element, u128 key) { return Tag{Kind::Start, std::move(element), {}, key}; }
  static Tag end(Location location, u128 key) { return Tag{Kind::End, Content(), location, key}; }
};

bool shape_eq(const Shape& a, const Shape& b);
void hash_shape(const Shape& s, Hasher128& h);
std::string shape_debug(const Shape& s);
std::string shape_geometry_debug(const ShapeGeometry& g);
// A line's end point as a size (either part may be negative), a rectangle's size, a path's
// bounding-box size.
Size geometry_size(const ShapeGeometry& g);

bool link_destination_eq(const LinkDestination& a, const LinkDestination& b);
void hash_link_destination(const LinkDestination& d, Hasher128& h);
std::string link_destination_debug(const LinkDestination& d);

void hash_tag(const Tag& t, Hasher128& h);
// "Start(heading)" or "End".
std::string tag_debug(const Tag& t);

}  // namespace setmark
