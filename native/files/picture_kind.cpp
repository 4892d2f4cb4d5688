#include "files/picture_kind.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace proselane::files {
namespace {

bool starts(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// An SVG document: after a byte-order mark and white space, "<svg", or an XML declaration,
// comment or document type with "<svg" in the first 4 KB.
bool is_svg(std::string_view bytes) {
  if (starts(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front()))) bytes.remove_prefix(1);
  if (starts(bytes, "<svg")) return true;
  if (!starts(bytes, "<?xml") && !starts(bytes, "<!--") && !starts(bytes, "<!DOCTYPE")) return false;
  return bytes.substr(0, 4096).find("<svg") != std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> picture_kind(std::string_view b) {
  if (starts(b, "\x89PNG\r\n\x1A\n")) return "png";
  if (starts(b, "\xFF\xD8\xFF")) return "jpg";
  if (starts(b, "GIF87a") || starts(b, "GIF89a")) return "gif";
  if (b.size() >= 12 && starts(b, "RIFF") && b.substr(8, 4) == "WEBP") return "webp";
  if (is_svg(b)) return "svg";
  return std::nullopt;
}

bool has_picture_extension(std::string_view name) {
  const auto slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (std::string_view e : {"png", "jpg", "jpeg", "gif", "webp", "svg"})
    if (ext == e) return true;
  return false;
}

}  // namespace proselane::files
