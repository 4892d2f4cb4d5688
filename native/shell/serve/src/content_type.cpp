/*
 * Finds a content type from the first bytes of a body, from the path's extension, or from both.
 * Signatures are tried in a fixed order with the text checks last, and the first hit wins. The
 * returned views point to string literals or are empty, so they outlive the arguments.
 */
#include "hostkit/serve/content_type.h"

#include <array>
#include <utility>

namespace hostkit::serve {
namespace {

using namespace std::string_view_literals;

// The size is tested first because substr throws when the offset lies past the end; a body that is
// too short just does not match.
bool at(std::string_view bytes, std::size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

// Changes ASCII letters only, whatever the locale; 32 is the distance from 'A' to 'a'.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool starts_with_icase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Beginnings of an HTML document, each followed by a space or ">".
constexpr std::array kHtmlStarts{
    "<!doctype html"sv, "<html"sv, "<head"sv, "<script"sv, "<iframe"sv, "<h1"sv, "<div"sv,
    "<font"sv,          "<table"sv, "<a"sv,   "<style"sv,  "<title"sv,  "<b"sv,  "<body"sv,
    "<br"sv,            "<p"sv,    "<!--"sv,
};

std::string_view sniff_text(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && is_space(bytes[i])) ++i;
  std::string_view text = bytes.substr(i);
  for (std::string_view start : kHtmlStarts) {
    // The character after the start must end the tag name: "<body>" does not match "<b", since an
    // "o" follows, and hits its own entry instead. A start that ends the text is no match.
    if (starts_with_icase(text, start) && text.size() > start.size() &&
        (text[start.size()] == ' ' || text[start.size()] == '>')) {
      return "text/html";
    }
  }
  if (text.starts_with("<?xml")) return "text/xml";
  // Tested on the untrimmed bytes, as "#!" counts only at the very beginning.
  if (bytes.starts_with("#!")) return "text/x-shellscript";
  return {};
}

std::string_view sniff_mp4_family(std::string_view bytes) {
  // The brand is the four bytes after the box size and "ftyp". With fewer than 12 bytes it is
  // empty, and the answer is video/mp4.
  std::string_view brand = bytes.size() >= 12 ? bytes.substr(8, 4) : std::string_view{};
  if (brand == "avif" || brand == "avis") return "image/avif";
  if (brand == "heic" || brand == "heix" || brand == "mif1") return "image/heif";
  if (brand == "M4A ") return "audio/mp4";
  return "video/mp4";
}

}  // namespace

std::string_view sniff_content_type(std::string_view b) {
  if (at(b, 0, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (at(b, 0, "\xFF\xD8\xFF")) return "image/jpeg";
  if (at(b, 0, "GIF87a") || at(b, 0, "GIF89a")) return "image/gif";
  // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped.
  if (at(b, 0, "RIFF") && at(b, 8, "WEBP")) return "image/webp";
  if (at(b, 0, "RIFF") && at(b, 8, "WAVE")) return "audio/wav";
  // The sv suffix keeps the length. As a plain C string this would end at its leading zero byte,
  // be empty and match every body.
  if (at(b, 0, "\0asm"sv)) return "application/wasm";
  if (at(b, 0, "%PDF-")) return "application/pdf";
  if (at(b, 0, "PK\x03\x04") || at(b, 0, "PK\x05\x06") || at(b, 0, "PK\x07\x08")) {
    return "application/zip";
  }
  if (at(b, 0, "\x1F\x8B\x08")) return "application/gzip";
  if (at(b, 0, "wOFF")) return "font/woff";
  if (at(b, 0, "wOF2")) return "font/woff2";
  if (at(b, 0, "\0\1\0\0\0"sv)) return "font/ttf";
  if (at(b, 0, "OTTO")) return "font/otf";
  if (at(b, 0, "\0\0\1\0"sv)) return "image/vnd.microsoft.icon";
  if (at(b, 4, "ftyp")) return sniff_mp4_family(b);
  if (at(b, 0, "\x1A\x45\xDF\xA3")) return "video/webm";
  if (at(b, 0, "ID3")) return "audio/mpeg";
  if (at(b, 0, "OggS")) return "audio/ogg";
  if (at(b, 0, "fLaC")) return "audio/flac";
  // Ends the search before sniff_text, so a page that starts with this mark gets its type from the
  // extension.
  if (at(b, 0, "\xEF\xBB\xBF")) return "text/plain";  // a byte-order mark: some text
  return sniff_text(b);
}

std::string_view content_type_for_extension(std::string_view path) {
  // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  std::string_view name = path.substr(path.rfind('/') + 1);
  std::size_t dot = name.rfind('.');
  // A dot in first place marks a hidden name: ".json" has no extension and becomes text/html.
  std::string_view ext = (dot == std::string_view::npos || dot == 0) ? std::string_view{}
                                                                      : name.substr(dot + 1);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  }};
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "text/html";
}

std::string_view content_type_for(std::string_view path, std::string_view bytes) {
  // An SVG that begins with "<?xml" would be sniffed as text/xml, so its extension decides.
  if (!path.ends_with(".svg")) {
    std::string_view sniffed = sniff_content_type(bytes);
    if (!sniffed.empty() && sniffed != "text/plain") return sniffed;
  }
  return content_type_for_extension(path);
}

}  // namespace hostkit::serve
