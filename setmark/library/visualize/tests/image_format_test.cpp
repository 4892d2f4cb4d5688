// Image formats by name, as raw pixels, and SVG.
#include "library/visualize/image_format.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// Success and failure share one expected column: an accepted value is turned back into its name, a
// refused one gives its message. Matching is case-sensitive, and "svg" is no raster name. A string
// of the wrong content gets the plain listing, while a value of the wrong type also gets ", found
// integer".
TEST(RasterFormatCast, Names) {
  struct Case {
    ScriptValue value;
    std::string result;
  };
  const Case cases[] = {
      {str_value("png"), "png"},
      {str_value("jpg"), "jpg"},
      {str_value("gif"), "gif"},
      {str_value("PNG"), "expected \"png\", \"jpg\", \"gif\", or dictionary"},
      {str_value("svg"), "expected \"png\", \"jpg\", \"gif\", or dictionary"},
      {int_value(3), "expected \"png\", \"jpg\", \"gif\", or dictionary, found integer"},
  };
  for (const Case& c : cases) {
    auto r = cast_raster_format(c.value);
    // Reading the value form as a string works because each accepted row is a name. A raw-pixel
    // format turns into a dictionary and would need show instead.
    std::string got = r ? image_format_to_value(*r).as<Str>().str() : r.error().message.str();
    EXPECT_EQ(got, c.result) << show(c.value);
  }
}

TEST(RasterFormatCast, RawPixels) {
  auto ok = cast_raster_format(dict_value({{"encoding", str_value("rgba8")}, {"width", int_value(4)}, {"height", int_value(2)}}));
  ASSERT_TRUE(ok) << ok.error().message.str();
  EXPECT_EQ(std::get<PixelFormat>(*ok), (PixelFormat{PixelEncoding::Rgba8, 4, 2}));
  // The value form reads back through the cast.
  ScriptValue back = image_format_to_value(*ok);
  EXPECT_EQ(show(back), "(encoding: \"rgba8\", width: 4, height: 2)");
  // Casting the value form again must give an equal format, which ties the key names and encoding
  // names of the two directions together.
  EXPECT_EQ(*cast_raster_format(back), *ok);

  struct Case {
    ScriptValue value;
    std::string error;
  };
  // Leftover keys are reported only after the three known keys have been taken, and then together,
  // in the order of the dictionary. The numeric rows sit at the edges of 32 bits: 4294967296 is
  // 2^32 and too large, while 4294967295 passes as a width, so the error of the last row comes
  // from its float height.
  const Case cases[] = {
      {dict_value({{"encoding", str_value("luma8")}, {"width", int_value(1)}, {"height", int_value(1)}, {"depth", int_value(8)}}),
       "unexpected key \"depth\", valid keys are \"encoding\", \"width\", and \"height\""},
      {dict_value({{"a", int_value(0)}, {"encoding", str_value("luma8")}, {"width", int_value(1)}, {"height", int_value(1)}, {"b", int_value(8)}}),
       "unexpected keys \"a\" and \"b\", valid keys are \"encoding\", \"width\", and \"height\""},
      {dict_value({{"encoding", str_value("luma8")}, {"width", int_value(1)}}), "dictionary does not contain key \"height\""},
      // Keys are taken in order: a missing encoding is reported before anything else.
      {dict_value({{"width", str_value("x")}, {"depth", int_value(1)}}), "dictionary does not contain key \"encoding\""},
      {dict_value({{"encoding", str_value("cmyk8")}, {"width", int_value(1)}, {"height", int_value(1)}}),
       "expected \"rgb8\", \"rgba8\", \"luma8\", or \"lumaa8\""},
      {dict_value({{"encoding", str_value("rgb8")}, {"width", int_value(-1)}, {"height", int_value(1)}}), "number must be at least zero"},
      {dict_value({{"encoding", str_value("rgb8")}, {"width", int_value(1)}, {"height", int_value(4294967296)}}), "number too large"},
      {dict_value({{"encoding", str_value("rgb8")}, {"width", int_value(4294967295)}, {"height", ScriptValue(2.0)}}),
       "expected integer, found float"},
  };
  for (const Case& c : cases) EXPECT_EQ(cast_outcome(cast_raster_format(c.value)), c.error) << show(c.value);
}

TEST(RasterFormatCast, AcceptedInputCarriesTheDocs) {
  AcceptedInput a = raster_format_input();
  // The count is asserted, not just expected, because the lines below index into the items.
  ASSERT_EQ(a.items.size(), 3u);
  EXPECT_EQ(a.items[1].docs, "Lossy raster format suitable for photos.");
  EXPECT_EQ(a.items[2].docs,
            "Raster format that is typically used for short animated clips. Setmark can\nload GIFs, but they will become static.");
}

TEST(VectorFormatCast, OnlySvg) {
  EXPECT_TRUE(cast_vector_format(str_value("svg")));
  EXPECT_EQ(cast_outcome(cast_vector_format(str_value("SVG"))), "expected \"svg\"");
  // The name is compared whole: a trailing space is not trimmed away.
  EXPECT_EQ(cast_outcome(cast_vector_format(str_value("svg "))), "expected \"svg\"");
  EXPECT_EQ(cast_outcome(cast_vector_format(ScriptValue(NoneValue{}))), "expected \"svg\", found none");
}

// Copies the characters one by one into unsigned bytes, so values above 0x7f such as 0x89 keep
// their bit pattern and zero bytes inside the text survive.
std::vector<std::uint8_t> data_of(std::string_view text) { return {text.begin(), text.end()}; }

// A detected format is shown with its quotes, as in "\"png\"", and a failed detection as the bare
// word none, so the two outcomes cannot be mistaken for each other.
std::string detected(std::span<const std::uint8_t> data) {
  auto f = image_format_detect(data);
  return f ? show(image_format_to_value(*f)) : "none";
}

TEST(ImageFormatDetect, Signatures) {
  // The 2038 spaces and the 12 characters up to the opening quote put the namespace at offset
  // 2050. The svg tag itself still opens before byte 2048, so a search for the tag alone would
  // answer differently from the expected none.
  std::string late_svg(2048 - 10, ' ');
  late_svg += "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  std::string early_svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\"/>";
  struct Case {
    std::string data;
    std::string result;
  };
  // The PNG and JPEG rows give their lengths, 16 and 10, because their data holds zero bytes, and
  // a string made from a plain literal ends at the first one.
  const Case cases[] = {
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "\"png\""},
      {std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10), "\"jpg\""},
      {"GIF89a\x01\0\x01\0", "\"gif\""},
      {"GIF87a", "\"gif\""},
      // A WebP file is recognised by no signature here and holds no SVG namespace.
      {"RIFF\x1a\0\0\0WEBPVP8L", "none"},
      {"\x1f\x8b", "\"svg\""},               // gzip of anything counts as compressed SVG
      {early_svg, "\"svg\""},
      {late_svg, "none"},                       // the namespace begins after byte 2048
      {"<?xml version=\"1.0\"?><note/>", "none"},
      {"\x89PN", "none"},                     // a cut signature
      {"\x1f", "none"},                        // one byte is never detected
      {"", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(detected(data_of(c.data)), c.result) << show(str_value(c.data));
}

TEST(ImageFormatCast, FormatValues) {
  struct Case {
    ScriptValue value;
    std::string result;
  };
  // The order is that of the combined inputs: the raster formats, then svg, then auto. A value of
  // the wrong type gets the same listing with its own type appended.
  const std::string listing = "expected \"png\", \"jpg\", \"gif\", dictionary, \"svg\", or auto";
  const Case cases[] = {
      {str_value("svg"), "\"svg\""},
      {str_value("jpg"), "\"jpg\""},
      {ScriptValue(AutoValue{}), "auto"},
      {str_value("PNG"), listing},
      {str_value("jpeg"), listing},
      {int_value(1), listing + ", found integer"},
      // A dictionary goes to the pixel-format cast, whose errors pass unchanged; the value
      // form lists its keys in their own order.
      {dict_value({{"height", int_value(2)}, {"width", int_value(3)}, {"encoding", str_value("luma8")}}),
       "(encoding: \"luma8\", width: 3, height: 2)"},
      {dict_value({{"encoding", str_value("rgb8")}, {"width", int_value(1)}}), "dictionary does not contain key \"height\""},
  };
  for (const Case& c : cases) {
    auto r = field_image_format(c.value);
    // Here show is used for names and dictionaries alike, so names keep their quotes in the
    // expected column.
    std::string got = r ? show(*r) : r.error().message.str();
    // Only the beginning of the text is compared, over the length of the expected string; what
    // follows it does not affect the result.
    EXPECT_EQ(got.substr(0, c.result.size()), c.result) << show(c.value);
  }
  // value_into_image_format lists the five inputs without auto.
  EXPECT_EQ(cast_outcome(value_into_image_format(str_value("webp"))),
            "expected \"png\", \"jpg\", \"gif\", dictionary, or \"svg\"");
  AcceptedInput in = auto_or_image_format_input();
  // The six items follow the order of the error listing: png 0, jpg 1, gif 2, dictionary 3, svg 4,
  // auto 5. Index 4 below is therefore svg.
  ASSERT_EQ(in.items.size(), 6u);
  EXPECT_EQ(in.items[4].docs, "The vector graphics format of the web.");
}

// Equality has two levels to look through: raster against vector, and within raster a named format
// against raw pixels. The two pixel formats px and px_wide differ only in width, 2 against 3, so
// comparing the kind alone would not pass.
TEST(ImageFormatCast, Equality) {
  const ImageFormat png = RasterFormat(ExchangeFormat::Png);
  const ImageFormat gif = RasterFormat(ExchangeFormat::Gif);
  const ImageFormat px = RasterFormat(PixelFormat{PixelEncoding::Rgb8, 2, 2});
  const ImageFormat px_wide = RasterFormat(PixelFormat{PixelEncoding::Rgb8, 3, 2});
  const ImageFormat svg = VectorFormat{};
  EXPECT_TRUE(eq_image_format(png, png));
  EXPECT_FALSE(eq_image_format(png, gif));
  EXPECT_FALSE(eq_image_format(png, px));
  EXPECT_FALSE(eq_image_format(px, px_wide));
  // The right side is built afresh, so equality has to rest on the content.
  EXPECT_TRUE(eq_image_format(px, RasterFormat(PixelFormat{PixelEncoding::Rgb8, 2, 2})));
  EXPECT_FALSE(eq_image_format(svg, png));
  EXPECT_TRUE(eq_image_format(svg, VectorFormat{}));
}

// Each value goes through both casts, so a row also pins down that the names of one setting are
// refused by the other. The auto value is accepted only for scaling; for the fit it is a wrong
// type and gets the ", found auto" ending.
TEST(ImageFitAndScaling, Casts) {
  struct Case {
    ScriptValue value;
    std::string fit, scaling;
  };
  const Case cases[] = {
      {str_value("cover"), "Cover", "expected \"smooth\", \"pixelated\", or auto"},
      {str_value("contain"), "Contain", "expected \"smooth\", \"pixelated\", or auto"},
      {str_value("stretch"), "Stretch", "expected \"smooth\", \"pixelated\", or auto"},
      {str_value("Cover"), "expected \"cover\", \"contain\", or \"stretch\"",
       "expected \"smooth\", \"pixelated\", or auto"},
      {str_value("smooth"), "expected \"cover\", \"contain\", or \"stretch\"", "Smooth"},
      {str_value("pixelated"), "expected \"cover\", \"contain\", or \"stretch\"", "Pixelated"},
      {ScriptValue(AutoValue{}), "expected \"cover\", \"contain\", or \"stretch\", found auto", "auto"},
  };
  for (const Case& c : cases) {
    auto f = value_into_image_fit(c.value);
    EXPECT_EQ(f ? std::string(image_fit_debug_name(*f)) : f.error().message.str(), c.fit) << show(c.value);
    auto s = cast_auto_or_image_scaling(c.value);
    // The order of the tests matters: the scaling is read through s->value only once failure and
    // auto have been ruled out.
    std::string got = !s ? s.error().message.str() : s->is_auto() ? "auto" : std::string(image_scaling_debug_name(*s->value));
    EXPECT_EQ(got, c.scaling) << show(c.value);
  }
  // The expected text is exactly 69 characters long, so changing it means changing the length
  // given to substr as well.
  EXPECT_EQ(image_fit_input().items[0].docs.substr(0, 69),
            "The image should completely cover the area (preserves aspect ratio by");
}

}  // namespace
