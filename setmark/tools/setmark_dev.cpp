// setmark-dev: the engine's developer driver. Each sub-command is one entry of kCommands.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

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
    auto errors = source.root().errors();
    for (const SyntaxErrorRecord& e : errors) {
      auto range = source_span_range(source, e.span);
      auto [line, col] = source_line_column(source, range ? range->first : 0);
      std::fprintf(stderr, "%s:%zu:%zu: error: %s\n", args[0], line + 1, col + 1,
                   e.message.str().c_str());
      for (const CowString& h : e.hints) std::fprintf(stderr, "  hint: %s\n", h.str().c_str());
    }
    return errors.empty() ? 0 : 1;
  } catch (const setmark::FatalError& e) {
    std::fprintf(stderr, "setmark-dev: internal error: %s\n", e.what());
    return 3;
  }
}

constexpr SubCommand kCommands[] = {
    {"version", "print the driver's version", print_version},
    {"parse", "print the syntax tree and syntax errors of FILE", parse_file},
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
