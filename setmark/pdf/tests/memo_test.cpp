// Exports after an edit reuse the streams of unchanged pages and give the bytes of a cold
// export of the same document.
#include <gtest/gtest.h>

#include <functional>

#include "library/visualize/gradient.hpp"
#include "pdf/export_parts.hpp"
#include "pdf/tests/pdf_test_support.hpp"
#include "realize/memo.hpp"

namespace setmark::pdf {
namespace {

using namespace testing;

// What one page shows; the document is made anew for each export, so that nothing but
// equal content links two exports.
struct PageSpec {
  std::string text = "Plain words";
  bool sans = false;         // DejaVu Sans before the text
  bool picture = false;      // a raster image
  bool gradient = false;     // a rectangle with a gradient fill
  bool translucent = false;  // a half-opaque rectangle
  std::string link;          // a web link over the text
};

std::shared_ptr<const FrameImage> picture() {
  static auto image = [] {
    RasterPixels px;
    px.width = 3;
    px.height = 2;
    px.channels = 3;
    px.data = std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x10\x20\x30\x40\x50\x60\x70\x80\x90", 18);
    return std::make_shared<TestImage>(px);
  }();
  return image;
}

Paint gradient_paint() {
  GradientRecord r;
  r.stops = {{make_rgb(1, 0, 0), 0.0}, {make_luma(0.5f), 1.0}};
  r.space = ColorSpace::Oklab;
  return Paint(Gradient{kGradientLinear, std::make_shared<GradientRecord>(r)});
}

LaidOutDocument document(const std::vector<PageSpec>& pages) {
  LaidOutDocument doc;
  for (const PageSpec& spec : pages) {
    LaidOutPage p;
    p.frame = frame_hard(Size{abs_pt(300), abs_pt(300)});
    if (spec.sans) frame_push(p.frame, AbsPoint{abs_pt(20), abs_pt(30)}, shaped_run(dejavu(), "Sans", 10));
    frame_push(p.frame, AbsPoint{abs_pt(20), abs_pt(60)}, shaped_run(garamond(), spec.text, 12));
    if (spec.picture)
      frame_push(p.frame, AbsPoint{abs_pt(20), abs_pt(100)}, ImageItem{picture(), Size{abs_pt(30), abs_pt(20)}});
    if (spec.gradient || spec.translucent) {
      Shape rect;
      rect.geometry = ShapeRect{Size{abs_pt(50), abs_pt(40)}};
      rect.fill = spec.gradient ? gradient_paint() : Paint(make_rgb(0, 0, 1, 0.5f));
      frame_push(p.frame, AbsPoint{abs_pt(20), abs_pt(150)}, ShapeItem{rect});
    }
    if (!spec.link.empty())
      frame_push(p.frame, AbsPoint{abs_pt(20), abs_pt(48)}, LinkItem{Str(spec.link), Size{abs_pt(80), abs_pt(14)}});
    p.numbering = Numbering(Str("1"));
    p.number = doc.pages.size() + 1;
    doc.pages.push_back(std::move(p));
  }
  doc.info.title = Str("Memo");
  return doc;
}

std::string bytes_of(const std::vector<PageSpec>& pages, bool parallel = true) {
  auto r = export_pdf_run(document(pages), default_pdf_settings(), parallel);
  if (!r) {
    ADD_FAILURE() << std::string(r.error().front().message.view());
    return {};
  }
  return *r;
}

std::vector<PageSpec> base_pages() {
  std::vector<PageSpec> p(5);
  p[0].text = "Official fish";
  p[1].text = "Second page";
  p[1].picture = true;
  p[1].link = "https://example.org";
  p[2].text = "A third page";
  p[2].gradient = true;
  p[3].text = "Fourth and half";
  p[3].translucent = true;
  p[4].text = "Last";
  return p;
}

struct EditCase {
  const char* name;
  std::function<void(std::vector<PageSpec>&)> edit;
  std::size_t rewritten;  // pages written anew by the export after the edit
};

TEST(PdfMemo, AnExportAfterAnEditIsTheColdExportsBytes) {
  const EditCase cases[] = {
      {"nothing changed", [](auto&) {}, 0},
      {"last page's words", [](auto& p) { p[4].text = "Lost"; }, 1},
      // The first page's new letters come first, so every later page's glyphs get other CIDs.
      {"new letters on the first page", [](auto& p) { p[0].text = "Zany quiz"; }, 5},
      // The fonts swap their names on every later page.
      {"a second font on the first page", [](auto& p) { p[0].sans = true; }, 5},
      {"a link's address", [](auto& p) { p[1].link = "https://example.com"; }, 1},
      {"the picture moves to page one",
       [](auto& p) {
         p[0].picture = true;
         p[1].picture = false;
       },
       2},
      {"a translucent box on page one", [](auto& p) { p[0].translucent = true; }, 1},
      {"a page fewer", [](auto& p) { p.erase(p.begin() + 2); }, 2},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PageSpec> edited = base_pages();
    c.edit(edited);
    memo_evict(0);
    std::string before = bytes_of(base_pages());
    std::size_t written = pdf_pages_written();
    std::string warm = bytes_of(edited);
    EXPECT_EQ(pdf_pages_written() - written, c.rewritten);
    memo_evict(0);
    std::string cold = bytes_of(edited, false);
    EXPECT_FALSE(before.empty() || cold.empty());
    EXPECT_TRUE(warm == cold) << "the export after the edit differs from a cold export";
  }
}

// Pages written again with other numbers (new letters before them) are remembered with
// those, so the export after that one writes nothing again.
TEST(PdfMemo, PagesWrittenAgainAreRememberedWithTheirNewNumbers) {
  memo_evict(0);
  bytes_of(base_pages());
  std::vector<PageSpec> edited = base_pages();
  edited[0].text = "Zany quiz";
  std::string first = bytes_of(edited);
  std::size_t written = pdf_pages_written();
  std::string second = bytes_of(edited);
  EXPECT_EQ(pdf_pages_written(), written);
  EXPECT_TRUE(first == second);
}

TEST(PdfMemo, TheWarmFilePassesQpdf) {
  memo_evict(0);
  bytes_of(base_pages());
  std::vector<PageSpec> edited = base_pages();
  edited[0].text = "Zany quiz";
  std::string path = write_temp("memo.pdf", bytes_of(edited));
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
  auto text = run_tool("pdftotext", path + " -");
  EXPECT_NE(text.out.find("Zany quiz"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Fourth and half"), std::string::npos) << text.out;
}

TEST(PdfMemo, ExportCachesAgeOutWhenUnused) {
  memo_evict(0);
  EXPECT_EQ(memo_entry_count(), 0u);
  bytes_of(base_pages());
  EXPECT_GT(memo_entry_count(), 0u);
  std::size_t written = pdf_pages_written();
  // Used again within the limit: kept.
  memo_evict(1);
  bytes_of(base_pages());
  EXPECT_EQ(pdf_pages_written(), written);
  // Unused for longer than the limit: gone.
  memo_evict(1);
  memo_evict(1);
  EXPECT_EQ(memo_entry_count(), 0u);
  bytes_of(base_pages());
  EXPECT_EQ(pdf_pages_written() - written, 5u);
}

}  // namespace
}  // namespace setmark::pdf
