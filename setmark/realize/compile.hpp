// The engine's compile entry: the main file evaluated once into content, then laid out
// pass after pass until the introspection questions of a pass get the same answers from
// the document that pass produced (at most five passes), with the errors or the laid-out
// document and the warnings of the run. After every compile the memo caches are aged and
// entries unused for `kCompileCacheMaxAge` compiles are dropped, so a long-running host
// that compiles again and again keeps a bounded cache.
#pragma once
#include <cstddef>
#include <optional>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/model/laid_out_document.hpp"
#include "realize/environment.hpp"
#include "utils/diag.hpp"
#include "utils/memory_budget.hpp"

namespace setmark {

inline constexpr std::size_t kCompileCacheMaxAge = 10;
inline constexpr std::size_t kMaxLayoutPasses = 5;

struct CompileResult {
  std::optional<Content> content;            // the evaluated content; absent when `errors` holds the failure
  std::optional<LaidOutDocument> document;   // with layout: the laid-out document, on success
  DiagnosticList errors;
  DiagnosticList warnings;
  std::size_t passes = 0;                    // layout passes run
};

// Lays out the whole document (page layout's `layout_document`, or a stand-in in tests).
using DocumentLayouter = Result<LaidOutDocument> (*)(EngineContext& engine, const Content& content,
                                                     const StyleCascade& styles);

// The settings of one compile. `memory_budget`: the most bytes one string, array,
// dictionary or byte buffer may take (128 MiB by default); growth beyond it is the
// operation's "… is too large" error. `layout`: off, the compile stops after evaluation.
struct CompileSettings {
  std::size_t memory_budget = kDefaultMemoryBudget;
  bool layout = true;
  DocumentLayouter layouter = nullptr;  // null: page layout
  // No later compile reads the caches this one leaves (the process ends after it): layouts
  // that only a later compile's first pass would find are let go as the passes go on.
  bool last_compile = false;
};

// An allocation that fails anyway, and a broken invariant, end the compile with one
// error, never the process.
CompileResult compile(const CompileEnvironment& env, const CompileSettings& settings = {});

inline constexpr std::string_view kOutOfMemoryError = "the document needs more memory than is available";

// The failure to load the main file as one error (hints only for a file that is not
// valid UTF-8: about its extension and a ".smk" file of the same name).
DiagnosticList main_file_error(const CompileEnvironment& env, const FileError& error, FileId main);
// Drops repeated diagnostics (same span and message), keeping the first of each.
DiagnosticList deduplicate_diagnostics(DiagnosticList list);

// The non-convergence warning of a fifth pass that did not settle.
SourceDiagnostic non_convergence_warning();

}  // namespace setmark
