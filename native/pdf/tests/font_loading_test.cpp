// A compile opens the font files of the faces it sets text in, and no others.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/library.hpp"
#include "pdf/engine_environment.h"
#include "pdf/system_fonts.h"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "syntax/file.hpp"

namespace proselane::pdf {
namespace {

// The machine's book faces as the program scans them, each file read counted.
class CountingFontEnvironment final : public setmark::CompileEnvironment {
 public:
  CountingFontEnvironment(const SystemFonts& fonts, std::string markup)
      : main_(setmark::source_new(setmark::file_id_new(std::nullopt, setmark::rooted_path_new("fonts.smk")),
                                  std::move(markup))),
        reads_(std::make_shared<std::vector<std::string>>()),
        fonts_(fonts.catalog, fonts.fonts, [reads = reads_](const std::string& path) {
          // Noted before the read is tried, so a read that fails is counted as well.
          reads->push_back(path);
          return BookFontSet::read_whole_file(path);
        }) {}

  setmark::LibraryScopes standard_library() const override { return library().scopes(); }
  // A constant is enough because every instance hands out the same static library.
  setmark::u128 standard_library_hash() const override { return setmark::u128(0x666f6e74u); }
  setmark::FileId main_file() const override { return main_.id(); }
  std::expected<setmark::Source, setmark::FileError> source_file(setmark::FileId id) const override {
    // The main source is the only file there is; any other id, and any request for bytes, is
    // answered with not found.
    if (id == main_.id()) return main_;
    return std::unexpected(setmark::FileError{setmark::FileError::Kind::NotFound, "", std::nullopt, std::nullopt});
  }
  std::expected<setmark::Bytes, setmark::FileError> file_bytes(setmark::FileId) const override {
    return std::unexpected(setmark::FileError{setmark::FileError::Kind::NotFound, "", std::nullopt, std::nullopt});
  }
  std::optional<setmark::Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }
  std::size_t font_count() const override { return fonts_.size(); }
  std::optional<setmark::Font> font_by_index(std::size_t index) const override { return fonts_.font(index); }
  const setmark::FontCatalog* font_catalog() const override { return &fonts_.catalog(); }

  const std::vector<std::string>& reads() const { return *reads_; }

 private:
  // Built on first use and then shared by the environments of all cases.
  static const setmark::StandardLibrary& library() {
    static const setmark::StandardLibrary lib = setmark::standard_library_new();
    return lib;
  }
  setmark::Source main_;
  // Must be declared before fonts_: members are initialised in this order, and the reader given to
  // fonts_ copies this pointer. Sharing the list lets reads() see what that reader appends.
  std::shared_ptr<std::vector<std::string>> reads_;
  BookFontSet fonts_;
};

// The files that hold a family's faces.
std::set<std::string> family_files(const SystemFonts& fonts, const std::string& family) {
  // The family has to come in lower-cased, since only the face's own name is lowered for the
  // comparison. A set is used because several faces may live in one file.
  std::set<std::string> files;
  for (const Font& f : fonts.fonts)
    if (to_lower(f->entry.family) == family) files.insert(f->path);
  return files;
}

TEST(FontLoading, ACompileOpensOnlyTheFilesOfTheFamiliesItSets) {
  SystemFonts fonts = scan_system_fonts();
  struct Case {
    std::string family;  // lower-cased, as the scan lists it
    std::string markup;
  };
  // The first case needs a single face; the second also needs italic and bold, so it may open
  // several files, but only those of its own family.
  const std::vector<Case> cases = {
      {"dejavu serif", "#set text(font: \"DejaVu Serif\")\nA plain paragraph of words, set in one face.\n"},
      {"eb garamond", "#set text(font: \"EB Garamond\")\n_Italic_ and *bold* words in the other faces of one family.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    const std::set<std::string> allowed = family_files(fonts, c.family);
    // Without this an uninstalled family would show up later as a confusing list of forbidden
    // reads.
    ASSERT_FALSE(allowed.empty()) << "not installed: " << c.family;
    // Empties the engine's memo, so that layouts kept from an earlier compile cannot stand in for
    // font reads this case has to observe.
    setmark::memo_evict(0);
    CountingFontEnvironment env(fonts, c.markup);
    EXPECT_TRUE(env.reads().empty());  // describing the faces reads no whole file
    setmark::CompileResult result = setmark::compile(env);
    ASSERT_TRUE(result.document) << (result.errors.empty() ? "" : std::string(result.errors[0].message.view()));
    // Guards the loop below, which would pass without checking anything if no read had been
    // counted.
    ASSERT_FALSE(env.reads().empty());
    for (const std::string& path : env.reads()) EXPECT_TRUE(allowed.contains(path)) << path;
    // Each file once, however many of its faces and glyphs the text used.
    std::set<std::string> once(env.reads().begin(), env.reads().end());
    // A path read twice appears twice in the list but once in the set, so equal sizes mean no file
    // was read again.
    EXPECT_EQ(once.size(), env.reads().size());
    // Strictly fewer files than the scan found, so the machine must have at least one font file
    // that this text does not use.
    EXPECT_LT(once.size(), std::set<std::string>([&] {
                std::set<std::string> all;
                for (const Font& f : fonts.fonts) all.insert(f->path);
                return all;
              }()).size());
  }
}

}  // namespace
}  // namespace proselane::pdf
