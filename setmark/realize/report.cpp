/*
 * Turns the outcome of a compile into output text, diagnostic text and a status. Both report
 * functions write warnings before errors into `err`, then fill `out` only when the compile gave a
 * result, so a failed run still returns its diagnostics. Each diagnostic has its span resolved to
 * a position through the environment, then gets its message and hints from the overload that takes
 * a position, and last its trace.
 */
#include "realize/report.hpp"

#include "eval/markup_elements.hpp"
#include "realize/compile.hpp"
#include "library/foundations/content.hpp"
#include "library/layout/frame_dump.hpp"
#include "syntax/file.hpp"
#include "syntax/source.hpp"

namespace setmark {

std::string span_position(const CompileEnvironment& env, Span span) {
  auto id = span.id();
  if (!id) return "0:0";
  auto source = env.source_file(*id);
  if (!source) return "0:0";
  return span_position(*source, span);
}

std::string span_position(const Source& source, Span span) {
  auto range = span.range();
  // A span that carries no range itself is looked up in the source; if that fails too, "0:0"
  // cannot be mistaken for a real position, since those start at 1:1.
  if (!range) {
    auto r = source_span_range(source, span);
    if (!r) return "0:0";
    range = std::pair<std::uint64_t, std::uint64_t>(r->first, r->second);
  }
  auto [line, col] = source_line_column(source, range->first);
  return std::to_string(line + 1) + ":" + std::to_string(col + 1);
}

namespace {

// "LINE:COL" in the main file; "PATH:LINE:COL" in another file of the project, and
// "@PACKAGE/PATH:LINE:COL" in a package's.
std::string located(const CompileEnvironment& env, Span span) {
  std::string position = span_position(env, span);
  const auto id = span.id();
  if (!id || *id == env.main_file()) return position;
  const FileEntry& entry = file_id_entry(*id);
  std::string file = entry.package ? fmt_package_spec(*entry.package) : std::string();
  // A package path keeps its leading slash as the separator after the package spec, while a
  // project path drops it: "/lib.smk" at 2:5 gives "lib.smk:2:5".
  file += entry.package ? entry.path.as_str() : std::string(rooted_path_rootless(entry.path));
  return file + ":" + position;
}

std::string_view tracepoint_text(Tracepoint::Kind kind) {
  switch (kind) {
    case Tracepoint::Kind::Call: return "in this call of ";
    case Tracepoint::Kind::Show: return "in this show rule of ";
    case Tracepoint::Kind::Import: return "while importing this file";
  }
  return "";
}

}  // namespace

std::string diagnostic_text(const CompileEnvironment& env, const SourceDiagnostic& d) {
  std::string out = diagnostic_text(located(env, d.span), d);
  // Where the error came from, innermost first, a run of the same point (a recursion) as one
  // line with its count.
  std::string last;
  std::size_t repeats = 0;
  // An empty `last` means no line is pending, so the flush before the first trace line writes
  // nothing.
  auto flush = [&] {
    if (last.empty()) return;
    out += last;
    if (repeats > 1) out += " (" + std::to_string(repeats) + " times)";
    out += "\n";
  };
  for (const Tracepoint& t : d.trace) {
    // Skipped before the comparison, so a detached point between two equal ones does not split
    // their run.
    if (t.span.is_detached()) continue;
    std::string line = "  trace: " + located(env, t.span) + ": " + std::string(tracepoint_text(t.kind));
    if (t.kind != Tracepoint::Kind::Import)
      line += t.name.view().empty() ? std::string("a function") : "`" + t.name.str() + "`";
    // Compares the finished text, so kind, place and name must all agree: points A, A, A, B print
    // "A (3 times)" and then "B".
    if (line == last) {
      ++repeats;
      continue;
    }
    flush();
    last = std::move(line);
    repeats = 1;
  }
  // The last run is still pending when the loop ends.
  flush();
  return out;
}

std::string diagnostic_text(std::string_view position, const SourceDiagnostic& d) {
  std::string out = d.severity == Severity::Error ? "error: " : "warning: ";
  out += std::string(position) + ": " + d.message.str() + "\n";
  for (const auto& h : d.hints) out += "  hint: " + h.str() + "\n";
  return out;
}

EvalReport eval_report(const CompileEnvironment& env, bool repr) {
  EvalReport report;
  CompileSettings settings;
  settings.layout = false;
  CompileResult result = compile(env, settings);
  for (const auto& w : result.warnings) report.err += diagnostic_text(env, w);
  for (const auto& e : result.errors) report.err += diagnostic_text(env, e);
  // Missing content sets the status, not the presence of errors.
  if (!result.content) {
    report.status = 1;
    return report;
  }
  report.out = repr ? content_repr(*result.content) : content_plain_text(*result.content);
  if (!report.out.empty() && report.out.back() != '\n') report.out += '\n';
  return report;
}

bool is_missing_layout(const CompileResult& result) {
  // A second error of whatever kind makes this false, and the test depends on the exact ending of
  // the message.
  return result.errors.size() == 1 && result.errors[0].message.view().ends_with("is not available yet");
}

EvalReport frames_report(const CompileEnvironment& env, const CompileResult* given) {
  EvalReport report;
  CompileResult own;
  // `own` is declared outside the branch because `result` refers to it until the function returns.
  if (!given) own = compile(env);
  const CompileResult& result = given ? *given : own;
  for (const auto& w : result.warnings) report.err += diagnostic_text(env, w);
  for (const auto& e : result.errors) report.err += diagnostic_text(env, e);
  if (!result.document) {
    report.status = is_missing_layout(result) ? 2 : 1;
    return report;
  }
  std::vector<Frame> pages;
  for (const LaidOutPage& p : result.document->pages) pages.push_back(p.frame);
  report.out = pages_dump(pages);
  return report;
}

}  // namespace setmark
