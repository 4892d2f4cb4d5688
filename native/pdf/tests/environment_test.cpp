/*
 * Checks how a book's fonts, source and images are chosen and served to the typesetting engine.
 * The SystemFonts tests build or scan a font set and look at its catalogue, whose family map holds
 * positions that index the entries and the font records alike, so the two lists must grow in step.
 * The environment tests then wrap markup, images and fonts in a BookEnvironment, query it directly
 * or through EngineBookEnvironment, and run compiles over it. Two tests scan the fonts installed
 * on the machine, so they depend on its packages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pdf/book_environment.h"
#include "pdf/engine_environment.h"
#include "pdf/generate.h"
#include "pdf/markup.h"
#include "pdf/tests/temp_dir.h"
#include "realize/compile.hpp"
#include "syntax/file.hpp"

namespace proselane::pdf {
namespace {

// The stream is a temporary that dies at the end of the statement, so the bytes are flushed and
// the file is closed before the caller goes on to load it.
void write_bytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds just the twelve-byte header of a font collection: tag, version and a big-endian face
// count. Only the last count byte is filled, so n must stay below 256, and no face data follows.
std::vector<std::uint8_t> collection(std::uint32_t n) {
  std::vector<std::uint8_t> d = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, std::uint8_t(n)};
  return d;
}

TEST(SystemFonts, KeepsBookFamiliesAndReadsEachFaceOfTheFile) {
  TempDir dir;
  write_bytes(dir.path / "courier.ttf", {0, 1, 0, 0});
  write_bytes(dir.path / "pair.ttc", collection(2));
  std::vector<ScannedFace> faces = {
      {{"Courier New"}, (dir.path / "courier.ttf").string(), 0, {}},
      {{"Arial"}, (dir.path / "arial.ttf").string(), 0, {}},
      {{"Pair Garamond"}, (dir.path / "pair.ttc").string(), 0, {}},
      {{"Pair Sans"}, (dir.path / "pair.ttc").string(), 1, {}},
      {{"Georgia"}, "", 0, {}},                                      // not a file
      {{"Times"}, (dir.path / "missing.ttf").string(), 0, {}},       // unreadable
      {{"DejaVu Serif", "Georgia"}, (dir.path / "courier.ttf").string(), 0, {}},  // first family decides
      {{"dejavu serif"}, (dir.path / "courier.ttf").string(), 0, {}},  // admitted as a fontconfig match
  };
  // Eight faces go in. Arial and Times name files that were never written and the first Georgia
  // entry has an empty path, so three drop out and five stay.
  SystemFonts f = load_book_faces(faces, {"dejavu serif"});
  // Asserted rather than expected, because the checks below index into both lists.
  ASSERT_EQ(f.fonts.size(), 5u);
  ASSERT_EQ(f.catalog.entries.size(), 5u);
  EXPECT_EQ(f.catalog.entries[0].family, "Courier New");
  EXPECT_EQ(f.catalog.entries[1].family, "Pair Garamond");
  EXPECT_EQ(f.catalog.entries[2].family, "Pair Sans");
  EXPECT_EQ(f.fonts[2]->index, 1u);
  EXPECT_EQ(f.fonts[1]->path, f.fonts[2]->path);  // the two faces of one file
  EXPECT_EQ(f.fonts[0]->path, (dir.path / "courier.ttf").string());
  // Keys are lower-cased family names and values are positions in the kept list, not in the
  // scanned one: Pair Sans was scanned fourth, but with Arial gone it sits at position 2.
  EXPECT_EQ(f.catalog.families.at("pair sans"), std::vector<std::size_t>{2});
  // The two matching faces of one collection would each add the whole file.
  faces[3].families = {"Pair Garamond Italic"};
  // Both entries of pair.ttc now carry a Garamond name, and no matched family is passed in.
  EXPECT_EQ(load_book_faces(faces, {}).fonts.size(), 5u);
}

TEST(SystemFonts, FaceCount) {
  EXPECT_EQ(font_face_count(collection(3)), 3u);
  // The collection tag without a count after it is taken as one face, as is a plain font file
  // below.
  EXPECT_EQ(font_face_count({'t', 't', 'c', 'f'}), 1u);
  EXPECT_EQ(font_face_count({0, 1, 0, 0}), 1u);
}

TEST(SystemFonts, RequestedFamiliesFindRealFaces) {
  SystemFonts f;
  for (auto fam : {"EB Garamond", "Courier Prime", "DejaVu Serif", "DejaVu Sans"}) {
    font_catalog_push(f.catalog, FaceEntry{fam, {}});
    // The records stay blank because the checks compare pointers; each only has to be a distinct
    // object.
    f.fonts.push_back(std::make_shared<FontRecord>());
  }
  // Each pair is a requested family and the family fontconfig matched to it. Garamond ends up on
  // EB Garamond although its match is DejaVu Serif, since an installed face that shares its name
  // comes first. Georgia has no such face and takes its match, while the match for Optima is not
  // in the catalogue, so Optima gets no entry.
  add_family_aliases(f, {{"Garamond", "dejavu serif"}, {"Courier New", "dejavu sans mono"},
                         {"Georgia", "dejavu serif"}, {"Helvetica Neue", "dejavu sans"},
                         {"EB Garamond", "dejavu serif"}, {"Optima", "nothing here"}});
  auto faces_of = [&](std::string name) { return f.catalog.families.at(name); };
  EXPECT_EQ(f.fonts[faces_of("garamond")[0]], f.fonts[faces_of("eb garamond")[0]]);
  EXPECT_EQ(f.fonts[faces_of("courier new")[0]], f.fonts[faces_of("courier prime")[0]]);
  EXPECT_EQ(f.fonts[faces_of("georgia")[0]], f.fonts[faces_of("dejavu serif")[0]]);
  EXPECT_EQ(f.fonts[faces_of("helvetica neue")[0]], f.fonts[faces_of("dejavu sans")[0]]);
  // A family that is present itself keeps its own single face; its alias adds nothing.
  EXPECT_EQ(faces_of("eb garamond").size(), 1u);
  EXPECT_FALSE(f.catalog.families.contains("optima"));
  EXPECT_EQ(f.catalog.entries.size(), f.fonts.size());
}

TEST(SystemFonts, MachineScanCoversTheFamiliesTheStylesName) {
  SystemFonts f = scan_system_fonts();
  // GTEST_FAIL leaves the test, so a machine without fonts reports one clear cause instead of nine
  // missing families.
  if (f.fonts.empty())
    GTEST_FAIL() << "no fonts installed: fontconfig finds none (scripts/setup installs fonts-ebgaramond, fonts-dejavu, ...)";
  for (auto fam : {"georgia", "times new roman", "garamond", "helvetica neue", "courier new", "serif", "sans-serif",
                   "monospace", "libertinus serif"})
    EXPECT_TRUE(f.catalog.families.contains(fam)) << fam;
  EXPECT_EQ(f.catalog.entries.size(), f.fonts.size());
}

// Each family of the font catalogue is set in its face of the same design, never in
// fontconfig's screen face for every serif.
TEST(SystemFonts, EveryCatalogueFamilyIsSetInItsBookFace) {
  SystemFonts f = scan_system_fonts();
  // Keeps the loop from passing on an empty or shortened table.
  ASSERT_GE(BOOK_FACES.size(), 18u);
  for (const BookFace& b : BOOK_FACES) {
    std::string key = to_lower(b.family);
    // Must stop the test here, since at(key) below throws for a missing family.
    ASSERT_TRUE(f.catalog.families.contains(key)) << b.family << ": " << b.package << " is not installed";
    // Empty when the family itself is installed, which is why the face check is conditional and
    // the last loop then compares with the key.
    auto face = stand_in_face(f.catalog, f.fonts, key);
    // A machine with the family itself sets it in its own face.
    if (face) EXPECT_EQ(*face, b.face) << b.family << ": is " << b.package << " installed?";
    // Every face of the family is one of the book face's.
    for (std::size_t i : f.catalog.families.at(key))
      EXPECT_EQ(to_lower(f.fonts[i]->entry.family), face ? to_lower(b.face) : key) << b.family;
  }
  // The generic families keep fontconfig's choice and the engine's default family is there.
  for (auto fam : {"serif", "sans-serif", "monospace", "libertinus serif"}) EXPECT_TRUE(f.catalog.families.contains(fam)) << fam;
}

TEST(SystemFonts, TheFaceOfTheSameDesignComesBeforeOtherMatches) {
  SystemFonts f;
  for (auto fam : {"Courier Prime", "TeX Gyre Cursor", "DejaVu Serif", "TeX Gyre Pagella"}) {
    font_catalog_push(f.catalog, FaceEntry{fam, {}});
    auto rec = std::make_shared<FontRecord>();
    rec->entry = FaceEntry{fam, {}};
    f.fonts.push_back(rec);
  }
  // The third name is the face of the same design. It wins over the fontconfig match in the second
  // place, which is used only when that face is absent, as for Charter.
  add_family_aliases(f, {{"Courier New", "dejavu serif", "tex gyre cursor"},  // not Courier Prime by its first word
                         {"Palatino", "dejavu serif", "tex gyre pagella"},
                         {"Charter", "dejavu serif", "charis sil"}});  // its face missing: fontconfig's choice
  // The question is asked with the lower-cased key, but the answer is spelled as the face spells
  // it. An empty answer can mean either that the family is installed or that it is unknown.
  EXPECT_EQ(stand_in_face(f.catalog, f.fonts, "courier new"), "TeX Gyre Cursor");
  EXPECT_EQ(stand_in_face(f.catalog, f.fonts, "palatino"), "TeX Gyre Pagella");
  EXPECT_EQ(stand_in_face(f.catalog, f.fonts, "charter"), "DejaVu Serif");
  EXPECT_EQ(stand_in_face(f.catalog, f.fonts, "tex gyre pagella"), std::nullopt);  // installed itself
  EXPECT_EQ(stand_in_face(f.catalog, f.fonts, "optima"), std::nullopt);            // unknown
}

// Counts the calls of fake_scan over the whole process and is not reset between tests.
int scans = 0;
SystemFonts fake_scan() {
  ++scans;
  SystemFonts f;
  font_catalog_push(f.catalog, FaceEntry{"Fake Serif", {}});
  auto rec = std::make_shared<FontRecord>();
  rec->path = "/fonts/fake-serif.ttf";
  rec->entry = f.catalog.entries[0];
  f.fonts.push_back(rec);
  return f;
}

TEST(BookEnvironment, ServesMainSourceOrnamentsAndFonts) {
  std::unordered_map<std::string, std::vector<std::uint8_t>> images;
  images["ornament-x.png"] = {9, 9};
  BookEnvironment env = make_book_environment("= Hello\n", std::move(images), fake_scan);
  BookEnvironment again = make_book_environment("x", {}, fake_scan);
  // Needs this to be the first use of the shared scan in the process; after an earlier one
  // fake_scan would not run and the count would be 0.
  EXPECT_EQ(scans, 1);  // the system fonts are scanned once per process
  // The two sources differ in text yet share an id, so the id stands for the path and not for the
  // content.
  EXPECT_EQ(env.main_file(), again.main_file());

  auto main = env.source_file(env.main_file());
  ASSERT_TRUE(main);
  EXPECT_EQ(main->text(), "= Hello\n");
  EXPECT_EQ(setmark::rooted_path_rootless(setmark::file_id_rooted_path(env.main_file())), "main.smk");

  setmark::FileId other = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("/chapter.smk"));
  auto missing = env.source_file(other);
  // A missing source is reported as not found, whereas missing bytes are refused as access denied
  // further down.
  ASSERT_FALSE(missing);
  EXPECT_EQ(load_error_message(missing.error()), "file not found (searched at chapter.smk)");

  setmark::FileId png = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("ornament-x.png"));
  auto a = env.file_bytes(png), b = env.file_bytes(png);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get());  // the same buffer every time
  EXPECT_EQ((*a)->data, (std::vector<std::uint8_t>{9, 9}));
  // Differs from the stored name only in the case of one letter, which shows that names are
  // matched exactly.
  setmark::FileId upper = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("ornament-X.png"));
  ASSERT_FALSE(env.file_bytes(upper));
  EXPECT_EQ(load_error_message(env.file_bytes(upper).error()), "failed to load file (access denied)");
  // The main source is served as a source only, not as raw bytes.
  EXPECT_FALSE(env.file_bytes(env.main_file()));

  ASSERT_TRUE(env.font_by_index(0));
  EXPECT_EQ((*env.font_by_index(0))->entry.family, "Fake Serif");
  EXPECT_FALSE(env.font_by_index(1));
  EXPECT_FALSE(env.current_date(std::nullopt));
  // Starts as null so that the last check proves the call filled it in.
  setmark::HashCell* cell = nullptr;
  EXPECT_EQ(env.font_catalog(cell).entries.size(), 1u);
  EXPECT_NE(cell, nullptr);
}

// A file the book does not carry (an ornament whose artwork did not decode, any other name)
// is outside the book: the compile says access denied, with the engine's hint.
TEST(BookEnvironment, TheCompileReadsNoFileOutsideTheBook) {
  BookData b;
  b.title = "T";
  // The image data cannot be decoded, so the book carries no file for this ornament, yet the scene
  // break style still refers to it and the hr in the chapter calls for it.
  b.ornamentLibrary["art"] = OrnamentData{"image", "art.png", "", std::nullopt, "not base64!", "png"};
  b.styles["scene_break"].ornamentation.ornament = "art";
  b.chapters.push_back(ChapterData{"c", "One", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, "<p>A.</p><hr><p>B.</p>", std::nullopt});
  TempDir dir;
  auto r = generate_pdf(b, (dir.path / "b.pdf").string());
  ASSERT_FALSE(r);
  // Only the start and the end of the message are compared, as the position between them depends
  // on the generated markup.
  EXPECT_TRUE(r.error().starts_with("Setmark compilation error: failed to load file (access denied) at line "))
      << r.error();
  EXPECT_TRUE(r.error().ends_with(" (hint: cannot read file outside of project root)")) << r.error();

  BookEnvironment book = make_book_environment("#image(\"ornament-art.png\")\n", {{"ornament-x.png", {1}}});
  EngineBookEnvironment env(book);
  // In turn: an image the book lacks, a wrong letter case, the main source itself and a path that
  // climbs out of the root. Each gets the same answer.
  for (const char* name : {"ornament-art.png", "ornament-X.png", "main.smk", "../etc/passwd"}) {
    auto bytes = env.file_bytes(setmark::file_id_new(std::nullopt, setmark::rooted_path_new(name)));
    ASSERT_FALSE(bytes) << name;
    EXPECT_EQ(setmark::load_error_message(bytes.error()), "failed to load file (access denied)") << name;
  }
  // The one image the book does hold is still served, so the refusals above are not blanket ones.
  EXPECT_TRUE(env.file_bytes(setmark::file_id_new(std::nullopt, setmark::rooted_path_new("ornament-x.png"))));
}

// Each generation builds a standard library of its own, with no inputs; its hash is of its
// scopes, so the libraries of two generations hash alike and one's caches serve the other.
TEST(BookEnvironment, EachGenerationBuildsItsOwnStandardLibrary) {
  // The markup carries its own check: the compile fails unless sys.inputs is an empty dictionary.
  BookEnvironment book = make_book_environment("#assert.eq(sys.inputs, (:))\nText.\n", {});
  EngineBookEnvironment first(book), second(book);
  // Different pointers show two separately built libraries, while the equal hashes below show that
  // their content counts as the same.
  EXPECT_NE(first.standard_library().global, second.standard_library().global);
  EXPECT_NE(first.standard_library_hash(), setmark::u128(0));
  EXPECT_EQ(first.standard_library_hash(), second.standard_library_hash());
  setmark::CompileResult result = setmark::compile(first);
  EXPECT_TRUE(result.document);
  // Prints the text of each error, which the bare check for a document would hide.
  for (const auto& e : result.errors) ADD_FAILURE() << e.message.view();
}

}  // namespace
}  // namespace proselane::pdf
