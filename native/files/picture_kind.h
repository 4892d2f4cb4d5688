// Whether a file is a picture, by its name and by its first bytes: PNG, JPEG, GIF, WebP or SVG.
// The pictures a manuscript names are read for its import only when both say so.
#pragma once

#include <optional>
#include <string_view>

namespace proselane::files {

// "png", "jpg", "gif", "webp" or "svg" for the kind the bytes hold; nothing for anything else.
std::optional<std::string_view> picture_kind(std::string_view bytes);

// Whether the name ends in .png, .jpg, .jpeg, .gif, .webp or .svg (letter case ignored).
bool has_picture_extension(std::string_view name);

}  // namespace proselane::files
