// Image formats by name, as raw pixels, and SVG.
#include "library/visualize/image_format.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

template <class T>
std::string error_of(const CastResult<T>& r) {
  return r ? "ok" : r.error().message.str();
}

ScriptValue s(std::string_view t) { return ScriptValue(Str(t)); }
ScriptValue i(std::int64_t n) { return ScriptValue(n); }
ScriptValue dict(std::initializer_list<std::pair<std::string_view, ScriptValue>> entries) {
  Dictionary d;
  for (const auto& [k, v] : entries) d.insert(Str(k), v);
  return ScriptValue(std::move(d));
}

TEST(RasterFormatCast, Names) {
  struct Case {
    ScriptValue value;
    std::string result;
  };
  const Case cases[] = {
      {s("png"), "png"},
      {s("jpg"), "jpg"},
      {s("gif"), "gif"},
      {s("PNG"), "expected \"png\", \"jpg\", \"gif\", or dictionary"},
      {s("svg"), "expected \"png\", \"jpg\", \"gif\", or dictionary"},
      {i(3), "expected \"png\", \"jpg\", \"gif\", or dictionary, found integer"},
  };
  for (const Case& c : cases) {
    auto r = cast_raster_format(c.value);
    std::string got = r ? image_format_to_value(*r).as<Str>().str() : r.error().message.str();
    EXPECT_EQ(got, c.result) << show(c.value);
  }
}

TEST(RasterFormatCast, RawPixels) {
  auto ok = cast_raster_format(dict({{"encoding", s("rgba8")}, {"width", i(4)}, {"height", i(2)}}));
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
      {dict({{"encoding", s("luma8")}, {"width", i(1)}, {"height", i(1)}, {"depth", i(8)}}),
       "unexpected key \"depth\", valid keys are \"encoding\", \"width\", and \"height\""},
      {dict({{"a", i(0)}, {"encoding", s("luma8")}, {"width", i(1)}, {"height", i(1)}, {"b", i(8)}}),
       "unexpected keys \"a\" and \"b\", valid keys are \"encoding\", \"width\", and \"height\""},
      {dict({{"encoding", s("luma8")}, {"width", i(1)}}), "dictionary does not contain key \"height\""},
      // Keys are taken in order: a missing encoding is reported before anything else.
      {dict({{"width", s("x")}, {"depth", i(1)}}), "dictionary does not contain key \"encoding\""},
      {dict({{"encoding", s("cmyk8")}, {"width", i(1)}, {"height", i(1)}}),
       "expected \"rgb8\", \"rgba8\", \"luma8\", or \"lumaa8\""},
      {dict({{"encoding", s("rgb8")}, {"width", i(-1)}, {"height", i(1)}}), "number must be at least zero"},
      {dict({{"encoding", s("rgb8")}, {"width", i(1)}, {"height", i(4294967296)}}), "number too large"},
      {dict({{"encoding", s("rgb8")}, {"width", i(4294967295)}, {"height", ScriptValue(2.0)}}),
       "expected integer, found float"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(cast_raster_format(c.value)), c.error) << show(c.value);
}

TEST(RasterFormatCast, AcceptedInputCarriesTheDocs) {
  AcceptedInput a = raster_format_input();
  ASSERT_EQ(a.items.size(), 3u);
  EXPECT_EQ(a.items[1].docs, "Lossy raster format suitable for photos.");
  EXPECT_EQ(a.items[2].docs,
            "Raster format that is typically used for short animated clips. Setmark can\nload GIFs, but they will become static.");
}

TEST(VectorFormatCast, OnlySvg) {
  EXPECT_TRUE(cast_vector_format(s("svg")));
  EXPECT_EQ(error_of(cast_vector_format(s("SVG"))), "expected \"svg\"");
  EXPECT_EQ(error_of(cast_vector_format(s("svg "))), "expected \"svg\"");
  EXPECT_EQ(error_of(cast_vector_format(ScriptValue(NoneValue{}))), "expected \"svg\", found none");
}

}  // namespace
