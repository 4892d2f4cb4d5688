// Groups composited as one: through a luminance or an alpha mask, and with an opacity,
// checked in the pixels that poppler renders and with qpdf; their link areas.
#include "library/visualize/color.hpp"
#include "pdf/export_parts.hpp"
#include "pdf/tests/pdf_test_support.hpp"

namespace setmark::pdf {
namespace {

using namespace testing;

Shape square(double side, Paint fill) {
  Shape s;
  s.geometry = ShapeRect{Size{abs_pt(side), abs_pt(side)}};
  s.fill = std::move(fill);
  return s;
}

// The grey level of each pixel of the first page, rendered at 72 dpi (one pixel a point).
struct Gray {
  std::string data;
  int width = 0;
  unsigned at(int x, int y) const { return (unsigned char)data[data.size() - std::size_t(width) * 100 + y * width + x]; }
};
Gray render(const std::string& pdf, const std::string& name) {
  std::string path = write_temp(name + ".pdf", pdf);
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
  std::string prefix = temp_path(name);
  auto r = run_tool("pdftoppm", "-r 72 -gray " + path + " " + prefix);
  EXPECT_EQ(r.status, 0) << r.out;
  return Gray{read_file(prefix + "-1.pgm"), 100};
}

// A black 50pt square through a mask that draws a 25 by 50 rectangle of `luma` on its
// left half.
FrameGroup masked_square(float luma, MaskKind kind) {
  Frame content = frame_soft(Size{abs_pt(100), abs_pt(100)});
  frame_push(content, AbsPoint{}, ShapeItem{square(50, make_luma(0))});
  auto mask = std::make_shared<Frame>(frame_soft(Size{abs_pt(100), abs_pt(100)}));
  Shape half = square(50, make_luma(luma));
  half.geometry = ShapeRect{Size{abs_pt(25), abs_pt(50)}};
  frame_push(*mask, AbsPoint{}, ShapeItem{half});
  FrameGroup masked{content, transform_identity(), {}, {}, {}};
  masked.soft_mask = mask;
  masked.mask_kind = kind;
  return masked;
}

TEST(PdfSoftMask, TheMaskHalvesTheGroupAndOpacityCompositesItAsOne) {
  LaidOutDocument doc;
  LaidOutPage p;
  p.frame = frame_hard(Size{abs_pt(100), abs_pt(100)});
  // A black square through a mask that is white on its left half.
  frame_push(p.frame, AbsPoint{}, masked_square(1, MaskKind::Luminance));
  // Two overlapping black squares at half opacity: one grey, the overlap no darker.
  Frame pair = frame_soft(Size{abs_pt(100), abs_pt(100)});
  frame_push(pair, AbsPoint{abs_pt(0), abs_pt(60)}, ShapeItem{square(30, make_luma(0))});
  frame_push(pair, AbsPoint{abs_pt(15), abs_pt(60)}, ShapeItem{square(30, make_luma(0))});
  FrameGroup faded{pair, transform_identity(), {}, {}, {}};
  faded.opacity = 0.5;
  frame_push(p.frame, AbsPoint{}, faded);
  doc.pages.push_back(p);
  auto pdf = export_pdf(doc, default_pdf_settings());
  ASSERT_TRUE(pdf);
  EXPECT_NE(pdf->find("/S /Luminosity"), std::string::npos);
  EXPECT_NE(pdf->find("/Subtype /Form"), std::string::npos);
  Gray g = render(*pdf, "softmask");
  ASSERT_GE(g.data.size(), 100u * 100u);
  EXPECT_LT(g.at(10, 25), 20u);   // shown
  EXPECT_GT(g.at(40, 25), 235u);  // masked out
  EXPECT_GT(g.at(75, 25), 235u);  // outside the square
  unsigned alone = g.at(5, 75), overlap = g.at(25, 75);
  EXPECT_NEAR(double(alone), 128, 12);
  EXPECT_NEAR(double(overlap), double(alone), 3);
  EXPECT_GT(g.at(50, 75), 235u);
}

TEST(PdfSoftMask, AMaskThatDrawsNothingHidesTheGroup) {
  LaidOutDocument doc;
  LaidOutPage p;
  p.frame = frame_hard(Size{abs_pt(100), abs_pt(100)});
  Frame content = frame_soft(Size{abs_pt(100), abs_pt(100)});
  frame_push(content, AbsPoint{}, ShapeItem{square(50, make_luma(0))});
  FrameGroup masked{content, transform_identity(), {}, {}, {}};
  masked.soft_mask = std::make_shared<Frame>(frame_soft(Size{abs_pt(100), abs_pt(100)}));
  frame_push(p.frame, AbsPoint{}, masked);
  doc.pages.push_back(p);
  auto pdf = export_pdf(doc, default_pdf_settings());
  ASSERT_TRUE(pdf);
  Gray g = render(*pdf, "softmask-empty");
  ASSERT_GE(g.data.size(), 100u * 100u);
  EXPECT_GT(g.at(25, 25), 235u);
}

TEST(PdfSoftMask, AnAlphaMaskShowsWhereItsDrawingIsOpaqueWhateverItsColour) {
  LaidOutDocument doc;
  LaidOutPage p;
  p.frame = frame_hard(Size{abs_pt(100), abs_pt(100)});
  // Black and opaque on the left half: a luminance mask would hide it all.
  frame_push(p.frame, AbsPoint{}, masked_square(0, MaskKind::Alpha));
  doc.pages.push_back(p);
  auto pdf = export_pdf(doc, default_pdf_settings());
  ASSERT_TRUE(pdf);
  EXPECT_NE(pdf->find("/S /Alpha"), std::string::npos);
  EXPECT_EQ(pdf->find("/S /Luminosity"), std::string::npos);
  Gray g = render(*pdf, "softmask-alpha");
  ASSERT_GE(g.data.size(), 100u * 100u);
  EXPECT_LT(g.at(10, 25), 20u);   // shown
  EXPECT_GT(g.at(40, 25), 235u);  // outside the mask's drawing
}

// A link inside a composited group keeps its area, placed where the group is drawn; the
// mask's own links are not the page's.
TEST(PdfSoftMask, LinksInsideCompositedGroupsAreKeptAtTheirPlace) {
  struct Case {
    const char* name;
    double opacity;
    bool masked;
  };
  for (const Case& c : {Case{"opacity", 0.5, false}, Case{"mask", 1, true}}) {
    SCOPED_TRACE(c.name);
    Frame f = frame_soft(Size{abs_pt(600), abs_pt(800)});
    Frame content = frame_soft(Size{abs_pt(100), abs_pt(100)});
    frame_push(content, AbsPoint{}, ShapeItem{square(40, make_luma(0))});
    frame_push(content, AbsPoint{abs_pt(5), abs_pt(5)}, LinkItem{Str("https://example.org"), Size{abs_pt(10), abs_pt(10)}});
    FrameGroup g{content, transform_scale(Ratio{Scalar(2)}, Ratio{Scalar(2)}), {}, {}, {}};
    g.opacity = c.opacity;
    if (c.masked) {
      auto mask = std::make_shared<Frame>(frame_soft(Size{abs_pt(100), abs_pt(100)}));
      frame_push(*mask, AbsPoint{}, ShapeItem{square(40, make_luma(1))});
      frame_push(*mask, AbsPoint{}, LinkItem{Str("https://example.org/mask"), Size{abs_pt(10), abs_pt(10)}});
      g.soft_mask = mask;
    }
    frame_push(f, AbsPoint{abs_pt(20), abs_pt(30)}, g);
    PdfExportSettings settings;
    PageResourceSet res;
    auto r = write_frame_content(settings, res, f, std::nullopt);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->links.size(), 1u);
    EXPECT_NEAR(r->links[0].rect[0], 30, 1e-3);
    EXPECT_NEAR(r->links[0].rect[1], 760, 1e-3);
    EXPECT_NEAR(r->links[0].rect[2], 50, 1e-3);
    EXPECT_NEAR(r->links[0].rect[3], 740, 1e-3);
  }
}

}  // namespace
}  // namespace setmark::pdf
