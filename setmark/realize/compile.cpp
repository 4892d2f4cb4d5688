#include "realize/compile.hpp"

#include <new>
#include <unordered_set>

#include <fmt/format.h>

#include "eval/evaluator.hpp"
#include "library/foundations/module.hpp"
#include "realize/memo.hpp"
#include "realize/sink.hpp"
#include "syntax/file.hpp"
#include "utils/timing.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

DiagnosticList take_list(std::vector<SourceDiagnostic>& items) {
  DiagnosticList out;
  for (auto& d : items) out.push_back(std::move(d));
  items.clear();
  return out;
}

}  // namespace

DiagnosticList deduplicate_diagnostics(DiagnosticList list) {
  std::unordered_set<u128, U128Hash> seen;
  DiagnosticList out;
  for (auto& d : list)
    if (seen.insert(warning_key(d)).second) out.push_back(std::move(d));
  return out;
}

DiagnosticList main_file_error(const CompileEnvironment& env, const FileError& error, FileId main) {
  SourceDiagnostic d = SourceDiagnostic::error(Span::detached(), file_error_message(error).view());
  if (error.kind == FileError::Kind::InvalidUtf8) {
    auto comps = file_id_rooted_path(main).components();
    std::string_view last = comps.empty() ? std::string_view() : comps.back();
    auto dot = last.rfind('.');
    std::optional<std::string_view> ext;
    if (dot != std::string_view::npos) ext = last.substr(dot + 1);
    if (ext != "smk") {
      if (ext) d.with_hint(fmt::format("a file with the `.{}` extension is not usually a Setmark file",
                                       utf8::lossy(*ext)));
      else d.with_hint("a file without an extension is not usually a Setmark file");
      if (env.source_file(file_id_with_extension(main, "smk")))
        d.with_hint("check if you meant to use the `.smk` extension instead");
    }
  }
  return wrap_single_diagnostic(std::move(d));
}

namespace {

CompileResult compile_evaluation(const CompileEnvironment& env, DiagnosticSink& sink) {
  CompileResult result;
  FileId main = env.main_file();
  auto source = env.source_file(main);
  if (!source) {
    result.errors = main_file_error(env, source.error(), main);
    return result;
  }
  auto module = eval_main_module(env, sink);
  if (!module) {
    result.errors = deduplicate_diagnostics(std::move(module.error()));
  } else if (!sink.delayed.empty()) {
    result.errors = deduplicate_diagnostics(take_list(sink.delayed));
  } else {
    result.content = module_into_content(std::move(*module));
  }
  return result;
}

}  // namespace

CompileResult compile(const CompileEnvironment& env, const CompileSettings& settings) {
  CompileResult result;
  try {
    MemoryBudgetScope budget(settings.memory_budget);
    TimedScope timing("compile");
    DiagnosticSink sink;
    result = compile_evaluation(env, sink);
    result.warnings = take_list(sink.warnings);
  } catch (const std::bad_alloc&) {
    result = CompileResult{};
    SourceDiagnostic d = SourceDiagnostic::error(Span::detached(), kOutOfMemoryError);
    d.with_hint("look for very large strings, arrays or dictionaries, or loops that build them");
    result.errors = wrap_single_diagnostic(std::move(d));
  }
  memo_evict(kCompileCacheMaxAge);
  return result;
}

}  // namespace setmark
