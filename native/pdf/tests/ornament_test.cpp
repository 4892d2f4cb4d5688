#include <gtest/gtest.h>

#include "pdf/markup.h"

namespace proselane::pdf {
namespace {

OrnamentLibrary lib_of(std::string type, std::string value, std::string preview = "",
                       std::optional<double> size = std::nullopt) {
  OrnamentLibrary lib;
  lib["o"] = OrnamentData{std::move(type), std::move(value), std::move(preview), size, std::nullopt, std::nullopt};
  return lib;
}

std::string draw(const OrnamentLibrary& lib, std::optional<double> size = std::nullopt) {
  return render_ornament_markup(std::string("o"), size, lib).value_or("<none>");
}

// An empty library, no id and an unknown id all give no markup, and so does an entry without
// content. In the last case the value "a.png" does not count as content: with no image data, an
// image entry depends on its preview text.
TEST(Ornaments, NothingToDraw) {
  OrnamentLibrary empty;
  EXPECT_FALSE(render_ornament_markup(std::string("o"), 1.0, empty));
  EXPECT_FALSE(render_ornament_markup(std::nullopt, 1.0, lib_of("unicode", "x")));
  EXPECT_FALSE(render_ornament_markup(std::string("p"), 1.0, lib_of("unicode", "x")));
  EXPECT_EQ(draw(lib_of("unicode", "")), "<none>");
  EXPECT_EQ(draw(lib_of("image", "a.png", "")), "<none>");
}

TEST(Ornaments, Forms) {
  // A known character standing alone becomes a drawn shape, with spaces around it ignored; other
  // text, such as two diamonds or only spaces, is set as text with markup characters escaped. The
  // double line is the exception, taking 1.50em per character, so three give 4.50em. The star has
  // ten vertices around (0.55, 0.55), alternating between radius 0.55 and 0.22: the top is at y 0
  // and the lowest inner point at 0.55 + 0.22 = 0.770. Each crescent is a white circle over a
  // black one centred at x 0.45, with the white centre at 0.58 or 0.32.
  const std::pair<std::string, std::string> cases[] = {
      {"\u25C6", "box(width: 1.00em, height: 1.00em)[#polygon(fill: black, (0.50em, 0em), (1.00em, 0.50em), (0.50em, 1.00em), (0em, 0.50em))]"},
      {" \u25C6 ", "box(width: 1.00em, height: 1.00em)[#polygon(fill: black, (0.50em, 0em), (1.00em, 0.50em), (0.50em, 1.00em), (0em, 0.50em))]"},
      {"\u25C7", "box(width: 1.00em, height: 1.00em)[#polygon(stroke: 0.5pt + black, (0.50em, 0em), (1.00em, 0.50em), (0.50em, 1.00em), (0em, 0.50em))]"},
      {"\u25C6\u25C6", "text(size: 1.00em, fill: black)[\u25C6\u25C6]"},
      {"\u25CF", "circle(fill: black, radius: 0.50em)"},
      {"\u25A1", "rect(stroke: 0.5pt + black, width: 0.85em, height: 0.85em)"},
      {"\u2726", "box(width: 0.75em, height: 1.10em)[#polygon(fill: black, (0.38em, 0em), (0.75em, 0.55em), (0.38em, 1.10em), (0em, 0.55em))]"},
      {"\u25B3", "box(width: 1.000em, height: 0.866em)[#polygon(fill: black, (0.500em, 0em), (1.000em, 0.866em), (0em, 0.866em))]"},
      {"\u25BC", "box(width: 1.000em, height: 0.866em)[#polygon(fill: black, (0em, 0em), (1.000em, 0em), (0.500em, 0.866em))]"},
      {"\u2550\u2550\u2550", "stack(dir: ttb, spacing: 0.10em, line(length: 4.50em, stroke: 0.5pt + black), line(length: 4.50em, stroke: 0.5pt + black))"},
      {"\u2550", "stack(dir: ttb, spacing: 0.10em, line(length: 1.50em, stroke: 0.5pt + black), line(length: 1.50em, stroke: 0.5pt + black))"},
      {"\u2500", "line(length: 2.50em, stroke: 1pt + black)"},
      {"\u2500\u2500", "text(size: 1.00em, fill: black)[\u2500\u2500]"},
      {"  ", "text(size: 1.00em, fill: black)[  ]"},
      {"*~*", "text(size: 1.00em, fill: black)[\\*\\~\\*]"},
      {"\u2605", "box(width: 1.10em, height: 1.10em)[#polygon(fill: black, (0.550em, 0.000em), (0.679em, 0.372em), (1.073em, 0.380em), (0.759em, 0.618em), (0.873em, 0.995em), (0.550em, 0.770em), (0.227em, 0.995em), (0.341em, 0.618em), (0.027em, 0.380em), (0.421em, 0.372em))]"},
      {"\u263E", "box(width: 1.00em, height: 1.00em)[#place(dx: 0.030em, dy: 0.080em, circle(fill: black, radius: 0.420em)) #place(dx: 0.220em, dy: 0.140em, circle(fill: white, radius: 0.360em))]"},
      {"\u263D", "box(width: 1.00em, height: 1.00em)[#place(dx: 0.030em, dy: 0.080em, circle(fill: black, radius: 0.420em)) #place(dx: -0.040em, dy: 0.140em, circle(fill: white, radius: 0.360em))]"},
      {"\u2042", "box(width: 1.00em, height: 1.00em)[#place(dx: 0.500em - 0.075em, dy: 0.200em - 0.075em, circle(fill: black, radius: 0.075em)) #place(dx: 0.220em - 0.075em, dy: 0.720em - 0.075em, circle(fill: black, radius: 0.075em)) #place(dx: 0.780em - 0.075em, dy: 0.720em - 0.075em, circle(fill: black, radius: 0.075em))]"},
      {"\u2665", "box(width: 1.00em, height: 1.00em)[#curve(fill: black, curve.move((0.500em, 0.920em)), curve.cubic((0.500em, 0.700em), (0.970em, 0.550em), (0.970em, 0.330em)), curve.cubic((0.970em, 0.110em), (0.720em, 0.000em), (0.500em, 0.220em)), curve.cubic((0.280em, 0.000em), (0.030em, 0.110em), (0.030em, 0.330em)), curve.cubic((0.030em, 0.550em), (0.500em, 0.700em), (0.500em, 0.920em)), curve.close(mode: \"straight\"))]"},
  };
  for (const auto& [value, markup] : cases) EXPECT_EQ(draw(lib_of("unicode", value)), markup) << value;
}

// The two hearts are one curve reflected across the middle of a 1em box, so each x becomes 1 - x
// while y stays: 0.480 turns into 0.520 and 0.160 into 0.840. Only the start of each curve is
// searched for, which leaves the rest of the outline free to change.
TEST(Ornaments, FloralHeartMirrors) {
  std::string a = draw(lib_of("unicode", "\u2767"));
  std::string b = draw(lib_of("unicode", "\u2766"));
  // The first vertex and the control points of the segment that leaves it.
  EXPECT_NE(a.find("curve.move((0.480em, 0.920em)), curve.cubic((0.440em, 0.800em), (0.160em, 0.700em)"), std::string::npos) << a;
  EXPECT_NE(b.find("curve.move((0.520em, 0.920em)), curve.cubic((0.560em, 0.800em), (0.840em, 0.700em)"), std::string::npos) << b;
}

TEST(Ornaments, SizesAndImages) {
  EXPECT_EQ(draw(lib_of("unicode", "\u25CF", "", 2.0)), "circle(fill: black, radius: 1.00em)");
  // The size passed with the call wins over the entry's own 2.0, so the radius is half of 0.5, not
  // half of 2.0.
  EXPECT_EQ(draw(lib_of("unicode", "\u25CF", "", 2.0), 0.5), "circle(fill: black, radius: 0.25em)");
  // Without image data, svg and image entries fall back to the preview, which can become a shape
  // or escaped text.
  EXPECT_EQ(draw(lib_of("svg", "<svg/>", "\u25CF")), "circle(fill: black, radius: 0.50em)");
  EXPECT_EQ(draw(lib_of("image", "a.png", "#1")), "text(size: 1.0em, fill: black)[\\#1]");
  OrnamentLibrary lib = lib_of("svg", "", "");
  // Once image data is present, the markup names a file built from the id and the extension. That
  // name has to match the key under which prepare_ornament_images returns the bytes. With no
  // extension set, the type decides: svg for a drawing, png for an image. The height is 2em times
  // the size, so 1.5 gives 3.0em.
  lib["o"].imageData = "PHN2Zy8+";
  EXPECT_EQ(draw(lib), "image(\"ornament-o.svg\", height: 2.0em)");
  lib["o"].type = "image";
  EXPECT_EQ(draw(lib, 1.5), "image(\"ornament-o.png\", height: 3.0em)");
  lib["o"].imageExt = "jpg";
  EXPECT_EQ(draw(lib), "image(\"ornament-o.jpg\", height: 2.0em)");
  OrnamentLibrary quote;
  // The id ends up inside a quoted string in the markup, so a quotation mark in it must be escaped
  // or it would end the file name early.
  quote["a\"b"] = lib["o"];
  EXPECT_EQ(render_ornament_markup(std::string("a\"b"), std::nullopt, quote), "image(\"ornament-a\\\"b.jpg\", height: 2.0em)");
}

}  // namespace
}  // namespace proselane::pdf
