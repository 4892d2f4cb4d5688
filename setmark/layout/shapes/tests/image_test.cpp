// Image layout: natural sizes from pixels and resolution, target areas of regions, the
// three fit modes, format detection and the foreign-object warning.
#include "fixture.hpp"
#include "realize/sink.hpp"

namespace setmark::shape_tests {
namespace {

#include "jpeg_fixture.inc"

ScriptValue bytes_of(std::string text) { return ScriptValue(Bytes(std::move(text))); }

// The JPEG fixture with its frame header saying 300 x 150 pixels.
std::string jpeg_300_by_150() {
  std::string s(reinterpret_cast<const char*>(t_jpg), sizeof t_jpg);
  std::size_t sof = s.find("\xff\xc0");
  s[sof + 5] = 0, s[sof + 6] = char(150);
  s[sof + 7] = char(300 >> 8), s[sof + 8] = char(300 & 0xff);
  return s;
}

ScriptValue raw_format(int w, int h) {
  Dictionary d;
  d.insert(Str("encoding"), ScriptValue(Str("rgb8")));
  d.insert(Str("width"), ScriptValue(std::int64_t(w)));
  d.insert(Str("height"), ScriptValue(std::int64_t(h)));
  return ScriptValue(std::move(d));
}

Content image(std::vector<Argument> items) {
  EngineContext engine;
  Arguments a = setmark::testing::args_of({});
  for (const Argument& i : items) a.items.push_back(i);
  auto c = layout_element_kind("global", "image").record->construct(engine, a);
  if (!c) throw std::runtime_error(std::string(c.error()[0].message.view()));
  return *c;
}

TEST_F(ShapesTest, Images) {
  struct Case {
    std::string_view name;
    std::vector<Argument> args;
    LayoutRegion region;
    std::string_view want;
  };
  const Case cases[] = {
      {"300 x 150 pixels at 300 dpi", {positional_arg(bytes_of(jpeg_300_by_150()))}, unbounded(),
       "frame soft 72pt x 36pt\n  (0pt, 0pt) image 72pt x 36pt raster 300x150\n"},
      {"pixels without resolution are points", {positional_arg(bytes_of("x")), named_arg("format", raw_format(300, 150))},
       unbounded(), "frame soft 300pt x 150pt\n  (0pt, 0pt) image 300pt x 150pt raster 300x150\n"},
      {"a narrower region keeps the ratio",
       {positional_arg(bytes_of("x")), named_arg("format", raw_format(300, 150))}, region(100, 500),
       "frame soft 100pt x 50pt\n  (0pt, 0pt) image 100pt x 50pt raster 300x150\n"},
      {"contain centres the image",
       {positional_arg(bytes_of("x")), named_arg("format", raw_format(200, 100)), named_arg("fit", ScriptValue(Str("contain")))},
       region(200, 200, true, true), "frame soft 200pt x 200pt\n  (0pt, 50pt) image 200pt x 100pt raster 200x100\n"},
      {"cover overflows and clips",
       {positional_arg(bytes_of("x")), named_arg("format", raw_format(200, 100))}, region(200, 200, true, true),
       "frame soft 200pt x 200pt\n  (0pt, 0pt) group clip M 0pt 0pt L 200pt 0pt L 200pt 200pt L 0pt 200pt Z\n"
       "    frame soft 200pt x 200pt\n      (-100pt, 0pt) image 400pt x 200pt raster 200x100\n"},
      {"stretch takes the area",
       {positional_arg(bytes_of("x")), named_arg("format", raw_format(200, 100)), named_arg("fit", ScriptValue(Str("stretch")))},
       region(200, 200, true, true), "frame soft 200pt x 200pt\n  (0pt, 0pt) image 200pt x 200pt raster 200x100\n"},
      {"an svg unit is three quarters of a point, drawn as vector items",
       {positional_arg(bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96"><path d="M0 0H8V8z"/></svg>)"))},
       unbounded(),
       "frame soft 72pt x 72pt\n  (0pt, 0pt) group transform (0.75, 0, 0, 0.75, 0pt, 0pt) clip M 0pt 0pt L 96pt 0pt L 96pt 96pt L 0pt "
       "96pt Z\n    frame soft 96pt x 96pt\n      (0pt, 0pt) shape Curve(M 0pt 0pt L 8pt 0pt L 8pt 8pt Z) fill rgb(\"#000000\")\n"},
      {"a broken svg fails with the converter's message",
       {positional_arg(bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="96"/>)"))}, unbounded(),
       "error: failed to parse SVG (width, height, or viewbox is invalid)"},
      {"unrecognised bytes", {positional_arg(bytes_of("hello"))}, unbounded(), "error: unknown image format"},
  };
  for (const Case& c : cases) {
    Content e = image(c.args);
    EXPECT_EQ(dump(layout_image(e, engine_, Locator{}, styles_, c.region)), c.want) << c.name;
  }
}

TEST_F(ShapesTest, ForeignObjectWarnsOnce) {
  DiagnosticSink sink;
  engine_.sink = &sink;
  Content e = image({positional_arg(bytes_of(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><foreignObject/></svg>)"))});
  ASSERT_TRUE(layout_image(e, engine_, Locator{}, styles_, unbounded()));
  ASSERT_TRUE(layout_image(e, engine_, Locator{}, styles_, unbounded()));
  ASSERT_EQ(sink.warnings.size(), 1u);
  EXPECT_EQ(sink.warnings[0].message.view(), "image contains foreign object");
  EXPECT_EQ(sink.warnings[0].hints.size(), 2u);
}

}  // namespace
}  // namespace setmark::shape_tests
