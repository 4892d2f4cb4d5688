// Every markup source the book generator's golden tests keep (".smk" files under a
// path with "golden" in it, below native/) parses without errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "helpers.hpp"

using namespace setmark;

namespace {

TEST(GoldenSources, ParseWithoutErrors) {
  std::filesystem::path root = SETMARK_GOLDEN_ROOT;
  if (!std::filesystem::exists(root)) GTEST_FAIL() << "no golden sources at " << root;
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".smk") continue;
    if (entry.path().string().find("golden") == std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SyntaxNode tree = parse_markup(text);
    EXPECT_EQ(tree.into_text().view(), text) << entry.path();
    for (const auto& e : tree.errors()) ADD_FAILURE() << entry.path() << ": " << e.message.view();
    ++checked;
  }
  if (checked == 0) ADD_FAILURE() << "no .smk files under " << root;
}

}  // namespace
