// The engine's compile entry: the main file evaluated once into content, with the
// errors or the content and the warnings of the run. Layout joins it later; until then
// the outcome is the evaluated content. After every compile the memo caches are aged and
// entries unused for `kCompileCacheMaxAge` compiles are dropped, so a long-running host
// that compiles again and again keeps a bounded cache.
#pragma once
#include <cstddef>
#include <optional>

#include "library/foundations/content.hpp"
#include "realize/environment.hpp"
#include "utils/diag.hpp"
#include "utils/memory_budget.hpp"

namespace setmark {

inline constexpr std::size_t kCompileCacheMaxAge = 10;

struct CompileResult {
  std::optional<Content> content;  // absent when `errors` holds the failure
  DiagnosticList errors;
  DiagnosticList warnings;
};

// The settings of one compile. `memory_budget`: the most bytes one string, array,
// dictionary or byte buffer may take (128 MiB by default); growth beyond it is the
// operation's "… is too large" error.
struct CompileSettings {
  std::size_t memory_budget = kDefaultMemoryBudget;
};

// An allocation that fails anyway ends the compile with one error, never the process.
CompileResult compile(const CompileEnvironment& env, const CompileSettings& settings = {});

inline constexpr std::string_view kOutOfMemoryError = "the document needs more memory than is available";

// The failure to load the main file as one error (hints only for a file that is not
// valid UTF-8: about its extension and a ".smk" file of the same name).
DiagnosticList main_file_error(const CompileEnvironment& env, const FileError& error, FileId main);
// Drops repeated diagnostics (same span and message), keeping the first of each.
DiagnosticList deduplicate_diagnostics(DiagnosticList list);

}  // namespace setmark
