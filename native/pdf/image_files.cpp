#include "pdf/image_files.h"

#include <fmt/format.h>

namespace proselane::pdf {
namespace {

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool starts_with(const ByteVec& b, std::string_view prefix) {
  if (b.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (b[i] != static_cast<std::uint8_t>(prefix[i])) return false;
  return true;
}

}  // namespace

std::optional<ByteVec> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  ByteVec out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=') {
        // Padding only at the end of the last group, and at most two.
        if (!last || k < 2) return std::nullopt;
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;
      v[k] = base64_value(c);
      if (v[k] < 0) return std::nullopt;
    }
    std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) |
                      std::uint32_t(v[3]);
    if (pad == 2 && (v[1] & 0x0F)) return std::nullopt;
    if (pad == 1 && (v[2] & 0x03)) return std::nullopt;
    out.push_back(std::uint8_t(n >> 16));
    if (pad < 2) out.push_back(std::uint8_t(n >> 8));
    if (pad < 1) out.push_back(std::uint8_t(n));
  }
  return out;
}

std::string_view sniff_image_extension(const ByteVec& b) {
  if (b.size() < 3) return "png";
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return "png";
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "jpg";
  if (starts_with(b, "GIF")) return "gif";
  if (b.size() >= 13 && starts_with(b, "RIFF") && b[8] == 'W' && b[9] == 'E' && b[10] == 'B' && b[11] == 'P')
    return "webp";
  if (starts_with(b, "<svg")) return "svg";
  if (starts_with(b, "<?xml")) return "svg";
  return "png";
}

std::unordered_map<std::string, ByteVec> prepare_ornament_images(OrnamentLibrary& library) {
  std::unordered_map<std::string, ByteVec> files;
  files.reserve(library.size());
  for (auto& [id, ornament] : library) {
    if (!ornament.imageData) continue;
    auto bytes = decode_base64_strict(*ornament.imageData);
    if (!bytes) continue;
    std::string ext(sniff_image_extension(*bytes));
    ornament.imageExt = ext;
    files.insert_or_assign(fmt::format("ornament-{}.{}", id, ext), std::move(*bytes));
  }
  return files;
}

}  // namespace proselane::pdf
