// The minimal books the fuzzer found, each through the whole road again. A case marked open
// may show the kinds of finding it lists and no other; once it prints every character, the
// test says so and the mark goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pdf/fuzz/book_run.h"

namespace proselane::pdf::fuzz {
namespace {

std::vector<std::string> case_files() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(BOOK_ROAD_CASES))
    if (e.path().extension() == ".json") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

class BookRoadCase : public ::testing::TestWithParam<std::string> {};

TEST_P(BookRoadCase, PrintsEveryCharacter) {
  ASSERT_TRUE(pdftotext_available()) << "pdftotext (poppler-utils) is needed to read the PDF";
  std::string error;
  auto c = read_case_file(GetParam(), &error);
  ASSERT_TRUE(c) << error;
  prepare_book_check();
  Verdict v = check_in_child(c->book, 0);
  bool shown_open = false;
  for (const Finding& f : v.findings) {
    bool open = std::find(c->open.begin(), c->open.end(), f.kind) != c->open.end();
    shown_open = shown_open || open;
    EXPECT_TRUE(open) << f.kind << ": " << f.detail;
  }
  EXPECT_TRUE(c->open.empty() || shown_open)
      << "the case prints its text now: take \"open\" out of " << GetParam();
}

std::string case_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = std::filesystem::path(info.param).stem().string();
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, BookRoadCase, ::testing::ValuesIn(case_files()), case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BookRoadCase);

}  // namespace
}  // namespace proselane::pdf::fuzz
