// setmark-dev: the engine's developer driver. Each sub-command is one entry of kCommands.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <filesystem>

#include "library/text/hb_font.hpp"
#include "pdf/pdf.hpp"
#include "realize/compile.hpp"
#include "realize/report.hpp"
#include "realize/timing_trace.hpp"
#include "tools/fs_environment.hpp"
#include "syntax/syntax.hpp"
#include "utils/fatal.hpp"
#include "utils/process_exit.hpp"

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

// The file and options of the commands that compile FILE as the main module.
struct CompileArgs {
  std::string file;
  std::optional<std::string> root, packages, output, timings;
  bool repr = false;
  int repeat = 1;
};

struct ArgOptions {
  bool repr = false;     // --repr
  bool output = false;   // a second positional argument: the output file
  bool timings = false;  // --timings FILE
  bool repeat = false;   // --repeat N (N >= 1)
};

std::optional<CompileArgs> read_compile_args(std::span<char*> args, ArgOptions options) {
  CompileArgs out;
  bool have_file = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (options.repr && a == "--repr") out.repr = true;
    else if (a == "--root" && i + 1 < args.size()) out.root = args[++i];
    else if (a == "--packages" && i + 1 < args.size()) out.packages = args[++i];
    else if (options.timings && a == "--timings" && i + 1 < args.size()) out.timings = args[++i];
    else if (options.repeat && a == "--repeat" && i + 1 < args.size()) {
      const std::string_view n = args[++i];
      int v = 0;
      auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
      if (ec != std::errc() || end != n.data() + n.size() || v < 1) return std::nullopt;
      out.repeat = v;
    }
    else if (!have_file && !a.starts_with("--")) {
      out.file = std::string(a);
      have_file = true;
    } else if (options.output && have_file && !out.output && !a.starts_with("--")) {
      out.output = std::string(a);
    } else return std::nullopt;
  }
  if (!have_file || (options.output && !out.output)) return std::nullopt;
  return out;
}

// Runs `report` on the environment of the main file; writes its output and diagnostics.
template <class F>
int with_environment(const CompileArgs& a, bool print_content, F&& report_of) {
  using namespace setmark;
  namespace fs = std::filesystem;
  // A main file that cannot be read is the compile's own error, with the path it searched.
  try {
    fs::path main = fs::absolute(a.file);
    fs::path dir = a.root ? fs::absolute(*a.root) : main.parent_path();
    std::error_code ec;
    fs::path rel = fs::relative(main, dir, ec);
    if (ec || rel.empty() || *rel.begin() == "..") {
      std::fprintf(stderr, "setmark-dev: %s is not inside the project root %s\n", a.file.c_str(), dir.c_str());
      return 2;
    }
    FsEnvironment env(dir, main, a.packages ? fs::path(*a.packages) : fs::path());
    EvalReport report = report_of(env);
    if (print_content) std::fwrite(report.out.data(), 1, report.out.size(), stdout);
    std::fwrite(report.err.data(), 1, report.err.size(), stderr);
    return report.status;
  } catch (const setmark::FatalError& e) {
    std::fprintf(stderr, "setmark-dev: internal error: %s\n", e.what());
    return 3;
  }
}

// Evaluates FILE as the main module: prints its content's plain text (or, with --repr,
// its repr) and the diagnostics; non-zero exit on errors.
int eval_file(std::span<char*> args) {
  auto a = read_compile_args(args, {.repr = true});
  if (!a) {
    std::fputs("usage: setmark-dev eval FILE [--root DIR] [--packages DIR] [--repr]\n", stderr);
    return 2;
  }
  return with_environment(*a, true, [&](const setmark::FsEnvironment& env) { return setmark::eval_report(env, a->repr); });
}

// Prints each page's frame tree of FILE; while a part of layout is missing, that error
// (exit 2).
int frames_file(std::span<char*> args) {
  auto a = read_compile_args(args, {});
  if (!a) {
    std::fputs("usage: setmark-dev frames FILE [--root DIR] [--packages DIR]\n", stderr);
    return 2;
  }
  return with_environment(*a, true, [](const setmark::FsEnvironment& env) { return setmark::frames_report(env); });
}

// The diagnostics of a compile as `frames` prints them, without the page dump.
setmark::EvalReport diagnostics_report(const setmark::CompileEnvironment& env, const setmark::CompileResult& result) {
  using namespace setmark;
  EvalReport report;
  for (const auto& w : result.warnings) report.err += diagnostic_text(env, w);
  for (const auto& e : result.errors) report.err += diagnostic_text(env, e);
  if (!result.document) report.status = is_missing_layout(result) ? 2 : 1;
  return report;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Compiles FILE into OUT.pdf; with --timings, writes the timing trace of the (last)
// compile to FILE; with --repeat N, compiles N times on one environment, the later
// compiles on the memo caches of the earlier ones, and prints each one's times.
int compile_file(std::span<char*> args) {
  auto a = read_compile_args(args, {.output = true, .timings = true, .repeat = true});
  if (!a) {
    std::fputs("usage: setmark-dev compile FILE OUT.pdf [--root DIR] [--packages DIR] [--timings FILE] [--repeat N]\n",
               stderr);
    return 2;
  }
  using namespace setmark;
  const std::string output = *a->output;
  const int repeat = a->repeat;
  int status = with_environment(*a, false, [&](const FsEnvironment& env) {
    EvalReport report;
    for (int i = 1; i <= repeat; ++i) {
      if (a->timings) {
        timing_clear();
        set_timing_enabled(true);
      }
      const auto t0 = std::chrono::steady_clock::now();
      CompileSettings settings;
      settings.last_compile = i == repeat;
      CompileResult result = compile(env, settings);
      const double compile_ms = ms_since(t0);
      report = diagnostics_report(env, result);
      const auto t1 = std::chrono::steady_clock::now();
      if (result.document) {
        auto written = export_pdf_to_file(*result.document, default_pdf_settings(), output);
        if (!written) {
          for (const auto& d : written.error()) report.err += diagnostic_text(env, d);
          report.status = 1;
        }
      }
      const double pdf_ms = ms_since(t1);
      if (a->timings) set_timing_enabled(false);
      if (repeat > 1) std::fprintf(stderr, "compile %d: %.1f ms, pdf %.1f ms\n", i, compile_ms, pdf_ms);
    }
    return report;
  });
  if (a->timings) {
    std::ofstream out(*a->timings, std::ios::binary);
    std::string trace = timing_trace_json(timing_events());
    out.write(trace.data(), std::streamsize(trace.size()));
    if (!out) {
      std::fprintf(stderr, "setmark-dev: cannot write %s\n", a->timings->c_str());
      return 2;
    }
  }
  return status;
}

// Lists, for each face of each font FILE, the characters that must show ink but that the
// face maps to a glyph drawing nothing, as ranges; exit 1 when a face has any, 2 when a file
// does not read.
int blank_glyphs(std::span<char*> args) {
  using namespace setmark;
  if (args.empty()) {
    std::fputs("usage: setmark-dev blank-glyphs FONT...\n", stderr);
    return 2;
  }
  int status = 0;
  for (const char* path : args) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
      std::fprintf(stderr, "setmark-dev: cannot read %s\n", path);
      status = 2;
      continue;
    }
    const Bytes bytes(std::move(data));
    const std::uint32_t faces = Font::face_count(bytes);
    if (faces == 0) std::fprintf(stderr, "setmark-dev: %s holds no font\n", path);
    for (std::uint32_t f = 0; f < faces; ++f) {
      std::optional<Font> font = Font::load(bytes, f);
      if (!font) continue;
      const GlyphInk& ink = hb_glyph_ink(*font);
      hb_font_t* hb = hb_font_of(*font);
      std::string ranges;
      std::size_t count = 0;
      std::uint32_t c = 0, open = 0;
      bool in_range = false;
      auto close = [&](std::uint32_t end) {
        char buf[32];
        std::snprintf(buf, sizeof buf, open + 1 == end ? " U+%04X" : " U+%04X-%04X", open, end - 1);
        ranges += buf;
      };
      // Walk the coverage runs: "not covered", "covered", alternately.
      const std::vector<std::uint32_t>& runs = font->info().coverage.runs;
      for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::uint32_t end = c + runs[r];
        for (; r % 2 == 1 && c < end; ++c) {
          hb_codepoint_t glyph = 0;
          const bool blank = is_inked_char(char32_t(c)) && hb_font_get_nominal_glyph(hb, c, &glyph) && ink.blank(glyph);
          if (blank && !in_range) open = c;
          if (!blank && in_range) close(c);
          in_range = blank;
          count += blank;
        }
        if (in_range && r % 2 == 0 && runs[r] > 0) close(c), in_range = false;
        c = end;
      }
      if (in_range) close(c);
      std::printf("%s #%u %s: %zu blank%s\n", path, f, font->name(6).value_or(font->info().family).c_str(), count,
                  ranges.c_str());
      if (count && status == 0) status = 1;
    }
  }
  return status;
}

constexpr SubCommand kCommands[] = {
    {"version", "print the driver's version", print_version},
    {"parse", "print the syntax tree and syntax errors of FILE", parse_file},
    {"eval", "evaluate FILE; print its text (--repr: its repr) and diagnostics", eval_file},
    {"frames", "print the frame tree of each page of FILE", frames_file},
    {"compile", "compile FILE into OUT.pdf (--timings FILE: a timing trace; --repeat N: N compiles, each timed)",
     compile_file},
    {"blank-glyphs", "list the characters each face of FONT... maps to a glyph that draws nothing", blank_glyphs},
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
    if (c.name == name) setmark::exit_without_teardown(c.run(std::span<char*>(argv + 2, argv + argc)));
  std::fprintf(stderr, "setmark-dev: unknown command %s\n", argv[1]);
  return usage(stderr);
}
