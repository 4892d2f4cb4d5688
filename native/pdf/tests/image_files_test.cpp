#include <gtest/gtest.h>

#include "pdf/image_files.h"

namespace proselane::pdf {
namespace {

ByteVec bytes(std::initializer_list<int> b) {
  ByteVec v;
  for (int x : b) v.push_back(std::uint8_t(x));
  return v;
}
ByteVec text_bytes(std::string_view s) { return ByteVec(s.begin(), s.end()); }

TEST(Base64, StrictDecoding) {
  EXPECT_EQ(decode_base64_strict("").value(), ByteVec{});
  EXPECT_EQ(decode_base64_strict("TWFu").value(), text_bytes("Man"));
  EXPECT_EQ(decode_base64_strict("TWE=").value(), text_bytes("Ma"));
  EXPECT_EQ(decode_base64_strict("TQ==").value(), text_bytes("M"));
  EXPECT_EQ(decode_base64_strict("+/+/").value(), bytes({0xFB, 0xFF, 0xBF}));
  const char* bad[] = {"TQ",        "TWE",      "TW\nFu",  " TWFu", "TQ=",   "T===", "TQ==TWFu", "TWFu====",
                       "-_-_",      "TR==",     "TWF=",    "data:image/png;base64,TWFu", "TW=u"};
  for (const char* b : bad) EXPECT_FALSE(decode_base64_strict(b)) << b;
}

TEST(Base64, SniffTable) {
  struct Case {
    ByteVec data;
    std::string_view ext;
  };
  ByteVec riff12 = text_bytes("RIFF\0\0\0\0WEBP");
  riff12.resize(12);
  riff12[8] = 'W', riff12[9] = 'E', riff12[10] = 'B', riff12[11] = 'P';
  ByteVec riff13 = riff12;
  riff13.push_back(0);
  const Case cases[] = {
      {bytes({}), "png"},
      {bytes({0xFF, 0xD8}), "png"},
      {bytes({0xFF, 0xD8, 0xFF}), "jpg"},
      {bytes({0x89, 0x50, 0x4E, 0x47}), "png"},
      {text_bytes("GIF89a"), "gif"},
      {riff12, "png"},
      {riff13, "webp"},
      {text_bytes("<svg xmlns=\"\"/>"), "svg"},
      {text_bytes("<?xml version"), "svg"},
      {text_bytes(" <svg/>"), "png"},
      {text_bytes("\xEF\xBB\xBF<svg/>"), "png"},
      {text_bytes("<!-- c --><svg/>"), "png"},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_image_extension(c.data), c.ext);
}

TEST(Base64, OrnamentImagesTakeTheSniffedExtension) {
  OrnamentLibrary lib;
  lib["png"] = OrnamentData{"image", "a.jpeg", "", std::nullopt, "iVBORw==", "jpeg"};  // 89 50 4E 47
  lib["svg"] = OrnamentData{"svg", "", "*", std::nullopt, "PHN2Zz48L3N2Zz4=", std::nullopt};
  lib["bad"] = OrnamentData{"svg", "", "*", std::nullopt, "PHN2Zz48L3N2Zz4", "svg"};
  lib["empty"] = OrnamentData{"image", "", "", std::nullopt, "", std::nullopt};
  lib["text"] = OrnamentData{"unicode", "x", "x", std::nullopt, std::nullopt, std::nullopt};
  auto files = prepare_ornament_images(lib);
  EXPECT_EQ(lib["png"].imageExt, "png");
  EXPECT_EQ(lib["svg"].imageExt, "svg");
  EXPECT_EQ(lib["bad"].imageExt, "svg");
  EXPECT_EQ(lib["empty"].imageExt, "png");
  EXPECT_FALSE(lib["text"].imageExt);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.at("ornament-png.png"), bytes({0x89, 0x50, 0x4E, 0x47}));
  EXPECT_EQ(files.at("ornament-svg.svg"), text_bytes("<svg></svg>"));
  EXPECT_TRUE(files.at("ornament-empty.png").empty());
}

}  // namespace
}  // namespace proselane::pdf
