// The text report of compiling a main file, as setmark-dev prints it: the content's
// plain text (or repr) for standard output and one line per diagnostic for standard
// error ("error: LINE:COL: MESSAGE", each hint as an indented "hint: HINT" line).
#pragma once
#include <string>

#include "realize/compile.hpp"
#include "realize/environment.hpp"
#include "utils/diag.hpp"

namespace setmark {

struct EvalReport {
  std::string out;
  std::string err;
  int status = 0;  // 1 when there is an error
};

// Compiles (evaluates only) the environment's main file and renders the result.
EvalReport eval_report(const CompileEnvironment& env, bool repr);
// Compiles and lays out the main file: the page frames as `pages_dump` prints them. A
// layouter that is not built yet ("… is not available yet") gives status 2.
EvalReport frames_report(const CompileEnvironment& env, const CompileResult* result = nullptr);
// Status 2 when the only error says that a part of layout is not available yet.
bool is_missing_layout(const CompileResult& result);
// "LINE:COL" of a span in its file (1-based), "0:0" when it has none.
std::string span_position(const CompileEnvironment& env, Span span);
std::string span_position(const Source& source, Span span);
// The diagnostic's line and its hint lines, each ending in a line break.
std::string diagnostic_text(const CompileEnvironment& env, const SourceDiagnostic& d);
std::string diagnostic_text(std::string_view position, const SourceDiagnostic& d);

}  // namespace setmark
