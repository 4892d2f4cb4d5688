// Every NAME.smk in tests/data is evaluated as a main file, as `setmark-dev eval --repr`
// does it; its standard output must equal NAME.out and its diagnostics NAME.err (a
// missing file means empty). Where NAME.styles exists, it lists the entries of the
// styled wrappers in the content (which the repr elides), one a line, outermost first. The data folder's path in messages reads "DATA". Imported
// files live in data/lib, packages in data/packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "eval/evaluator.hpp"
#include "realize/report.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/styles.hpp"
#include "tools/fs_environment.hpp"

namespace setmark::test {
namespace {

namespace fs = std::filesystem;

const fs::path& data_dir() {
  static const fs::path dir = fs::path(SETMARK_EVAL_TEST_DATA);
  return dir;
}

std::string read_or_empty(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(data_dir()))
    if (e.is_regular_file() && e.path().extension() == ".smk") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string replace_all(std::string text, const std::string& from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void describe_styles(const Content& c, std::string& out) {
  if (const StyledPayload* styled = content_as_styled(c)) {
    for (const StyleEntry& e : styles_entries(styled->styles)) {
      if (const StyleProperty* p = e.property()) {
        out += "set " + std::string(p->element->name) + "." + element_field_name(*p->element, p->field) + "\n";
      } else if (const ShowRecipe* r = e.recipe()) {
        static constexpr const char* kKinds[] = {"content", "function", "styles"};
        out += "show " + (r->selector ? repr_script_value_text(*r->selector) : std::string("everything")) + ": " +
               kKinds[std::size_t(r->transform.kind())] + "\n";
      }
    }
    describe_styles(styled->child, out);
  } else if (const auto* kids = content_sequence_children(c)) {
    for (const Content& k : *kids) describe_styles(k, out);
  }
}

class MarkupFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(MarkupFileTest, GivesTheExpectedOutputAndDiagnostics) {
  const fs::path& dir = data_dir();
  FsEnvironment env(dir, dir / (GetParam() + ".smk"), dir / "packages");
  EvalReport report = eval_report(env, true);
  std::string err = replace_all(report.err, dir.string(), "DATA");
  EXPECT_EQ(report.out, read_or_empty(dir / (GetParam() + ".out")));
  EXPECT_EQ(err, read_or_empty(dir / (GetParam() + ".err")));
  EXPECT_EQ(report.status, err.find("error: ") != std::string::npos ? 1 : 0);
  fs::path styles = dir / (GetParam() + ".styles");
  if (!fs::exists(styles)) return;
  DiagnosticSink sink;
  auto module = eval_main_module(env, sink);
  ASSERT_TRUE(module);
  std::string described;
  describe_styles(module->record->content, described);
  EXPECT_EQ(described, read_or_empty(styles));
}

INSTANTIATE_TEST_SUITE_P(Files, MarkupFileTest, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace setmark::test
