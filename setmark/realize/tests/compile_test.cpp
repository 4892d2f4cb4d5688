// The compile entry: its outcome and warnings, the main-file error with its hints,
// de-duplication of errors, and the cache eviction after every compile.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "eval/tests/helpers.hpp"
#include "realize/compile.hpp"
#include "layout/flow/flow.hpp"
#include "layout/grid/cell_layout.hpp"
#include "layout/flow/flow_internal.hpp"
#include "library/foundations/aged_cache.hpp"
#include "library/introspection/tracked.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/frame_dump.hpp"
#include "tools/fs_environment.hpp"
#include "tools/system_fonts.hpp"
#include "realize/memo.hpp"
#include "utils/timing.hpp"

namespace setmark::test {
namespace {

// The compile entry without layout: the evaluated content or the errors.
CompileResult evaluate_only(const CompileEnvironment& env) {
  CompileSettings settings;
  settings.layout = false;
  return compile(env, settings);
}

struct CompileCase {
  const char* main;
  const char* expected;  // plain text, or the errors
  const char* warnings;
};
void PrintTo(const CompileCase& c, std::ostream* os) { *os << c.main; }

class CompileOutcome : public ::testing::TestWithParam<CompileCase> {};

TEST_P(CompileOutcome, GivesContentOrErrorsWithTheWarnings) {
  MemoryEnv env;
  env.add("/lib.smk", "#let greet(x) = [hello #x]");
  env.add("/main.smk", GetParam().main);
  env.set_main("/main.smk");
  CompileResult r = evaluate_only(env);
  std::string got = r.content ? std::string(content_plain_text(*r.content)) : describe_all(env, r.errors, true);
  EXPECT_EQ(got, GetParam().expected);
  EXPECT_EQ(r.content.has_value(), r.errors.empty());
  EXPECT_EQ(describe_all(env, r.warnings, true), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileOutcome,
    ::testing::Values(
        CompileCase{"#import \"lib.smk\": greet\n#greet[you]", "hello you", ""},
        CompileCase{"#import \"lib.smk\"\n#import lib as lib\n#lib.greet[x]", "hello x",
                    "warning: 2:16: unnecessary import rename to same name"},
        // The warnings of evaluation come with its errors.
        CompileCase{"#import \"lib.smk\"\n#import lib as lib\n#foo", "error: 3:2: unknown variable: foo",
                    "warning: 2:16: unnecessary import rename to same name"},
        CompileCase{"#import \"nowhere.smk\"", "error: 1:9: file not found (searched at /nowhere.smk)", ""}));

TEST(CompileTest, MissingMainFileIsOneErrorWithoutHints) {
  MemoryEnv env;
  env.set_main("/main.smk");
  CompileResult r = evaluate_only(env);
  EXPECT_FALSE(r.content);
  EXPECT_EQ(describe_all(env, r.errors, false), "error: file not found (searched at /main.smk)");
}

struct MainFileCase {
  const char* main;
  bool smk_sibling;  // whether the same name with ".smk" loads
  const char* expected;
};

TEST(CompileTest, MainFileErrorHintsAtTheExtensionOfAFileThatIsNotUtf8) {
  const MainFileCase cases[] = {
      {"/main.smk", true, "error: file is not valid utf-8"},
      {"/notes.txt", false,
       "error: file is not valid utf-8 (hint: a file with the `.txt` extension is not usually a Setmark file)"},
      {"/notes.txt", true,
       "error: file is not valid utf-8 (hint: a file with the `.txt` extension is not usually a Setmark file) "
       "(hint: check if you meant to use the `.smk` extension instead)"},
      {"/notes", true,
       "error: file is not valid utf-8 (hint: a file without an extension is not usually a Setmark file) "
       "(hint: check if you meant to use the `.smk` extension instead)"},
      {"/notes.\xff", false,
       "error: file is not valid utf-8 (hint: a file with the `.\xEF\xBF\xBD` extension is not usually a Setmark "
       "file)"},
  };
  for (const MainFileCase& c : cases) {
    MemoryEnv env;
    if (c.smk_sibling) env.add(std::string(c.main) == "/main.smk" ? "/main.smk" : "/notes.smk", "text");
    FileError invalid{FileError::Kind::InvalidUtf8, {}, std::nullopt, std::nullopt};
    EXPECT_EQ(describe_all(env, main_file_error(env, invalid, env.id_of(c.main)), false), c.expected) << c.main;
  }
  MemoryEnv env;
  env.add("/notes.smk", "text");
  FileError missing{FileError::Kind::NotFound, "/notes.txt", std::nullopt, std::nullopt};
  EXPECT_EQ(describe_all(env, main_file_error(env, missing, env.id_of("/notes.txt")), false),
            "error: file not found (searched at /notes.txt)");
}

// A project folder whose main file is not UTF-8, beside a ".smk" file of the same name.
TEST(CompileTest, AMainFileOnDiskThatIsNotUtf8FailsWithTheExtensionHints) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("setmark-compile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt", std::ios::binary) << "caf\xe9";
  std::ofstream(dir / "notes.smk", std::ios::binary) << "text";
  FsEnvironment env(dir, dir / "notes.txt");
  CompileResult r = evaluate_only(env);
  fs::remove_all(dir);
  EXPECT_FALSE(r.content);
  EXPECT_EQ(describe_all(env, r.errors, false),
            "error: file is not valid utf-8 (hint: a file with the `.txt` extension is not usually a Setmark file) "
            "(hint: check if you meant to use the `.smk` extension instead)");
}

TEST(CompileTest, DeduplicationKeepsTheFirstOfEqualSpanAndMessage) {
  Span a = Span::from_number(FileId(1), 2), b = Span::from_number(FileId(1), 3);
  DiagnosticList list;
  list.push_back(SourceDiagnostic::error(a, "bad").with_hint("first"));
  list.push_back(SourceDiagnostic::error(a, "bad").with_hint("second"));
  list.push_back(SourceDiagnostic::error(b, "bad"));
  list.push_back(SourceDiagnostic::error(a, "worse"));
  list.push_back(SourceDiagnostic::error(a, "bad"));
  DiagnosticList out = deduplicate_diagnostics(std::move(list));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].hints.size(), 1u);
  EXPECT_EQ(out[0].hints[0].str(), "first");
  EXPECT_EQ(out[1].span, b);
  EXPECT_EQ(out[2].message.str(), "worse");
}

// A long-running host compiles a changing document over and over: every compile adds
// new entries (the main module, a closure call, a string evaluation), yet the caches
// stay bounded, and the unchanged library module is reused throughout.
TEST(CompileTest, RepeatedCompilesOfChangingSourcesKeepTheCachesBounded) {
  memo_evict(0);
  MemoryEnv env;
  env.add("/lib.smk", "#let twice(x) = x * 2");
  env.set_main("/main.smk");
  std::size_t bound = (kCompileCacheMaxAge + 1) * 3 + 1;
  for (int n = 0; n < 200; ++n) {
    env.change("/main.smk", "#import \"lib.smk\": twice\n#twice(" + std::to_string(n) + ") #eval(\"" +
                                std::to_string(n) + " + 1\")");
    MemoStats before = memo_stats();
    CompileResult r = evaluate_only(env);
    ASSERT_TRUE(r.content) << describe_all(env, r.errors, true);
    EXPECT_EQ(std::string(content_plain_text(*r.content)), std::to_string(2 * n) + " " + std::to_string(n + 1));
    if (n > 0) {
      EXPECT_GT(memo_stats().hits, before.hits) << "the library module is reused";
    }
    EXPECT_LE(memo_entry_count(), bound) << "after compile " << n;
  }
  EXPECT_GE(memo_entry_count(), 4u);
}

// An entry survives as many compiles without use as the age limit allows.
TEST(CompileTest, AnEntryUnusedForMoreThanTheAgeLimitIsEvaluatedAgain) {
  memo_evict(0);
  MemoryEnv kept, other;
  kept.add("/main.smk", "kept");
  kept.set_main("/main.smk");
  other.set_main("/main.smk");
  for (std::size_t unused : {kCompileCacheMaxAge - 1, kCompileCacheMaxAge}) {
    ASSERT_TRUE(evaluate_only(kept).content);
    for (std::size_t i = 0; i < unused; ++i) {
      other.change("/main.smk", "other " + std::to_string(i));
      evaluate_only(other);
    }
    MemoStats before = memo_stats();
    ASSERT_TRUE(evaluate_only(kept).content);
    bool evaluated_again = memo_stats().misses > before.misses;
    EXPECT_EQ(evaluated_again, unused == kCompileCacheMaxAge) << unused << " compiles without use";
  }
}

// Entries used through an enclosing entry's hits do not age out: after many unchanged
// compiles, an edit of the main file evaluates only the main file again.
TEST(CompileTest, EntriesUsedThroughAnEnclosingHitStayCached) {
  memo_evict(0);
  MemoryEnv env;
  env.add("/chapter.smk", "#let title = [One]");
  env.add("/main.smk", "#import \"chapter.smk\": title\n#title");
  env.set_main("/main.smk");
  for (std::size_t i = 0; i < kCompileCacheMaxAge + 3; ++i) ASSERT_TRUE(evaluate_only(env).content);
  env.change("/main.smk", "#import \"chapter.smk\": title\n#title again");
  MemoStats before = memo_stats();
  CompileResult r = evaluate_only(env);
  ASSERT_TRUE(r.content) << describe_all(env, r.errors, true);
  EXPECT_EQ(std::string(content_plain_text(*r.content)), "One again");
  EXPECT_EQ(memo_stats().misses - before.misses, 1u) << "only the main module is evaluated again";
}

// Hits on entries that share nested ones mark those used once per ageing round: chapters
// that import one chain of libraries walk the chain once, not once per chapter.
TEST(CompileTest, HitsSharingNestedEntriesWalkThemOncePerCompile) {
  memo_evict(0);
  constexpr int kChapters = 12, kDepth = 12;
  MemoryEnv env;
  for (int d = 0; d < kDepth; ++d)
    env.add("/lib" + std::to_string(d) + ".smk",
            d + 1 < kDepth ? "#import \"lib" + std::to_string(d + 1) + ".smk\": v\n#let v = v + 1"
                           : std::string("#let v = 1"));
  std::string main;
  for (int c = 0; c < kChapters; ++c) {
    std::string n = std::to_string(c);
    env.add("/ch" + n + ".smk", "#import \"lib0.smk\": v\n#let t" + n + " = v + " + n);
    main += "#import \"ch" + n + ".smk\": t" + n + "\n#t" + n + " ";
  }
  env.add("/main.smk", main);
  env.set_main("/main.smk");
  ASSERT_TRUE(evaluate_only(env).content);
  env.change("/main.smk", main + "end");
  MemoStats before = memo_stats();
  CompileResult r = evaluate_only(env);
  ASSERT_TRUE(r.content) << describe_all(env, r.errors, true);
  EXPECT_GE(memo_stats().hits - before.hits, std::uint64_t(kChapters));
  EXPECT_LE(memo_stats().walked - before.walked, std::uint64_t(kChapters + kDepth + 2));
}

}  // namespace
}  // namespace setmark::test

namespace setmark::test {
namespace {

std::size_t func_call_scopes() {
  std::size_t n = 0;
  for (const auto& e : timing_events())
    if (e.phase == TimingEvent::Phase::Start && e.name == "func call") ++n;
  return n;
}

// After an edit of one top-level piece of a module, its other pieces come from the memo
// without being evaluated; a piece that changes a name (an assignment, a mutating method)
// is evaluated every time, so what follows it sees the change.
TEST(CompileTest, UnchangedPiecesOfAnEditedModuleAreNotEvaluatedAgain) {
  memo_evict(0);
  MemoryEnv env;
  env.set_main("/main.smk");
  auto text = [](const char* word) {
    std::string t = "#let f(x) = [#x!]\n#let n = 0\n#let seen = ()\n\n";
    for (int i = 0; i < 20; ++i)
      t += "#f[piece " + std::to_string(i) + (i == 7 ? word : "") + " has words enough to be kept by the memo, #emph[some] of them, and a few more words after them]\n\n";
    return t + "#{ n = n + 1; seen.push(n); let pad = (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12) }\n\n#n #seen.len()";
  };
  env.edit("/main.smk", text(""));
  ASSERT_TRUE(evaluate_only(env).content);
  env.edit("/main.smk", text(" edited"));
  timing_clear();
  set_timing_enabled(true);
  CompileResult r = evaluate_only(env);
  set_timing_enabled(false);
  ASSERT_TRUE(r.content) << describe_all(env, r.errors, true);
  std::string plain(content_plain_text(*r.content));
  EXPECT_NE(plain.find("piece 7 edited has"), std::string::npos) << plain;
  EXPECT_NE(plain.find("piece 19 has"), std::string::npos) << plain;
  EXPECT_TRUE(plain.ends_with("1 1")) << plain;
  // The edited piece's call and the calls of the block that changes names; not the others.
  EXPECT_LE(func_call_scopes(), 4u);
  timing_clear();
}

// A package store that has every package only at one version, which can change.
class OneVersionStore final : public CompileEnvironment {
 public:
  explicit OneVersionStore(std::string main) {
    files_.add("/main.smk", std::move(main));
    files_.set_main("/main.smk");
  }
  PackageVersion latest{1, 0, 0};

  LibraryScopes standard_library() const override { return files_.standard_library(); }
  u128 standard_library_hash() const override { return files_.standard_library_hash(); }
  FileId main_file() const override { return files_.main_file(); }
  std::expected<Source, FileError> source_file(FileId id) const override {
    if (auto e = missing(id)) return std::unexpected(*e);
    return files_.source_file(id);
  }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override {
    if (auto e = missing(id)) return std::unexpected(*e);
    return files_.file_bytes(id);
  }
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }

 private:
  std::optional<FileError> missing(FileId id) const {
    const FileEntry& entry = file_id_entry(id);
    if (!entry.package || entry.package->version == latest) return std::nullopt;
    return FileError{FileError::Kind::Package, {}, PackageError{PackageError::Kind::VersionNotFound, *entry.package, latest, std::nullopt},
                     std::nullopt};
  }
  MemoryEnv files_;
};

// A failed file request is an answer like any other: when what it reports changes (here the
// latest version a missing one is told against), the evaluation that saw it runs again.
TEST(CompileTest, AChangedLatestVersionIsReportedAfterAMissingVersion) {
  OneVersionStore store("#import \"@preview/pkg:2.0.0\": x\n");
  auto error = [&] {
    CompileResult r = evaluate_only(store);
    return describe_all(store, r.errors, false);
  };
  EXPECT_EQ(error(), "error: package found, but version 2.0.0 does not exist (latest is 1.0.0)");
  store.latest = PackageVersion{1, 5, 0};
  EXPECT_EQ(error(), "error: package found, but version 2.0.0 does not exist (latest is 1.5.0)");
}

// The fonts of an environment are an input of the layouts that used them: the same document
// compiled again with other fonts is set in those, not served from the layouts of the last.
TEST(CompileTest, ADocumentCompiledAgainWithOtherFontsIsSetInThem) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("setmark-fonts-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk", std::ios::binary) << "Hello fonts\n\n#box[in a box]\n";
  FsEnvironment env(dir, dir / "main.smk");
  auto families = [&](const char* file) {
    env.use_fonts(font_set_from_files({fs::path("/usr/share/fonts/truetype/dejavu") / file}));
    env.reset();
    CompileResult r = compile(env);
    EXPECT_TRUE(r.document) << describe_all(env, r.errors, false);
    if (!r.document) return std::string();
    std::string dump = frame_dump(r.document->pages.at(0).frame), out;
    for (std::size_t at = dump.find("font \""); at != std::string::npos; at = dump.find("font \"", at + 1))
      out += dump.substr(at, dump.find('"', at + 6) - at + 1) + "\n";
    return out;
  };
  const std::string serif = families("DejaVuSerif.ttf");
  ASSERT_NE(serif.find("DejaVu Serif"), std::string::npos) << "fonts-dejavu must be installed";
  const std::string mono = families("DejaVuSansMono.ttf");
  fs::remove_all(dir);
  EXPECT_EQ(mono.find("DejaVu Serif"), std::string::npos) << mono;
  EXPECT_NE(mono.find("DejaVu Sans Mono"), std::string::npos) << mono;
}

// Layouts that asked the same font questions share one list of them, and each still asks them
// all: an edit of the fonts lays every one of them out again in the new fonts, and the fonts
// of before are served again from the layouts that used them.
TEST(CompileTest, LayoutsSharingTheirFontQuestionsAreSetAgainWhenAFontChanges) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("setmark-shared-fonts-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string list, cells;
  for (int i = 0; i < 30; ++i) {
    list += "+ item " + std::to_string(i) + " #footnote[note " + std::to_string(i) + "]\n";
    cells += "[cell " + std::to_string(i) + "], ";
  }
  const struct Case {
    const char* name;
    std::string markup;
  } cases[] = {
      {"paragraphs", "Hello fonts\n\nA second paragraph\n\n#box[in a box]\n"},
      {"a list of noted items", list},
      {"table cells", "#table(columns: 3, " + cells + ")\n"},
  };
  const fs::path fonts("/usr/share/fonts/truetype/dejavu");
  for (const Case& c : cases) {
    std::ofstream(dir / "main.smk", std::ios::binary | std::ios::trunc) << c.markup;
    FsEnvironment env(dir, dir / "main.smk");
    auto families = [&](const char* file) {
      env.use_fonts(font_set_from_files({fonts / file}));
      env.reset();
      CompileResult r = compile(env);
      EXPECT_TRUE(r.document) << c.name << ": " << describe_all(env, r.errors, false);
      std::set<std::string> out;
      if (!r.document) return out;
      for (const auto& page : r.document->pages) {
        std::string dump = frame_dump(page.frame);
        for (std::size_t at = dump.find("font \""); at != std::string::npos; at = dump.find("font \"", at + 1))
          out.insert(dump.substr(at, dump.find('"', at + 6) - at + 1));
      }
      return out;
    };
    const std::set<std::string> serif = families("DejaVuSerif.ttf");
    ASSERT_EQ(serif, std::set<std::string>{"font \"DejaVu Serif\""}) << c.name << ": fonts-dejavu must be installed";
    // The stored layouts hold a few lists of questions between them.
    const MemoCallLists shared = memo_call_lists();
    EXPECT_GT(shared.lists, 0u) << c.name;
    EXPECT_GE(shared.records, 4 * shared.lists) << c.name;
    EXPECT_EQ(families("DejaVuSansMono.ttf"), std::set<std::string>{"font \"DejaVu Sans Mono\""}) << c.name;
    EXPECT_EQ(families("DejaVuSerif.ttf"), serif) << c.name;
  }
  fs::remove_all(dir);
}


// Every group frame of a document with its list of items and that list's hash.
void group_lists(const Frame& f, std::vector<std::pair<const FrameItems*, u128>>& out) {
  for (const FrameEntry& e : frame_entries(f))
    if (const FrameGroup* g = frame_node_if<FrameGroup>(&e.node)) {
      if (g->frame.items) out.emplace_back(g->frame.items.get(), frame_hash(g->frame));
      group_lists(g->frame, out);
    }
}

// A project in a directory of its own whose main file includes "intro.smk", compiled again
// after each change of that file.
struct IntroProject {
  std::filesystem::path dir;
  std::unique_ptr<FsEnvironment> env;
  IntroProject(const std::string& name, const std::string& main)
      : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "main.smk", std::ios::binary | std::ios::trunc) << main;
    env = std::make_unique<FsEnvironment>(dir, dir / "main.smk");
    env->use_fonts(font_set_from_files({std::filesystem::path("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")}));
  }
  ~IntroProject() { std::filesystem::remove_all(dir); }
  CompileResult compile_with(const std::string& intro, const CompileSettings& settings = {}) {
    std::ofstream(dir / "intro.smk", std::ios::binary | std::ios::trunc) << intro;
    env->reset();
    CompileResult r = compile(*env, settings);
    EXPECT_TRUE(r.document) << describe_all(*env, r.errors, false);
    return r;
  }
  static std::string dump(const CompileResult& r) {
    std::string out;
    if (r.document)
      for (const auto& page : r.document->pages) out += frame_dump(page.frame) + "\n";
    return out;
  }
};

// A compile after an edit of an included file that changes the numbers of the notes after it:
// the paragraphs holding them are laid out again, and those of their lines that are the same
// as before hold the lists of the compile before instead of copies; the pages are the pages of
// a compile of the edited files without any stored layout.
TEST(CompileTest, AnEditThatChangesNoteNumbersLaysOutAgainAndSharesTheLinesLeftAlike) {
  std::string main = "#set page(width: 200pt, height: 300pt)\n#include \"intro.smk\"\n\n";
  for (int i = 0; i < 6; ++i) {
    for (int w = 0; w < 24; ++w) main += (w % 2 ? "*w" : "_w") + std::to_string(i * 24 + w) + (w % 2 ? "* " : "_ ");
    main += "#footnote[note " + std::to_string(i) + "]\n\n";
  }
  IntroProject project("setmark-shared-lines", main);
  auto compile_with = [&](const std::string& intro) { return project.compile_with(intro); };
  auto dump = IntroProject::dump;
  memo_evict(0);
  const CompileResult before = compile_with("Intro.\n");
  const CompileResult after = compile_with("Intro#footnote[an earlier note].\n");
  ASSERT_TRUE(before.document && after.document);
  EXPECT_NE(dump(before), dump(after));
  EXPECT_NE(dump(after).find("note 5"), std::string::npos);
  // The lines of the compile before, by their hash; every equal line after holds its list.
  std::vector<std::pair<const FrameItems*, u128>> old_lists, new_lists;
  for (const auto& page : before.document->pages) group_lists(page.frame, old_lists);
  for (const auto& page : after.document->pages) group_lists(page.frame, new_lists);
  std::map<u128, const FrameItems*> old_by_hash;
  for (const auto& [items, hash] : old_lists) old_by_hash.emplace(hash, items);
  std::size_t alike = 0, shared = 0;
  for (const auto& [items, hash] : new_lists)
    if (auto it = old_by_hash.find(hash); it != old_by_hash.end()) {
      ++alike;
      shared += it->second == items;
    }
  EXPECT_GT(alike, 10u);
  EXPECT_EQ(shared, alike);
  // Laid out without the stored layouts, the edited files give the same pages.
  const std::string incremental = dump(after);
  memo_evict(0);
  aged_caches_evict(0);
  EXPECT_EQ(dump(compile_with("Intro#footnote[an earlier note].\n")), incremental);
}

// The notes' number questions that every kept layout of a noted list item records are held
// once each, and still asked: an edit that changes every answer lays the items out again.
TEST(CompileTest, NoteNumberQuestionsAreSharedAndAnEditChangingTheirAnswersLaysOutAgain) {
  constexpr int kItems = 60;
  std::string main = "#set page(width: 300pt, height: 400pt, margin: 25pt)\n#include \"intro.smk\"\n\n";
  for (int i = 0; i < kItems; ++i) {
    main += "- ";
    for (int w = 0; w < 10; ++w) main += "w" + std::to_string(i * 10 + w) + " ";
    main += "#footnote[Note " + std::to_string(i) + ".]\n";
  }
  IntroProject project("setmark-shared-questions", main);
  auto compile_with = [&](const std::string& intro) { return project.compile_with(intro); };
  auto dump = IntroProject::dump;
  memo_evict(0);
  aged_caches_evict(0);
  const CompileResult before = compile_with("Intro.\n");
  ASSERT_TRUE(before.document);
  // A question a note (its number) and a few more, not one per kept layout.
  const std::size_t held = introspector_questions_held();
  EXPECT_GE(held, std::size_t(kItems));
  EXPECT_LE(held, std::size_t(2 * kItems));
  const CompileResult after = compile_with("Intro#footnote[an earlier note].\n");
  ASSERT_TRUE(after.document);
  const std::string incremental = dump(after);
  EXPECT_NE(dump(before), incremental);
  memo_evict(0);
  aged_caches_evict(0);
  EXPECT_EQ(dump(compile_with("Intro#footnote[an earlier note].\n")), incremental);
  EXPECT_EQ(dump(compile_with("Intro.\n")), dump(before));
}

// A cell laid out only to size its column (a list item's body, a table's cell in no width and in
// the whole width) keeps the sizes it gave, not the layouts it was read from, and a padded cell's
// body is kept once, in the cell's layout: the entries held
// after a compile of noted lists and tables, per page, stay few, and an edit that renumbers
// every note gives the pages of a compile without stored layouts.
TEST(CompileTest, CellsMeasuredForTheirColumnsKeepNoLayoutsOfTheMeasure) {
  constexpr int kItems = 90;
  auto text = [](int i) {
    std::string out;
    for (int w = 0; w < 10; ++w) out += "w" + std::to_string(i * 10 + w) + " ";
    return out;
  };
  std::string list, table = "#table(columns: 3, ";
  for (int i = 0; i < kItems; ++i) {
    list += "- " + text(i) + "#footnote[Note " + std::to_string(i) + ".]\n";
    for (int c = 0; c < 3; ++c)
      table += "[" + text(i * 3 + c).substr(0, 24) + (c == 0 ? "#footnote[Note.]" : "") + "], ";
  }
  table += ")\n";
  struct Case {
    const char* name;
    std::string body;
    double most_per_page, most_flows_per_page;
  };
  // Keeping the measured layouts gives 338 entries and 99 flows a page of the list, 709 and 256
  // of the table (561 and 204 with the padded cells' bodies kept beside them alone).
  const Case cases[] = {{"noted list", list, 325, 95}, {"noted table", table, 520, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntroProject project("setmark-measured-cells", "#set page(width: 300pt, height: 400pt, margin: 25pt)\n"
                                                   "#include \"intro.smk\"\n\n" + c.body);
    memo_evict(0);
    aged_caches_evict(0);
    const CompileResult before = project.compile_with("Intro.\n");
    ASSERT_TRUE(before.document);
    const std::size_t pages = before.document->pages.size();
    const double per_page = double(memo_entry_count()) / double(pages);
    EXPECT_LE(per_page, c.most_per_page) << memo_entry_count() << " entries, " << pages << " pages";
    EXPECT_LE(double(flow_layouts_held()) / double(pages), c.most_flows_per_page) << flow_layouts_held() << " flows";
    const CompileResult after = project.compile_with("Intro#footnote[an earlier note].\n");
    ASSERT_TRUE(after.document);
    const std::string incremental = IntroProject::dump(after);
    memo_evict(0);
    aged_caches_evict(0);
    EXPECT_EQ(IntroProject::dump(project.compile_with("Intro#footnote[an earlier note].\n")), incremental);
  }
}

// A cell measured for its column that holds a note is measured again in the next pass, the
// note's number answering otherwise there; the layouts inside it that asked for no number (a
// nested table of plain text, a paragraph beside the noted one) are found again then, not laid
// out anew, while the lines of the noted paragraph are not kept: a compile misses the memo
// less often than with nothing of the measurement kept, composes no more regions, and holds
// a bounded share more entries.
TEST(CompileTest, ACellMeasuredAgainInTheNextPassFindsTheLayoutsInsideItThatAskedNothing) {
  constexpr int kRows = 40;
  auto text = [](int i, int n) {
    std::string out;
    for (int w = 0; w < n; ++w) out += "w" + std::to_string(i * 100 + w) + " ";
    return out;
  };
  std::string body = "#table(columns: (auto, auto), ";
  for (int i = 0; i < kRows; ++i)
    body += "[" + text(i, 6) + "#footnote[Note " + std::to_string(i) + ".]\n\n" + text(i + 50, 12) +
            "\n\n#table(columns: 2, [" + text(i + 60, 8) + "], [" + text(i + 70, 8) + "])], [" + text(i + 80, 4) + "], ";
  body += ")\n";
  struct Run {
    std::uint64_t misses;
    std::size_t regions, entries;
    std::string pages;
  };
  auto run = [&](bool keep) {
    const bool before = grid_keep_measured_nested(keep);
    IntroProject project("setmark-measured-nested",
                         "#set page(width: 300pt, height: 400pt, margin: 25pt)\n#include \"intro.smk\"\n\n" + body);
    memo_evict(0);
    aged_caches_evict(0);
    const MemoStats stats = memo_stats();
    const std::size_t regions = flow::flow_composed_regions();
    const CompileResult compiled = project.compile_with("Intro.\n");
    Run r{memo_stats().misses - stats.misses, flow::flow_composed_regions() - regions, memo_entry_count(),
          IntroProject::dump(compiled)};
    grid_keep_measured_nested(before);
    return r;
  };
  const Run without = run(false);
  const Run with = run(true);
  EXPECT_EQ(with.pages, without.pages);
  // 15,371 misses against 16,266, 10,580 entries against 8,047.
  EXPECT_LE(double(with.misses), 0.97 * double(without.misses)) << with.misses << " against " << without.misses;
  EXPECT_LE(with.regions, without.regions);
  EXPECT_LE(double(with.entries), 1.5 * double(without.entries)) << with.entries << " against " << without.entries;
}

// A list of noted items: each item's layouts ask for its note's number, which the first pass
// answers otherwise than the second, so a compile keeps the layouts of both passes, those of
// the first for the next compile's first pass. A compile that no later one follows lets them
// go as the second pass finds them stale: it holds a quarter fewer entries, and the pages are
// the same, also of a compile after it.
TEST(CompileTest, ACompileNoLaterOneFollowsLetsGoOfTheFirstPassesLayouts) {
  auto list = [](int n) {
    return "#for i in range(" + std::to_string(n) +
           ") [\n- #(\"w\" + str(1000 + i)) a#(i) b#(i) c#(i) d#(i) e#(i) f#(i) g#(i) h#(i) "
           "i#(i)#footnote[Note #i.]\n]\n";
  };
  struct Run {
    std::size_t entries;
    std::string pages;
  };
  auto run = [&](int n, bool last) {
    IntroProject project("setmark-last-compile", "#set page(width: 300pt, height: 400pt, margin: 25pt)\n"
                                                 "#include \"intro.smk\"\n\n" + list(n));
    memo_evict(0);
    aged_caches_evict(0);
    CompileSettings settings;
    settings.last_compile = last;
    const CompileResult compiled = project.compile_with("Intro.\n", settings);
    Run r{memo_entry_count(), IntroProject::dump(compiled)};
    // The entries let go served no page of this compile, nor of the next.
    EXPECT_EQ(IntroProject::dump(project.compile_with("Intro.\n")), r.pages);
    return r;
  };
  const Run kept[2] = {run(60, false), run(120, false)};
  const Run let_go[2] = {run(60, true), run(120, true)};
  EXPECT_EQ(let_go[0].pages, kept[0].pages);
  EXPECT_EQ(let_go[1].pages, kept[1].pages);
  const double grown_kept = double(kept[1].entries) - double(kept[0].entries);
  const double grown_let_go = double(let_go[1].entries) - double(let_go[0].entries);
  EXPECT_GT(grown_let_go, 0.0);
  // 1,837 / 3,678 entries held against 2,664 / 4,922.
  EXPECT_LE(grown_let_go, 0.9 * grown_kept) << let_go[0].entries << " / " << let_go[1].entries << " against "
                                            << kept[0].entries << " / " << kept[1].entries;
  EXPECT_LE(double(let_go[1].entries), 0.85 * double(kept[1].entries));
}

}  // namespace
}  // namespace setmark::test
