// Our SVG converter: an SVG document (plain or gzip-compressed) simplified to a drawing
// tree, and the drawing as frame items. File and URL references are never followed.
#pragma once
#include <array>
#include <expected>
#include <functional>
#include <span>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

#include "layout/svg/svg_tree.hpp"
#include "library/foundations/font.hpp"
#include "library/layout/frame.hpp"

namespace setmark {

// Caps against decompression bombs and runaway documents.
inline constexpr std::size_t kSvgMaxBytes = 64u << 20;  // decompressed text

// The document's drawing, or the message.
std::expected<svg::Drawing, std::string> svg_parse(std::string_view data);
// The same, parsed once per distinct data for the whole process (failures too).
std::expected<std::shared_ptr<const svg::Drawing>, std::string> svg_parse_shared(std::string_view data);

// The box x0, y0, x1, y1 of what the drawing paints, strokes included, in the user space
// of its root element (inside the root's view box); none when it paints nothing.
std::optional<std::array<double, 4>> svg_drawing_bounds(const svg::Drawing& drawing);
// The same for a document's text; none also when it does not convert.
std::optional<std::array<double, 4>> svg_text_drawing_bounds(std::string_view data);

// What drawing a document needs of its host: the frame images of embedded raster images,
// and the faces of its text (by lower-cased family name and variant) with the document's
// own families after the SVG's. Without a part, images or text are left out.
using SvgImageMaker = std::function<std::shared_ptr<const FrameImage>(const svg::DrawImage&)>;
using SvgFontSelect = std::function<std::optional<Font>(std::string_view family, const FaceVariant& variant)>;
// A face covering the text's first character, resembling `like` when given.
using SvgFallbackSelect =
    std::function<std::optional<Font>(std::string_view text, const Font* like, const FaceVariant& variant)>;
struct SvgHosts {
  SvgImageMaker images;
  SvgFontSelect select_font;
  SvgFallbackSelect fallback_font;  // none: no fallback
  std::vector<std::string> document_families;
};

// The face for SVG text: the SVG's families in order, generic keywords skipped, then the
// document's; each name lower-cased; the first family that gives a face wins.
std::optional<Font> svg_font_from_families(std::span<const std::string> svg_families,
                                           std::span<const std::string> document_families,
                                           const FaceVariant& variant, const SvgFontSelect& select);

// The drawing as a frame of the given size: one group that maps the document's user
// space onto the frame and clips to it.
Frame svg_frame(const svg::Drawing& drawing, Size size, const SvgHosts* hosts = nullptr);

}  // namespace setmark
