// Whole documents: styles, references, viewports, clips, failures and the frame form.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

#include <fmt/format.h>

#include "library/testing/test_gzip.hpp"
#include "layout/svg/svg.hpp"
#include "layout/svg/svg_parts.hpp"
#include "library/layout/frame_dump.hpp"
#include "library/visualize/gradient.hpp"

namespace setmark {
namespace {

using svg::DrawGroup;
using svg::DrawPath;
using svg::Matrix;

// Every path of the drawing with the transform from its user space to the document's.
struct Placed {
  Matrix m;
  DrawPath path;
  // Product of the opacities of all enclosing groups. The alpha of the path's own fill or stroke
  // is not part of it.
  double opacity = 1;
  // True once any enclosing group carries a clip. Masks do not set it.
  bool clipped = false;
};
// Walks the tree depth first, so paths come out in painting order and the tests can index them by
// their place in the document. A child without a path is walked as a group, so an image or text
// child adds no entry of its own.
void flatten(const DrawGroup& g, Matrix m, double opacity, bool clipped, std::vector<Placed>& out) {
  // The group's own transform applies first and the outer one after it. Swapped, a scale inside a
  // translation would scale the translation too.
  Matrix here = svg::matrix_then(g.transform, m);
  for (const auto& c : g.children) {
    // The group's own opacity and clip already count for the paths directly inside it, just as
    // they do for deeper ones.
    if (c.path) out.push_back({here, *c.path, opacity * g.opacity, clipped || g.clip.has_value()});
    else flatten(c.group, here, opacity * g.opacity, clipped || g.clip.has_value(), out);
  }
}
// Parses and flattens in one step. A failed parse is recorded here as a test failure, so a test
// that expects no shapes cannot pass merely because its document was rejected.
std::vector<Placed> shapes(std::string_view text) {
  auto d = svg_parse(text);
  EXPECT_TRUE(d) << (d ? "" : d.error());
  std::vector<Placed> out;
  // The empty list avoids reading a result that holds an error. Tests that index the list assert
  // its size first.
  if (!d) return out;
  // The root holds one group: the document's own; skip its viewport.
  flatten(d->root, Matrix{}, 1, false, out);
  return out;
}
// Wraps a body in a root element with both namespaces declared, so href and xlink:href can both be
// used. The attrs argument replaces the default size as a whole: passing just a viewBox leaves the
// root without width and height.
std::string doc(std::string_view body, std::string_view attrs = R"~(width="100" height="100")~") {
  return std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~") +
         std::string(attrs) + ">" + std::string(body) + "</svg>";
}
// A path without a fill yields -1 in each channel, a value no expected colour has, so the
// comparison fails instead of reading an empty optional.
svg::Rgba fill_of(const Placed& p) { return p.path.fill.value_or(svg::Rgba{-1, -1, -1, -1}); }

// Absolute units become pixels at 96 to the inch, so 1in and 72pt both give 96. A viewBox alone
// supplies the size; with one side given, the other follows its ratio: 166 * 100 / 83 = 200. With
// neither, the size is 100 by 100.
TEST(SvgDocument, SizeFromAttributesViewBoxOrDefault) {
  struct Case {
    const char* attrs;
    double w, h;
  } cases[] = {
      {R"~(width="48" height="24")~", 48, 24},
      {R"~(width="1in" height="72pt")~", 96, 96},
      {R"~(viewBox="0 0 83 100")~", 83, 100},
      {R"~(width="166" viewBox="0 0 83 100")~", 166, 200},
      {"", 100, 100},
  };
  for (const auto& c : cases) {
    auto d = svg_parse(doc("", c.attrs));
    ASSERT_TRUE(d) << c.attrs;
    EXPECT_DOUBLE_EQ(d->width, c.w) << c.attrs;
    EXPECT_DOUBLE_EQ(d->height, c.h) << c.attrs;
  }
}

// The messages are compared whole, so rewording one breaks this test. The data that starts with
// the gzip signature is not valid UTF-8 either, yet it must be reported as a compression error:
// that check has to come before the text check.
TEST(SvgDocument, Failures) {
  struct Case {
    std::string data;
    std::string message;
  } cases[] = {
      {doc("", R"~(width="-4" height="4")~"), "failed to parse SVG (width, height, or viewbox is invalid)"},
      {doc("", R"~(viewBox="0 0 0 10")~"), "failed to parse SVG (width, height, or viewbox is invalid)"},
      {"\xff\xfe<svg/>", "file is not valid utf-8"},
      {"\x1f\x8b\x08\x00garbage", "file is not compressed correctly"},
      {"<html/>", "failed to parse SVG (missing root node)"},
  };
  for (const auto& c : cases) {
    auto d = svg_parse(c.data);
    ASSERT_FALSE(d) << c.data;
    EXPECT_EQ(d.error(), c.message);
  }
  // For XML that is not well formed the test looks just for the word SVG in the message, leaving
  // the rest of the wording free.
  auto bad = svg_parse("<svg><g></svg>");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("SVG"), std::string::npos) << bad.error();
}

// Entities b to k each hold ten references to the one before, so expanding k would give ten to the
// tenth copies of a's text from a document of a few hundred bytes. The parser has to refuse
// instead of running out of memory.
TEST(SvgDocument, EntityExpansionIsBounded) {
  std::string dtd = "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  char prev = 'a';
  for (char c = 'b'; c <= 'k'; ++c) {
    dtd += fmt::format("<!ENTITY {} \"", c);
    for (int i = 0; i < 10; ++i) dtd += fmt::format("&{};", prev);
    dtd += "\">";
    // The next entity refers to the one just declared. Without this step they would all refer to
    // a, and the growth would be linear, not exponential.
    prev = c;
  }
  dtd += "]>";
  // The reference sits in a title, which paints nothing, so the failure has to come from the
  // expansion and not from the drawing.
  auto d = svg_parse(dtd + "<svg xmlns=\"http://www.w3.org/2000/svg\"><title>&k;</title></svg>");
  EXPECT_FALSE(d);
}

using testing::gzip;

// The size cap must count the bytes after decompression, since a small compressed file can unpack
// to any size.
TEST(SvgDocument, CompressedDataLoadsLikePlainAndIsCapped) {
  std::string plain = doc(R"~(<rect width="10" height="10"/>)~", R"~(width="30" height="20")~");
  auto d = svg_parse(gzip(plain));
  ASSERT_TRUE(d) << d.error();
  EXPECT_DOUBLE_EQ(d->width, 30);
  EXPECT_EQ(shapes(gzip(plain)).size(), 1u);
  // White space after the root element is legal XML, so the size is the one reason for this
  // document to fail. The run of spaces compresses to far less than the cap, so checking the
  // compressed size would let it through.
  std::string huge = doc("") + std::string(kSvgMaxBytes + 1, ' ');
  auto big = svg_parse(gzip(huge));
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().find("file is too large"), std::string::npos);
}

// Seven elements give six paths: the rectangle of zero width is left out, which shifts the index
// of everything after it by one.
TEST(SvgDocument, BasicShapesBecomePaths) {
  auto s = shapes(doc(R"~(<rect x="1" y="2" width="10" height="20" rx="3"/><rect width="0" height="5"/>)~"
                      R"~(<circle cx="5" cy="5" r="5"/><ellipse cx="5" cy="5" rx="4"/><line x1="0" y1="0" x2="9" y2="9" stroke="red"/>)~"
                      R"~(<polyline points="0,0 10,0 10,10 5" fill="none" stroke="#000"/><polygon points="0 0 10 0 10 10"/>)~"));
  ASSERT_EQ(s.size(), 6u);
  auto bounds = [](const Placed& p) { return *svg::path_bounds(p.path.path); };
  EXPECT_EQ(bounds(s[0]), (std::array<double, 4>{1, 2, 11, 22}));
  // A move, four straight edges, four corner curves and a close make ten. As ry is not given, it
  // takes the value of rx.
  EXPECT_EQ(s[0].path.path.segments.size(), 10u);  // four corners as curves
  EXPECT_EQ(bounds(s[1]), (std::array<double, 4>{0, 0, 10, 10}));
  EXPECT_EQ(bounds(s[2]), (std::array<double, 4>{1, 1, 9, 9}));  // ry defaults to rx
  EXPECT_TRUE(s[3].path.stroke);
  // The points form three pairs and one number left over: one move and two lines. No close is
  // added, since a polyline stays open.
  EXPECT_EQ(s[4].path.path.segments.size(), 3u);  // the odd coordinate is dropped
  EXPECT_EQ(s[5].path.path.segments.back().kind, svg::Segment::Kind::Close);
}

// The group sets inherited values, the sheet overrides them by selector, and a style attribute or
// presentation attribute on the shape does the rest. The last two shapes are paths so that the
// sheet's rect rule does not reach them. Each colour is chosen so that the tested channel is
// exactly 1, hence lime and not green.
TEST(SvgDocument, StylesCascade) {
  auto s = shapes(doc(R"~(<style>rect{fill:blue} .warm{fill:red} #top{fill:lime}</style>)~"
                      R"~(<g fill="yellow" stroke="black" stroke-width="2" color="#00f">)~"
                      R"~(<rect width="1" height="1"/><rect class="x warm" width="1" height="1"/>)~"
                      R"~(<rect id="top" class="warm" width="1" height="1" style="stroke-dasharray: 1 2 3"/>)~"
                      R"~(<path d="M0 0h1v1z" style="fill: currentColor; fill-opacity: 50%; stroke: none"/>)~"
                      R"~(<path d="M0 0h1v1z" fill="inherit" stroke-linecap="round" stroke-linejoin="bevel" stroke-miterlimit="7"/>)~"
                      "</g>"));
  ASSERT_EQ(s.size(), 5u);
  // The rect rule gives blue. The yellow on the group is merely inherited, and any rule that
  // matches the element itself wins over that.
  EXPECT_EQ(fill_of(s[0]).b, 1);  // the sheet beats the inherited attribute
  // The class attribute holds two names, so this also checks that a selector matches one word out
  // of the list.
  EXPECT_EQ(fill_of(s[1]).r, 1);  // a class beats a type
  EXPECT_EQ(fill_of(s[2]).g, 1);  // an id beats a class
  ASSERT_TRUE(s[2].path.stroke);
  // A dash list of odd length is repeated once to make it even, so that dashes and gaps alternate
  // properly.
  EXPECT_EQ(s[2].path.stroke->dashes, (std::vector<double>{1, 2, 3, 1, 2, 3}));
  // The width comes from the group, as neither the sheet nor the shape sets it.
  EXPECT_EQ(s[2].path.stroke->width, 2);
  // currentColor takes the color property, inherited here from the group as #00f.
  EXPECT_EQ(fill_of(s[3]).b, 1);
  EXPECT_FLOAT_EQ(fill_of(s[3]).a, 0.5f);
  // An explicit none has to override the inherited black stroke, not count as unset.
  EXPECT_FALSE(s[3].path.stroke);
  // The keyword inherit takes the group's yellow, which is red and green both at 1.
  EXPECT_EQ(fill_of(s[4]).r, 1);
  EXPECT_EQ(fill_of(s[4]).g, 1);
  EXPECT_EQ(s[4].path.stroke->cap, svg::Cap::Round);
  EXPECT_EQ(s[4].path.stroke->join, svg::Join::Bevel);
  EXPECT_EQ(s[4].path.stroke->miter_limit, 7);
}

// Six ways to paint nothing: display none on a shape and on a parent, hidden visibility, no fill
// without a stroke, zero opacity, and a definition that is not used. All of them must leave no
// path in the tree, not an invisible one.
TEST(SvgDocument, HiddenAndTransparentDrawNothing) {
  auto s = shapes(doc(R"~(<rect width="1" height="1" display="none"/><g style="display:none"><rect width="1" height="1"/></g>)~"
                      R"~(<rect width="1" height="1" visibility="hidden"/><rect width="1" height="1" fill="none"/>)~"
                      R"~(<rect width="1" height="1" opacity="0"/><defs><rect width="1" height="1"/></defs>)~"));
  EXPECT_TRUE(s.empty());
}

// The reference into another file and the group that uses itself both draw nothing and do not fail
// the document, so three shapes remain.
TEST(SvgDocument, UseSymbolsAndNestedViewports) {
  auto s = shapes(doc(R"~(<defs><symbol id="s" viewBox="0 0 10 10"><rect width="10" height="10"/></symbol>)~"
                      R"~(<rect id="r" width="2" height="2" fill="red"/></defs>)~"
                      R"~(<use href="#s" x="10" y="20" width="40" height="40"/><use xlink:href="#r" x="5"/>)~"
                      R"~(<use href="other.svg#r"/><g id="loop"><use href="#loop"/></g>)~"
                      R"~(<svg x="50" y="50" width="20" height="10" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)~"));
  ASSERT_EQ(s.size(), 3u);
  // Bounds in document space, rounded to whole units so that floating point noise from the
  // matrices does not break the exact comparison.
  auto placed = [](const Placed& p) {
    auto b = *svg::path_bounds(svg::path_transformed(p.path.path, p.m));
    return std::array<double, 4>{std::round(b[0]), std::round(b[1]), std::round(b[2]), std::round(b[3])};
  };
  // The symbol's 10 by 10 viewBox fills 40 by 40 at scale 4, placed at (10, 20), so it ends at
  // (50, 60). The symbol's viewport also clips its content.
  EXPECT_EQ(placed(s[0]), (std::array<double, 4>{10, 20, 50, 60}));
  EXPECT_TRUE(s[0].clipped);
  EXPECT_EQ(placed(s[1]), (std::array<double, 4>{5, 0, 7, 2}));
  // Meet keeps the ratio and centres: 10 units wide at scale 1, moved right by 5.
  EXPECT_EQ(placed(s[2]), (std::array<double, 4>{55, 50, 65, 60}));
}

// A 10 by 10 viewBox in a 200 by 100 viewport. Meet takes the smaller scale, 10, and leaves 100
// units of width to share: centred this starts at 50, at the minimum at 0, at the maximum at 100.
// Slice takes the larger scale, 20, giving 200 by 200. With none, each axis gets its own scale.
TEST(SvgDocument, RootViewBoxAlignment) {
  struct Case {
    const char* par;
    double x0, y0, x1, y1;
  } cases[] = {
      {"", 50, 0, 150, 100},
      {R"~(preserveAspectRatio="xMinYMin meet")~", 0, 0, 100, 100},
      {R"~(preserveAspectRatio="xMaxYMax")~", 100, 0, 200, 100},
      {R"~(preserveAspectRatio="none")~", 0, 0, 200, 100},
      {R"~(preserveAspectRatio="xMidYMin slice")~", 0, 0, 200, 200},
  };
  for (const auto& c : cases) {
    auto s = shapes(doc(R"~(<rect width="10" height="10"/>)~",
                        fmt::format(R"~(width="200" height="100" viewBox="0 0 10 10" {})~", c.par)));
    ASSERT_EQ(s.size(), 1u);
    // These are the bounds of the path, not of what shows: in the slice case they reach y = 200
    // although the viewport ends at 100.
    auto b = *svg::path_bounds(svg::path_transformed(s[0].path.path, s[0].m));
    EXPECT_NEAR(b[0], c.x0, 1e-9) << c.par;
    EXPECT_NEAR(b[1], c.y0, 1e-9) << c.par;
    EXPECT_NEAR(b[2], c.x1, 1e-9) << c.par;
    EXPECT_NEAR(b[3], c.y1, 1e-9) << c.par;
  }
}

// Besides the gradient itself a path keeps a plain colour, the mean of the stops: red and blue
// give 0.5 in both channels. The radial gradient has no stops and takes them through its href.
TEST(SvgDocument, GradientsFallBackToTheirMeanColour) {
  auto s = shapes(doc(R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="#f00"/><stop offset="100%" stop-color="#00f"/></linearGradient>)~"
                      R"~(<radialGradient id="h" href="#g"/><linearGradient id="empty"/></defs>)~"
                      R"~(<rect width="1" height="1" fill="url(#g)"/><rect width="1" height="1" fill="url('#h')"/>)~"
                      R"~(<rect width="1" height="1" fill="url(#empty)"/><rect width="1" height="1" fill="url(#nothing) green"/>)~"));
  // Four rectangles, three shapes. The gradient without stops paints nothing, so its rectangle is
  // gone. The reference to a missing id falls back to the colour written after it, and that
  // rectangle is the third shape.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_FLOAT_EQ(fill_of(s[0]).r, 0.5f);
  EXPECT_FLOAT_EQ(fill_of(s[0]).b, 0.5f);
  EXPECT_FLOAT_EQ(fill_of(s[1]).r, 0.5f);
  EXPECT_NEAR(fill_of(s[2]).g, 128 / 255.0, 1e-6);
}

// Five shapes are declared and four come out, as the rectangle of zero width is dropped. The
// gradients u and r lean on g through href, so a change to g alters what is expected of all three.
TEST(SvgDocument, GradientGeometryFollowsUnitsTransformsAndHrefs) {
  auto s = shapes(doc(R"~(<defs><linearGradient id="g" x1="25%" x2="0.75" spreadMethod="repeat">)~"
                      R"~(<stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#fff" stop-opacity="0.5"/></linearGradient>)~"
                      R"~(<linearGradient id="u" href="#g" gradientUnits="userSpaceOnUse" gradientTransform="translate(5 0)"/>)~"
                      R"~(<radialGradient id="r" href="#g" fx="0.2"/></defs>)~"
                      R"~(<circle cx="10" cy="10" r="5" fill="url(#g)" fill-opacity="0.5"/>)~"
                      R"~(<rect width="1" height="1" fill="url(#u)"/><rect x="20" width="10" height="20" fill="url(#r)"/>)~"
                      R"~(<rect width="0" height="3" fill="url(#g)"/><path d="M0 0H10" fill="url(#g)" stroke="red"/>)~"));
  ASSERT_EQ(s.size(), 4u);
  // Box units span the circle's own box, not its control points.
  const auto& g = *s[0].path.fill_gradient;
  EXPECT_EQ(g.kind, svg::GradientPaint::Kind::Linear);
  EXPECT_EQ(g.spread, svg::GradientPaint::Spread::Repeat);
  // The circle's box runs from 5 to 15 on both axes, so the matrix scales the unit square by 10
  // and moves it to (5, 5).
  EXPECT_NEAR(g.to_user.a, 10, 1e-9);
  EXPECT_NEAR(g.to_user.e, 5, 1e-9);
  EXPECT_NEAR(g.to_user.f, 5, 1e-9);
  // With box units the end points stay fractions of the box, and 25% and 0.25 mean the same. The
  // matrix brings them into user space.
  EXPECT_DOUBLE_EQ(g.x1, 0.25);
  EXPECT_DOUBLE_EQ(g.x2, 0.75);
  EXPECT_FLOAT_EQ(g.stops[0].second.a, 0.5f);   // the fill's opacity
  EXPECT_FLOAT_EQ(g.stops[1].second.a, 0.25f);  // times the stop's
  // User units take the attributes and stops through the href and add the transform.
  const auto& u = *s[1].path.fill_gradient;
  EXPECT_EQ(u.spread, svg::GradientPaint::Spread::Repeat);
  // The inherited 25% is read again in the units of the gradient that uses it: a quarter of the
  // 100 unit wide viewport, not of a box.
  EXPECT_DOUBLE_EQ(u.x1, 25);
  EXPECT_DOUBLE_EQ(u.to_user.e, 5);
  EXPECT_EQ(u.stops.size(), 2u);
  // A radial gradient's focus defaults to its centre; here only fx is given.
  const auto& r = *s[2].path.fill_gradient;
  // The kind is the element's own. What passes through the href from the linear gradient is its
  // attributes and stops.
  EXPECT_EQ(r.kind, svg::GradientPaint::Kind::Radial);
  EXPECT_DOUBLE_EQ(r.cx, 0.5);
  EXPECT_DOUBLE_EQ(r.fx, 0.2);
  EXPECT_DOUBLE_EQ(r.fy, 0.5);
  // A box of no height takes no box-unit gradient: the line keeps only its stroke.
  EXPECT_FALSE(s[3].path.fill);
  // The shape itself must survive losing its fill, because the stroke still paints.
  EXPECT_TRUE(s[3].path.stroke);
}

// The engine gradient of the one shape in a frame of a gradient-filled rectangle.
const GradientRecord* gradient_in(const Frame& f, std::uint8_t* form = nullptr) {
  for (const auto& e : frame_entries(f)) {
    // A group without a gradient yields null, and the search goes on with its siblings. The first
    // gradient found in drawing order wins.
    if (auto* g = frame_node_if<FrameGroup>(&e.node))
      if (auto* r = gradient_in(g->frame, form)) return r;
    if (auto* sh = frame_node_if<ShapeItem>(&e.node))
      if (sh->shape.fill)
        if (auto* gr = std::get_if<Gradient>(&*sh->shape.fill)) {
          // Written when a gradient is found, and otherwise left alone, so the caller's starting
          // value survives a failed search.
          if (form) *form = gr->form;
          // A pointer is returned, not a copy. The callers keep the frame in a named variable for
          // as long as they read from it.
          return &gradient_record(*gr);
        }
  }
  // Null means no shape is filled with a gradient. Callers assert on it before reading.
  return nullptr;
}

// The engine's stops have to span the box from 0 to 1, so spread methods are written out as extra
// stops. The later parts cover radial gradients, gradient strokes and translucent stops, each with
// its own document.
TEST(SvgDocument, GradientsBecomeEngineGradientsOverTheShapesBox) {
  struct Case {
    const char* gradient;
    // Red alone is compared, as the stops run from black to red. Two stops at the same offset make
    // a sharp jump, as in the repeat case, where red falls from 1 to 0 at 0.5.
    std::vector<std::pair<double, float>> stops;  // offset, red
  } cases[] = {
      // Padded: the end colours held out to the box's edges.
      {R"~(<linearGradient id="g" x1="0.25" x2="0.75"><stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#f00"/></linearGradient>)~",
       {{0, 0}, {0.25, 0}, {0.75, 1}, {1, 1}}},
      // Repeated twice over the box.
      {R"~(<linearGradient id="g" x2="0.5" spreadMethod="repeat"><stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#f00"/></linearGradient>)~",
       {{0, 0}, {0.5, 1}, {0.5, 0}, {1, 1}}},
      // Reflected: the second period runs back.
      {R"~(<linearGradient id="g" x2="0.5" spreadMethod="reflect"><stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#f00"/></linearGradient>)~",
       {{0, 0}, {0.5, 1}, {0.5, 1}, {1, 0}}},
  };
  for (const auto& c : cases) {
    auto d = svg_parse(doc(std::string("<defs>") + c.gradient + R"~(</defs><rect width="100" height="50" fill="url(#g)"/>)~"));
    ASSERT_TRUE(d);
    Frame f = svg_frame(*d, Size{abs_pt(100), abs_pt(100)});
    const GradientRecord* r = gradient_in(f);
    ASSERT_TRUE(r) << c.gradient;
    ASSERT_EQ(r->stops.size(), c.stops.size()) << c.gradient;
    for (std::size_t i = 0; i < c.stops.size(); ++i) {
      EXPECT_NEAR(r->stops[i].offset, c.stops[i].first, 1e-9) << c.gradient << " stop " << i;
      EXPECT_NEAR(color_to_vec4(r->stops[i].color)[0], c.stops[i].second, 1e-6) << c.gradient << " stop " << i;
    }
    // Colours are mixed in sRGB, the SVG default. Another space would keep the stops but change
    // the colours between them.
    EXPECT_EQ(r->space, ColorSpace::Srgb);
  }
  // A radial gradient lies in a square box around the circle.
  auto d = svg_parse(doc(R"~(<defs><radialGradient id="g"><stop offset="0.5" stop-color="#fff"/><stop offset="1" stop-color="#000"/></radialGradient></defs>)~"
                         R"~(<rect width="100" height="50" fill="url(#g)"/>)~"));
  ASSERT_TRUE(d);
  std::uint8_t form = 0;
  const Frame radial = svg_frame(*d, Size{abs_pt(100), abs_pt(100)});
  const GradientRecord* r = gradient_in(radial, &form);
  ASSERT_TRUE(r);
  // Centre and radius are fractions of the square that holds the gradient, so the default circle
  // is 0.5 on all counts even though the rectangle is twice as wide as high.
  EXPECT_EQ(form, kGradientRadial);
  EXPECT_NEAR(r->center.x, 0.5, 1e-9);
  EXPECT_NEAR(r->center.y, 0.5, 1e-9);
  EXPECT_NEAR(r->radius, 0.5, 1e-9);
  ASSERT_EQ(r->stops.size(), 3u);  // held out to 0
  EXPECT_DOUBLE_EQ(r->stops[0].offset, 0);
  // A stroke takes the gradient where the gradient's space is a uniform scale of user
  // space, with its width in that space; the fill stays a colour.
  auto st = svg_parse(doc(R"~(<defs><linearGradient id="g" gradientUnits="userSpaceOnUse" x2="50"><stop offset="0" stop-color="#000"/>)~"
                          R"~(<stop offset="1" stop-color="#fff"/></linearGradient></defs><circle cx="50" cy="50" r="20" fill="red" stroke="url(#g)" stroke-width="5"/>)~"));
  ASSERT_TRUE(st);
  int gradient_strokes = 0, colour_fills = 0;
  // A lambda cannot name itself, so it is handed itself as self in order to recurse. The return
  // type must be spelled out, since it could not be deduced at the point of the recursive call.
  // The other walkers below are built the same way.
  auto count = [&](auto& self, const Frame& fr) -> void {
    for (const auto& e : frame_entries(fr)) {
      if (auto* g = frame_node_if<FrameGroup>(&e.node)) self(self, g->frame);
      if (auto* sh = frame_node_if<ShapeItem>(&e.node)) {
        if (sh->shape.stroke && std::holds_alternative<Gradient>(sh->shape.stroke->paint)) {
          ++gradient_strokes;
          // The gradient runs over 50 user units, which the check takes as 1000 points in the
          // gradient's own space. A stroke of 5 units is therefore 5 * 1000 / 50 = 100 points wide
          // there.
          EXPECT_NEAR(sh->shape.stroke->thickness.v / kUnitsPerPt, 5 * 1000 / 50.0, 1e-6);
        }
        if (sh->shape.fill && std::holds_alternative<Color>(*sh->shape.fill)) ++colour_fills;
      }
    }
  };
  count(count, svg_frame(*st, Size{abs_pt(100), abs_pt(100)}));
  EXPECT_EQ(gradient_strokes, 1);
  // Checks that the plain red fill is still drawn once, neither lost nor drawn twice when the
  // stroke goes its own way.
  EXPECT_EQ(colour_fills, 1);
  // Translucent stops: the opaque colours drawn through a mask of the same gradient in
  // grey levels of their alpha (times the fill's opacity).
  auto t = svg_parse(doc(R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="#f00" stop-opacity="0"/><stop offset="1" stop-color="#00f"/></linearGradient></defs>)~"
                         R"~(<rect width="100" height="50" fill="url(#g)" fill-opacity="0.5"/>)~"));
  ASSERT_TRUE(t);
  const Frame tf = svg_frame(*t, Size{abs_pt(100), abs_pt(100)});
  const FrameGroup* masked = nullptr;
  // Descends until it meets a group with a soft mask and does not look inside that one. Its
  // content and its mask are then searched separately below.
  auto find = [&](auto& self, const Frame& fr) -> void {
    for (const auto& e : frame_entries(fr))
      if (auto* g = frame_node_if<FrameGroup>(&e.node)) {
        if (g->soft_mask) masked = g;
        else self(self, g->frame);
      }
  };
  find(find, tf);
  ASSERT_TRUE(masked);
  const GradientRecord* colours = gradient_in(masked->frame);
  const GradientRecord* alphas = gradient_in(*masked->soft_mask);
  ASSERT_TRUE(colours && alphas);
  ASSERT_EQ(colours->stops.size(), 2u);
  ASSERT_EQ(alphas->stops.size(), 2u);
  // The source stop is red with zero opacity. In the colour gradient it must come out fully
  // opaque, or its alpha would be applied twice.
  EXPECT_NEAR(color_to_vec4(colours->stops[0].color)[0], 1, 1e-6);  // red, opaque
  EXPECT_NEAR(color_to_vec4(colours->stops[0].color)[3], 1, 1e-6);
  // Stop opacity times fill opacity gives 0 * 0.5 = 0 and 1 * 0.5 = 0.5. All three channels are
  // equal, as the mask is grey.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(color_to_vec4(alphas->stops[0].color)[i], 0, 1e-6);
    EXPECT_NEAR(color_to_vec4(alphas->stops[1].color)[i], 0.5, 1e-6);
  }
}

// A drawing group holds a single rule for its whole clip. In the first clip the path inherits
// even-odd from the clipPath element; in the second one rectangle asks for it and the other does
// not, so the clip falls back to non-zero.
TEST(SvgDocument, ClipRuleEvenOddWhenEveryClipShapeAsksForIt) {
  auto d = svg_parse(doc(R"~(<clipPath id="e" clip-rule="evenodd"><path d="M0 0H10V10H0zM2 2H8V8H2z"/></clipPath>)~"
                         R"~(<clipPath id="m"><rect width="5" height="5" clip-rule="evenodd"/><rect width="5" height="5"/></clipPath>)~"
                         R"~(<rect width="10" height="10" clip-path="url(#e)"/><rect width="10" height="10" clip-path="url(#m)"/>)~"));
  ASSERT_TRUE(d);
  // The root's first child is the group of the document itself, and the two clipped rectangles are
  // its children.
  const DrawGroup& root = d->root.children[0].group;
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].group.clip_rule, svg::Rule::EvenOdd);
  EXPECT_EQ(root.children[1].group.clip_rule, svg::Rule::NonZero);
  std::string dumped = frame_dump(svg_frame(*d, Size{abs_pt(10), abs_pt(10)}));
  EXPECT_NE(dumped.find("clip evenodd Curve(Move(0pt, 0pt)"), std::string::npos) << dumped;
}

TEST(SvgDocument, ImagesTakeEmbeddedDataOnlyAndFitTheirBox) {
  // A 1 x 1 PNG: only its header matters to the drawing.
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/wEHAAH/4iOeWQAAAABJRU5ErkJggg==";
  auto d = svg_parse(doc(R"~(<image x="10" y="10" width="40" height="40" href="data:image/png;base64,)~" + png + R"~("/>)~"
                         R"~(<image width="40" height="40" preserveAspectRatio="xMinYMin slice" xlink:href="data:image/png;base64,)~" + png + R"~("/>)~"
                         R"~(<image href="data:image/png;base64,)~" + png + R"~("/>)~"
                         R"~(<image width="4" height="4" href="file.png"/><image width="4" height="4" href="data:image/png;base64,AAAA"/>)~"));
  ASSERT_TRUE(d);
  std::vector<const svg::DrawImage*> found;
  // Collects pointers into the parsed document, which must outlive them. The group of each child
  // is walked whether or not the child holds an image.
  auto walk = [&](auto& self, const DrawGroup& g) -> void {
    for (const auto& c : g.children) {
      if (c.image) found.push_back(&*c.image);
      self(self, c.group);
    }
  };
  walk(walk, d->root);
  // Five images are declared. The file reference and the last data URL are left out without
  // failing the document.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0]->pixel_width, 2u);
  EXPECT_EQ(found[0]->codec, svg::DrawImage::Codec::Png);
  // The image is twice as wide as high. Meet scales it by 20 to 40 by 20, and centring in the 40
  // high box that starts at y = 10 puts it at 10 + (40 - 20) / 2 = 20.
  EXPECT_EQ((std::array<double, 4>{found[0]->x, found[0]->y, found[0]->width, found[0]->height}),
            (std::array<double, 4>{10, 20, 40, 20}));
  EXPECT_FALSE(found[0]->clip);
  // Slice scales by 40 to cover the box, giving 80 by 40. With xMin the excess lies to the right,
  // which is why this image needs a clip to its 40 by 40 box and the first one does not.
  EXPECT_EQ((std::array<double, 4>{found[1]->x, found[1]->y, found[1]->width, found[1]->height}),
            (std::array<double, 4>{0, 0, 80, 40}));
  ASSERT_TRUE(found[1]->clip);
  EXPECT_EQ(*svg::path_bounds(*found[1]->clip), (std::array<double, 4>{0, 0, 40, 40}));
  EXPECT_EQ((std::array<double, 4>{found[2]->x, found[2]->y, found[2]->width, found[2]->height}),
            (std::array<double, 4>{0, 0, 2, 1}));  // its own pixel size
}

// The order matters: first the families of the SVG text, then those of the surrounding document.
// The generic keyword serif is skipped as a whole name, while a family whose name merely starts
// with that word is still asked for.
TEST(SvgText, FamilyWalkSkipsGenericKeywordsThenTriesTheDocumentsFamilies) {
  std::vector<std::string> asked;
  // Refuses each family and records its name, so the walk has to go through the entire list and
  // the order becomes visible.
  SvgFontSelect none = [&asked](std::string_view family, const FaceVariant&) -> std::optional<Font> {
    asked.emplace_back(family);
    return std::nullopt;
  };
  // Names are lower-cased in full Unicode, not only their ASCII letters.
  std::vector<std::string> svg_families{"Serif Name", "serif", "\u00c9COLE \u0394"},
      document{"Libertinus Serif", "DejaVu Sans"};
  EXPECT_FALSE(svg_font_from_families(svg_families, document, FaceVariant{}, none));
  EXPECT_EQ(asked, (std::vector<std::string>{"serif name", "\u00e9cole \u03b4", "libertinus serif", "dejavu sans"}));
}

// A piece is a run of characters with one set of styles, started anew where a position is given.
// White space is collapsed across the tspan borders: the leading and trailing spaces go, and the
// line break with its indent becomes one space.
TEST(SvgText, PiecesCollapseWhiteSpaceAndKeepPositionsAndFonts) {
  auto d = svg_parse(doc(R"~(<text x="10 20" y="30" font-family="'A B', serif" font-size="20" font-weight="950" )~"
                         R"~(font-stretch="condensed" text-anchor="middle">  Two
      words <tspan dx="3" font-style="italic" fill="red">and</tspan>  more  </text><text/>)~"));
  ASSERT_TRUE(d);
  const svg::DrawText* t = nullptr;
  // The last text found wins. The document ends with an empty text element, so the four pieces
  // expected below also show that it does not take the place of the first.
  auto walk = [&](auto& self, const DrawGroup& g) -> void {
    for (const auto& c : g.children) {
      if (c.text) t = &*c.text;
      self(self, c.group);
    }
  };
  walk(walk, d->root);
  ASSERT_TRUE(t);
  // The x list places the first two characters; the second starts a piece of its own.
  ASSERT_EQ(t->pieces.size(), 4u);
  EXPECT_EQ(t->pieces[0].text, "T");
  // The space before the tspan stays with this piece, and the two after the tspan shrink to the
  // one that starts the last piece.
  EXPECT_EQ(t->pieces[1].text, "wo words ");
  EXPECT_EQ(t->pieces[2].text, "and");
  EXPECT_EQ(t->pieces[3].text, " more");
  EXPECT_EQ(t->pieces[0].x, 10);
  EXPECT_EQ(t->pieces[0].y, 30);
  EXPECT_EQ(t->pieces[1].x, 20);
  // The y list has one value, for the first character. Unset is not the same as 0: this piece
  // simply continues on the line.
  EXPECT_FALSE(t->pieces[1].y);
  EXPECT_FALSE(t->pieces[2].x);
  EXPECT_EQ(t->pieces[2].dx, 3);
  // Quotes are removed and the space inside the name is kept. The generic keyword is still in the
  // list at this stage.
  EXPECT_EQ(t->pieces[0].families, (std::vector<std::string>{"A B", "serif"}));
  EXPECT_EQ(t->pieces[0].weight, 900);   // clamped
  // Stretch is held in thousandths of the normal width, so condensed, 75%, is 750.
  EXPECT_EQ(t->pieces[0].stretch, 750);  // condensed
  EXPECT_EQ(t->pieces[0].anchor, 1);
  EXPECT_EQ(t->pieces[0].size, 20);
  EXPECT_EQ(t->pieces[2].style, 1);
  EXPECT_FLOAT_EQ(t->pieces[2].fill->r, 1.0f);
  // Without fonts from the host, text draws nothing.
  Frame f = svg_frame(*d, Size{abs_pt(100), abs_pt(100)});
  EXPECT_EQ(frame_dump(f).find("Text"), std::string::npos);
}

// A PNG whose header promises more pixels than the decoded-bytes cap allows.
std::string huge_png_base64() {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // The body starts with the chunk type because the checksum covers the type and the data
  // together.
  std::string ihdr("IHDR", 4);
  // PNG stores its integers with the most significant byte first.
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
  };
  // 100000 by 100000 is ten thousand million pixels, claimed by a file of well under a hundred
  // bytes. The explicit length is needed because the literal contains zero bytes, at which a plain
  // string conversion would stop.
  ihdr += be32(100000) + be32(100000) + std::string("\x08\x02\x00\x00\x00", 5);
  // The body includes the four byte type, which the length field must not count but the checksum
  // must. A body shorter than four bytes would make the subtraction wrap around.
  auto chunk = [&](const std::string& body) {
    return be32(std::uint32_t(body.size() - 4)) + body +
           be32(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  // The data chunk is empty, so the header alone has to trigger the cap, before any pixel is
  // decoded.
  png += chunk(ihdr) + chunk("IDAT") + chunk("IEND");
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  // Read as unsigned, since bytes from 0x80 up, such as the first one, could otherwise be
  // sign-extended and spoil the bits already gathered.
  for (unsigned char c : png) {
    // Old bits fall off the top of the accumulator without harm: at most 12 of them are pending at
    // once, far fewer than the 32 it holds.
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) out += abc[(acc >> (bits -= 6)) & 63];
  }
  // Two or four bits can be left over. They are moved up to fill six bits with zeros on the right,
  // and padding then completes the group of four characters.
  if (bits) out += abc[(acc << (6 - bits)) & 63];
  while (out.size() % 4) out += '=';
  return out;
}

// Unlike an unusable image, which is just left out, one over the size cap makes the whole document
// fail.
TEST(SvgDocument, AnEmbeddedImageOverTheCapFailsTheDocument) {
  auto d = svg_parse(doc(R"~(<image width="4" height="4" href="data:image/png;base64,)~" + huge_png_base64() + R"~("/>)~"));
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), "file is too large");
}

TEST(SvgDocument, ImagesHoldingSvgDocumentsAreDrawnAsTheirDrawings) {
  auto d = svg_parse(doc(R"~(<image x="10" y="0" width="40" height="40" href="data:image/svg+xml,)~"
                         R"~(%3Csvg xmlns='http://www.w3.org/2000/svg' width='20' height='10'%3E%3Crect width='20' height='10'/%3E%3C/svg%3E"/>)~"));
  ASSERT_TRUE(d);
  auto s = shapes(doc(R"~(<image x="10" y="0" width="40" height="40" href="data:image/svg+xml,)~"
                      R"~(%3Csvg xmlns='http://www.w3.org/2000/svg' width='20' height='10'%3E%3Crect width='20' height='10'/%3E%3C/svg%3E"/>)~"));
  ASSERT_EQ(s.size(), 1u);
  // Met into the box: twice its size, centred vertically.
  auto b = *svg::path_bounds(svg::path_transformed(s[0].path.path, s[0].m));
  // The inner drawing of 20 by 10 fits the 40 by 40 box at scale 2, so it is 40 by 20 and starts
  // 10 lower: x from 10 to 50, y from 10 to 30.
  EXPECT_EQ(b, (std::array<double, 4>{10, 10, 50, 30}));
  EXPECT_TRUE(s[0].clipped);
}

// The second argument caps the decoded size in bytes. Spaces around the URL and white space inside
// the base64 data are accepted, any other stray character rejects the whole value, and data
// without the base64 mark is percent-decoded.
TEST(SvgValues, DataUrls) {
  EXPECT_EQ(svg::data_url_bytes("data:image/png;base64,aGk=", 10), "hi");
  EXPECT_EQ(svg::data_url_bytes(" data:;base64,aG*k= ", 10), std::nullopt);  // a stray character
  EXPECT_EQ(svg::data_url_bytes("data:;base64,aG\n k=", 10), "hi");
  EXPECT_EQ(svg::data_url_bytes("data:text/plain,a%20b", 10), "a b");
  EXPECT_EQ(svg::data_url_bytes("data:;base64,aGVsbG8gd29ybGQ=", 5), std::nullopt);  // over the cap
  EXPECT_EQ(svg::data_url_bytes("picture.png", 10), std::nullopt);
  // Other URLs give the same empty result as bad data, so a caller sees no difference between the
  // two.
  EXPECT_EQ(svg::data_url_bytes("https://example.org/a.png", 10), std::nullopt);
}

TEST(SvgDocument, ClipPathsAndOpacity) {
  auto d = svg_parse(doc(R"~(<clipPath id="c"><circle cx="5" cy="5" r="5"/></clipPath>)~"
                         R"~(<clipPath id="b" clipPathUnits="objectBoundingBox"><rect width="0.5" height="1"/></clipPath>)~"
                         R"~(<clipPath id="none"/>)~"
                         R"~(<g opacity="0.5" clip-path="url(#c)" transform="translate(10 0)"><rect width="10" height="10"/></g>)~"
                         R"~(<rect x="20" width="10" height="4" clip-path="url(#b)"/><rect width="3" height="3" clip-path="url(#none)"/>)~"));
  ASSERT_TRUE(d);
  std::vector<Placed> s;
  flatten(d->root, Matrix{}, 1, false, s);
  // Three shapes are declared, but a clip path without content cuts everything away, so the last
  // one is dropped.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_DOUBLE_EQ(s[0].opacity, 0.5);
  EXPECT_TRUE(s[0].clipped);
  // The clip of the second shape is its box's left half.
  const DrawGroup& doc_group = d->root.children[0].group;
  const DrawGroup& clipped = doc_group.children[1].group;
  ASSERT_TRUE(clipped.clip);
  // Box units scale the clip to the shape: half of the width 10 and all of the height 4, starting
  // at (20, 0).
  EXPECT_EQ(*svg::path_bounds(*clipped.clip), (std::array<double, 4>{20, 0, 25, 4}));
}

// Patterns are expanded into copies of their content, clipped to the outline. The count is 4
// tiles, 1 stroke and 6 scaled tiles, 11 in all.
TEST(SvgDocument, PatternsTileTheOutline) {
  auto s = shapes(doc(R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><circle cx="5" cy="5" r="2" fill="red"/></pattern>)~"
                      R"~(<pattern id="q" href="#p" patternTransform="scale(2)"/><pattern id="self" width="1" height="1"><rect width="1" height="1" fill="url(#self)"/></pattern>)~"
                      R"~(<rect width="20" height="15" fill="url(#p)" stroke="black"/><rect y="50" width="40" height="40" fill="url(#q)"/>)~"
                      R"~(<rect width="5" height="5" fill="url(#self)"/>)~"));
  // Two by two tiles, then the stroke alone; two by three scaled tiles for y 25 to 45 in
  // pattern space; the pattern that fills itself draws nothing.
  ASSERT_EQ(s.size(), 11u);
  auto centre = [](const Placed& p) {
    auto b = *svg::path_bounds(svg::path_transformed(p.path.path, p.m));
    return std::array<double, 2>{(b[0] + b[2]) / 2, (b[1] + b[3]) / 2};
  };
  // The first and the last of the four tiles: the circle's centre at (5, 5), moved by one tile of
  // 10 on each axis for the last.
  EXPECT_EQ(centre(s[0]), (std::array<double, 2>{5, 5}));
  EXPECT_EQ(centre(s[3]), (std::array<double, 2>{15, 15}));
  EXPECT_TRUE(s[0].clipped);
  // With the fill turned into tiles, the shape itself comes after them and carries just its
  // stroke, so the outline is painted on top.
  EXPECT_FALSE(s[4].path.fill);
  EXPECT_TRUE(s[4].path.stroke);
  EXPECT_EQ(centre(s[5]), (std::array<double, 2>{10, 50}));  // the tile at (0, 40), scaled, reaches y = 50
}

TEST(SvgDocument, MasksKeepTheirDrawingCutToTheirRegion) {
  auto d = svg_parse(doc(R"~(<mask id="m"><rect width="10" height="10" fill="white" fill-opacity="0.5"/></mask>)~"
                         R"~(<mask id="user" maskUnits="userSpaceOnUse" x="0" y="0" width="25" height="100%"><rect width="50" height="50" fill="#fff"/></mask>)~"
                         R"~(<mask id="empty"/>)~"
                         R"~(<rect x="10" y="20" width="50" height="50" mask="url(#m)"/><rect width="50" height="50" mask="url(#user)"/>)~"
                         R"~(<rect width="50" height="50" mask="url(#empty)"/>)~"));
  ASSERT_TRUE(d);
  std::vector<const DrawGroup*> masked;
  auto walk = [&](auto& self, const DrawGroup& g) -> void {
    if (g.mask) masked.push_back(&g);
    for (const auto& c : g.children) self(self, c.group);
  };
  walk(walk, d->root);
  ASSERT_EQ(masked.size(), 2u);  // an empty mask hides its element
  // The region is kept as a clip on the mask's own drawing, in the user space of the masked
  // element.
  auto region = [](const DrawGroup& m) { return svg::path_bounds(*m.mask->clip).value(); };
  // The default region: the element's box grown by a tenth on each side.
  auto r0 = region(*masked[0]);
  // A tenth of 50 is 5, so the box from (10, 20) to (60, 70) grows to run from (5, 15) to (65,
  // 75).
  EXPECT_NEAR(r0[0], 5, 1e-9);
  EXPECT_NEAR(r0[1], 15, 1e-9);
  EXPECT_NEAR(r0[2], 65, 1e-9);
  EXPECT_NEAR(r0[3], 75, 1e-9);
  // In user space units 100% of the height means the viewport's 100, not the 50 of the element.
  EXPECT_EQ(region(*masked[1]), (std::array<double, 4>{0, 0, 25, 100}));
  // Drawn, the group goes through its mask as a whole.
  Frame f = svg_frame(*d, Size{abs_pt(100), abs_pt(100)});
  std::string dump = frame_dump(f);
  EXPECT_NE(dump.find(" mask\n"), std::string::npos) << dump;
}

// The same property can come from an attribute, an inline style or a sheet rule, and luminance is
// the default. Both the parsed flag and the dumped frame are checked, so a flag lost on the way to
// the frame shows up.
TEST(SvgDocument, MaskTypeAlphaFromAttributeStyleOrStyleSheet) {
  struct Case {
    const char* mask;
    bool alpha;
  };
  for (const Case& c : {Case{R"~(<mask id="m" mask-type="alpha">)~", true},
                        Case{R"~(<mask id="m" style="mask-type: alpha">)~", true},
                        Case{R"~(<style>#m { mask-type: alpha }</style><mask id="m">)~", true},
                        Case{R"~(<mask id="m" mask-type="luminance">)~", false}, Case{R"~(<mask id="m">)~", false}}) {
    SCOPED_TRACE(c.mask);
    auto d = svg_parse(doc(std::string(c.mask) + R"~(<rect width="10" height="10" fill="black"/></mask>)~"
                                                 R"~(<rect width="50" height="50" fill="red" mask="url(#m)"/>)~"));
    ASSERT_TRUE(d);
    const DrawGroup* masked = nullptr;
    auto walk = [&](auto& self, const DrawGroup& g) -> void {
      if (g.mask) masked = &g;
      for (const auto& n : g.children) self(self, n.group);
    };
    walk(walk, d->root);
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->mask_alpha, c.alpha);
    std::string dump = frame_dump(svg_frame(*d, Size{abs_pt(100), abs_pt(100)}));
    // Compares presence with the expected flag, so the luminance cases also fail if the alpha form
    // appears.
    EXPECT_EQ(dump.find(" alpha mask\n") != std::string::npos, c.alpha) << dump;
  }
}

// Opacity can be folded into the colour when a single paint is drawn. Two overlapping shapes, or a
// fill with its stroke, must be composited as a group, or the lower paint would show through the
// upper one.
TEST(SvgDocument, GroupOpacityMultipliesIntoOnePaintElseComposites) {
  auto d = svg_parse(doc(R"~(<g opacity="0.5"><rect width="10" height="10" fill="red"/></g>)~"
                         R"~(<g opacity="0.5"><rect width="10" height="10"/><rect x="5" width="10" height="10"/></g>)~"
                         R"~(<rect width="10" height="10" fill="red" stroke="blue" opacity="0.25"/>)~"));
  ASSERT_TRUE(d);
  Frame f = svg_frame(*d, Size{abs_pt(100), abs_pt(100)});
  std::vector<double> composited;
  std::vector<float> alphas;
  auto walk = [&](auto& self, const Frame& fr) -> void {
    for (const auto& e : frame_entries(fr)) {
      if (auto* g = frame_node_if<FrameGroup>(&e.node)) {
        if (g->opacity != 1) composited.push_back(g->opacity);
        self(self, g->frame);
      } else if (auto* sh = frame_node_if<ShapeItem>(&e.node); sh && sh->shape.fill) {
        alphas.push_back(color_to_vec4(std::get<Color>(*sh->shape.fill))[3]);
      }
    }
  };
  walk(walk, f);
  // The first group is missing here because its 0.5 went into the fill's alpha. The other two keep
  // their opacity on the group, and their fills stay at 1.
  EXPECT_EQ(composited, (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(alphas, (std::vector<float>{0.5f, 1, 1, 1}));
}

TEST(SvgDocument, DrawingBoundsAreThoseOfWhatItPaints) {
  auto d = svg_parse(doc(R"~(<g transform="translate(5 0)"><rect x="10" y="-20" width="30" height="10"/><circle cx="0" cy="0" r="5"/></g>)~",
                         R"~(width="10" height="20" viewBox="0 -100 100 100")~"));
  ASSERT_TRUE(d);
  auto b = svg_drawing_bounds(*d);
  ASSERT_TRUE(b);
  // The translation puts the rectangle at 15 to 45 by -20 to -10 and the circle at 0 to 10 by -5
  // to 5. The bounds are in viewBox units, not scaled to the 10 by 20 size, and reach y = 5 though
  // the viewBox ends at 0.
  const double want[] = {0, -20, 45, 5};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR((*b)[i], want[i], 1e-9) << i;
  // Strokes count as far as they may reach: half their width, round-joined, through a scale of 2.
  auto stroked = svg_parse(doc(R"~(<g transform="scale(2)"><rect x="10" y="10" width="10" height="10" fill="none" stroke="red" stroke-width="4" stroke-linejoin="round"/></g>)~"));
  ASSERT_TRUE(stroked);
  auto sb = svg_drawing_bounds(*stroked);
  ASSERT_TRUE(sb);
  // Half the stroke width, 2, grows the box from 10 to 20 into 8 to 22, and the scale of 2 doubles
  // that to 16 to 44.
  const double grown[] = {16, 16, 44, 44};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR((*sb)[i], grown[i], 1e-9) << i;
  auto empty = svg_parse(doc("<g/>"));
  ASSERT_TRUE(empty);
  // A drawing that paints nothing has no bounds, which differs from a box of zero size. Text that
  // does not parse gives the same empty answer.
  EXPECT_FALSE(svg_drawing_bounds(*empty));
  EXPECT_FALSE(svg_text_drawing_bounds("<svg"));
}

TEST(SvgDocument, ReferencesCannotMultiplyWithoutBound) {
  // Ten uses of ten uses of ... nine levels deep would be a billion rectangles.
  std::string body = R"~(<defs><g id="l0"><rect width="1" height="1"/></g>)~";
  // Each level uses the one below ten times, so the count grows tenfold per level while the text
  // grows by the same small amount.
  for (int i = 1; i < 10; ++i) {
    body += fmt::format(R"~(<g id="l{}">)~", i);
    for (int k = 0; k < 10; ++k) body += fmt::format(R"~(<use href="#l{}"/>)~", i - 1);
    body += "</g>";
  }
  body += R"~(</defs><use href="#l9"/>)~";
  auto d = svg_parse(doc(body));
  ASSERT_TRUE(d);
  std::vector<Placed> s;
  flatten(d->root, Matrix{}, 1, false, s);
  // The drawing is cut off at 2 to the 18th, or 262144 shapes, and the document still parses. The
  // lower limit below makes sure that it is cut short and not emptied.
  EXPECT_LE(s.size(), std::size_t(1) << 18);
  EXPECT_GT(s.size(), 1000u);
}

// The document mixes styles, gradients, patterns, clips, masks, arcs and a nested viewport, so
// that the cuts fall inside many kinds of syntax.
TEST(SvgDocument, EveryPrefixOfADocumentParsesOrFailsCleanly) {
  std::string text = doc(R"~(<style>.a{fill:red;stroke:url(#g)}</style><defs><linearGradient id="g"><stop offset=".5" stop-color="blue"/></linearGradient>)~"
                         R"~(<pattern id="p" width="4" height="4" patternUnits="userSpaceOnUse"><circle r="1" cx="2" cy="2"/></pattern>)~"
                         R"~(<clipPath id="c"><rect width="50" height="50"/></clipPath><mask id="m"><circle cx="5" cy="5" r="5" fill="#fff"/></mask></defs>)~"
                         R"~(<g class="a" transform="rotate(45 50 50)" clip-path="url(#c)"><path d="M0 0a10 20 30 1 1 40 40q10 10 20 0t5 5s1 2 3 4z" mask="url(#m)"/>)~"
                         R"~(<rect width="10" height="20" rx="3" fill="url(#p)"/><use href="#c"/><svg viewBox="0 0 1 1"><circle r="1"/></svg></g>)~");
  std::size_t ok = 0;
  // Both ends are included: the empty text, which has to fail, and the whole document, which has
  // to parse.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    auto d = svg_parse(std::string_view(text).substr(0, n));
    if (!d) continue;
    ++ok;
    // Whatever parses must also be drawable, and the frame must have the size asked for.
    Frame f = svg_frame(*d, Size{abs_pt(10), abs_pt(10)});
    EXPECT_DOUBLE_EQ(frame_width(f).v, abs_pt(10).v);
  }
  EXPECT_EQ(ok, 1u);  // only the whole document is well-formed
}

// A 20 by 10 document on 40 by 20 points gets a scale of 2 in the group's transform, while the
// clip, path and stroke keep their user units. The single dash length 2 is doubled to (2, 2), and
// the stroke has the default width of 1.
TEST(SvgDocument, FrameMapsUserSpaceOntoTheSize) {
  auto d = svg_parse(doc(R"~(<rect width="10" height="5" fill="red" stroke="blue" stroke-dasharray="2"/>)~",
                         R"~(width="20" height="10")~"));
  ASSERT_TRUE(d);
  Frame f = svg_frame(*d, Size{abs_pt(40), abs_pt(20)});
  EXPECT_EQ(frame_dump(f),
            "frame soft 40pt x 20pt\n"
            "  (0pt, 0pt) group transform (2, 0, 0, 2, 0pt, 0pt) clip Curve(Move(0pt, 0pt), Line(20pt, 0pt), Line(20pt, 10pt), Line(0pt, 10pt), Close)\n"
            "    frame soft 20pt x 10pt\n"
            "      (0pt, 0pt) shape Curve(Move(0pt, 0pt), Line(10pt, 0pt), Line(10pt, 5pt), Line(0pt, 5pt), Close) fill rgb(\"#ff0000\") stroke 1pt + "
            "rgb(\"#0000ff\") dash (2pt, 2pt) phase 0pt\n");
}

}  // namespace
}  // namespace setmark
