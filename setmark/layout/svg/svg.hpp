// Our SVG converter: an SVG document (plain or gzip-compressed) simplified to a drawing
// tree, and the drawing as frame items. File and URL references are never followed.
#pragma once
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "layout/svg/svg_tree.hpp"
#include "library/layout/frame.hpp"

namespace setmark {

// Caps against decompression bombs and runaway documents.
inline constexpr std::size_t kSvgMaxBytes = 64u << 20;  // decompressed text

// The document's drawing, or the message.
std::expected<svg::Drawing, std::string> svg_parse(std::string_view data);
// The same, parsed once per distinct data for the whole process (failures too).
std::expected<std::shared_ptr<const svg::Drawing>, std::string> svg_parse_shared(std::string_view data);

// Makes the frame image of an embedded raster image; null leaves it out.
using SvgImageMaker = std::function<std::shared_ptr<const FrameImage>(const svg::DrawImage&)>;

// The drawing as a frame of the given size: one group that maps the document's user
// space onto the frame and clips to it. Embedded images are drawn only with a maker.
Frame svg_frame(const svg::Drawing& drawing, Size size, const SvgImageMaker* images = nullptr);

}  // namespace setmark
