// Colour glyphs as frames: a glyph that a font draws as a bitmap, as COLR paints or as an
// SVG document becomes a one-em frame with one image in it (or a box when none of these
// works), for writers that cannot put such glyphs into a font program.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "library/foundations/font.hpp"
#include "library/layout/frame.hpp"

namespace setmark {

struct ColorGlyphFrame {
  // One em square in font units times 127 (one font unit is one point), y down, the
  // baseline on the bottom edge.
  Frame frame;
  bool fallback = false;  // the box was drawn
};

// Whether the glyph is drawn from its outline (a font program can hold it); false for a
// face without glyf or CFF outlines and for glyphs with a PNG bitmap, COLR paints or an
// SVG document.
bool glyph_drawn_as_outline(const Font& font, std::uint16_t glyph);

// The glyph's frame, computed once per font and glyph for the process.
ColorGlyphFrame color_glyph_to_svg(const Font& font, std::uint16_t glyph);

// The box x0, y0, x1, y1 of what an SVG document draws, in its root's user space; none
// when it draws nothing or does not convert. The SVG converter lies above this library:
// its users install it before the first glyph. Without it, an SVG-table glyph's box is
// its view box.
using SvgDrawingBoundsFn = std::optional<std::array<double, 4>> (*)(std::string_view svg);
void set_svg_drawing_bounds(SvgDrawingBoundsFn fn);

// The image of a colour glyph that is drawn from an SVG document (COLR paints written as
// SVG, or an SVG-table document in its wrapper); the raster pixels of a bitmap glyph
// otherwise.
class ColorGlyphImage final : public FrameImage {
 public:
  ColorGlyphImage(u128 key, std::string svg) : key_(key), svg_(std::move(svg)) {}
  ColorGlyphImage(u128 key, RasterPixels pixels) : key_(key), pixels_(std::move(pixels)) {}
  std::string debug_text() const override { return pixels_ ? "ColorGlyphBitmap" : "ColorGlyphSvg"; }
  u128 hash128() const override { return key_; }
  const RasterPixels* raster() const override { return pixels_ ? &*pixels_ : nullptr; }
  // The SVG document; empty for a bitmap.
  const std::string& svg_text() const { return svg_; }

 private:
  u128 key_;
  std::string svg_;
  std::optional<RasterPixels> pixels_;
};

// What a COLR glyph's paints become: an SVG document written as the traversal goes.
class ColorGlyphPainter {
 public:
  using Matrix = std::array<float, 6>;  // a b c d e f
  struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
  };
  struct Stop {
    float offset = 0;
    Rgba color;
  };
  enum class Extend : std::uint8_t { Pad, Repeat, Reflect };

  // The document's root and its flipping group for the head table's box.
  ColorGlyphPainter(std::int16_t x_min, std::int16_t y_min, std::int16_t x_max, std::int16_t y_max);

  // The path data of the next outline ("M x y L x y ... Z"), taken as the current path.
  void outline(std::string path_data);
  void paint_solid(Rgba color);
  void paint_linear(float x0, float y0, float x1, float y1, Extend extend, const std::vector<Stop>& stops);
  void paint_radial(float x0, float y0, float r0, float x1, float y1, float r1, Extend extend,
                    const std::vector<Stop>& stops);
  void paint_sweep() {}
  void push_clip();
  void push_clip_box(float x0, float y0, float x1, float y1);
  void pop_clip() { close(); }
  void push_layer(std::uint8_t composite_mode);
  void pop_layer() { close(); }
  void push_transform(const Matrix& t);
  void pop_transform();

  // The document with every open element closed.
  std::string finish();

 private:
  void open(std::string_view name);
  void attr(std::string_view name, std::string_view value);
  void close();
  void end_start_tag();
  void path_element(std::string_view fill);
  void gradient_stops(Extend extend, const std::vector<Stop>& stops, const Matrix& transform);
  std::pair<std::string, Matrix> open_gradient(const char* element, const char* prefix);

  std::string out_;
  std::vector<std::string> open_;
  bool in_start_tag_ = false;
  std::string path_;
  unsigned gradients_ = 1, clips_ = 1;
  std::vector<Matrix> stack_;
  Matrix current_{1, 0, 0, 1, 0, 0};
  Matrix path_transform_{1, 0, 0, 1, 0, 0};
};

// The shortest decimal form of a float that reads back to the same float.
std::string svg_float(float v);

// An SVG-table document's text with the root's "viewBox" and "width" blanked out and its
// "height" removed, so a wrapper can size it.
std::string svg_glyph_root_stripped(std::string_view text);

}  // namespace setmark
