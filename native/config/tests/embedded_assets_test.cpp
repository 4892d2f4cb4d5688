// The test folder packed at build time by proselane_add_asset_table.
#include "proselane/embedded_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "proselane/asset_pack.h"

namespace proselane {
namespace {

const std::filesystem::path kDist = PROSELANE_TEST_DIST;

std::vector<std::uint8_t> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened reads as empty, so a wrong path shows up as a mismatch and not as
  // an exception.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, HoldsEveryFileOfTheFolder) {
  const AssetTable& table = embedded_assets();
  // Reads the folder again at run time, so files changed since the table was built make this test
  // fail.
  auto files = read_asset_folder(kDist);
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(table.size(), files->size());
  for (const auto& f : *files) EXPECT_EQ(table.get(f.key), f.contents) << f.key;
  // Reads one file straight from disk, which checks the key without relying on read_asset_folder
  // to form it.
  EXPECT_EQ(table.get("/ornaments/forest animals-001.svg"),
            read(kDist / "ornaments" / "forest animals-001.svg"));
}

TEST(EmbeddedAssets, SharesIdenticalFilesAndHashesInlineScripts) {
  const AssetTable& table = embedded_assets();
  const std::uint8_t* icon = nullptr;
  const std::uint8_t* backup = nullptr;
  for (auto entry : table.enumerate()) {
    if (entry.key == "/proselane-icon.svg") icon = entry.data.data();
    if (entry.key == "/proselane-icon-backup.svg") backup = entry.data.data();
  }
  // Two null pointers would compare equal, so this has to come before the comparison.
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon, backup);
  // Exact equality also shows that this table carries no global hashes.
  EXPECT_EQ(table.policy_hashes("/index.html"),
            std::vector<std::string>{csp_hash_source("window.__boot = \"ok\";")});
}

}  // namespace
}  // namespace proselane
