// Image layout: natural sizes from pixels and resolution, target areas of regions, the
// three fit modes, format detection and the foreign-object warning.
#include "fixture.hpp"
#include "layout/shapes/image.hpp"
#include "library/visualize/raster_decode.hpp"
#include "realize/sink.hpp"

namespace setmark::shape_tests {
namespace {

#include "jpeg_fixture.inc"

// Takes a std::string so that data with zero bytes inside keeps its full length.
ScriptValue bytes_of(std::string text) { return ScriptValue(Bytes(std::move(text))); }

// A 2 x 1 RGB PNG: a red pixel, then a blue one.
std::string png_2_by_1() {
  static const unsigned char png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
      0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04, 0xff, 0x01, 0x07, 0x00, 0x01, 0xff,
      0xe2, 0x23, 0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The size is passed because the data holds zero bytes; built from the pointer alone, the string
  // would end at the first of them.
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// The same PNG with a damaged byte in its pixel data: the header still reads.
std::string png_corrupt_data() {
  std::string s = png_2_by_1();
  // XOR with a nonzero value is sure to change the byte, and the length stays the same. The index
  // belongs to the bytes of png_2_by_1 and has to move with them if they change.
  s[45] = char(s[45] ^ 0x5a);
  return s;
}

// Collects bits in `acc` and writes a character for each six of them. One byte 0xff gives 63
// ('/'), leaves two bits that become 48 ('w'), and is padded to "/w==".
std::string base64(std::string_view in) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  // The bytes are read as unsigned: a negative char would be sign-extended and overwrite the bits
  // still waiting in `acc`.
  for (unsigned char c : in) {
    // Bits already written are shifted out at the top. That loses nothing, as at most 4 + 8 = 12
    // low bits are waiting and the mask drops the rest.
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) out += abc[(acc >> (bits -= 6)) & 63];
  }
  // Two or four bits are left when the input length is not a multiple of three; they are filled up
  // with zeros on the right to make a last character.
  if (bits) out += abc[(acc << (6 - bits)) & 63];
  while (out.size() % 4) out += '=';
  return out;
}

// The JPEG fixture with its frame header saying 300 x 150 pixels.
std::string jpeg_300_by_150() {
  std::string s(reinterpret_cast<const char*>(t_jpg), sizeof t_jpg);
  // Finds the baseline frame header by its marker. After the marker come two length bytes and one
  // for the precision, so the height starts at offset 5 and the width at offset 7.
  std::size_t sof = s.find("\xff\xc0");
  s[sof + 5] = 0, s[sof + 6] = char(150);
  // Sizes are stored high byte first: 300 is 1 x 256 + 44, so the two bytes are 1 and 44. The
  // height of 150 fits the low byte and its high byte is 0.
  s[sof + 7] = char(300 >> 8), s[sof + 8] = char(300 & 0xff);
  return s;
}

// Black rgb8 pixels of that size.
ScriptValue raw_pixels(int w, int h) { return bytes_of(std::string(std::size_t(w) * h * 3, '\0')); }

// The 300 x 150 JPEG with an EXIF block saying orientation 6 (a quarter turn clockwise)
// before its JFIF header, which then no longer counts.
std::string jpeg_turned() {
  // The literal is cut into pieces because a hex escape takes in every hex digit that follows:
  // without the break after \x22, the E of "Exif" would become part of the escape.
  static const char exif[] =
      "\xff\xe1\x00\x22" "Exif\0\0" "II*\0\x08\0\0\0" "\x01\0" "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0" "\0\0\0\0";
  std::string s = jpeg_300_by_150();
  // Offset 2 is just behind the start-of-image marker, which has to stay first. One is taken off
  // the size to leave out the literal's closing zero.
  return s.insert(2, exif, sizeof exif - 1);
}

// Describes rgb8 data, three bytes a pixel, so the data given with it must hold width x height x 3
// bytes. For 2 x 2 that is 12, which is why 11 bytes fail in the Images cases.
ScriptValue raw_format(int w, int h) {
  Dictionary d;
  d.insert(Str("encoding"), ScriptValue(Str("rgb8")));
  d.insert(Str("width"), ScriptValue(std::int64_t(w)));
  d.insert(Str("height"), ScriptValue(std::int64_t(h)));
  return ScriptValue(std::move(d));
}

// Throws when the constructor fails. The error cases below rely on bad image data passing the
// constructor and failing in layout_image, whose error dump can turn into text.
Content image(std::vector<Argument> items) {
  EngineContext engine;
  Arguments a = setmark::testing::args_of({});
  for (const Argument& i : items) a.items.push_back(i);
  auto c = layout_element_kind("global", "image").record->construct(engine, a);
  if (!c) throw std::runtime_error(std::string(c.error()[0].message.view()));
  return *c;
}

// Natural sizes come from pixels and resolution: 300 pixels at 300 dpi are 300 / 300 x 72 = 72pt,
// and 96 SVG units are 96 x 0.75 = 72pt. The turned photograph swaps its sides and loses the
// resolution of its JFIF header, so 300 x 150 pixels become 150pt x 300pt.
TEST_F(ShapesTest, Images) {
  struct Case {
    std::string_view name;
    std::vector<Argument> args;
    LayoutRegion region;
    std::string_view want;
  };
  // For a 200 x 100 image in a 200pt square, contain keeps the scale at 1 and leaves (200 - 100) /
  // 2 = 50pt above it. Cover, which also applies when no fit is given, scales by 2 to 400pt x
  // 200pt and starts at (200 - 400) / 2 = -100pt, inside a clip.
  const Case cases[] = {
      {"300 x 150 pixels at 300 dpi", {positional_arg(bytes_of(jpeg_300_by_150()))}, unbounded(),
       "frame soft 72pt x 36pt\n  (0pt, 0pt) image 72pt x 36pt raster 300x150\n"},
      {"pixels without resolution are points", {positional_arg(raw_pixels(300, 150)), named_arg("format", raw_format(300, 150))},
       unbounded(), "frame soft 300pt x 150pt\n  (0pt, 0pt) image 300pt x 150pt raster 300x150\n"},
      {"a narrower region keeps the ratio",
       {positional_arg(raw_pixels(300, 150)), named_arg("format", raw_format(300, 150))}, region(100, 500),
       "frame soft 100pt x 50pt\n  (0pt, 0pt) image 100pt x 50pt raster 300x150\n"},
      {"contain centres the image",
       {positional_arg(raw_pixels(200, 100)), named_arg("format", raw_format(200, 100)), named_arg("fit", ScriptValue(Str("contain")))},
       region(200, 200, true, true), "frame soft 200pt x 200pt\n  (0pt, 50pt) image 200pt x 100pt raster 200x100\n"},
      {"cover overflows and clips",
       {positional_arg(raw_pixels(200, 100)), named_arg("format", raw_format(200, 100))}, region(200, 200, true, true),
       "frame soft 200pt x 200pt\n  (0pt, 0pt) group clip Curve(Move(0pt, 0pt), Line(200pt, 0pt), Line(200pt, 200pt), Line(0pt, 200pt), Close)\n"
       "    frame soft 200pt x 200pt\n      (-100pt, 0pt) image 400pt x 200pt raster 200x100\n"},
      {"stretch takes the area",
       {positional_arg(raw_pixels(200, 100)), named_arg("format", raw_format(200, 100)), named_arg("fit", ScriptValue(Str("stretch")))},
       region(200, 200, true, true), "frame soft 200pt x 200pt\n  (0pt, 0pt) image 200pt x 200pt raster 200x100\n"},
      {"an svg unit is three quarters of a point, placed as one vector image",
       {positional_arg(bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96"><path d="M0 0H8V8z"/></svg>)"))},
       unbounded(), "frame soft 72pt x 72pt\n  (0pt, 0pt) image 72pt x 72pt svg 96x96\n"},
      {"a broken svg fails with the converter's message",
       {positional_arg(bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="96"/>)"))}, unbounded(),
       "error: failed to parse SVG (width, height, or viewbox is invalid)"},
      {"unrecognised bytes", {positional_arg(bytes_of("hello"))}, unbounded(), "error: unknown image format"},
      {"raw pixels one byte short", {positional_arg(bytes_of(std::string(11, '\0'))), named_arg("format", raw_format(2, 2))},
       unbounded(), "error: pixel dimensions and pixel data do not match"},
      {"png bytes declared as jpg", {positional_arg(bytes_of(png_2_by_1())), named_arg("format", ScriptValue(Str("jpg")))},
       unbounded(), "error: failed to decode image (Not a JPEG file: starts with 0x89 0x50)"},
      {"a quarter-turned photograph reports its turned size", {positional_arg(bytes_of(jpeg_turned()))}, unbounded(),
       "frame soft 150pt x 300pt\n  (0pt, 0pt) image 150pt x 300pt raster 150x300\n"},
      {"pixels that fail after a valid header fail the layout", {positional_arg(bytes_of(png_corrupt_data()))},
       unbounded(), "error: failed to decode image (IDAT: incorrect data check)"},
  };
  for (const Case& c : cases) {
    Content e = image(c.args);
    // Errors are compared as text too, so a changed decoder message fails its case.
    EXPECT_EQ(dump(layout_image(e, engine_, Locator{}, styles_, c.region)), c.want) << c.name;
  }
}

TEST_F(ShapesTest, RasterPixelsDecodeOnceAndAreShared) {
  // Two records of the same data (another alt text) share one decoding.
  Content a = image({positional_arg(bytes_of(png_2_by_1()))});
  Content b = image({positional_arg(bytes_of(png_2_by_1())), named_arg("alt", ScriptValue(Str("two dots")))});
  // Returns the record of the last image item in the frame, or null if there is none. The check
  // inside is an EXPECT because ASSERT macros return without a value and cannot be used in a
  // lambda that returns one.
  auto image_of = [&](const Content& e) {
    auto frame = layout_image(e, engine_, Locator{}, styles_, unbounded());
    EXPECT_TRUE(frame);
    std::shared_ptr<const FrameImage> found;
    for (const FrameEntry& entry : frame_entries(*frame))
      if (auto* item = frame_node_if<ImageItem>(&entry.node)) found = item->image;
    // The shared pointer keeps the record alive after the local frame is gone.
    return found;
  };
  auto first = image_of(a), second = image_of(b);
  ASSERT_TRUE(first && second);
  // Different alt texts make two records, so the equal pixel pointers below show sharing between
  // records and not one record found twice.
  ASSERT_NE(first, second);
  const RasterPixels* pa = first->raster();
  ASSERT_TRUE(pa);
  // Compares addresses: two separate decodings with equal bytes would fail here.
  EXPECT_EQ(pa, second->raster());
  EXPECT_EQ(pa->width, 2u);
  EXPECT_EQ(pa->height, 1u);
  EXPECT_EQ(pa->channels, 3);
  // Two pixels of three channels make 6 bytes; the length is given because the literal has zeros
  // inside.
  EXPECT_EQ(pa->data, std::string("\xff\x00\x00\x00\x00\xff", 6));
  EXPECT_FALSE(pa->jpg);
}

TEST_F(ShapesTest, ImageRecordsAreOnePerContentAltTextAndScaling) {
  auto record_of = [&](std::vector<Argument> args) {
    // `args` is a copy, so putting the data in front leaves the case's own list as it was. Each
    // call builds the bytes anew, so a shared record has to be found by content.
    args.insert(args.begin(), positional_arg(bytes_of(png_2_by_1())));
    auto frame = layout_image(image(args), engine_, Locator{}, styles_, unbounded());
    EXPECT_TRUE(frame);
    std::shared_ptr<const FrameImage> found;
    for (const FrameEntry& entry : frame_entries(*frame))
      if (auto* item = frame_node_if<ImageItem>(&entry.node)) found = item->image;
    return found;
  };
  auto alt = [](const char* text) { return named_arg("alt", ScriptValue(Str(text))); };
  auto scaling = [](const char* mode) { return named_arg("scaling", ScriptValue(Str(mode))); };
  struct Case {
    const char* what;
    std::vector<Argument> a, b;
    // An empty list stands for no alt text and for automatic scaling, which counts as different
    // from an explicit "smooth".
    bool same;
  } cases[] = {
      {"alt text A twice", {alt("A")}, {alt("A")}, true},
      {"alt text A and none", {alt("A")}, {}, false},
      {"alt texts A and B", {alt("A")}, {alt("B")}, false},
      {"scaling auto and smooth", {}, {scaling("smooth")}, false},
      {"scaling smooth and pixelated", {scaling("smooth")}, {scaling("pixelated")}, false},
      {"scaling pixelated twice", {scaling("pixelated")}, {scaling("pixelated")}, true},
  };
  for (const Case& c : cases) {
    // Both records are held while they are compared, so the second cannot reuse the address of a
    // first one already freed.
    auto a = record_of(c.a), b = record_of(c.b);
    ASSERT_TRUE(a && b) << c.what;
    // Equality of the pointers: the same record, not just equal fields.
    EXPECT_EQ(a == b, c.same) << c.what;
  }
}

TEST_F(ShapesTest, RasterPixelsKeepOnlyAProfileOfTheirColourModel) {
  // A profile header: 16 bytes, then the colour space.
  auto profile = [](std::string_view space) { return Bytes(std::string(16, '\0') + std::string(space) + "rest"); };
  struct Case {
    PixelEncoding encoding;
    std::string_view space;
    bool kept;
  };
  // The colour space has to match the channels of the pixels: an RGB profile stays with Rgb8,
  // while a grey one there is dropped.
  const Case cases[] = {{PixelEncoding::Rgb8, "RGB ", true},
                        {PixelEncoding::Rgb8, "GRAY", false},
                        {PixelEncoding::Luma8, "GRAY", true},
                        {PixelEncoding::Lumaa8, "CMYK", false}};
  for (const Case& c : cases) {
    // The record is filled in by hand, without an element or layout, so that encoding and profile
    // can be paired freely.
    LayoutImage image;
    image.format = RasterFormat(PixelFormat{c.encoding, 1, 1});
    // One pixel needs one byte for each channel, so Rgb8 gets 3; another length would not match
    // the 1 x 1 format.
    image.data = Bytes(std::string(pixel_encoding_channels(c.encoding), '\0'));
    image.icc = profile(c.space);
    // A profile that does not fit costs just the profile: the pixels must still be there.
    const RasterPixels* px = image.raster();
    ASSERT_TRUE(px) << c.space;
    EXPECT_EQ(px->icc_profile.has_value(), c.kept) << c.space;
  }
}

// Inside a frame's debug text an image shows its record; the frame dump keeps its short form.
TEST(ImageRecord, DebugTextShowsTheRecord) {
  // The format is left at its default, which the expected text shows as Exchange(Png).
  auto raster = std::make_shared<LayoutImage>();
  raster->width = 300;
  raster->height = 150;
  auto svg = std::make_shared<LayoutImage>();
  // Kind and format are separate fields, so a vector record sets both.
  svg->kind = LayoutImage::Kind::Vector;
  svg->format = VectorFormat{};
  svg->width = 10.5;
  svg->height = 20;
  // The quotes check that the alt text is escaped in the debug text.
  svg->alt = Str("A \"leaf\"");
  svg->scaling = ImageScalingMode::Pixelated;
  auto pixels = std::make_shared<LayoutImage>();
  // The 2 x 3 size belongs to the pixel format alone; the record's own width and height stay 0 in
  // the expected text.
  pixels->format = RasterFormat(PixelFormat{PixelEncoding::Lumaa8, 2, 3});
  EXPECT_EQ(raster->record_debug(),
            "Image { format: Raster(Exchange(Png)), width: 300, height: 150, alt: None, scaling: Auto }");
  EXPECT_EQ(svg->record_debug(),
            "Image { format: Vector(Svg), width: 10.5, height: 20, alt: Some(\"A \\\"leaf\\\"\"), scaling: "
            "Custom(Pixelated) }");
  EXPECT_EQ(pixels->record_debug(),
            "Image { format: Raster(Pixel(PixelFormat { encoding: Lumaa8, width: 2, height: 3 })), width: 0, height: "
            "0, alt: None, scaling: Auto }");
  Frame f = frame_soft(Size{Scalar(10), Scalar(10)});
  frame_push(f, AbsPoint{}, ImageItem{raster, Size{Scalar(10), Scalar(5)}, Span::detached()});
  // The frame's debug text is the record's text in brackets; the 10 x 5 size of the placed item
  // does not appear in it.
  EXPECT_EQ(frame_debug(f), "Frame [" + raster->record_debug() + "]");
  EXPECT_EQ(raster->debug_text(), "raster 300x150");
}

TEST_F(ShapesTest, ForeignObjectWarnsOnce) {
  DiagnosticSink sink;
  // The sink is a local that the fixture's engine points to, so it has to outlive the layouts
  // below.
  engine_.sink = &sink;
  Content e = image({positional_arg(bytes_of(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><foreignObject/></svg>)"))});
  ASSERT_TRUE(layout_image(e, engine_, Locator{}, styles_, unbounded()));
  // Laying out the same element again must succeed as before without adding a second warning.
  ASSERT_TRUE(layout_image(e, engine_, Locator{}, styles_, unbounded()));
  // Checked before the first warning is read, as an empty list must not be indexed.
  ASSERT_EQ(sink.warnings.size(), 1u);
  EXPECT_EQ(sink.warnings[0].message.view(), "image contains foreign object");
  EXPECT_EQ(sink.warnings[0].hints.size(), 2u);
}

}  // namespace
}  // namespace setmark::shape_tests

namespace setmark::shape_tests {
namespace {

// Raster images inside an SVG are drawn as image items of the same records; a broken one
// and a reference to a file are left out.
TEST_F(ShapesTest, SvgEmbeddedRasterImages) {
  std::string png = base64(png_2_by_1());
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="96" height="96">)"
                    R"(<image x="10" y="20" width="40" height="40" href="data:image/png;base64,)" + png + R"("/>)"
                    R"(<image width="4" height="4" xlink:href="data:image/png;base64,)" + base64(png_corrupt_data()) + R"("/>)"
                    R"(<image width="4" height="4" href="next-to-it.png"/></svg>)";
  auto frame = layout_image(image({positional_arg(bytes_of(svg))}), engine_, Locator{}, styles_, unbounded());
  ASSERT_TRUE(frame);
  // The SVG is a single image item in the outer frame; its embedded images are found in the
  // drawing that image_drawing gives for the record.
  ASSERT_EQ(frame_entry_count(*frame), 1u);
  // A reference into `frame`, which has to stay alive while the item is used.
  const auto& item = frame_node_get<ImageItem>(frame_entries(*frame)[0].node);
  ASSERT_TRUE(image_drawing(*item.image));
  std::string d = frame_dump(*image_drawing(*item.image));
  // Met into 40 x 40 at its 2:1 ratio: 40 x 20, centred vertically.
  EXPECT_NE(d.find("(10pt, 30pt) image 40pt x 20pt raster 2x1"), std::string::npos) << d;
  // Both images that must be left out are 4 wide, so one search covers them; the drawn one reads
  // "image 40pt" and does not match.
  EXPECT_EQ(d.find("image 4pt"), std::string::npos) << d;
}

}  // namespace
}  // namespace setmark::shape_tests

namespace setmark::shape_tests {
namespace {

// A vector image is drawn once, in its own user space; placements at other sizes share
// the record, which carries the alt text.
TEST_F(ShapesTest, SvgDrawnOnceForEveryPlacement) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="96" height="48"><path d="M0 0H8V8z"/></svg>)";
  Content e = image({positional_arg(bytes_of(svg)), named_arg("alt", ScriptValue(Str("a wedge")))});
  auto a = layout_image(e, engine_, Locator{}, styles_, unbounded());
  // The 36pt wide region halves the natural width of 96 x 0.75 = 72pt, which gives a second
  // placement of the same element.
  auto b = layout_image(e, engine_, Locator{}, styles_, region(36, 500));
  ASSERT_TRUE(a && b);
  const auto& ia = frame_node_get<ImageItem>(frame_entries(*a)[0].node);
  const auto& ib = frame_node_get<ImageItem>(frame_entries(*b)[0].node);
  // The placed size is kept in the image item and not in the record, so both placements can point
  // to one record.
  EXPECT_EQ(ia.image.get(), ib.image.get());
  EXPECT_EQ(fmt_abs_pt(ia.size.x), "72pt");
  EXPECT_EQ(fmt_abs_pt(ib.size.x), "36pt");
  EXPECT_EQ(ia.image->alt_text(), std::optional<std::string>("a wedge"));
  // Stops here if there is no drawing, since the next check dereferences it.
  ASSERT_TRUE(image_drawing(*ia.image));
  // In user space: no scale, clipped to the document's box.
  EXPECT_EQ(frame_dump(*image_drawing(*ia.image)),
            "frame soft 96pt x 48pt\n  (0pt, 0pt) group clip Curve(Move(0pt, 0pt), Line(96pt, 0pt), Line(96pt, 48pt), Line(0pt, 48pt), Close)\n"
            "    frame soft 96pt x 48pt\n      (0pt, 0pt) shape Curve(Move(0pt, 0pt), Line(8pt, 0pt), Line(8pt, 8pt), Close) fill "
            "rgb(\"#000000\")\n");
}

}  // namespace
}  // namespace setmark::shape_tests
