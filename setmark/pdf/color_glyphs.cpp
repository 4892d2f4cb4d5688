// Glyphs that fonts draw as pictures, through the text library's colour-glyph frames:
// bitmaps stay images, SVG documents (COLR paints, SVG-table glyphs) become drawings.
#include "layout/svg/svg.hpp"
#include "library/text/color_glyph.hpp"
#include "pdf/export_parts.hpp"

namespace setmark::pdf {

namespace {

// SVG-table glyphs take their boxes from their drawings.
void install_svg_bounds() {
  static const bool installed = (set_svg_drawing_bounds(&svg_text_drawing_bounds), true);
  (void)installed;
}

}  // namespace

GlyphDrawing glyph_drawing(const Font& font, std::uint16_t glyph) {
  if (glyph_drawn_as_outline(font, glyph)) return GlyphDrawing::Outline;
  install_svg_bounds();
  const ColorGlyphFrame& drawn = color_glyph_to_svg(font, glyph);
  for (const FrameEntry& e : frame_entries(drawn.frame))
    if (auto* image = frame_node_if<ImageItem>(&e.node); image && !image->image->raster()) return GlyphDrawing::Layers;
  return GlyphDrawing::Bitmap;
}

ColorGlyphDrawing color_glyph_frame(const Font& font, std::uint16_t glyph) {
  install_svg_bounds();
  ColorGlyphFrame drawn = color_glyph_to_svg(font, glyph);
  // A glyph without any picture (the space of a bitmap font) is drawn as nothing, which is
  // what it is: only the fallback box stands in for a picture.
  ColorGlyphDrawing out{frame_soft(drawn.frame.size), drawn.fallback};
  for (const FrameEntry& e : frame_entries(drawn.frame)) {
    const auto* item = frame_node_if<ImageItem>(&e.node);
    const auto* svg = item ? dynamic_cast<const ColorGlyphImage*>(item->image.get()) : nullptr;
    if (!svg || svg->svg_text().empty()) {
      frame_push(out.frame, e.point, e.node);
      continue;
    }
    auto drawing = svg_parse_shared(svg->svg_text());
    if (!drawing) {
      out.placeholder = true;
      continue;
    }
    frame_push_frame(out.frame, e.point, svg_frame(**drawing, item->size));
  }
  return out;
}

}  // namespace setmark::pdf
