// Imports, includes, module loading, packages and the memoised module evaluation.
#include <gtest/gtest.h>

#include "eval/manifest.hpp"
#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

struct ImportCase {
  const char* main;
  const char* result;
  std::vector<std::string> warnings;
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.main; }

void project(MemoryEnv& env, std::string main) {
  env.add("/main.smk", std::move(main));
  env.set_main("/main.smk");
  env.add("/m.smk", "#let a = 1\n#let b = 2\n#let f(x) = x\nM");
  env.add("/my notes.smk", "N");
  env.add("/loop/a.smk", "#import \"b.smk\"");
  env.add("/loop/b.smk", "#import \"a.smk\"");
  env.add("/bad.smk", "#let x = 1\n#missing");
  env.add("@ns/tools:1.0.0/setmark.toml", "[package]\nname = \"tools\"\nversion = \"1.0.0\"\nentrypoint = \"src/lib.smk\"\n");
  env.add("@ns/tools:1.0.0/src/lib.smk", "#let x = 42");
  env.add("@ns/bad:1.0.0/setmark.toml", "[package]\nname = \"bad\"\nversion = 1\nentrypoint = \"lib.smk\"\n");
  env.add("@ns/other:1.0.0/setmark.toml", "[package]\nname = \"tool\"\nversion = \"1.0.0\"\nentrypoint = \"lib.smk\"\n");
  env.add("@ns/new:1.0.0/setmark.toml",
          "[package]\nname = \"new\"\nversion = \"1.0.0\"\nentrypoint = \"lib.smk\"\ncompiler = \"0.14\"\n");
  env.add("@ns/self:1.0.0/setmark.toml", "[package]\nname = \"self\"\nversion = \"1.0.0\"\nentrypoint = \"lib.smk\"\n");
  env.add("@ns/self:1.0.0/lib.smk", "#import \"@ns/self:1.0.0\"");
  // A chain of files deeper than imports may go.
  for (int i = 0; i < 70; ++i) env.add("/chain/c" + std::to_string(i) + ".smk", "#import \"c" + std::to_string(i + 1) + ".smk\"");
}

class ImportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportTest, Imports) {
  MemoryEnv env;
  project(env, GetParam().main);
  ModuleRun run = run_module(env);
  EXPECT_EQ(run.result, GetParam().result);
  EXPECT_EQ(run.warnings, GetParam().warnings);
}

const ImportCase kImportCases[] = {
    {"#import \"main.smk\"", "error: 1:9: cyclic import", {}},
    {"#import \"chain/c0.smk\"",
     "error: 1:9: maximum import depth exceeded (hint: check whether the files import each other in a long chain)", {}},
    {"#import \"loop/a.smk\"", "error: 1:9: cyclic import", {}},
    {"#import \"nope.smk\"", "error: 1:9: file not found (searched at /nope.smk)", {}},
    {"#import \"../up.smk\"",
     "error: 1:9: failed to load file (access denied) (hint: cannot read file outside of project root) (hint: you can "
     "adjust the project root with the --root argument)",
     {}},
    {"#import \"m.smk\": a\n#a", "sequence([], [1])", {}},
    {"#import \"m.smk\"\n#m.b", "sequence([], [2])", {}},
    {"#import \"m.smk\": *\n#(a + b)", "sequence([], [3])", {}},
    {"#import \"m.smk\": a as a", "[]", {"warning: 1:23: unnecessary import rename to same name"}},
    {"#import \"m.smk\" as m\n#import m as m", "sequence([], [])", {"warning: 2:14: unnecessary import rename to same name"}},
    {"#import \"m.smk\"\n#import m", "sequence([], [])", {"warning: 2:9: this import has no effect"}},
    {"#import \"m.smk\": a, nope, b, gone",
     "error: 1:21: unresolved import; error: 1:30: unresolved import", {}},
    {"#import \"m.smk\": a.x", "error: 1:18: expected module, function, or type, found integer", {}},
    {"#import \"m.smk\": f.x", "error: 1:18: cannot import from user-defined functions", {}},
    {"#let p = \"m.smk\"\n#import p",
     "error: 2:9: dynamic import requires an explicit name (hint: you can name the import with `as`)", {}},
    {"#let p = \"m.smk\"\n#import p as q\n#q.a", "sequence([], [], [1])", {}},
    {"#import \"my notes.smk\"",
     "error: 1:9: module name would not be a valid identifier (hint: you can rename the import with `as`)", {}},
    {"#import 5", "error: 1:9: expected path, module, function, or type, found integer", {}},
    {"#include 5", "error: 1:10: expected path or module, found integer", {}},
    {"#include \"m.smk\"", "sequence([], [], [], [M])", {}},
    {"#let f(x) = x\n#import f", "error: 2:9: cannot import from user-defined functions", {}},
    {"#import \"bad.smk\"", "error: 2:2: unknown variable: missing", {}},
    {"#import \"@ns/tools:1.0.0\"\n#tools.x", "sequence([], [42])", {}},
    {"#import \"@ns/tools\"", "error: 1:9: package specification is missing version", {}},
    {"#import \"@ns/bad:1.0.0\"",
     "error: 1:9: package manifest is malformed (invalid type: integer `1`, expected a string)", {}},
    {"#import \"@ns/other:1.0.0\"", "error: 1:9: package manifest contains mismatched name `tool`", {}},
    {"#import \"@ns/new:1.0.0\"",
     "error: 1:9: package requires setmark 0.14 or newer (current version is 0.13.1)", {}},
    {"#import \"@ns/self:1.0.0\"", "error: 1:9: cyclic import", {}},
    {"#import \"@ns/gone:1.0.0\"", "error: 1:9: file not found (searched at @ns/gone:1.0.0/setmark.toml)", {}},
};
INSTANTIATE_TEST_SUITE_P(Imports, ImportTest, ::testing::ValuesIn(kImportCases));

TEST(ImportTest, ErrorsInsideAnImportedFileCarryTheImportTracePoint) {
  MemoryEnv env;
  project(env, "#import \"bad.smk\"");
  DiagnosticSink sink;
  auto m = eval_main_module(env, sink);
  ASSERT_FALSE(m);
  ASSERT_EQ(m.error().size(), 1u);
  ASSERT_EQ(m.error()[0].trace.size(), 1u);
  EXPECT_EQ(m.error()[0].trace[0].kind, Tracepoint::Kind::Import);
  EXPECT_EQ(position(env, m.error()[0].trace[0].span), "1:9");
}

TEST(ImportTest, ModuleIsNamedByFileStem) {
  MemoryEnv env;
  env.add("/intro.smk", "#let a = 1");
  env.add("/notes.old.smk", "");
  env.add("/.hidden", "");
  env.add("/bad\xff.smk", "");
  for (auto [path, name] : {std::pair{"/intro.smk", "intro"}, {"/notes.old.smk", "notes.old"}, {"/.hidden", ".hidden"},
                            {"/bad\xff.smk", "bad\xEF\xBF\xBD"}}) {
    env.set_main(path);
    DiagnosticSink sink;
    auto m = eval_main_module(env, sink);
    ASSERT_TRUE(m) << path;
    EXPECT_EQ(m->name->str(), name);
  }
}

TEST(MemoTest, SecondEvaluationHitsTheCacheAndReplaysWarnings) {
  MemoryEnv env;
  project(env, "#import \"w.smk\": v\n#v");
  env.add("/w.smk", "#let v = 3\n#let is = 1");
  DiagnosticSink first, second;
  auto a = eval_main_module(env, first);
  std::size_t loads = env.loads();
  MemoStats before = memo_stats();
  auto b = eval_main_module(env, second);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(env.loads(), loads);
  EXPECT_GT(memo_stats().hits, before.hits);
  EXPECT_EQ(memo_stats().misses, before.misses);
  ASSERT_EQ(first.warnings.size(), 1u);
  EXPECT_EQ(second.warnings, first.warnings);
  EXPECT_EQ(content_repr(b->record->content), content_repr(a->record->content));
}

TEST(MemoTest, AQuestionAskedTwiceIsRecordedAndCheckedOnce) {
  MemoryEnv env;
  project(env, "#let a = read(\"d.txt\")\n#let b = read(\"d.txt\")\n#(a + b)");
  env.add("/d.txt", "x");
  DiagnosticSink first, second;
  ASSERT_TRUE(eval_main_module(env, first));
  std::size_t loads = env.loads();
  MemoStats before = memo_stats();
  auto again = eval_main_module(env, second);
  ASSERT_TRUE(again);
  EXPECT_EQ(content_repr(again->record->content), "sequence([], [], [xx])");
  EXPECT_GT(memo_stats().hits, before.hits);
  // The hit asks for the data file's bytes once to check the stored answer.
  EXPECT_EQ(env.loads(), loads + 1);
}

TEST(MemoTest, AChangedImportedFileIsEvaluatedAgain) {
  MemoryEnv env;
  project(env, "#import \"w.smk\": v\n#v");
  env.add("/w.smk", "#let v = 3");
  DiagnosticSink s1, s2;
  auto a = eval_main_module(env, s1);
  env.change("/w.smk", "#let v = 4");
  auto b = eval_main_module(env, s2);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(content_repr(a->record->content), "sequence([], [3])");
  EXPECT_EQ(content_repr(b->record->content), "sequence([], [4])");
}

TEST(MemoTest, EvictionDropsEntriesOlderThanTheLimit) {
  MemoryEnv env;
  project(env, "#let k = 9");
  DiagnosticSink s1, s2;
  ASSERT_TRUE(eval_main_module(env, s1));
  memo_evict(0);
  MemoStats before = memo_stats();
  ASSERT_TRUE(eval_main_module(env, s2));
  EXPECT_GT(memo_stats().misses, before.misses);
}

struct ManifestCase {
  const char* toml;
  const char* expected;
};
class ManifestTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestTest, ReadsOrFails) {
  auto m = manifest_from_toml(GetParam().toml);
  std::string got = m ? "ok " + m->package.name + " " + fmt_package_version(m->package.version) + " " + m->entrypoint +
                            (m->package.compiler ? " " + fmt_version_bound(*m->package.compiler) : "")
                      : m.error();
  EXPECT_EQ(got, GetParam().expected);
}

const ManifestCase kManifests[] = {
    {"[package]\nname = \"p\"\nversion = \"0.1.0\"\nentrypoint = \"lib.smk\"", "ok p 0.1.0 lib.smk"},
    {"package = { name = \"p\", version = \"0.1.0\", entrypoint = \"e\" }", "ok p 0.1.0 e"},
    {"[package]\nname = \"p\"\nversion = \"+01.2.3\"\nentrypoint = \"e\"\ncompiler = \"0.13\"", "ok p 1.2.3 e 0.13"},
    {"[package]\nname = \"p\"\nversion = 1\nentrypoint = \"e\"", "invalid type: integer `1`, expected a string"},
    {"[package]\nname = \"p\"\nversion = \"1.2\"\nentrypoint = \"e\"", "version number is missing patch version"},
    {"[package]\nname = \"p\"\nversion = \"1.2.3.4\"\nentrypoint = \"e\"", "version number has unexpected fourth component: `4`"},
    {"[package]\nname = \"p\"\nversion = \"1.x.3\"\nentrypoint = \"e\"", "`x` is not a valid minor version"},
    {"[package]\nname = \"p\"\nversion = \"1.0.0\"\nentrypoint = \"e\"\ncompiler = \"0..1\"", "`` is not a valid minor version bound"},
    {"[package]\nname = \"p\"\nversion = \"1.0.0\"\nentrypoint = \"e\"\nauthors = \"A\"", "invalid type: string \"A\", expected a sequence"},
    {"[package]\nname = \"p\"\nversion = \"1.0.0\"\nentrypoint = \"e\"\nkeywords = [\"a\", 1]", "invalid type: integer `1`, expected a string"},
    {"[package]\nName = \"p\"\nversion = \"1.0.0\"\nentrypoint = \"e\"", "missing field `name`"},
    {"[package]\nlicense = 5", "invalid type: integer `5`, expected a string"},
    {"[template]\npath = \"t\"\n[package]\nname = \"p\"", "missing field `entrypoint`"},
    {"package = \"x\"", "invalid type: string \"x\", expected struct PackageInfo"},
    {"[tool]\nmytool = 5\n[package]\nname = \"p\"\nversion = \"1.0.0\"\nentrypoint = \"e\"", "invalid type: integer `5`, expected a map"},
    {"[tool.mine]\nx = 1\n[package]\nname = \"p\"\nversion = \"1.0.0\"\nentrypoint = \"e\"\nextra = true", "ok p 1.0.0 e"},
    {"[template]\npath = \"t\"\nentrypoint = \"e\"", "missing field `package`"},
    // A date-time is read as a table holding its text.
    {"tool = 1979-05-27T07:32:00Z\n[package]\nname = \"p\"\nversion = \"1.0.0\"\nentrypoint = \"e\"",
     "invalid type: string \"1979-05-27T07:32:00Z\", expected a map"},
    {"tool = 07:32:00\n[package]\nname = \"p\"", "invalid type: string \"07:32:00\", expected a map"},
    {"[tool]\nwhen = 1979-05-27\n[package]\nname = \"p\"\nversion = \"1.0.0\"\nentrypoint = \"e\"", "ok p 1.0.0 e"},
    {"package = 1979-05-27", "missing field `name`"},
    {"[package]\nlicense = 1979-05-27", "invalid type: map, expected a string"},
};
INSTANTIATE_TEST_SUITE_P(Manifest, ManifestTest, ::testing::ValuesIn(kManifests));

}  // namespace
}  // namespace setmark::test
