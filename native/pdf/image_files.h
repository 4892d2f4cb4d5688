// Image files of the book: ornament artwork sent as Base64 and pictures placed in the text,
// read from the project folder.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/book_data.h"

namespace proselane::pdf {

using ByteVec = std::vector<std::uint8_t>;

// Standard Base64 (RFC 4648 alphabet, "=" padding required, no other characters, zero
// unused low bits); nothing when the text is not exactly that.
std::optional<ByteVec> decode_base64_strict(std::string_view text);

// "png", "jpg", "gif", "webp" or "svg", from the leading bytes.
std::string_view sniff_image_extension(const ByteVec& bytes);

// Decodes every ornament's imageData, sets its imageExt to the sniffed kind and returns the
// files by name ("ornament-{id}.{ext}"). Ornaments whose data does not decode are left alone.
std::unordered_map<std::string, ByteVec> prepare_ornament_images(OrnamentLibrary& library);

// "png", "jpg", "gif", "webp" or "svg" from the leading bytes; nothing for any other data.
std::optional<std::string_view> image_kind(const ByteVec& bytes);

// The marker the text converter writes for a picture; `src` and `alt` as string literals.
std::string content_image_marker(std::string_view src, std::optional<std::string_view> alt);

// A picture placed in the text, as its address names it: the bytes of a project file, or why
// it is left out.
struct ContentImageRead {
  std::string shown;  // the file in the author's words: project-relative where it can be
  std::expected<ByteVec, std::string> bytes;
};
// `src` is a project-relative path, "asset://localhost/" + the URL-encoded absolute path, or a
// "data:image/…;base64," address.
// Only regular files inside the project folder (after resolving "..", symlinks) are read, and
// only pictures the typesetter can use are taken: not one of too many pixels ("too many
// pixels"), an SVG declaring entities of other files ("refers to other files"), or one that does
// not decode ("damaged").
ContentImageRead read_content_image(const OptText& project, std::string_view src);

// The warning for a picture that is left out: «image "assets/a.png" is left out: not found».
std::string content_image_warning(std::string_view shown, std::string_view why);

// Replaces every picture marker of the markup by a centred image of the file it names, added
// to `files` as "content-image-{n}.{ext}"; a picture that cannot be read is left out with one
// warning.
std::string resolve_content_images(std::string markup, const OptText& project,
                                   std::unordered_map<std::string, ByteVec>& files,
                                   std::vector<std::string>& warnings);

}  // namespace proselane::pdf
