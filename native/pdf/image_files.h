// Ornament artwork sent as Base64: strict decoding and the kind of image it holds.
#pragma once

#include <cstdint>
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

}  // namespace proselane::pdf
