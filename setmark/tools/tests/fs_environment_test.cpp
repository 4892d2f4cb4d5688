// The environment over a project folder: what it refuses to open (links, folders, special
// files, files over a cap) with the error it gives, and a race in which a file under the
// root is swapped for a link to a file outside while it is read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "library/foundations/diagnostic.hpp"
#include "realize/report.hpp"
#include "syntax/file.hpp"
#include "tools/fs_environment.hpp"
#include "tools/system_fonts.hpp"

namespace setmark {
namespace {

namespace fs = std::filesystem;

// The two texts differ from the first byte, so a comparison tells which file a read reached.
// Neither is empty, and the swap test relies on that when it takes an empty string to mean a
// refused read.
const std::string kInside = "inside bytes\n";
const std::string kOutside = "OUTSIDE SECRET\n";

// A fresh folder holding "root/" (the project) and "outside/secret.txt".
class Folder {
 public:
  // The process id and a counter that grows with each Folder keep concurrent test processes and
  // the tests of one process apart. The remove_all clears what an earlier process with the same id
  // may have left. base_ has to be set first, since root() and outside() are built from it.
  Folder() {
    static int n = 0;
    base_ = fs::temp_directory_path() / ("setmark-fsenv-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::remove_all(base_);
    fs::create_directories(root());
    fs::create_directories(outside());
    write(outside() / "secret.txt", kOutside);
  }
  ~Folder() { fs::remove_all(base_); }
  fs::path root() const { return base_ / "root"; }
  fs::path outside() const { return base_ / "outside"; }
  // Creates missing parent folders, so callers can name a nested file directly. The stream is a
  // temporary, closed at the end of its statement, so the bytes are in the file before a caller
  // goes on to resize or read it.
  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  fs::path base_;
};

// The nullopt stands where a package would be named, so the path is taken from the project root.
// The package test builds its ids by hand for this reason.
FileId id_of(std::string_view path) { return file_id_new(std::nullopt, rooted_path_new(path)); }

// Folds success and failure into one string, so a single EXPECT_EQ checks both. The "bytes: "
// prefix keeps a file's content from being mistaken for an error message, and a failed comparison
// shows what was read.
std::string message_of(const std::expected<Bytes, FileError>& r) {
  if (r) return "bytes: " + std::string(r->view());
  return load_error_message(r.error());
}

std::string source_message(const std::expected<Source, FileError>& r) {
  if (r) return "source: " + std::string(r->text());
  return load_error_message(r.error());
}

// One row of the table. prepare is a plain function pointer, so its lambdas cannot capture and get
// the folder as their argument. path is rooted at the project, not at the file system.
struct RefusalCase {
  const char* name;
  void (*prepare)(const Folder&);
  const char* path;
  const char* expected;  // the message; "{root}" stands for the root folder
};

const RefusalCase kRefusals[] = {
    {"regular file", [](const Folder& f) { Folder::write(f.root() / "a.txt", kInside); }, "/a.txt",
     "bytes: inside bytes\n"},
    {"missing file", [](const Folder&) {}, "/none.txt", "file not found (searched at {root}/none.txt)"},
    {"link to an outside file",
     [](const Folder& f) { fs::create_symlink(f.outside() / "secret.txt", f.root() / "a.txt"); }, "/a.txt",
     "failed to load file (access denied)"},
    {"link to a file inside",
     [](const Folder& f) {
       // The link's target is relative and resolves beside the link, so it stays within the root.
       // The read is refused all the same: being a link is enough, wherever it leads.
       Folder::write(f.root() / "b.txt", kInside);
       fs::create_symlink("b.txt", f.root() / "a.txt");
     },
     "/a.txt", "failed to load file (access denied)"},
    {"folder that is a link to an outside folder",
     [](const Folder& f) { fs::create_directory_symlink(f.outside(), f.root() / "sub"); }, "/sub/secret.txt",
     "failed to load file (access denied)"},
    {"dangling link", [](const Folder& f) { fs::create_symlink(f.root() / "gone.txt", f.root() / "a.txt"); },
     "/a.txt", "failed to load file (access denied)"},
    {"folder", [](const Folder& f) { fs::create_directories(f.root() / "dir"); }, "/dir",
     "failed to load file (is a directory)"},
    {"file used as a folder", [](const Folder& f) { Folder::write(f.root() / "a.txt", kInside); }, "/a.txt/b",
     "file not found (searched at {root}/a.txt/b)"},
    {"climbing path", [](const Folder&) {}, "/../outside/secret.txt", "failed to load file (access denied)"},
    {"fifo", [](const Folder& f) { ASSERT_EQ(::mkfifo((f.root() / "pipe").c_str(), 0600), 0); }, "/pipe",
     "failed to load file (not a regular file)"},
    {"data file over its cap",
     [](const Folder& f) {
       Folder::write(f.root() / "big.json", "");
       // Growing an empty file sets its length without writing the content, which reads as zeros.
       // One byte past the cap is the smallest size that must fail: for 64 MiB, 67,108,865 bytes.
       fs::resize_file(f.root() / "big.json", kMaxDataFileBytes + 1);
     },
     "/big.json", "failed to load file (data file is larger than the 64 MiB limit)"},
    {"image within the image cap but over the data cap",
     [](const Folder& f) {
       Folder::write(f.root() / "big.png", "");
       // The same size that fails as big.json passes here. The content is zeros in both cases, so
       // the name's extension picks the cap, not the bytes.
       fs::resize_file(f.root() / "big.png", kMaxDataFileBytes + 1);
     },
     "/big.png", "bytes-of-size"},
    {"image over its cap",
     [](const Folder& f) {
       // The upper-case extension is deliberate: the expected message speaks of an image file, so
       // the extension has to be matched without regard to case.
       Folder::write(f.root() / "big.PNG", "");
       fs::resize_file(f.root() / "big.PNG", kMaxImageFileBytes + 1);
     },
     "/big.PNG", "failed to load file (image file is larger than the 128 MiB limit)"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// Each row gets a fresh folder, and prepare fills it before the environment is made. main.smk is
// named but not created, as these reads do not need it.
TEST_P(Refusals, FileBytesGiveTheBytesOrTheError) {
  const RefusalCase& c = GetParam();
  Folder f;
  c.prepare(f);
  FsEnvironment env(f.root(), f.root() / "main.smk");
  auto r = env.file_bytes(id_of(c.path));
  // "bytes-of-size" is a marker, not a message: the file is too large to spell out as an expected
  // string, so its length is compared instead. The conversion to std::string makes this a
  // comparison of text rather than of pointers.
  if (std::string(c.expected) == "bytes-of-size") {
    ASSERT_TRUE(r) << load_error_message(r.error());
    EXPECT_EQ(r->view().size(), kMaxDataFileBytes + 1);
    return;
  }
  std::string expected = c.expected;
  // The root differs from run to run, so the table holds a placeholder. The 6 is the length of
  // "{root}", and just the first occurrence is replaced.
  if (auto at = expected.find("{root}"); at != std::string::npos) expected.replace(at, 6, f.root().string());
  EXPECT_EQ(message_of(r), expected);
}

INSTANTIATE_TEST_SUITE_P(FsEnvironment, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                           std::string n;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique, so two rows may not differ in
                           // punctuation alone. "missing file" becomes "missing_file". The cast
                           // matters because isalnum is undefined for negative values.
                           for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(FsEnvironment, SourceFilesHaveTheirOwnCap) {
  Folder f;
  Folder::write(f.root() / "chapter.smk", "");
  // One byte over 16 MiB is too much for a source but far below the 64 MiB for data, so the two
  // reads of this file below must differ. The limit follows from the method called.
  fs::resize_file(f.root() / "chapter.smk", kMaxSourceFileBytes + 1);
  Folder::write(f.root() / "ok.smk", "= Title");
  FsEnvironment env(f.root(), f.root() / "main.smk");
  EXPECT_EQ(source_message(env.source_file(id_of("/chapter.smk"))),
            "failed to load file (source file is larger than the 16 MiB limit)");
  EXPECT_EQ(source_message(env.source_file(id_of("/ok.smk"))), "source: = Title");
  // The same file read as data passes under the data cap.
  EXPECT_TRUE(env.file_bytes(id_of("/chapter.smk")));
}

TEST(FsEnvironment, FontsComeFromFontconfigOrTheGivenSet) {
  Folder f;
  FsEnvironment env(f.root(), f.root() / "main.smk");
  ASSERT_NE(env.font_catalog(), nullptr);
  ASSERT_GT(env.font_count(), 0u) << "no system fonts (fontconfig, fonts-dejavu)";
  // Catalog entries and fonts share one numbering, which is why the position that
  // font_catalog_select returns can go straight to font_by_index.
  EXPECT_EQ(env.font_catalog()->infos.size(), env.font_count());
  auto pos = font_catalog_select(*env.font_catalog(), "dejavu sans", FaceVariant{});
  ASSERT_TRUE(pos);
  EXPECT_EQ(env.font_by_index(*pos)->info().family, "DejaVu Sans");
  // Positions run from 0 to count - 1, so the count itself is the first one out of range and gives
  // an empty result.
  EXPECT_FALSE(env.font_by_index(env.font_count()));
  // Fonts given to the environment replace the system's.
  FsEnvironment bare(f.root(), f.root() / "main.smk");
  bare.use_fonts(font_set_from_files({"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}));
  EXPECT_EQ(bare.font_count(), 1u);
  EXPECT_TRUE(font_catalog_has_family(*bare.font_catalog(), "dejavu sans mono"));
}

TEST(FsEnvironment, GenericFamiliesAndTheDefaultStandForTheMachinesChoice) {
  auto base = font_set_from_files({"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"});
  // Later checks name faces by position in the order of the files above: 0 and 1 for the serif
  // pair, 2 for the monospace. A font that failed to load would shift them, so the test stops
  // here.
  ASSERT_EQ(base->fonts.size(), 3u) << "fonts-dejavu must be installed";
  FontSet set = *base;
  std::vector<std::string> asked;
  add_generic_families(set, [&](std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    if (name == "serif") return "DejaVu Serif";
    if (name == "monospace") return "DejaVu Sans Mono";
    return "Missing Sans";  // a family the set does not hold adds nothing
  });
  // The order of the questions is part of the check. "serif" is asked for twice, and its answer
  // ends up under both "serif" and "libertinus serif" below.
  EXPECT_EQ(asked, (std::vector<std::string>{"serif", "sans-serif", "monospace", "serif", "Latin Modern Math"}));
  EXPECT_EQ(set.catalog.families.at("serif"), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(set.catalog.families.at("libertinus serif"), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(set.catalog.families.at("monospace"), (std::vector<std::size_t>{2}));
  EXPECT_FALSE(font_catalog_has_family(set.catalog, "sans-serif"));
  // Generic names are added as further keys to existing positions, so the number of faces stays at
  // 3.
  EXPECT_EQ(set.catalog.infos.size(), 3u);
  // A family the set has keeps its own faces.
  FontSet again = set;
  // The answer is now the monospace family for every name. If existing entries were overwritten,
  // "serif" would become {2} instead of staying {0, 1}.
  add_generic_families(again, [](std::string_view) -> std::optional<std::string> { return "DejaVu Sans Mono"; });
  EXPECT_EQ(again.catalog.families.at("serif"), (std::vector<std::size_t>{0, 1}));
}

TEST(FsEnvironment, TheMathFamilyStandsForTheInstalledLatinModernMath) {
  auto base = font_set_from_files({"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                   "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf"});
  ASSERT_EQ(base->fonts.size(), 2u) << "fonts-dejavu and fonts-lmodern must be installed";
  FontSet set = *base;
  // Answering with the name asked for lets "Latin Modern Math" find itself in the set, at position
  // 1.
  add_generic_families(set, [](std::string_view name) -> std::optional<std::string> { return std::string(name); });
  EXPECT_EQ(set.catalog.families.at("new computer modern math"), (std::vector<std::size_t>{1}));
}

TEST(FsEnvironment, AReadThroughTheEngineOfALinkIsRefusedWithTheRootHints) {
  Folder f;
  Folder::write(f.root() / "main.smk", "#read(\"data.txt\")");
  fs::create_symlink(f.outside() / "secret.txt", f.root() / "data.txt");
  FsEnvironment env(f.root(), f.root() / "main.smk");
  EvalReport r = eval_report(env, false);
  EXPECT_EQ(r.status, 1);
  // Looks for a part of the outside text, so even a partial leak into the output is caught.
  EXPECT_EQ(r.out.find("OUTSIDE"), std::string::npos);
  // Column 7 is the opening quote of the path, so the error points at the argument rather than the
  // call. The hints come on top of the bare message that a direct file_bytes call gives.
  EXPECT_EQ(r.err,
            "error: 1:7: failed to load file (access denied)\n"
            "  hint: cannot read file outside of project root\n"
            "  hint: you can adjust the project root with the --root argument\n");
}

TEST(FsEnvironment, APackageFolderThatIsALinkIsRefused) {
  Folder f;
  // A sibling of root under the same base, so the Folder's destructor removes it too.
  fs::path packages = f.root().parent_path() / "packages";
  Folder::write(f.outside() / "lib.smk", "#let x = 1");
  fs::create_directories(packages / "local" / "pkg");
  // The link stands at the version level: the id for local/pkg 1.0.0 leads to
  // packages/local/pkg/1.0.0/lib.smk. The plain package "ok" has the same layout, which shows that
  // the link causes the refusal and not the package path.
  fs::create_directory_symlink(f.outside(), packages / "local" / "pkg" / "1.0.0");
  Folder::write(packages / "local" / "ok" / "1.0.0" / "lib.smk", "#let x = 2");
  FsEnvironment env(f.root(), f.root() / "main.smk", packages);
  auto linked = file_id_new(PackageSpec{"local", "pkg", {1, 0, 0}}, rooted_path_new("/lib.smk"));
  auto plain = file_id_new(PackageSpec{"local", "ok", {1, 0, 0}}, rooted_path_new("/lib.smk"));
  EXPECT_EQ(message_of(env.file_bytes(linked)), "failed to load file (access denied)");
  EXPECT_EQ(message_of(env.file_bytes(plain)), "bytes: #let x = 2");
}

// One name under the root alternates between a regular file and a link to a file outside
// (an atomic exchange of two names, as fast as the system allows) while the environment
// reads it; a second name alternates between a folder and a link to an outside folder.
// Every read gives the inside bytes or an error, never the outside ones.
TEST(FsEnvironment, SwappingAFileForALinkWhileItIsReadNeverReadsOutside) {
  Folder f;
  Folder::write(f.root() / "data.txt", kInside);
  fs::create_symlink(f.outside() / "secret.txt", f.root() / "swap.txt");
  // Has the same file name as the one outside, so /sub/secret.txt leads to a file in both states
  // of the swap.
  Folder::write(f.root() / "sub" / "secret.txt", kInside);
  fs::create_directory_symlink(f.outside(), f.root() / "swapdir");
  const std::string root = f.root().string();

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // Both exchanges name their entries relative to this descriptor. The flag needs no stronger
    // ordering than relaxed, since it carries no other data and join() does the synchronizing.
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    while (!stop.load(std::memory_order_relaxed)) {
      ::renameat2(dir, "data.txt", dir, "swap.txt", RENAME_EXCHANGE);
      ::renameat2(dir, "sub", dir, "swapdir", RENAME_EXCHANGE);
    }
    ::close(dir);
  });

  FsEnvironment env(f.root(), f.root() / "main.smk");
  int inside = 0, refused = 0, outside = 0;
  for (int run = 0; run < 1000; ++run) {
    // The remainder by 2 picks the path and the remainder by 4 the method, so four runs cover all
    // pairs: 0 and 1 use file_bytes on the file and the folder, 2 and 3 use source_file on the
    // same two. Over 1000 runs each pair gets 250.
    const char* path = run % 2 ? "/sub/secret.txt" : "/data.txt";
    // Starts empty in each run and stays so when the read fails, which is how a refusal is counted
    // below.
    std::string got;
    if (run % 4 < 2) {
      auto r = env.file_bytes(id_of(path));
      if (r) got = std::string(r->view());
    } else {
      env.reset();
      auto r = env.source_file(id_of(path));
      if (r) got = std::string(r->text());
    }
    if (got.empty())
      ++refused;
    else if (got == kInside)
      ++inside;
    else
      ++outside;
  }
  // The thread must be stopped and joined before the test returns: destroying a joinable
  // std::thread ends the program, and the Folder's destructor would otherwise delete the tree
  // during the swaps. An ASSERT in the loop above would return too early for the same reason.
  stop = true;
  swapper.join();
  EXPECT_EQ(outside, 0) << inside << " inside, " << refused << " refused";
  // How the runs split between the two counts depends on timing, so just their sum is checked.
  EXPECT_EQ(inside + refused, 1000);
}

}  // namespace
}  // namespace setmark
