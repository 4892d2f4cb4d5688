/*
 * Packs small sets of files in memory, opens the resulting blob and checks what the table gives
 * back. Most tests go through pack and then open, and compare lookups with the files they started
 * from; others damage the blob or feed the packer input it must refuse. The later tests cover what
 * goes with the table: policy hashes for inline scripts and the assembler text that embeds a blob.
 * An opened table reads from the blob's memory, so each test keeps the blob in a local variable
 * for as long as it uses the table.
 */
#include "proselane/asset_table.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "proselane/asset_pack.h"

namespace proselane {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

AssetFile file(std::string key, std::string_view text) { return {std::move(key), bytes(text)}; }

// Tests don't need the smallest output.
PackOptions quality(int q) {
  PackOptions options;
  options.quality = q;
  return options;
}

std::vector<std::uint8_t> pack(const std::vector<AssetFile>& files,
                               const PackOptions& options = quality(5)) {
  auto blob = pack_asset_table(files, options);
  // The message is evaluated only when the check fails, which matters because error() may not be
  // called on a result that holds a value. A failure here doesn't stop the test; it goes on with
  // an empty blob.
  EXPECT_TRUE(blob.has_value()) << blob.error();
  return blob.value_or(std::vector<std::uint8_t>{});
}

// The table's entries point into the blob, so the argument must stay alive and must not be resized
// while the table is used.
AssetTable open(const std::vector<std::uint8_t>& blob) {
  auto table = AssetTable::open(blob);
  EXPECT_TRUE(table.has_value()) << table.error();
  return table.value_or(AssetTable{});
}

// The set covers a key with a space, an empty file and two keys with the same contents. Tests rely
// on "/index.html" being first and on there being exactly one duplicate pair.
std::vector<AssetFile> sample_files() {
  return {
      file("/index.html", "<!doctype html><html><body>page</body></html>"),
      file("/assets/index-abc12345.js", "console.log(1);"),
      file("/ornaments/forest animals-001.svg", "<svg/>"),
      file("/empty.txt", ""),
      file("/proselane-icon.svg", "<svg>icon</svg>"),
      file("/proselane-icon-backup.svg", "<svg>icon</svg>"),
  };
}

TEST(AssetTable, EveryKeyGivesItsOwnBytes) {
  auto files = sample_files();
  auto blob = pack(files);
  AssetTable table = open(blob);
  ASSERT_EQ(table.size(), files.size());
  for (const auto& f : files) {
    auto got = table.get(f.key);
    // Presence is checked apart from contents because "/empty.txt" must be found and give zero
    // bytes, which is not the same as a miss.
    ASSERT_TRUE(got.has_value()) << f.key;
    EXPECT_EQ(*got, f.contents) << f.key;
  }
}

TEST(AssetTable, OnlyAnExactCaseSensitiveKeyHits) {
  auto blob = pack(sample_files());
  AssetTable table = open(blob);
  // Near misses: other case, a missing or doubled slash, a shortened or lengthened name, a folder,
  // and a percent-encoded space, which the table doesn't decode.
  for (std::string_view miss : {"/Index.html", "/INDEX.HTML", "index.html", "/index.htm",
                                "/index.html ", "/index.html/", "//index.html", "", "/",
                                "/ornaments/forest%20animals-001.svg", "/assets/"}) {
    EXPECT_FALSE(table.get(miss).has_value()) << "'" << miss << "'";
  }
}

TEST(AssetTable, IdenticalFilesShareOneBlock) {
  auto files = sample_files();
  PackStats stats;
  // Calls the packer directly because the pack helper has no way to hand back the statistics.
  auto blob = pack_asset_table(files, quality(5), &stats);
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(stats.files, files.size());
  // Six files with one duplicate pair leave five distinct contents.
  EXPECT_EQ(stats.distinct, files.size() - 1);
  AssetTable table = open(*blob);
  std::map<std::string_view, std::span<const std::uint8_t>> stored;
  for (auto entry : table.enumerate()) stored[entry.key] = entry.data;
  ASSERT_EQ(stored.size(), files.size());
  // Equal addresses, not merely equal bytes, show that both keys refer to one stored block.
  EXPECT_EQ(stored["/proselane-icon.svg"].data(), stored["/proselane-icon-backup.svg"].data());
  EXPECT_NE(stored["/proselane-icon.svg"].data(), stored["/index.html"].data());
}

TEST(AssetTable, DamagedDataIsAbsentAndLeavesTheOthersIntact) {
  auto files = sample_files();
  auto blob = pack(files);
  std::size_t offset = 0, length = 0;
  {
    AssetTable table = open(blob);
    for (auto entry : table.enumerate()) {
      if (entry.key == "/assets/index-abc12345.js") {
        // Entry data lies inside the blob, so the difference of the two pointers is the block's
        // position in it.
        offset = std::size_t(entry.data.data() - blob.data());
        length = entry.data.size();
      }
    }
  }
  // If the key weren't found, length would still be 0 and the fill below would damage nothing.
  ASSERT_GT(length, 0u);
  // Only the stored block is overwritten, so the layout still opens and the damage has to be
  // noticed by get.
  std::fill_n(blob.begin() + std::ptrdiff_t(offset), length, std::uint8_t{0xFF});
  AssetTable table = open(blob);
  EXPECT_FALSE(table.get("/assets/index-abc12345.js").has_value());
  EXPECT_EQ(table.get("/index.html"), files[0].contents);
}

TEST(AssetTable, ManyKeysAllResolve) {
  // About as many keys as the real build folder, with ornament-like names.
  std::vector<AssetFile> files;
  for (int i = 0; i < 4300; ++i) {
    // The running number keeps every key unique and is also the file's content, so a lookup that
    // lands on the wrong entry shows up. For i = 4299 the key is "/ornaments/cat-129-4299.svg".
    files.push_back(file(fmt::format("/ornaments/cat-{}-{:03}.svg", i % 139, i), fmt::format("{}", i)));
  }
  auto blob = pack(files, quality(1));
  AssetTable table = open(blob);
  std::set<std::string_view> seen;
  for (auto entry : table.enumerate()) seen.insert(entry.key);
  // The set drops repeats, so a full count means enumerate gave every key and lost none.
  EXPECT_EQ(seen.size(), files.size());
  // ASSERT ends the test at the first mismatch, sparing the log thousands of failures.
  for (const auto& f : files) ASSERT_EQ(table.get(f.key), f.contents) << f.key;
  EXPECT_FALSE(table.get("/ornaments/cat-1-4301.svg").has_value());
}

TEST(AssetTable, LargeFileRoundTrips) {
  std::string big;
  // Adds lines until the text reaches 3 MiB (3,145,728 bytes). The lines differ only in their
  // number, so they compress well, and the blob must stay under a quarter of that size.
  for (int i = 0; big.size() < (3u << 20); ++i) big += fmt::format("line {} of a large script\n", i);
  std::vector<AssetFile> files{file("/assets/big.js", big), file("/index.html", "x")};
  auto blob = pack(files);
  EXPECT_LT(blob.size(), big.size() / 4);
  EXPECT_EQ(open(blob).get("/assets/big.js"), files[0].contents);
}

TEST(AssetTable, EmptyTableMissesEverything) {
  // An empty file list is valid input and gives a blob that opens, unlike the zero-length span
  // refused in the next test.
  auto blob = pack({});
  AssetTable table = open(blob);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_TRUE(table.enumerate().empty());
  EXPECT_FALSE(table.get("/index.html").has_value());
  // A table that was never opened must also answer with a miss.
  EXPECT_FALSE(AssetTable{}.get("/index.html").has_value());
}

TEST(AssetTable, OpenRefusesABrokenLayout) {
  auto blob = pack(sample_files());
  auto truncated = blob;
  // Losing a single byte at the end is enough for open to refuse the blob.
  truncated.resize(blob.size() - 1);
  EXPECT_FALSE(AssetTable::open(truncated).has_value());
  auto bad_magic = blob;
  bad_magic[0] = 'X';
  EXPECT_FALSE(AssetTable::open(bad_magic).has_value());
  EXPECT_FALSE(AssetTable::open(std::span<const std::uint8_t>{}).has_value());
}

TEST(AssetTable, DuplicateKeysAreRefused) {
  // The contents differ on purpose: the key alone causes the refusal, whereas equal contents under
  // different keys are allowed.
  auto blob = pack_asset_table({file("/a", "1"), file("/a", "2")}, {});
  EXPECT_FALSE(blob.has_value());
}

TEST(AssetTable, PolicyHashesAreGlobalThenThePagesOwn) {
  std::vector<AssetFile> files{
      file("/index.html", "<html><script>alert('Hello, world.');</script></html>"),
      file("/plain.html", "<html><script src=\"/a.js\"></script></html>"),
  };
  PackOptions options = quality(5);
  options.global_hashes = {"'sha256-AAAA'"};
  auto blob = pack(files, options);
  AssetTable table = open(blob);
  // Vector equality fixes the order too: the global hash comes first, then the page's own. A page
  // whose only script has a src, or a key that isn't in the table, gets just the global one.
  EXPECT_EQ(table.policy_hashes("/index.html"),
            (std::vector<std::string>{"'sha256-AAAA'",
                                      "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='"}));
  EXPECT_EQ(table.policy_hashes("/plain.html"), std::vector<std::string>{"'sha256-AAAA'"});
  EXPECT_EQ(table.policy_hashes("/missing.html"), std::vector<std::string>{"'sha256-AAAA'"});
}

// An empty scripts list means no hash is expected, while a list holding "" means one inline script
// with no text, which still gets a hash.
struct InlineCase {
  std::string_view html;
  std::vector<std::string_view> scripts;  // the inline script texts expected
};

TEST(InlineScriptHashes, FindsOnlyInlineScripts) {
  // Tag and attribute names match in any case, a ">" inside a quoted attribute doesn't end the
  // tag, and "<scripts>" is a different tag. Scripts inside comments, and ones never closed, yield
  // nothing.
  const InlineCase cases[] = {
      {"<p>no scripts</p>", {}},
      {"<script>a()</script>", {"a()"}},
      {"<SCRIPT type=\"module\">b()</Script>", {"b()"}},
      {"<script src='/x.js'></script><script>c()</script>", {"c()"}},
      {"<script data-x=\"a>b\" SRC=/y.js></script>", {}},
      {"<!-- <script>hidden()</script> --><script>shown()</script>", {"shown()"}},
      {"<scripts>no</scripts>", {}},
      {"<script></script>", {""}},
      {"<script>if (a < b) x();</script>", {"if (a < b) x();"}},
      {"<script>unterminated", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    // Expected values come from csp_hash_source itself, so this test checks only which texts are
    // found; the next one pins the hash.
    for (auto s : c.scripts) expected.push_back(csp_hash_source(s));
    EXPECT_EQ(inline_script_hashes(c.html), expected) << c.html;
  }
}

TEST(InlineScriptHashes, HashSourceHasTheCspForm) {
  EXPECT_EQ(csp_hash_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // 32 hash bytes take 44 base64 characters; with the 7 of "sha256-" and two quotes that makes 53.
  EXPECT_EQ(csp_hash_source("alert('Hello, world.');").size(), 53u);
}

TEST(IncbinAssembly, EmbedsTheBlobUnderTheSymbol) {
  // The quote in the path must come out escaped, or it would end the assembler string early. No
  // such file is created, as only the text is examined.
  auto source = incbin_assembly("proselane_assets_x", "/tmp/a\"b.bin");
  ASSERT_TRUE(source.has_value());
  EXPECT_NE(source->find(".incbin \"/tmp/a\\\"b.bin\""), std::string::npos);
  EXPECT_NE(source->find("proselane_assets_x_size:"), std::string::npos);
  // A symbol may not begin with a digit or contain a hyphen.
  EXPECT_FALSE(incbin_assembly("1bad", "/tmp/a.bin").has_value());
  EXPECT_FALSE(incbin_assembly("a-b", "/tmp/a.bin").has_value());
}

}  // namespace
}  // namespace proselane
