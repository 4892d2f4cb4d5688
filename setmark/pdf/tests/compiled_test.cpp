// Documents compiled from markup and exported, checked with the PDF tools: what layout
// hands the export (hyphens, alt texts, vector images) and reproducible bytes.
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

namespace setmark::pdf::testing {
namespace {

namespace fs = std::filesystem;

// The source compiled as the main file of a folder of its own.
CompileResult compile_in_folder(const std::string& source) {
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() / ("setmark-pdf-compiled-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(++counter));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk") << source;
  CompileResult result = [&] {
    FsEnvironment env(dir, dir / "main.smk");
    return compile(env);
  }();
  fs::remove_all(dir);
  return result;
}

// The source compiled and exported; empty with a failure noted when either step fails.
std::string compile_to_pdf(const std::string& source, const PdfExportSettings& settings = default_pdf_settings()) {
  CompileResult result = compile_in_folder(source);
  if (!result.document) {
    std::string why;
    for (const auto& e : result.errors) why += std::string(e.message.view()) + "\n";
    ADD_FAILURE() << "the compile failed: " << why;
    return {};
  }
  auto bytes = export_pdf(*result.document, settings);
  if (!bytes) {
    ADD_FAILURE() << "the export failed: " << bytes.error()[0].message.view();
    return {};
  }
  return *bytes;
}

// The file with its streams uncompressed, one object after another.
std::string qdf_text(const std::string& pdf_path) {
  std::string out = pdf_path + ".qdf";
  auto r = run_tool("qpdf", "--qdf --normalize-content=n --object-streams=disable --stream-data=uncompress " + pdf_path + " " + out);
  EXPECT_EQ(r.status, 0) << r.out;
  return read_file(out);
}

std::size_t count_of(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

std::vector<std::string> words_of(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A gradient on a curve spans the curve as drawn: the Bézier's extremes, not its control
// points. The arch below reaches 75pt down, so its pattern is the one of a 100pt x 75pt rect.
TEST(PdfCompiled, GradientOnACurveSpansItsDrawnExtent) {
  auto matrix_of = [](const std::string& body) {
    std::string pdf = compile_to_pdf("#set page(width: 200pt, height: 200pt, margin: 0pt)\n" + body + "\n");
    std::string qdf = qdf_text(write_temp("curve-gradient.pdf", pdf));
    std::size_t at = qdf.find("/Matrix [");
    return at == std::string::npos ? std::string("no matrix") : qdf.substr(at, qdf.find(']', at) - at + 1);
  };
  const std::string arch = matrix_of(
      "#curve(fill: gradient.linear(red, blue), curve.cubic((0pt, 100pt), (100pt, 100pt), (100pt, 0pt)), "
      "curve.close(mode: \"straight\"))");
  const std::string rect = matrix_of("#rect(width: 100pt, height: 75pt, fill: gradient.linear(red, blue))");
  EXPECT_EQ(words_of(arch), words_of(rect)) << arch << "\n" << rect;
  EXPECT_EQ(words_of(arch), (std::vector<std::string>{"/Matrix", "[", "100", "0", "0", "-75", "0", "200", "]"})) << arch;
}

TEST(PdfCompiled, LineEndHyphensExtractAsHyphens) {
  const std::string text =
      "Understanding extraordinary circumstances, the unquestionably magnanimous administrators "
      "reconsidered their incomprehensible determination.";
  std::string pdf = compile_to_pdf(
      "#set page(width: 110pt, height: auto, margin: 6pt)\n"
      "#set text(font: \"DejaVu Serif\", size: 10pt, lang: \"en\", hyphenate: true)\n"
      "#set par(justify: true)\n" +
      text + "\n");
  ASSERT_FALSE(pdf.empty());
  std::string path = write_temp("hyphens.pdf", pdf);
  // In reading order the extraction rejoins the words broken at a line's hyphen.
  auto r = run_tool("pdftotext", path + " -");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(words_of(r.out), words_of(text)) << r.out;
  // As the content holds it, some line ends in the hyphen of a broken word.
  auto raw = run_tool("pdftotext", "-raw " + path + " -");
  ASSERT_EQ(raw.status, 0) << raw.out;
  EXPECT_TRUE(std::regex_search(raw.out, std::regex(R"([a-z]-\n[a-z])"))) << raw.out;
  std::string joined = std::regex_replace(raw.out, std::regex(R"(-\n)"), "");
  EXPECT_EQ(words_of(joined), words_of(text)) << raw.out;
}

// A letter with a mark the font has no composed glyph for is drawn as two glyphs of one
// cluster, and a mark raised above its letter as a run of its own; read back, each character
// comes once, in order, and the letter's glyph reads as itself in the words after it.
// (pdftotext sees a word gap after a mark drawn back over its letter and brackets right-to-left
// lines with embedding marks, so the characters are compared without either.)
TEST(PdfCompiled, ALetterWithAMarkOfItsOwnReadsOnce) {
  auto letters = [](const std::string& text) {
    std::string out;
    for (const auto& w : words_of(std::regex_replace(text, std::regex("\u202b|\u202c"), ""))) out += w;
    return out;
  };
  for (const std::string text : {"Aq\u0303b x\u0301y quick xylophone",
                                 "\u0628\u064e\u062a \u0628\u062a",         // a raised fatha
                                 "\u05e9\u05b8\u05dc\u05d5\u05b9\u05dd \u05e9"}) {  // pointed Hebrew
    std::string pdf = compile_to_pdf("#set text(font: \"DejaVu Sans\")\n" + text + "\n");
    ASSERT_FALSE(pdf.empty());
    auto r = run_tool("pdftotext", write_temp("marks.pdf", pdf) + " -");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(letters(r.out), letters(text)) << r.out;
  }
}

// The alt text of a raster and of a vector image, as a compile hands them to the export.
TEST(PdfCompiled, ImageAltTextsReachTheContentStream) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"#image(bytes((200, 40, 40, 40, 200, 40)), format: (encoding: \"rgb8\", width: 2, height: 1), width: 20pt, "
       "alt: \"Two dots (red, green)\")",
       "/Alt (Two dots (red, green))"},
      {"#image(bytes(\"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' "
       "height='10'/></svg>\"), alt: \"A black square\")",
       "/Alt (A black square)"},
      {"#image(bytes(\"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' "
       "height='10'/></svg>\"), alt: \"Ein Quadrat, schwarz: \u00fcberall\")",
       "/Alt <45696E2051756164726174"},
  };
  for (const auto& [markup, want] : cases) {
    std::string pdf = compile_to_pdf("#set page(width: 100pt, height: 100pt)\n" + std::string(markup) + "\n");
    ASSERT_FALSE(pdf.empty()) << markup;
    std::string qdf = qdf_text(write_temp("alt.pdf", pdf));
    std::size_t at = qdf.find("/Span <<\n  " + std::string(want));
    EXPECT_NE(at, std::string::npos) << markup << "\n" << qdf.substr(0, 4000);
    if (at != std::string::npos) EXPECT_NE(qdf.find("BDC\n/Im0 Do\nEMC", at), std::string::npos) << markup;
  }
}

// An ornament: a black bar over the top half, some curves below.
const std::string kOrnament =
    "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='40' viewBox='0 0 120 40'>"
    "<rect x='0' y='0' width='120' height='20' fill='black'/>"
    "<path d='M0 30 C20 22 40 38 60 30 C80 22 100 38 120 30' stroke='gray' stroke-width='2' fill='none'/>"
    "<path d='M10 36 Q30 26 50 36 T90 36 T110 36' stroke='gray' stroke-width='1' fill='none'/>"
    "<circle cx='60' cy='30' r='4' fill='gray'/></svg>";

std::string twenty_openings() {
  return "#set page(width: 200pt, height: 200pt, margin: 20pt)\n"
         "#set text(font: \"DejaVu Serif\")\n"
         "#let ornament = bytes(\"" + kOrnament + "\")\n"
         "#for i in range(20) [\n"
         "  #pagebreak(weak: true)\n"
         "  #image(ornament, width: 120pt)\n"
         "  Chapter #(i + 1)\n"
         "]\n";
}

TEST(PdfCompiled, OneSvgPlacedTwentyTimesIsWrittenOnce) {
  std::string pdf = compile_to_pdf(twenty_openings());
  ASSERT_FALSE(pdf.empty());
  std::string path = write_temp("ornaments.pdf", pdf);
  std::string qdf = qdf_text(path);
  EXPECT_EQ(count_of(qdf, "/Subtype /Form"), 1u);
  EXPECT_EQ(count_of(qdf, "/Im0 Do"), 20u);
  auto info = run_tool("pdfinfo", path);
  EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Pages:\s+20\n)"))) << info.out;
  std::cout << "twenty ornaments: " << pdf.size() << " bytes\n";
  // Upright and in place: the bar of the ornament's top half is dark, below it is light.
  // At 72 dpi the image spans x 20..140 and y 20..60 of the page.
  Rendering page = render_page(path, 7, 72);
  ASSERT_EQ(page.width, 200);
  EXPECT_LT(page.at(80, 28)[0], 60);
  EXPECT_GT(page.at(30, 44)[0], 200);
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
}

// Groups nested deeper than a content stream may hold fail the conversion of the SVG.
TEST(PdfCompiled, SvgNestedTooDeepFailsWithTheConvertersMessage) {
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>";
  for (int i = 0; i < 40; ++i) svg += "<g transform='translate(0.5 0)'>";
  svg += "<rect width='4' height='4'/>";
  for (int i = 0; i < 40; ++i) svg += "</g>";
  svg += "</svg>";
  fs::path dir = fs::temp_directory_path() / ("setmark-pdf-compiled-svgfail-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk") << "Before.\n\n#image(bytes(\"" + svg + "\"))\n";
  FsEnvironment env(dir, dir / "main.smk");
  CompileResult result = compile(env);
  fs::remove_all(dir);
  ASSERT_TRUE(result.document);
  auto bytes = export_pdf(*result.document, default_pdf_settings());
  ASSERT_FALSE(bytes.has_value());
  ASSERT_EQ(bytes.error().size(), 1u);
  EXPECT_EQ(std::string(bytes.error()[0].message.view()),
            "failed to convert SVG to PDF: The SVG's nesting depth is too high.");
  EXPECT_FALSE(bytes.error()[0].span.is_detached());
}

TEST(PdfCompiled, SameSourceAndDateGiveTheSameBytes) {
  const std::string source =
      "#set document(title: \"Same\", date: datetime(year: 2024, month: 5, day: 1))\n"
      "#set page(width: 200pt, height: 200pt)\n"
      "#set text(font: \"DejaVu Serif\")\n"
      "#rect(width: 20pt, height: 20pt, fill: rgb(\"#336699\"))\n"
      "#rect(width: 20pt, height: 20pt, fill: luma(40%))\n"
      "Some text in gray. #image(bytes((9, 200)), format: (encoding: \"luma8\", width: 2, height: 1), width: 10pt)\n"
      // A drawing, written again from the page memo in the second export.
      "#image(bytes(\"" + kOrnament + "\"), width: 60pt)\n#pagebreak()\n#image(bytes(\"" + kOrnament +
      "\"), width: 30pt)\n";
  PdfExportSettings settings;
  settings.creation_timestamp = ExportTimestamp{Datetime{Datetime::Form::Date, *date_from_ymd(2024, 5, 1), {}}, {}};
  std::string a = compile_to_pdf(source, settings);
  std::string b = compile_to_pdf(source, settings);
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a == b);
  // Both profiles are in the file.
  std::string qdf = qdf_text(write_temp("same.pdf", a));
  EXPECT_EQ(count_of(qdf, "/N 3\n"), 1u);
  EXPECT_EQ(count_of(qdf, "/N 1\n"), 1u);
  EXPECT_EQ(count_of(qdf, "/Subtype /Form"), 1u);
}

// The content streams of a file, as qpdf writes them uncompressed.
std::vector<std::string> content_streams(const std::string& qdf) {
  std::vector<std::string> out;
  std::regex stream(R"(%% Contents for page \d+\n(?:%%[^\n]*\n)*\d+ 0 obj\n<<[\s\S]*?>>\nstream\n([\s\S]*?)endstream)");
  for (std::sregex_iterator it(qdf.begin(), qdf.end(), stream), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// Whether the stream's marked content and its q and Q nest within each other; every
// operator stands on a line of its own.
bool marked_content_nests(const std::string& stream) {
  std::vector<char> open;
  std::istringstream in(stream);
  for (std::string line; std::getline(in, line);) {
    if (line == "q") {
      open.push_back('q');
    } else if (line.ends_with("BDC")) {
      open.push_back('m');
    } else if (line == "Q" || line == "EMC") {
      if (open.empty() || open.back() != (line == "Q" ? 'q' : 'm')) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

// Replacement texts are marked by metadata of the label the settings name.
const std::string kReplaced =
    "#let replaced(t, body) = [#metadata(t)<replacement>#body#metadata(none)<replacement>]\n";
PdfExportSettings replacement_settings() {
  PdfExportSettings s = default_pdf_settings();
  s.replacement_text_label = "replacement";
  return s;
}

// Where a replacement text stands, a reader extracts it once in place of the body's text,
// in reading order, as laid out and as the content holds it.
TEST(PdfCompiled, ActualTextIsReadInPlaceOfItsBody) {
  struct Case {
    const char* name;
    std::string markup;
    std::string reads;
  };
  const std::string cap = "#box(replaced(\"\")[#text(size: 30pt)[W]])";
  const Case cases[] = {
      {"a large initial", cap + "#replaced(\"Whole\")[hole] nights went by.", "Whole nights went by."},
      {"quotation marks", "#box(replaced(\"\")[#text(size: 30pt)[\\u{201C}W]])#replaced("
                          "\"\\u{201C}Whole,\\u{201D}\")[hole,\\u{201D}] she said.",
       "\u201CWhole,\u201D she said."},
      {"in emphasis", cap + "#emph[#replaced(\"Whole\")[hole]] nights went by.", "Whole nights went by."},
      {"over line breaks", "Before #replaced(\"ONE TWO THREE FOUR FIVE\")[one two three four five] after.",
       "Before ONE TWO THREE FOUR FIVE after."},
      {"nested", "A #replaced(\"OUTER\")[b #replaced(\"INNER\")[c] d] e.", "A OUTER e."},
      {"in a filled block", "#block(fill: luma(90%), inset: 2pt)[#replaced(\"Whole\")[hole] nights.] Then.",
       "Whole nights. Then."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pdf = compile_to_pdf(
        kReplaced + "#set page(width: 90pt, height: auto, margin: 6pt)\n#set text(font: \"DejaVu Serif\", size: 10pt)\n" +
        c.markup + "\n",
        replacement_settings());
    ASSERT_FALSE(pdf.empty());
    std::string path = write_temp("actual-text.pdf", pdf);
    for (const char* mode : {"", "-raw ", "-layout "}) {
      auto r = run_tool("pdftotext", std::string(mode) + path + " -");
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(words_of(r.out), words_of(c.reads)) << mode << r.out;
    }
    auto check = run_tool("qpdf", "--check " + path);
    EXPECT_EQ(check.status, 0) << check.out;
    std::vector<std::string> streams = content_streams(qdf_text(path));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(marked_content_nests(streams[0])) << streams[0];
  }
}

// The replacement goes with the first piece of the body's text; the marked content closes
// before each q and Q, and goes on after them replacing the rest of the body with nothing.
TEST(PdfCompiled, ActualTextIsWrittenAsMarkedContent) {
  std::string pdf = compile_to_pdf(
      kReplaced + "#set page(width: 200pt, height: auto, margin: 6pt)\n#set text(font: \"DejaVu Serif\", size: 10pt)\n"
      "#replaced(\"Whole\")[hole] nights. #replaced(\"\\u{201C}Quoted\")[uoted] "
      "#replaced(\"Boxed words\")[#box(fill: luma(80%))[oxed] words] after.\n",
      replacement_settings());
  ASSERT_FALSE(pdf.empty());
  std::string path = write_temp("actual-text-ops.pdf", pdf);
  std::vector<std::string> streams = content_streams(qdf_text(path));
  ASSERT_EQ(streams.size(), 1u);
  const std::string& s = streams[0];
  EXPECT_TRUE(std::regex_search(s, std::regex(R"(/Span <</ActualText \(Whole\)>> BDC\n(?:[^\n]*\n){0,4}BT\n[^\n]* Tm\n[^\n]* TJ\nET\nEMC\n)")))
      << s;
  // Not ASCII: UTF-16 with its byte-order mark.
  EXPECT_NE(s.find("/Span <</ActualText <FEFF201C00510075006F007400650064>>> BDC\n"), std::string::npos) << s;
  EXPECT_TRUE(std::regex_search(
      s, std::regex(R"(q\n[\s\S]*/Span <</ActualText \(Boxed words\)>> BDC\n(?:[^\n]*\n){0,4}BT\n[^\n]* Tm\n[^\n]* TJ\nET\nEMC\nQ\n)"
                    R"(/Span <</ActualText \(\)>> BDC\n(?:[^\n]*\n){0,4}BT\n[^\n]* Tm\n[^\n]* TJ\nET\nEMC\n)")))
      << s;
  EXPECT_EQ(count_of(s, "BDC\n"), count_of(s, "EMC\n") + (s.ends_with("EMC") ? 1 : 0));
  EXPECT_TRUE(marked_content_nests(s)) << s;
}

// A body that runs onto the next page: each page's stream closes what it opened, and the
// next page reads its part of the body as drawn.
TEST(PdfCompiled, ActualTextOverAPageBreakStaysBalanced) {
  std::string pdf = compile_to_pdf(
      kReplaced + "#set page(width: 100pt, height: 60pt, margin: 6pt)\n#set text(font: \"DejaVu Serif\", size: 10pt)\n"
      "#replaced(\"REPLACED\")[one two three four five six seven eight nine ten] after.\n",
      replacement_settings());
  ASSERT_FALSE(pdf.empty());
  std::string path = write_temp("actual-text-pages.pdf", pdf);
  EXPECT_EQ(run_tool("qpdf", "--check " + path).status, 0);
  std::vector<std::string> streams = content_streams(qdf_text(path));
  ASSERT_GE(streams.size(), 2u);
  for (const auto& s : streams) EXPECT_TRUE(marked_content_nests(s)) << s;
  auto first = run_tool("pdftotext", "-f 1 -l 1 " + path + " -");
  EXPECT_EQ(words_of(first.out), words_of("REPLACED")) << first.out;
  auto rest = run_tool("pdftotext", "-f 2 " + path + " -");
  EXPECT_EQ(rest.out.find("REPLACED"), std::string::npos) << rest.out;
  EXPECT_NE(rest.out.find("after."), std::string::npos) << rest.out;
}

// Without the settings' label the marks are only metadata: the text reads as drawn. The
// language itself has no replacement element.
TEST(PdfCompiled, ReplacementTextsNeedTheSettingsLabel) {
  const std::string source = kReplaced +
                             "#set page(width: 200pt, height: auto, margin: 6pt)\n#set text(font: \"DejaVu Serif\", "
                             "size: 10pt)\n#replaced(\"Whole\")[hole] nights.\n";
  std::string pdf = compile_to_pdf(source);
  ASSERT_FALSE(pdf.empty());
  std::string path = write_temp("replacement-unlabelled.pdf", pdf);
  EXPECT_EQ(content_streams(qdf_text(path))[0].find("ActualText"), std::string::npos);
  EXPECT_EQ(words_of(run_tool("pdftotext", path + " -").out), words_of("hole nights."));
  CompileResult old = compile_in_folder("#pdf.actual-text(\"Whole\")[hole]\n");
  ASSERT_FALSE(old.document);
  EXPECT_NE(std::string(old.errors[0].message.view()).find("actual-text"), std::string::npos);
}

// The built-in profiles carry a fixed date and are read as the colour spaces they name:
// mid-gray through either profile gives the mid-gray of the standard sRGB space.
TEST(PdfProfiles, FixedAndCorrect) {
  struct Case {
    std::string_view name;
    std::string_view bytes;
    cmsColorSpaceSignature space;
    cmsUInt32Number format;
  };
  const Case cases[] = {{"srgb", srgb_icc_profile(), cmsSigRgbData, TYPE_RGB_DBL},
                        {"gray", gray_icc_profile(), cmsSigGrayData, TYPE_GRAY_DBL}};
  for (const Case& c : cases) {
    ASSERT_GE(c.bytes.size(), 128u) << c.name;
    // Size in the header, version 4.2, a display profile, the date 2000-01-01.
    auto u32 = [&](std::size_t at) {
      return std::uint32_t(std::uint8_t(c.bytes[at])) << 24 | std::uint32_t(std::uint8_t(c.bytes[at + 1])) << 16 |
             std::uint32_t(std::uint8_t(c.bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(c.bytes[at + 3]));
    };
    EXPECT_EQ(u32(0), c.bytes.size()) << c.name;
    EXPECT_EQ(u32(8), 0x04200000u) << c.name;
    EXPECT_EQ(c.bytes.substr(12, 4), "mntr") << c.name;
    EXPECT_EQ(c.bytes.substr(24, 12), std::string("\x07\xD0\0\x01\0\x01\0\0\0\0\0\0", 12)) << c.name;
    cmsHPROFILE p = cmsOpenProfileFromMem(c.bytes.data(), cmsUInt32Number(c.bytes.size()));
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(cmsGetColorSpace(p), c.space) << c.name;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(p, c.format, srgb, TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
    ASSERT_TRUE(t) << c.name;
    for (double v : {0.0, 0.2, 0.5, 1.0}) {
      double in[3] = {v, v, v}, out[3] = {};
      cmsDoTransform(t, in, out, 1);
      for (double o : out) EXPECT_NEAR(o, v, 0.01) << c.name << " at " << v;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(p);
  }
}

}  // namespace
}  // namespace setmark::pdf::testing

namespace setmark::pdf::testing {
namespace {

// Pages whose first uses come late: a font, new letters, images, a gradient and
// translucent fills first met on later pages, so that pages written apart get other
// numbers than the export's; a drawing and a picture placed twice, links, a colour glyph
// and a tiling (written in their turn).
const std::string kManyPages =
    "#set page(width: 200pt, height: 200pt, margin: 20pt)\n"
    "#set text(font: \"DejaVu Serif\")\n"
    "#let dots = bytes((200, 40, 40, 40, 200, 40, 40, 40, 200, 9, 9, 9))\n"
    "#let ornament = bytes(\"" + kOrnament + "\")\n"
    "= Opening <opening>\n"
    "Plain words on the first page, #link(\"https://example.org\")[a link].\n"
    "#pagebreak()\n"
    "#text(font: \"DejaVu Sans\")[Second font, first seen here.] "
    "#image(dots, format: (encoding: \"rgb8\", width: 2, height: 2), width: 30pt) "
    "#link(<opening>)[back to the opening]\n"
    "#pagebreak()\n"
    "Zephyr quixotic jumbo vexing #text(font: \"EB Garamond\")[Garamond at last] "
    "#rect(width: 40pt, height: 10pt, fill: gradient.linear(red, blue)) "
    "#rect(width: 40pt, height: 10pt, fill: rgb(0, 0, 255, 100))\n"
    "#pagebreak()\n"
    "#image(ornament, width: 60pt) A face #text(font: \"Noto Color Emoji\")[\\u{1F600}] "
    "#image(bytes((9, 200, 90, 30)), format: (encoding: \"luma8\", width: 2, height: 2), width: 20pt)\n"
    "#pagebreak()\n"
    "#image(ornament, width: 30pt) #image(dots, format: (encoding: \"rgb8\", width: 2, height: 2), width: 10pt) "
    "#rect(width: 40pt, height: 10pt, fill: rgb(255, 0, 0, 50)) "
    "#rect(width: 40pt, height: 10pt, fill: gradient.linear(green, blue))\n"
    "= Later <later>\n"
    "#rect(width: 40pt, height: 40pt, fill: tiling(size: (10pt, 10pt))[#circle(radius: 3pt)]) "
    "#link(<later>)[here] Quiet words after it all, #text(font: \"DejaVu Sans\")[sans once more].\n";

TEST(PdfParallel, PagesWrittenApartGiveTheBytesOfPagesWrittenInTurn) {
  CompileResult result = compile_in_folder(kManyPages);
  ASSERT_TRUE(result.document) << (result.errors.empty() ? "" : std::string(result.errors[0].message.view()));
  const LaidOutDocument& doc = *result.document;
  EXPECT_GE(doc.pages.size(), 6u);
  auto cold = [&](WorkPool* pool, bool in_turn) {
    memo_evict(0);
    auto r = export_pdf_run(doc, default_pdf_settings(), pool, in_turn);
    if (!r) {
      ADD_FAILURE() << r.error()[0].message.view();
      return std::string();
    }
    return *r;
  };
  std::string reference = cold(nullptr, true);
  ASSERT_FALSE(reference.empty());
  WorkPool one(1), four(4);
  const std::pair<const char*, WorkPool*> pools[] = {{"no pool", nullptr}, {"one thread", &one}, {"four", &four}};
  for (const auto& [name, pool] : pools) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(cold(pool, false) == reference) << "pages written apart differ";
    EXPECT_TRUE(cold(pool, true) == reference) << "pages written in turn differ";
    // From the memo of the export before.
    auto warm = export_pdf_run(doc, default_pdf_settings(), pool);
    EXPECT_TRUE(warm && *warm == reference) << "an export from the memo differs";
  }
  std::string path = write_temp("apart.pdf", reference);
  auto check = run_tool("qpdf", "--check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
  std::string qdf = qdf_text(path);
  // The numbers that pages written apart had to change are all there.
  for (const char* name : {"/F2 ", "/Im2 Do", "/Gr1 ", "/Gs1 ", "/P0 ", "/Cf0 "})
    EXPECT_NE(qdf.find(name), std::string::npos) << name;
  auto text = run_tool("pdftotext", path + " -");
  for (const char* words : {"Second font, first seen here.", "Zephyr quixotic jumbo", "Garamond at last", "sans once more"})
    EXPECT_NE(text.out.find(words), std::string::npos) << words << "\n" << text.out;
}

// Every stream's dictionary names its length first: pages, fonts, ToUnicode maps, images,
// meshes, tiles, glyph procedures, embedded files and the metadata.
TEST(PdfCompiled, EveryStreamDictionaryStartsWithItsLength) {
  std::string pdf = compile_to_pdf(kManyPages + "#pdf.embed(\"notes.txt\", bytes(\"some notes\"))\n"
                                   "#rect(width: 20pt, height: 20pt, fill: gradient.conic(red, blue))\n");
  ASSERT_FALSE(pdf.empty());
  // The first key of the object that each stream keyword ends.
  std::size_t streams = 0;
  std::set<std::string> first_keys;
  for (std::size_t at = pdf.find("\nstream\n"); at != std::string::npos; at = pdf.find("\nstream\n", at + 1)) {
    std::size_t obj = pdf.rfind(" 0 obj\n<<\n  /", at);
    ASSERT_NE(obj, std::string::npos);
    std::size_t key = obj + std::string(" 0 obj\n<<\n  /").size();
    first_keys.insert(pdf.substr(key, pdf.find_first_of(" \n", key) - key));
    ++streams;
  }
  EXPECT_GE(streams, 20u);
  EXPECT_EQ(first_keys, std::set<std::string>{"Length"});
  EXPECT_TRUE(std::regex_search(pdf, std::regex(R"(<<\n  /Length \d+\n  /Type /EmbeddedFile\n  /Filter /FlateDecode\n)")));
  std::smatch m;
  EXPECT_TRUE(std::regex_search(pdf, m, std::regex(R"(<<\n  /Length \d+\n  /Type /Metadata\n  /Subtype /XML\n>>)")));
  auto check = run_tool("qpdf", "--check " + write_temp("lengths.pdf", pdf));
  EXPECT_EQ(check.status, 0) << check.out;
}

// One glyph that serves two texts: a letter alone and as the first glyph of a cluster whose
// mark the font draws apart (polytonic Greek in a font without the composed letters), a
// ligature reached from two spellings, a letter composed and decomposed, a colour glyph. Every use reads
// back as its own text, whichever comes first.
struct GlyphTextsCase {
  const char* name;
  const char* font;
  const char* text;
};
const GlyphTextsCase kGlyphTextsCases[] = {
    {"letter, then letter with a mark", "TeX Gyre Schola", "\u03b9 \u03ba\u03b1\u1f76"},
    {"letter with a mark, then letter", "TeX Gyre Schola", "\u03ba\u03b1\u1f76 \u03b9"},
    {"polytonic Greek", "TeX Gyre Schola",
     "\u1f18\u03bd \u1f00\u03c1\u03c7\u1fc7 \u1f26\u03bd \u1f41 \u03bb\u03cc\u03b3\u03bf\u03c2, \u03ba\u03b1\u1f76 "
     "\u1f41 \u03bb\u03cc\u03b3\u03bf\u03c2 \u1f26\u03bd \u03c0\u03c1\u1f78\u03c2 \u03c4\u1f78\u03bd \u03b8\u03b5\u03cc\u03bd"},
    {"omicron plain, with oxia, with tonos, with a combining acute", "TeX Gyre Schola",
     "\u03bf \u1f79 \u03cc \u03bf\u0301 \u03bf"},
    {"a ligature from two spellings", "TeX Gyre Schola", "\ufb01ne fine \ufb01ne"},
    {"composed and decomposed", "DejaVu Sans", "\u00e9 e\u0301 e \u00e9"},
    {"a colour glyph with and without its emoji selector", "Noto Color Emoji", "\u2764 \u2764\ufe0f \u2764"},
};

// Whitespace runs made single blanks, none at the ends.
std::string single_blanks(const std::string& s) {
  std::string out;
  for (const auto& w : words_of(s)) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST(PdfGlyphTexts, EveryUseOfAGlyphReadsBackAsItsOwnText) {
  for (const GlyphTextsCase& c : kGlyphTextsCases) {
    SCOPED_TRACE(c.name);
    std::string pdf = compile_to_pdf("#set page(width: 400pt, height: auto, margin: 10pt)\n#set text(font: \"" +
                                     std::string(c.font) + "\")\n" + c.text + "\n");
    ASSERT_FALSE(pdf.empty());
    std::string path = write_temp("glyph-texts.pdf", pdf);
    for (const char* mode : {"", "-raw "}) {
      auto r = run_tool("pdftotext", std::string(mode) + path + " -");
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(single_blanks(r.out), c.text) << mode;
    }
    auto check = run_tool("qpdf", "--check " + path);
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

// The cases on pages of their own, so that pages written apart meet a glyph's texts in
// another order than the export's set.
std::string glyph_texts_pages(std::string_view first_page) {
  std::string src = "#set page(width: 300pt, height: 100pt, margin: 10pt)\n#set text(font: \"TeX Gyre Schola\")\n";
  src += first_page;
  for (const GlyphTextsCase& c : kGlyphTextsCases)
    src += "\n#pagebreak()\n#text(font: \"" + std::string(c.font) + "\")[" + c.text + "]\n";
  return src;
}

TEST(PdfGlyphTexts, TheSameBytesOnAnyThreadsAndAfterAnEdit) {
  CompileResult first = compile_in_folder(glyph_texts_pages("\u03b9 fine"));
  // The edit gives the shared glyphs their other texts first.
  CompileResult edited = compile_in_folder(glyph_texts_pages("\u03ba\u03b1\u1f76 \ufb01ne e\u0301"));
  ASSERT_TRUE(first.document && edited.document);
  auto run = [](const LaidOutDocument& doc, WorkPool* pool, bool in_turn) {
    auto r = export_pdf_run(doc, default_pdf_settings(), pool, in_turn);
    if (!r) ADD_FAILURE() << r.error()[0].message.view();
    return r ? *r : std::string();
  };
  WorkPool one(1), eight(8);
  for (const LaidOutDocument* doc : {&*first.document, &*edited.document}) {
    memo_evict(0);
    std::string reference = run(*doc, nullptr, true);
    ASSERT_FALSE(reference.empty());
    for (WorkPool* pool : {&one, &eight}) {
      memo_evict(0);
      EXPECT_TRUE(run(*doc, pool, false) == reference) << "pages written apart differ";
      EXPECT_TRUE(run(*doc, pool, false) == reference) << "an export from the memo differs";
    }
    std::string path = write_temp("glyph-texts-pages.pdf", reference);
    auto text = run_tool("pdftotext", "-raw " + path + " -");
    for (const GlyphTextsCase& c : kGlyphTextsCases)
      EXPECT_NE(single_blanks(text.out).find(c.text), std::string::npos) << c.name << "\n" << text.out;
  }
  // The edited document exported from the memo of the first.
  memo_evict(0);
  std::string cold = run(*edited.document, &eight, false);
  memo_evict(0);
  run(*first.document, &eight, false);
  std::size_t written = pdf_pages_written();
  std::string warm = run(*edited.document, &eight, false);
  EXPECT_GT(pdf_pages_written(), written + 1) << "later pages should need their CIDs again";
  EXPECT_TRUE(warm == cold) << "the export after the edit differs from a cold export";
}

}  // namespace
}  // namespace setmark::pdf::testing
