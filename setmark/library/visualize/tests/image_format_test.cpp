// Image formats by name, as raw pixels, and SVG.
#include "library/visualize/image_format.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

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
  EXPECT_EQ(*cast_raster_format(back), *ok);

  struct Case {
    ScriptValue value;
    std::string error;
  };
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
  ASSERT_EQ(a.items.size(), 3u);
  EXPECT_EQ(a.items[1].docs, "Lossy raster format suitable for photos.");
  EXPECT_EQ(a.items[2].docs,
            "Raster format that is typically used for short animated clips. Setmark can\nload GIFs, but they will become static.");
}

TEST(VectorFormatCast, OnlySvg) {
  EXPECT_TRUE(cast_vector_format(str_value("svg")));
  EXPECT_EQ(cast_outcome(cast_vector_format(str_value("SVG"))), "expected \"svg\"");
  EXPECT_EQ(cast_outcome(cast_vector_format(str_value("svg "))), "expected \"svg\"");
  EXPECT_EQ(cast_outcome(cast_vector_format(ScriptValue(NoneValue{}))), "expected \"svg\", found none");
}

}  // namespace
