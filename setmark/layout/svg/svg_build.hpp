// The parsed XML tree of an SVG document to its drawing.
#pragma once
#include <expected>
#include <string>

#include "layout/svg/svg_tree.hpp"
#include "library/loading/xml_reader.hpp"

namespace setmark::svg {

inline constexpr std::size_t kMaxElements = 1u << 20;

std::expected<Drawing, std::string> build_drawing(const XmlNode& document);

}  // namespace setmark::svg
