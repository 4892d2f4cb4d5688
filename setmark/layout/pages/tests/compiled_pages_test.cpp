// Whole documents through the compiler and the PDF: where located elements are, and the
// page numbers after a restart.
#include <gtest/gtest.h>

#include <regex>

#include "layout/flow/tests/compiled_document.hpp"

namespace setmark {
namespace {

using compiled_test::compile_markup;
using compiled_test::CompiledDocument;

TEST(PagePositions, HereIsWhereTheContentIs) {
  CompiledDocument doc = compile_markup(
      "#set page(margin: 0pt, width: 400pt, height: 400pt)\n"
      "#place(top + left, dx: 100pt, dy: 200pt)[#context { let p = here().position(); [at #p.page #p.x #p.y] }]\n");
  ASSERT_EQ(doc.status, 0) << doc.err;
  EXPECT_NE(doc.text().find("at 1 100pt 200pt"), std::string::npos) << doc.text();
}

// The /XYZ destination of the PDF's first outline item: its x and y in points.
std::optional<std::pair<double, double>> outline_destination(const std::string& pdf, std::string_view title) {
  std::regex item("/Title \\(" + std::string(title) + "\\)[\\s\\S]*?/Dest \\[\\d+ 0 R /XYZ ([-0-9.]+) ([-0-9.]+) 0\\]");
  std::smatch m;
  if (!std::regex_search(pdf, m, item)) return std::nullopt;
  return std::pair{std::stod(m[1]), std::stod(m[2])};
}

TEST(PagePositions, OutlineItemsPointAtTheirHeadings) {
  // A 400pt page: the second heading starts 250pt from the top, 60pt from the left edge;
  // destinations keep 10pt above their target.
  CompiledDocument doc = compile_markup(
      "#set page(width: 300pt, height: 400pt, margin: (left: 60pt, top: 50pt))\n"
      "= First\n#place(top + left, dy: 200pt)[#heading[Second] <second>]\n");
  ASSERT_EQ(doc.status, 0) << doc.err;
  auto first = outline_destination(doc.pdf, "First");
  auto second = outline_destination(doc.pdf, "Second");
  ASSERT_TRUE(first && second) << doc.pdf.substr(0, 4000);
  EXPECT_NEAR(first->first, 60.0, 0.01);
  EXPECT_NEAR(first->second, 400.0 - 50.0 + 10.0, 0.01);
  EXPECT_NEAR(second->first, 60.0, 0.01);
  EXPECT_NEAR(second->second, 400.0 - 250.0 + 10.0, 0.01);
  // The named destination of the labelled heading is the same point.
  std::regex named(R"(\[\d+ 0 R /XYZ 60 160 0\])");
  EXPECT_GE(std::distance(std::sregex_iterator(doc.pdf.begin(), doc.pdf.end(), named), std::sregex_iterator()), 2)
      << "named destination";
}

TEST(PageNumbers, RestartHoldsWithAnOutlineAndAPageReference) {
  CompiledDocument doc = compile_markup(
      "#set page(width: 300pt, height: 300pt, numbering: \"1\", footer: context [pg#counter(page).display()])\n"
      "#set heading(numbering: \"1.\")\n"
      "#outline()\n"
      "= Alpha <alpha>\n"
      "#pagebreak()\n"
      "#counter(page).update(1)\n"
      "= Beta\nSee #ref(<gamma>, form: \"page\").\n"
      "#pagebreak()\n"
      "= Gamma <gamma>\n");
  ASSERT_EQ(doc.status, 0) << doc.err;
  ASSERT_EQ(doc.pages.size(), 3u) << doc.text();
  EXPECT_NE(doc.pages[0].find("pg1"), std::string::npos) << doc.pages[0];
  EXPECT_NE(doc.pages[1].find("pg1"), std::string::npos) << doc.pages[1];
  EXPECT_NE(doc.pages[2].find("pg2"), std::string::npos) << doc.pages[2];
  EXPECT_NE(doc.pages[1].find("See page 2."), std::string::npos) << doc.pages[1];
  // The outline's entries show the restarted numbers (after the word joiner that keeps the
  // number with its fill).
  std::regex gamma("Gamma[ .]*(\u2060)?2\\s");
  EXPECT_TRUE(std::regex_search(doc.pages[0], gamma)) << doc.pages[0];
}

}  // namespace
}  // namespace setmark
