/*
 * Pins how content_type_for picks a MIME type from a path and the leading bytes, using one table
 * of path, bytes and expected type. Known signatures beat the extension, .svg beats the
 * signatures, and an unknown or absent extension falls back to text/html.
 */
#include "hostkit/serve/content_type.h"

#include <gtest/gtest.h>

namespace hostkit::serve {
namespace {

using namespace std::string_view_literals;

TEST(ContentType, SignaturesWinOverTheExtensionExceptForSvg) {
  // Rows with NUL bytes need the sv suffix, since a plain literal would end at the first NUL. The
  // near misses matter as much as the hits: "<htmlx" is no html tag, a byte order mark before
  // <html> hides it, "a.CSS" shows that extensions are case-sensitive, and in "dir.css/file" the
  // dot belongs to the folder.
  const struct {
    std::string_view path;
    std::string_view bytes;
    std::string_view type;
  } cases[] = {
      {"a.bin", "\x89PNG\r\n\x1A\nxxxx", "image/png"},
      {"a.js", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"a", "GIF89a...", "image/gif"},
      {"a", "RIFF\0\0\0\0WEBPVP8 "sv, "image/webp"},
      {"a.js", "\0asm\1\0\0\0"sv, "application/wasm"},
      {"a", "%PDF-1.7", "application/pdf"},
      {"a", "PK\x03\x04....", "application/zip"},
      {"a.css", "wOF2....", "font/woff2"},
      {"a", "wOFF....", "font/woff"},
      {"a", "#!/bin/sh\necho", "text/x-shellscript"},
      {"a.json", "<?xml version=\"1.0\"?>", "text/xml"},
      {"notes", "<!doctype html><html>", "text/html"},
      {"notes.js", "  \n<HTML lang=en>", "text/html"},
      {"x.svg", "<!doctype html><html>", "image/svg+xml"},
      {"x.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
      {"a.txt", "\xEF\xBB\xBF<html>", "text/plain"},
      {"a.css", "<htmlx", "text/css"},
      {"a.js", "console.log()", "text/javascript"},
      {"a.mjs", "export {}", "text/javascript"},
      {"a.js.map", "{\"version\":3}", "text/html"},
      {"a.less", "", "text/css"},
      {"a.sass", "", "text/css"},
      {"a.styl", "", "text/css"},
      {"a.csv", "a,b", "text/csv"},
      {"favicon.ico", "xx", "image/vnd.microsoft.icon"},
      {"a.jsonld", "{}", "application/ld+json"},
      {"a.mp4", "xx", "video/mp4"},
      {"a.rtf", "{\\rtf1", "application/rtf"},
      {"a.txt", "hello", "text/plain"},
      {"a.bin", "xx", "application/octet-stream"},
      {"a.woff3", "xx", "text/html"},
      {"assets", "xx", "text/html"},
      {".css", "xx", "text/html"},
      {"dir.css/file", "xx", "text/html"},
      {"a.CSS", "xx", "text/html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type_for(c.path, c.bytes), c.type) << c.path;
  }
}

}  // namespace
}  // namespace hostkit::serve
