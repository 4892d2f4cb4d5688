// Images through the real compile: where their encoding starts, what their XObjects hold
// (read back with pdfimages, qpdf and pdftoppm), and SVG drawings that cannot be converted.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "pdf/export_parts.hpp"
#include "pdf/tests/pdf_test_support.hpp"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "realize/work_pool.hpp"
#include "tools/fs_environment.hpp"
#include "utils/timing.hpp"

namespace setmark::pdf::testing {
namespace {

namespace fs = std::filesystem;

// A folder of its own with main.smk and the given files beside it.
class ImageFolder {
 public:
  // The process id and the test's own name go into the folder name, so test processes running at
  // once, and tests within one, don't share files.
  explicit ImageFolder(const std::string& name)
      : dir_(fs::temp_directory_path() / ("setmark-pdf-images-" + std::to_string(::getpid()) + "-" + name)) {
    fs::create_directories(dir_);
  }
  // Everything in the folder goes when the object does, so a test must keep it in scope for as
  // long as it reads files from it.
  ~ImageFolder() { fs::remove_all(dir_); }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  // The stream is a temporary, so the file is flushed and closed by the end of the statement and
  // can be read straight away. Binary mode keeps picture bytes unchanged.
  void write(const std::string& file, const std::string& bytes) const {
    std::ofstream(dir_ / file, std::ios::binary) << bytes;
  }
  // A picture made by ImageMagick from its arguments, written in the format `as` names.
  void make(const std::string& file, const std::string& args, const std::string& as = "") const {
    // `as` is joined to the path with no space, since ImageMagick takes the format as a prefix of
    // the output name: "PNG32:" gives an 8-bit RGBA file where the extension alone could give a
    // palette image.
    auto r = run_tool("convert", args + " " + as + path(file));
    EXPECT_EQ(r.status, 0) << r.out;
  }
  std::optional<LaidOutDocument> compile_source(const std::string& source) const {
    // Each call overwrites main.smk, so one folder can serve many sources while the pictures
    // beside it stay.
    write("main.smk", source);
    FsEnvironment env(dir_, dir_ / "main.smk");
    CompileResult result = compile(env);
    // A failed compile is reported here with all its messages. Callers still have to stop on the
    // empty result before they use the document.
    if (!result.document) {
      std::string why;
      for (const auto& e : result.errors) why += std::string(e.message.view()) + "\n";
      ADD_FAILURE() << "the compile failed: " << why;
      return std::nullopt;
    }
    return *result.document;
  }

 private:
  fs::path dir_;
};

// A failed export adds a test failure and gives an empty string, which no real PDF is, so callers
// check for empty before they go on. Tests that expect a failure call `export_pdf` themselves.
std::string pdf_of(const LaidOutDocument& doc, const PdfExportSettings& settings = default_pdf_settings(),
                     WorkPool* pool = nullptr) {
  auto r = export_pdf_run(doc, settings, pool);
  if (!r) {
    ADD_FAILURE() << "the export failed: " << r.error()[0].message.view();
    return {};
  }
  return *r;
}

// The rows of `pdfimages -list`, each as its words.
std::vector<std::vector<std::string>> image_rows(const std::string& pdf_path) {
  auto r = run_tool("pdfimages", "-list " + pdf_path);
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(r.out);
  std::string line;
  // The first two lines are the column names and a line of dashes, not images.
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// type, width, height, colour, components, bits, encoding, interpolation: columns 3 to 10.
std::string image_facts(const std::vector<std::string>& row) {
  std::string out;
  // The first two columns, page and running number, are left out because they depend on placement.
  // An opaque 2 by 1 RGB image reads "image 2 1 icc 3 8 image no". A short row gives fewer words
  // instead of reading past its end.
  for (std::size_t i = 2; i < 10 && i < row.size(); ++i) out += (out.empty() ? "" : " ") + row[i];
  return out;
}

// Gives the bytes of an ICC profile made on the spot, gray with gamma 2.2 or sRGB, so the tests
// need no profile files.
std::string profile_bytes(bool gray) {
  cmsHPROFILE p;
  if (gray) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    // The profile holds its own copy of the curve, so the curve can be freed at once.
    cmsFreeToneCurve(curve);
  } else {
    p = cmsCreate_sRGBProfile();
  }
  cmsUInt32Number size = 0;
  // With a null buffer the call only reports the size needed; the second call then fills a string
  // of that size.
  cmsSaveProfileToMem(p, nullptr, &size);
  std::string out(size, '\0');
  cmsSaveProfileToMem(p, out.data(), &size);
  cmsCloseProfile(p);
  return out;
}

// With a 10pt margin, content starts at 10,10. Rendered at 72 dpi the page is 100 by 100 pixels,
// so points in the markup can be used directly as pixel positions.
const std::string kPage = "#set page(width: 100pt, height: 100pt, margin: 10pt)\n";

TEST(PdfImages, EncodingStartsWhereTheImageIsFirstPlaced) {
  ImageFolder folder("first-placement");
  auto doc = folder.compile_source(
      kPage + "#image(bytes((200, 40, 40, 40, 200, 40)), format: (encoding: \"rgb8\", width: 2, height: 1), width: 20pt)\n");
  ASSERT_TRUE(doc);
  // Results kept from earlier work would let the export skip the encoding, and its event would be
  // missing. Events are then recorded around the export alone, so none from the compile can match.
  memo_evict(0);
  set_timing_enabled(true);
  timing_clear();
  std::string pdf = pdf_of(*doc);
  auto events = timing_events();
  set_timing_enabled(false);
  ASSERT_FALSE(pdf.empty());
  // Gives the index of the first matching event, or the number of events when there is none.
  // Indices stand for order in time here, and the assertions below use that end value to tell a
  // missing event.
  auto first = [&](std::string_view name, TimingEvent::Phase phase) {
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i].name == name && events[i].phase == phase) return i;
    return events.size();
  };
  std::size_t pages_start = first("construct pages", TimingEvent::Phase::Start);
  std::size_t pages_end = first("construct pages", TimingEvent::Phase::End);
  std::size_t encode = first("encode raster image", TimingEvent::Phase::Start);
  std::size_t images = first("write images", TimingEvent::Phase::Start);
  ASSERT_LT(encode, events.size()) << "the image was never encoded";
  ASSERT_LT(images, events.size());
  // Without a pool the job runs where it starts: inside the page that places the image.
  EXPECT_LT(pages_start, encode);
  // The encoding must begin before page construction ends, and not wait for the phase that writes
  // the images.
  EXPECT_LT(encode, pages_end);
  EXPECT_LT(encode, images);
}

TEST(PdfImages, OneJobPerImageSharedByLaterExportsAndTheSameBytesOnAnyPool) {
  ImageFolder folder("jobs");
  folder.make("photo.jpg", "-size 16x8 gradient:red-blue");
  // Half-transparent on purpose, so this picture needs a soft mask and the JPEG does not.
  folder.make("dots.png", "-size 3x3 xc:'rgba(0,128,0,0.5)' ", "PNG32:");
  auto doc = folder.compile_source(kPage +
                                   "#image(\"photo.jpg\", width: 30pt) #image(\"dots.png\", width: 10pt)\n"
                                   "#pagebreak()\n#image(\"photo.jpg\", width: 20pt)\n"
                                   "#rect(width: 30pt, height: 30pt, fill: tiling(size: (10pt, 10pt))[#image(\"dots.png\", "
                                   "width: 5pt)])\n");
  ASSERT_TRUE(doc);
  // Emptying the caches makes the count below start from nothing: a cached image would start no
  // job.
  memo_evict(0);
  std::size_t before = pdf_image_jobs_started();
  std::string reference = pdf_of(*doc);
  ASSERT_FALSE(reference.empty());
  // Four placements but two pictures: the photo is used on both pages at different widths, and the
  // dots once directly and once inside a tiling. Neither size nor place may start another job.
  EXPECT_EQ(pdf_image_jobs_started() - before, 2u);
  // Two image XObjects and one soft mask, the tiling's image among them.
  std::string path = write_temp("jobs.pdf", reference);
  auto rows = image_rows(path);
  std::set<std::string> images, masks;
  // The tool can list an object once for each use, so the object numbers in column 11 go into
  // sets, which count each XObject once.
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 11u);
    (row[2] == "smask" ? masks : images).insert(row[10]);
  }
  EXPECT_EQ(images.size(), 2u);
  EXPECT_EQ(masks.size(), 1u);
  // An export after it starts no job; after the caches were emptied it starts them again.
  before = pdf_image_jobs_started();
  EXPECT_TRUE(pdf_of(*doc) == reference);
  EXPECT_EQ(pdf_image_jobs_started(), before);
  // No workers, one and seven cover a pool without threads of its own as well as real concurrency,
  // where jobs may finish in any order. The bytes must equal those of the export without a pool.
  WorkPool none(WorkPool::Workers{0}), one(WorkPool::Workers{1}), seven(WorkPool::Workers{7});
  for (WorkPool* pool : {&none, &one, &seven}) {
    SCOPED_TRACE(pool->thread_count() + 1);
    // Evicted before each pool, or the cached images would be reused and the pool would have no
    // encoding to do.
    memo_evict(0);
    before = pdf_image_jobs_started();
    EXPECT_TRUE(pdf_of(*doc, default_pdf_settings(), pool) == reference) << "other bytes on this pool";
    EXPECT_EQ(pdf_image_jobs_started() - before, 2u);
  }
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST(PdfImages, EachKindOfPictureAsItsXObject) {
  ImageFolder folder("kinds");
  folder.make("red.jpg", "-size 8x8 xc:red");
  folder.make("gray.jpg", "-size 8x8 xc:gray50 -colorspace Gray -type Grayscale");
  folder.make("half.png", "-size 2x2 xc:'rgba(255,0,0,0.5)' ", "PNG32:");
  // A 16-bit source, forced by the "PNG48:" prefix; the table below expects it to be written with
  // 8 bits per component.
  folder.make("deep.png", "-size 2x2 xc:red -depth 16", "PNG48:");
  folder.make("graya.png", "-size 2x2 xc:'graya(50%,0.5)' -type GrayscaleAlpha", "PNG:");
  struct Case {
    std::string markup;
    std::vector<std::string> rows;  // image_facts of each row
    bool archival = false;
  };
  // Six bytes are two RGB pixels in one row. The call's closing parenthesis is left off so that
  // each case can add its width and scaling.
  const std::string rgb = "#image(bytes((200, 40, 40, 40, 200, 40)), format: (encoding: \"rgb8\", width: 2, height: 1)";
  // The expected rows show the rules: only smooth scaling turns interpolation on, and archival
  // output turns it off again. Gray sources keep one component, JPEG sources stay JPEG, and a
  // source with alpha adds a soft mask of the same size and interpolation.
  const Case cases[] = {
      {rgb + ", width: 20pt)", {"image 2 1 icc 3 8 image no"}},
      {rgb + ", width: 20pt, scaling: \"smooth\")", {"image 2 1 icc 3 8 image yes"}},
      {rgb + ", width: 20pt, scaling: \"pixelated\")", {"image 2 1 icc 3 8 image no"}},
      {rgb + ", width: 20pt, scaling: \"smooth\")", {"image 2 1 icc 3 8 image no"}, true},
      {"#image(bytes((9, 200)), format: (encoding: \"luma8\", width: 2, height: 1), width: 20pt)",
       {"image 2 1 icc 1 8 image no"}},
      {"#image(\"red.jpg\", width: 20pt)", {"image 8 8 icc 3 8 jpeg no"}},
      {"#image(\"red.jpg\", width: 20pt, scaling: \"smooth\")", {"image 8 8 icc 3 8 jpeg yes"}},
      {"#image(\"gray.jpg\", width: 20pt)", {"image 8 8 icc 1 8 jpeg no"}},
      {"#image(\"half.png\", width: 20pt)", {"image 2 2 icc 3 8 image no", "smask 2 2 gray 1 8 image no"}},
      {"#image(\"half.png\", width: 20pt, scaling: \"smooth\")",
       {"image 2 2 icc 3 8 image yes", "smask 2 2 gray 1 8 image yes"}},
      {"#image(\"deep.png\", width: 20pt)", {"image 2 2 icc 3 8 image no"}},
      {"#image(\"graya.png\", width: 20pt)", {"image 2 2 icc 1 8 image no", "smask 2 2 gray 1 8 image no"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup + (c.archival ? " (PDF/A)" : ""));
    auto doc = folder.compile_source(kPage + c.markup + "\n");
    ASSERT_TRUE(doc);
    PdfExportSettings settings;
    settings.conformance.archival = c.archival;
    std::string pdf = pdf_of(*doc, settings);
    ASSERT_FALSE(pdf.empty());
    std::string path = write_temp("kind.pdf", pdf);
    auto rows = image_rows(path);
    std::vector<std::string> facts;
    for (const auto& row : rows) facts.push_back(image_facts(row));
    // Compares whole lists, so an extra or missing soft mask fails just as a wrong column does.
    EXPECT_EQ(facts, c.rows);
    auto check = run_tool("qpdf", "--check " + path);
    EXPECT_EQ(check.status, 0) << check.out;
  }
  // A JPEG is written from its decoded pixels: its file's bytes are not in the PDF.
  auto doc = folder.compile_source(kPage + "#image(\"red.jpg\", width: 80pt)\n");
  ASSERT_TRUE(doc);
  std::string pdf = pdf_of(*doc);
  std::string file = read_file(folder.path("red.jpg"));
  ASSERT_GT(file.size(), 100u);
  // The file's entropy-coded data begins after its last marker segment; its tail is enough.
  EXPECT_EQ(pdf.find(file.substr(file.size() - 40)), std::string::npos);
  Rendering page = render_page(write_temp("red.pdf", pdf), 1, 72);
  ASSERT_EQ(page.width, 100);
  // The picture is square and 80pt wide, covering 10 to 90 both ways, so this pixel lies well
  // inside it. Loose limits allow for JPEG and colour conversion losses.
  EXPECT_GT(page.at(50, 40)[0], 200);
  EXPECT_LT(page.at(50, 40)[1], 60);
}

// An image with its own profile: an ICCBased space with a calibrated alternate, numbered
// image, profile, soft mask and written image, soft mask, profile; no document profile.
TEST(PdfImages, OwnProfileWithItsCalibratedAlternate) {
  ImageFolder folder("own-profile");
  folder.write("srgb.icc", profile_bytes(false));
  folder.write("gray.icc", profile_bytes(true));
  folder.make("half.png", "-size 2x2 xc:'rgba(255,0,0,0.5)' ", "PNG32:");
  auto doc = folder.compile_source(
      kPage + "#image(\"half.png\", width: 40pt, icc: \"srgb.icc\")\n"
              "#image(bytes((9, 200)), format: (encoding: \"luma8\", width: 2, height: 1), width: 20pt, icc: \"gray.icc\")\n");
  ASSERT_TRUE(doc);
  std::string pdf = pdf_of(*doc);
  ASSERT_FALSE(pdf.empty());
  std::smatch m;
  // Height 2 together with a soft mask picks out half.png, as the luma picture is one pixel high.
  // The groups catch the object numbers of the image, its profile and its mask.
  std::regex rgb_image(
      R"((\d+) 0 obj\n<<\n  /Length \d+\n  /Type /XObject\n  /Subtype /Image\n  /Filter /FlateDecode\n  /Width 2\n  /Height 2\n)"
      R"(  /BitsPerComponent 8\n  /Interpolate false\n  /ColorSpace \[/ICCBased (\d+) 0 R\]\n  /SMask (\d+) 0 R\n)");
  ASSERT_TRUE(std::regex_search(pdf, m, rgb_image)) << pdf.substr(0, 3000);
  int image = std::stoi(m[1]), profile = std::stoi(m[2]), mask = std::stoi(m[3]);
  // Numbers are given out in one order and objects written in another. With the image as 7, the
  // profile is 8 and the mask 9, but the file holds them as 7, 9, 8.
  EXPECT_EQ(profile, image + 1);
  EXPECT_EQ(mask, image + 2);
  // The leading newline keeps a search for object 2 from stopping at object 12.
  auto at = [&](int n) { return pdf.find("\n" + std::to_string(n) + " 0 obj\n"); };
  EXPECT_LT(at(image), at(mask));
  EXPECT_LT(at(mask), at(profile));
  // 400 bytes are enough to reach past the dictionary's start to the entries compared below, and
  // keep the failure message short.
  std::string rgb_profile = pdf.substr(at(profile), 400);
  EXPECT_NE(rgb_profile.find("  /Filter /FlateDecode\n  /N 3\n  /Alternate [/CalRGB <<\n  /WhitePoint [0.9505 1 1.0888]\n"
                             "  /Gamma [2.2 2.2 2.2]\n  /Matrix [0.4124 0.2126 0.0193 0.3576 0.715 0.1192 0.1805 0.0722 "
                             "0.9505]\n>>]\n"),
            std::string::npos)
      << rgb_profile;
  EXPECT_NE(pdf.find("  /N 1\n  /Alternate [/CalGray <<\n  /WhitePoint [0.9505 1 1.0888]\n  /Gamma 2.2\n>>]\n"),
            std::string::npos);
  // The images' own profiles are the only ones: the document needs none of its own.
  std::string path = write_temp("own-profile.pdf", pdf);
  // A document profile is recognised by a `/Range` entry right after `/N`, where the images' own
  // profiles have `/Alternate`. No match means only the latter were written.
  EXPECT_EQ(std::regex_search(pdf, std::regex(R"(/N [13]\n  /Range)")), false);
  auto rows = image_rows(path);
  // The rows are the first image, its soft mask and the luma image, so index 1 is the mask and
  // isn't compared.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(image_facts(rows[0]), "image 2 2 icc 3 8 image no");
  EXPECT_EQ(image_facts(rows[2]), "image 2 1 icc 1 8 image no");
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
  Rendering page = render_page(path, 1, 72);
  ASSERT_EQ(page.width, 100);
  // Half-transparent red over white.
  EXPECT_GT(page.at(30, 20)[0], 200);
  // Half of white's green, 255 / 2, is about 128, which both limits bracket. Without the mask
  // green would be near 0, and without the image 255.
  EXPECT_LT(page.at(30, 20)[1], 180);
  EXPECT_GT(page.at(30, 20)[1], 80);
}

// An SVG embedding a picture of no kind we know fails the export at the image.
TEST(PdfImages, SvgWithAnUnknownKindOfPictureFailsTheExport) {
  // Two bytes of a bitmap file header and some pixels: not PNG, JPEG, GIF, WebP or SVG.
  const std::string bmp = "data:image/bmp;base64,Qk06AAAAAAAAADYAAAAoAAAAAQAAAAEAAAABABgAAAAAAAQAAAA=";
  const std::string png =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
  // The attributes are in single quotes, and every drawing has a rectangle, so one without an
  // embedded picture still has something to convert.
  auto svg = [](const std::string& inner) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><rect width='20' height='10'/>" + inner +
           "</svg>";
  };
  auto image_of = [](const std::string& href) { return "<image href='" + href + "' width='10' height='10'/>"; };
  // The inner document as a data URL of its own.
  std::string nested_bmp = "data:image/svg+xml;utf8," + svg(image_of(bmp));
  // The inner document has to fit in an attribute delimited by single quotes, so its own quotes
  // and angle brackets become entities, which the outer XML parser turns back. The replacements
  // contain no character that a later step replaces.
  nested_bmp = std::regex_replace(nested_bmp, std::regex("'"), "&quot;");
  nested_bmp = std::regex_replace(nested_bmp, std::regex("<"), "&lt;");
  nested_bmp = std::regex_replace(nested_bmp, std::regex(">"), "&gt;");
  struct Case {
    std::string svg;
    bool fails;
  };
  // The unknown picture must be noticed directly, inside a group with opacity and inside an
  // embedded SVG. The last two cases show that a known picture, or none, still exports.
  const Case cases[] = {
      {svg(image_of(bmp)), true},
      {svg("<g opacity='0.5'>" + image_of(bmp) + "</g>"), true},
      {svg(image_of(nested_bmp)), true},
      {svg(image_of(png)), false},
      {svg(""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.svg);
    ImageFolder folder("unknown");
    folder.write("drawing.svg", c.svg);
    auto doc = folder.compile_source(kPage + "Before.\n\n#image(\"drawing.svg\", width: 40pt)\n");
    // The compile succeeds even for the drawings that can't be converted; their error appears only
    // at the export.
    ASSERT_TRUE(doc);
    auto r = export_pdf(*doc, default_pdf_settings());
    if (!c.fails) {
      ASSERT_TRUE(r) << r.error()[0].message.view();
      auto check = run_tool("qpdf", "--check " + write_temp("svg.pdf", *r));
      EXPECT_EQ(check.status, 0) << check.out;
      continue;
    }
    ASSERT_FALSE(r);
    ASSERT_EQ(r.error().size(), 1u);
    EXPECT_EQ(std::string(r.error()[0].message.view()),
              "failed to convert SVG to PDF: An unknown type of image appears in the SVG.");
    // The error carries a place in the source, so the user can be shown which image call failed.
    EXPECT_FALSE(r.error()[0].span.is_detached());
    EXPECT_TRUE(r.error()[0].hints.empty());
  }
}

}  // namespace
}  // namespace setmark::pdf::testing
