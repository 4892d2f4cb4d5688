// setmark-dev: the engine's developer driver. Each sub-command is one entry of kCommands.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include <filesystem>

#include "realize/report.hpp"
#include "tools/fs_environment.hpp"
#include "syntax/syntax.hpp"
#include "utils/fatal.hpp"

namespace {

struct SubCommand {
  std::string_view name;
  std::string_view summary;
  int (*run)(std::span<char*> args);
};

int print_version(std::span<char*>) {
  std::puts("setmark-dev 0.3.15");
  return 0;
}

// Prints the syntax tree of FILE and its syntax errors; non-zero exit on errors.
int parse_file(std::span<char*> args) {
  if (args.size() != 1) {
    std::fputs("usage: setmark-dev parse FILE\n", stderr);
    return 2;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "setmark-dev: cannot read %s\n", args[0]);
    return 2;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    using namespace setmark;
    FileId id = file_id_new(std::nullopt, rooted_path_new(args[0]));
    Source source = source_new(id, std::move(text));
    std::string tree = syntax_node_debug_tree(source.root());
    std::fwrite(tree.data(), 1, tree.size(), stdout);
    // The errors as eval reports them: "error: LINE:COL: MESSAGE" and indented hints.
    auto errors = source.root().errors();
    std::string report;
    for (const SyntaxErrorRecord& e : errors) {
      SourceDiagnostic d = SourceDiagnostic::error(e.span, e.message.view());
      d.hints = e.hints;
      report += diagnostic_text(span_position(source, e.span), d);
    }
    std::fwrite(report.data(), 1, report.size(), stderr);
    return errors.empty() ? 0 : 1;
  } catch (const setmark::FatalError& e) {
    std::fprintf(stderr, "setmark-dev: internal error: %s\n", e.what());
    return 3;
  }
}

// Evaluates FILE as the main module: prints its content's plain text (or, with --repr,
// its repr) and the diagnostics; non-zero exit on errors.
int eval_file(std::span<char*> args) {
  using namespace setmark;
  std::optional<std::string> file, root, packages;
  bool repr = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--repr") repr = true;
    else if (a == "--root" && i + 1 < args.size()) root = args[++i];
    else if (a == "--packages" && i + 1 < args.size()) packages = args[++i];
    else if (!file && !a.starts_with("--")) file = std::string(a);
    else {
      file.reset();
      break;
    }
  }
  if (!file) {
    std::fputs("usage: setmark-dev eval FILE [--root DIR] [--packages DIR] [--repr]\n", stderr);
    return 2;
  }
  namespace fs = std::filesystem;
  if (!fs::is_regular_file(*file)) {
    std::fprintf(stderr, "setmark-dev: cannot read %s\n", file->c_str());
    return 2;
  }
  try {
    fs::path main = fs::absolute(*file);
    fs::path dir = root ? fs::absolute(*root) : main.parent_path();
    std::error_code ec;
    fs::path rel = fs::relative(main, dir, ec);
    if (ec || rel.empty() || *rel.begin() == "..") {
      std::fprintf(stderr, "setmark-dev: %s is not inside the project root %s\n", file->c_str(), dir.c_str());
      return 2;
    }
    FsEnvironment env(dir, main, packages ? fs::path(*packages) : fs::path());
    EvalReport report = eval_report(env, repr);
    std::fwrite(report.out.data(), 1, report.out.size(), stdout);
    std::fwrite(report.err.data(), 1, report.err.size(), stderr);
    return report.status;
  } catch (const setmark::FatalError& e) {
    std::fprintf(stderr, "setmark-dev: internal error: %s\n", e.what());
    return 3;
  }
}

constexpr SubCommand kCommands[] = {
    {"version", "print the driver's version", print_version},
    {"parse", "print the syntax tree and syntax errors of FILE", parse_file},
    {"eval", "evaluate FILE; print its text (--repr: its repr) and diagnostics", eval_file},
};

int usage(std::FILE* out) {
  std::fputs("usage: setmark-dev COMMAND [ARGS...]\ncommands:\n", out);
  for (const auto& c : kCommands)
    std::fprintf(out, "  %-10.*s %.*s\n", int(c.name.size()), c.name.data(), int(c.summary.size()),
                 c.summary.data());
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(stderr);
  std::string_view name = argv[1];
  if (name == "help" || name == "--help") return usage(stdout);
  for (const auto& c : kCommands)
    if (c.name == name) return c.run(std::span<char*>(argv + 2, argv + argc));
  std::fprintf(stderr, "setmark-dev: unknown command %s\n", argv[1]);
  return usage(stderr);
}
