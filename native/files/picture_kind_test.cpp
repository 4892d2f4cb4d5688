#include "files/picture_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace proselane::files {
namespace {

TEST(PictureKind, ByTheFirstBytes) {
  struct Case {
    std::string bytes;
    const char* kind;  // nullptr: no picture
  } cases[] = {
      {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "png"},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF", "jpg"},
      {"GIF89a\x01\0\x01\0", "gif"},
      {"RIFF\x24\x01\x02\x03WEBPVP8 ", "webp"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "svg"},
      {"\xEF\xBB\xBF  \n<?xml version=\"1.0\"?>\n<!-- drawn -->\n<svg/>", "svg"},
      {"<?xml version=\"1.0\"?><project/>", nullptr},
      {"-----BEGIN OPENSSH PRIVATE KEY-----", nullptr},
      {"PNG", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto kind = picture_kind(c.bytes);
    if (c.kind) EXPECT_EQ(kind, std::optional<std::string_view>(c.kind)) << c.bytes;
    else EXPECT_FALSE(kind) << c.bytes;
  }
}

TEST(PictureKind, ByTheName) {
  for (const char* yes : {"map.png", "/home/a/Map.JPG", "x.jpeg", "a.gif", "b.webp", "images/c.svg"})
    EXPECT_TRUE(has_picture_extension(yes)) << yes;
  for (const char* no : {"id_rsa", ".png", "notes.md", "png", "pictures.png/readme", "a.png.txt"})
    EXPECT_FALSE(has_picture_extension(no)) << no;
}

}  // namespace
}  // namespace proselane::files
