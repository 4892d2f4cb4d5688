/*
 * Checks the cap and kind chosen for sample names, and the exact wording of the message built from
 * a cap.
 */
#include "files/read_caps.h"

#include <gtest/gtest.h>

namespace proselane::files {
namespace {

// The last three names have no extension to go by: one has no dot, one only a leading dot, one a
// dot only in its folder.
TEST(ReadCaps, ByExtensionWhateverTheCase) {
  struct Case {
    const char* name;
    std::size_t mib;
    const char* kind;
  } cases[] = {
      {"content/body/one/001--dawn.md", 64, "a text file"},
      {"_meta.yaml", 64, "a text file"},
      {"Notes.TXT", 64, "a text file"},
      {"project.json", 128, "a JSON file"},
      {"reference/analysis-log.jsonl", 128, "a JSON file"},
      {"/home/a/Novel.DOCX", 256, "a DOCX file"},
      {"book.epub", 256, "an EPUB file"},
      {"assets/covers/final-cover.png", 256, "an image file"},
      {"backup.zip", 1024, "an archive"},
      {"README", 512, "a file"},
      {".md", 512, "a file"},
      {"dir.md/inner", 512, "a file"},
  };
  for (const auto& c : cases) {
    ReadCap cap = read_cap(c.name);
    // The table gives MiB and the cap holds bytes, hence the product; the name is printed to tell
    // a failing row apart.
    EXPECT_EQ(cap.bytes, c.mib * 1024 * 1024) << c.name;
    EXPECT_EQ(cap.kind, c.kind) << c.name;
  }
}

TEST(ReadCaps, TheMessageNamesTheCap) {
  EXPECT_EQ(too_large_text("/p/001--dawn.md", read_cap("001--dawn.md")),
            "/p/001--dawn.md is larger than the 64 MB a text file may have");
  EXPECT_EQ(too_large_text("x.epub", read_cap("x.epub")), "x.epub is larger than the 256 MB an EPUB file may have");
}

}  // namespace
}  // namespace proselane::files
