/*
 * Tests resolve_asset and serve_request against a real asset table packed in memory. The fixture
 * packs a small site, damages two entries and opens the table over the same bytes; the tests then
 * follow a request through decoding, the candidate keys, the fallback to /index.html, and finally
 * the status, type and headers. A test that needs a site without its page calls build again.
 */
#include "hostkit/serve/page_server.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "proselane/asset_pack.h"

namespace hostkit::serve {
namespace {

using proselane::AssetFile;
using proselane::AssetTable;

// The text between the script tags must stay byte for byte the string hashed in
// PagesCarryTheirPolicyOtherFilesNone, or the expected hash won't be found in the policy.
constexpr std::string_view kPage =
    "<!doctype html>\n<html><head><script>window.boot = 1;</script></head><body></body></html>";

AssetFile file(std::string key, std::string_view text) {
  return {std::move(key), std::vector<std::uint8_t>(text.begin(), text.end())};
}

// The keys cover exact hits, a name with a space, pages reachable without .html, and a folder with
// its own index. Without the page, the final fallback has nothing to serve.
std::vector<AssetFile> site_files(bool with_page) {
  std::vector<AssetFile> files{
      file("/assets/index-abc12345.js", "console.log(1);"),
      file("/assets/index-abc12345.js.map", "{\"version\":3}"),
      file("/assets/index-abc12345.css", "body{margin:0}"),
      file("/assets/ort-abc12345.wasm", std::string_view("\0asm\1\0\0\0", 8)),
      file("/assets/damaged.js", "console.log(2);"),
      file("/ornaments/forest animals-001.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
      file("/ornaments/dividers-002.svg", "<?xml version=\"1.0\"?><svg/>"),
      file("/proselane-icon.png", "\x89PNG\r\n\x1A\n...."),
      file("/data.json", "{}"),
      file("/about.html", "<html><body>about</body></html>"),
      file("/guide/index.html", "<html><body>guide</body></html>"),
      file("/broken.html", "<html>broken</html>"),
  };
  if (with_page) files.push_back(file("/index.html", kPage));
  return files;
}

// A table whose "/assets/damaged.js" and "/broken.html" data can't be decompressed.
class PageServer : public ::testing::Test {
 protected:
  void SetUp() override { build(true); }

  // Can run again within a test: it replaces blob_ first and table_ last, so table_ mustn't be
  // used in between.
  void build(bool with_page) {
    proselane::PackOptions options;
    options.quality = 5;
    auto packed = proselane::pack_asset_table(site_files(with_page), options);
    ASSERT_TRUE(packed.has_value());
    blob_ = std::move(*packed);
    auto table = AssetTable::open(blob_);
    ASSERT_TRUE(table.has_value());
    for (auto entry : table->enumerate()) {
      if (entry.key == "/assets/damaged.js" || entry.key == "/broken.html") {
        // Entry data points into blob_, so the pointer difference is its offset there. Only the
        // compressed data is overwritten; the keys stay intact, so a lookup still finds the entry
        // and fails when it unpacks it.
        auto at = blob_.begin() + (entry.data.data() - blob_.data());
        std::fill(at, at + std::ptrdiff_t(entry.data.size()), std::uint8_t{0xFF});
      }
    }
    table_ = *AssetTable::open(blob_);
  }

  // Holds the bytes that table_ reads from, so it must not be changed or resized while table_ is
  // in use.
  std::vector<std::uint8_t> blob_;
  AssetTable table_;
};

struct Case {
  std::string_view request;
  std::string_view key;           // empty: a 404
  std::string_view content_type;
};

TEST_F(PageServer, ResolvesRequestsToKeysAndContentTypes) {
  // Under /assets/, /ornaments/, /models/ and /ort/ a missing file is a 404, so a script or model
  // request doesn't receive the page by mistake; other misses get the page. "/broken" does too,
  // because /broken.html exists but can't be unpacked. "/missing.svg" gets the page's bytes but
  // the SVG type, which shows that the type follows the requested path and not the key found.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/notes", "/index.html", "text/html"},
      {"/notes/", "/index.html", "text/html"},
      {"/Index.html", "/index.html", "text/html"},
      {"/notes.txt", "/index.html", "text/html"},
      {"/about", "/about.html", "text/html"},
      {"/guide", "/guide/index.html", "text/html"},
      {"/guide/", "/guide/index.html", "text/html"},
      {"/assets/", "/index.html", "text/html"},
      {"/broken", "/index.html", "text/html"},
      {"/missing.svg", "/index.html", "image/svg+xml"},
      {"/assets/missing.js", "", ""},
      {"/ornaments/missing.svg", "", ""},
      {"/models/Xenova/all-MiniLM-L6-v2/config.json", "", ""},
      {"/ort/missing.wasm", "", ""},
      {"/assets/damaged.js", "", ""},
      {"/assets/sub/", "", ""},
      {"/ornaments/forest%20animals-001.svg", "/ornaments/forest animals-001.svg", "image/svg+xml"},
      {"/ornaments/forest animals-001.svg", "/ornaments/forest animals-001.svg", "image/svg+xml"},
      {"/ornaments/dividers-002.svg", "/ornaments/dividers-002.svg", "image/svg+xml"},
      {"/assets/ort-abc12345.wasm", "/assets/ort-abc12345.wasm", "application/wasm"},
      {"/assets/index-abc12345.js", "/assets/index-abc12345.js", "text/javascript"},
      {"/assets/index-abc12345.css", "/assets/index-abc12345.css", "text/css"},
      {"/assets/index-abc12345.js.map", "/assets/index-abc12345.js.map", "text/html"},
      {"/proselane-icon.png", "/proselane-icon.png", "image/png"},
      {"/data.json", "/data.json", "application/json"},
  };
  for (const auto& c : cases) {
    auto got = resolve_asset(table_, c.request);
    if (c.key.empty()) {
      // The streamed text is evaluated only when the assertion fails, which is when got holds a
      // value and got->key may be read.
      ASSERT_FALSE(got.has_value()) << c.request << " → " << got->key;
      EXPECT_EQ(got.error().status, 404) << c.request;
    } else {
      ASSERT_TRUE(got.has_value()) << c.request << ": " << got.error().message;
      EXPECT_EQ(got->key, c.key) << c.request;
      EXPECT_EQ(got->content_type, c.content_type) << c.request;
    }
  }
}

TEST_F(PageServer, ServesTheEntrysBytes) {
  auto got = resolve_asset(table_, "/");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->body, kPage);
  auto wasm = resolve_asset(table_, "/assets/ort-abc12345.wasm");
  ASSERT_TRUE(wasm.has_value());
  // The explicit length keeps the NUL bytes in the comparison; a plain literal would compare as
  // empty.
  EXPECT_EQ(wasm->body, std::string_view("\0asm\1\0\0\0", 8));
}

TEST_F(PageServer, MissesNameThePath) {
  EXPECT_EQ(resolve_asset(table_, "/assets/missing.js").error().message,
            "asset not found: assets/missing.js");
  // The message carries the decoded path without its leading slash, so %20 shows up as a space.
  EXPECT_EQ(resolve_asset(table_, "/ornaments/no%20such.svg").error().message,
            "asset not found: ornaments/no such.svg");
}

TEST_F(PageServer, WithoutAPageEveryMissIsAnError) {
  // SetUp has already built a table with the page; this swaps in one without it.
  build(false);
  // "/" is reported under the name it maps to, whereas "/notes" keeps its own name even though the
  // page was missing as well.
  EXPECT_EQ(resolve_asset(table_, "/").error().message, "asset not found: index.html");
  EXPECT_EQ(resolve_asset(table_, "/notes").error().message, "asset not found: notes");
  EXPECT_TRUE(resolve_asset(table_, "/about").has_value());
}

TEST_F(PageServer, LogsTheMissesBeforeThePage) {
  std::vector<std::string> log;
  auto got = resolve_asset(table_, "/notes", [&](std::string_view m) { log.emplace_back(m); });
  ASSERT_TRUE(got.has_value());
  // Shows the order of candidates: the exact key, then .html, then /index.html in a folder of that
  // name. The page that finally matches isn't logged.
  EXPECT_EQ(log, (std::vector<std::string>{"asset /notes not found", "asset /notes.html not found",
                                           "asset /notes/index.html not found"}));
}

TEST_F(PageServer, PagesCarryTheirPolicyOtherFilesNone) {
  PagePolicy policy{"hostkit://localhost", {"api.anthropic.com"}};
  Response page = serve_request(table_, "/", policy);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html");
  // Stops the test here if the count is wrong, since the next lines index the first header.
  ASSERT_EQ(page.headers.size(), 1u);
  EXPECT_EQ(page.headers[0].first, "Content-Security-Policy");
  // The hash is computed from the inline script alone, so the policy must have been derived from
  // the page's own content.
  EXPECT_NE(page.headers[0].second.find(proselane::csp_hash_source("window.boot = 1;")),
            std::string::npos);
  EXPECT_NE(page.headers[0].second.find("https://api.anthropic.com"), std::string::npos);

  Response script = serve_request(table_, "/assets/index-abc12345.js", policy);
  EXPECT_EQ(script.status, 200);
  EXPECT_TRUE(script.headers.empty());

  // An error answer is plain text with the message as its body, and it carries no policy because
  // it isn't a page.
  Response missing = serve_request(table_, "/ornaments/missing.svg", policy);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(missing.body, "asset not found: ornaments/missing.svg");
  EXPECT_TRUE(missing.headers.empty());
}

}  // namespace
}  // namespace hostkit::serve
