// The natives that read through the host: the data loaders with their decode and
// encode forms, `read`, `datetime.today` and the decimal literal warning, evaluated from
// /main.smk beside data files of an in-memory environment.
#include <gtest/gtest.h>

#include "library/library.hpp"
#include "eval/tests/helpers.hpp"
#include "library/foundations/time.hpp"
#include "tools/fs_environment.hpp"

namespace setmark::test {
namespace {

// Files by rooted path; every path is served, also one that climbs above the root, so
// that a refusal comes from the library. A fixed clock answers the date.
class DataEnv final : public CompileEnvironment {
 public:
  DataEnv() : library_(standard_library_new()) {}
  void add(std::string path, std::string text) { files_[std::move(path)] = std::move(text); }
  void set_today(std::optional<Datetime> d) { today_ = d; }

  LibraryScopes standard_library() const override { return library_.scopes(); }
  u128 standard_library_hash() const override { return u128(reinterpret_cast<std::uintptr_t>(&library_)); }
  FileId main_file() const override { return file_id_new(std::nullopt, rooted_path_new("/main.smk")); }
  std::expected<Source, FileError> source_file(FileId id) const override {
    auto text = lookup(id);
    if (!text) return std::unexpected(text.error());
    return source_new(id, *text);
  }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override {
    ++byte_reads;
    auto text = lookup(id);
    if (!text) return std::unexpected(text.error());
    return Bytes(*text);
  }
  std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const override {
    offsets.push_back(offset);
    if (!today_ || !offset) return today_;
    // The fixed clock stands at 23:00 UTC of its day: an offset of +1 or more is the next day.
    if (*offset < 1) return today_;
    return datetime_construct(today_->date.year, std::int64_t(*datetime_month(*today_)) ,
                              std::int64_t(*datetime_day(*today_)) + 1, std::nullopt, std::nullopt, std::nullopt)
        .value();
  }

  mutable std::size_t byte_reads = 0;
  mutable std::vector<std::optional<std::int64_t>> offsets;

 private:
  std::expected<std::string, FileError> lookup(FileId id) const {
    std::string key = file_id_rooted_path(id).as_str();
    auto it = files_.find(key);
    if (it == files_.end()) return std::unexpected(FileError{FileError::Kind::NotFound, key, std::nullopt, std::nullopt});
    return it->second;
  }
  StandardLibrary library_;
  std::map<std::string, std::string> files_;
  std::optional<Datetime> today_;
};

struct DocRun {
  std::string result;  // plain text of the content, or the errors with positions
  std::vector<std::string> warnings;
};

DocRun run(DataEnv& env, const std::string& markup) {
  env.add("/main.smk", markup);
  DiagnosticSink sink;
  auto m = eval_main_module(env, sink);
  DocRun r;
  r.result = m ? content_plain_text(m->record->content) : describe_all(env, m.error(), true);
  for (const auto& w : sink.warnings) r.warnings.push_back(describe(env, w, true));
  return r;
}

DataEnv& data_env() {
  static DataEnv* env = [] {
    auto* e = new DataEnv();
    e->add("/people.csv", "name,age\nAda,36\r\n\"Bob \"\"B\"\", jr\",7\n");
    e->add("/bad.csv", "a,b\n1,2\n1,2,3\n");
    e->add("/semi.csv", "a;b\n");
    e->add("/data.json", R"({"a": 1, "b": [1.5, null, true], "c": {"d": "x"}})");
    e->add("/data.yaml", "a: 1\nb:\n  - 1.5\n  - ~\n  - true\n");
    e->add("/data.toml", "title = \"t\"\n[owner]\nname = \"n\"\ndob = 1979-05-27\n");
    e->add("/bad.toml", "a = 1\nb = \n");
    e->add("/doc.xml", "<r x=\"1\">hi<!--c--></r>");
    e->add("/latin1.txt", "caf\xe9");
    e->add("/sub/note.txt", "note");
    e->add("/secret.txt", "climbed");
    return e;
  }();
  return *env;
}

class DataNativesTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(DataNativesTest, GivesTheExpectedTextOrError) {
  DocRun r = run(data_env(), GetParam().code);
  EXPECT_EQ(r.result, GetParam().expected) << GetParam().code;
}

const CodeCase kLoading[] = {
    // CSV: arrays of strings by default, dictionaries keyed by the header row on request.
    {R"(#json.encode(csv("people.csv"), pretty: false))", R"([["name","age"],["Ada","36"],["Bob \"B\", jr","7"]])"},
    {R"(#json.encode(csv("people.csv", row-type: dictionary), pretty: false))",
     R"([{"name":"Ada","age":"36"},{"name":"Bob \"B\", jr","age":"7"}])"},
    {R"(#json.encode(csv("semi.csv", delimiter: ";"), pretty: false))", R"([["a","b"]])"},
    {R"(#json.encode(csv(bytes("a,b\n"), row-type: dictionary), pretty: false))", "[]"},
    {R"(#csv("bad.csv"))", "error: 1:6: failed to parse CSV (found 3 instead of 2 fields in line 3)"},
    {R"(#csv("bad.csv", row-type: dictionary))", "error: 1:6: failed to parse CSV (found 3 instead of 2 fields in line 3)"},
    {R"(#csv("semi.csv", delimiter: ";;"))", "error: 1:29: expected exactly one character"},
    {R"(#csv("semi.csv", delimiter: "é"))", "error: 1:29: delimiter must be an ASCII character"},
    {R"(#csv("semi.csv", row-type: str))", "error: 1:28: expected `array` or `dictionary`"},
    // A decode form takes the text itself, even when it looks like a path.
    {R"(#json.encode(csv.decode("people.csv"), pretty: false))", R"([["people.csv"]])"},
    // JSON, YAML, TOML, XML from files.
    {R"(#json.encode(json("data.json"), pretty: false))", R"({"a":1,"b":[1.5,null,true],"c":{"d":"x"}})"},
    {R"(#(json("data.json") == json(read("data.json", encoding: none))))", "true"},
    {R"(#(yaml("data.yaml") == (a: 1, b: (1.5, none, true))))", "true"},
    {R"(#repr(toml("data.toml").owner.dob))", "datetime(year: 1979, month: 5, day: 27)"},
    {R"(#toml("bad.toml"))", "error: 1:7: failed to parse TOML (invalid value at line 2 column 5)"},
    {R"(#json.encode(xml("doc.xml"), pretty: false))",
     R"([{"tag":"r","attrs":{"x":"1"},"children":["hi",{"tag":"","attrs":{},"children":[]}]}])"},
    {R"(#xml(bytes("<a></b>")))", "error: 1:6: failed to parse XML (found closing tag 'b' instead of 'a' in line 1)"},
    {R"(#json(bytes("1 2")))", "error: 1:7: failed to parse JSON (trailing characters at line 1 column 3)"},
    // Round trips through the encoders.
    {R"(#{ let v = (a: 1, b: (1.5, "x", true), c: (d: none)); json(bytes(json.encode(v))) == v })", "true"},
    {R"(#{ let v = (a: 1, b: (1.5, "x", true), c: (d: none)); json.decode(json.encode(v, pretty: false)) == v })",
     "true"},
    {R"(#{ let v = (a: 1, b: (1.5, "x", true), c: (d: none)); yaml.decode(yaml.encode(v)) == v })", "true"},
    {R"(#{ let v = (a: 1, b: (1.5, "x", true), c: (d: "e")); toml(bytes(toml.encode(v))) == v })", "true"},
    {R"(#{ let v = (a: 1, b: (1.5, "x", true), c: (d: "e")); toml.decode(toml.encode(v, pretty: false)) == v })",
     "true"},
    {R"(#{ let v = (a: 1, b: (1.5, bytes((1, 2)), true)); cbor(cbor.encode(v)) == v })", "true"},
    {R"(#toml.encode((a: none, b: (1, none))))",
     "error: 1:14: failed to encode value as TOML (unsupported None value)"},
    {R"(#toml.encode((a: none)))", "error: 1:14: failed to encode value as TOML (unsupported None value)"},
    {R"(#toml.encode((t: (a: 1, b: none))))", "error: 1:14: failed to encode value as TOML (unsupported None value)"},
    {R"(#toml.encode((a: none, b: 1)))", "error: 1:14: failed to encode value as TOML (unsupported None value)"},
    {R"(#toml.encode((t: (a: 1, b: (c: none)))))", "error: 1:14: failed to encode value as TOML (unsupported None value)"},
    {R"(#toml.encode((t: (a: (1, none)))))", "error: 1:14: failed to encode value as TOML (unsupported None value)"},
    {R"(#json.encode((a: 1), pretty: false))", R"({"a":1})"},
    // An integer beyond 64 bits reads as a float.
    {R"(#repr(json(bytes("18446744073709551615"))))", "1.8446744073709552e19"},
    {R"(#type(json(bytes("18446744073709551615"))))", "float"},
    {R"(#type(json(bytes("9223372036854775807"))))", "int"},
    {R"(#lorem(-1))", "error: 1:8: number must be at least zero"},
    // Date arithmetic past the representable range is an error, not a wrap.
    {R"(#(datetime(year: 9999, month: 12, day: 31) + duration(days: 1)))",
     "error: 1:3: overflow adding duration to date"},
    {R"(#(datetime(year: 2020, month: 1, day: 1) - duration(weeks: 9999999999)))",
     "error: 1:3: overflow subtracting duration from date"},
    {R"(#(datetime(year: 9999, month: 12, day: 31, hour: 23, minute: 0, second: 0) + duration(hours: 1)))",
     "error: 1:3: resulting value is out of range"},
    {R"(#(duration(seconds: 9223372036854775807) + duration(seconds: 1)))",
     "error: 1:3: overflow when adding durations"},
    {R"(#cbor.decode("x"))", "error: 1:14: expected bytes, found string"},
    {R"(#json(1))", "error: 1:7: expected string or bytes, found integer"},
    // read: text, bytes, UTF-8 checks, paths relative to the calling file.
    {R"(#read("sub/note.txt"))", "note"},
    {R"(#repr(read("latin1.txt", encoding: none)))", "bytes(4)"},
    {R"(#read("latin1.txt"))", "error: 1:7: file is not valid utf-8"},
    {R"(#read("sub/note.txt", encoding: "latin1"))", R"(error: 1:33: expected "utf8" or none)"},
    // File errors: the host's text; a climb above the root is refused with the root hints.
    {R"(#json("missing.json"))", "error: 1:7: file not found (searched at /missing.json)"},
    {R"(#read("../secret.txt"))",
     "error: 1:7: failed to load file (access denied) (hint: cannot read file outside of project root) (hint: you "
     "can adjust the project root with the --root argument)"},
    {R"(#csv("sub/../../secret.txt"))",
     "error: 1:6: failed to load file (access denied) (hint: cannot read file outside of project root) (hint: you "
     "can adjust the project root with the --root argument)"},
    {R"(#pdf.embed("../secret.txt"))",
     "error: 1:12: failed to load file (access denied) (hint: cannot read file outside of project root) (hint: you "
     "can adjust the project root with the --root argument)"},
    {R"(#plugin("p.wasm"))", "error: 1:9: file not found (searched at /p.wasm)"},
};

INSTANTIATE_TEST_SUITE_P(Loading, DataNativesTest, ::testing::ValuesIn(kLoading));

// A path above the root never reaches the host.
TEST(DataAccess, ClimbingPathIsRefusedBeforeTheHostIsAsked) {
  DataEnv env;
  env.add("/secret.txt", "x");
  DocRun r = run(env, R"(#read("../secret.txt"))");
  EXPECT_NE(r.result.find("access denied"), std::string::npos) << r.result;
  EXPECT_EQ(env.byte_reads, 0u);
}

// Bytes given directly are decoded without asking the host.
TEST(DataAccess, GivenBytesDoNotTouchTheHost) {
  DataEnv env;
  DocRun r = run(env, R"(#json(bytes("[1]")).at(0))");
  EXPECT_EQ(r.result, "1");
  EXPECT_EQ(env.byte_reads, 0u);
}

// A read file is an input of the memoised module: a change to it is seen.
TEST(DataAccess, ChangedDataFileIsReadAgain) {
  DataEnv env;
  env.add("/n.json", "1");
  EXPECT_EQ(run(env, R"(#json("n.json"))").result, "1");
  env.add("/n.json", "2");
  EXPECT_EQ(run(env, R"(#json("n.json"))").result, "2");
}

// The deprecated decode forms warn at the access; the loading functions do not.
TEST(DataDeprecation, DecodeFormsWarn) {
  DataEnv env;
  DocRun r = run(env, R"(#json.decode("[1]").len() #json(bytes("[1]")).len())");
  EXPECT_EQ(r.result, "1 1");
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "warning: 1:7: `json.decode` is deprecated, directly pass bytes to `json` instead");
}

TEST(DatetimeToday, AsksTheHostWithTheOffset) {
  DataEnv env;
  env.set_today(*datetime_construct(2024, 3, 1, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(run(env, R"(#repr(datetime.today()))").result, "datetime(year: 2024, month: 3, day: 1)");
  EXPECT_EQ(run(env, R"(#datetime.today(offset: 2).display())").result, "2024-03-02");
  EXPECT_EQ(run(env, R"(#datetime.today(offset: auto).weekday())").result, "5");
  ASSERT_EQ(env.offsets.size(), 3u);
  EXPECT_EQ(env.offsets[0], std::nullopt);
  EXPECT_EQ(env.offsets[1], std::optional<std::int64_t>(2));
  EXPECT_EQ(env.offsets[2], std::nullopt);
  EXPECT_EQ(run(env, R"(#datetime.today(offset: 1.5))").result,
            "error: 1:25: expected integer or auto, found float");
}

TEST(DatetimeToday, HostWithoutClockFails) {
  DataEnv env;
  EXPECT_EQ(run(env, R"(#datetime.today())").result, "error: 1:2: unable to get the current date");
}

// The project-folder environment answers from the system clock; an offset no clock has
// gets no date instead of an overflow.
TEST(DatetimeToday, FolderEnvironmentUsesTheClock) {
  FsEnvironment env(std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path() / "main.smk");
  auto today = env.current_date(0);
  ASSERT_TRUE(today.has_value());
  EXPECT_EQ(today->form, Datetime::Form::Date);
  EXPECT_GE(today->date.year, 2024);
  EXPECT_TRUE(env.current_date(std::nullopt).has_value());
  EXPECT_FALSE(env.current_date(std::int64_t(1) << 60).has_value());
}

TEST(DecimalLiteral, FloatLiteralWarnsWithTheStringForm) {
  DataEnv env;
  DocRun r = run(env, R"(#decimal(1.1))");
  EXPECT_EQ(r.result, "1.1");
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0],
            "warning: 1:10: creating a decimal using imprecise float literal (hint: use a string in the decimal "
            "constructor to avoid loss of precision: `decimal(\"1.1\")`)");
}

TEST(DecimalLiteral, ComputedOrNegatedFloatsDoNotWarn) {
  DataEnv env;
  for (const char* markup : {R"(#let x = 1.1; #decimal(x))", R"(#decimal(-1.1))", R"(#decimal(0.5 * 3))",
                             R"(#decimal("1.1"))"}) {
    DocRun r = run(env, markup);
    EXPECT_TRUE(r.warnings.empty()) << markup << ": " << r.warnings.front();
  }
}

}  // namespace
}  // namespace setmark::test
