/*
 * Runs one compile from main file to result. `compile` sets up the scopes and turns exceptions
 * into errors, `compile_run` loads and evaluates the source into content, and `layout_passes` lays
 * that content out repeatedly, each pass asking its questions of the document before it.
 * Evaluation reports into one sink and each pass into a sink of its own, of which the last joins
 * the first. Delayed errors are looked at only at the end, where a single one turns a finished run
 * into a failed one.
 */
#include "realize/compile.hpp"

#include <algorithm>
#include <new>
#include <unordered_set>

#include <fmt/format.h>

#include "eval/evaluator.hpp"
#include "layout/pages/pages.hpp"
#include "library/foundations/element_table.hpp"
#include "library/introspection/first_pass.hpp"
#include "library/introspection/introspector.hpp"
#include "realize/document_realization.hpp"
#include "realize/routines.hpp"
#include "utils/fatal.hpp"
#include "library/foundations/module.hpp"
#include "realize/memo.hpp"
#include "realize/sink.hpp"
#include "syntax/file.hpp"
#include "utils/timing.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// The vector is cleared as well, since moving from its elements would leave it holding emptied
// diagnostics.
DiagnosticList take_list(std::vector<SourceDiagnostic>& items) {
  DiagnosticList out;
  for (auto& d : items) out.push_back(std::move(d));
  items.clear();
  return out;
}

}  // namespace

// The order of the list is kept; a diagnostic is dropped when its `warning_key` was met earlier in
// the same list.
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
    // An empty optional also compares unequal to "smk", so a name without a dot comes in here too.
    // Only the part after the last dot counts: "paper.tar.smk" gives "smk" and gets no hint,
    // "notes.txt" gives "txt".
    if (ext != "smk") {
      if (ext) d.with_hint(fmt::format("a file with the `.{}` extension is not usually a Setmark file",
                                       utf8::lossy(*ext)));
      else d.with_hint("a file without an extension is not usually a Setmark file");
      // The hint is given only when the sibling file really loads: for "notes.txt" the environment
      // is asked for "notes.smk".
      if (env.source_file(file_id_with_extension(main, "smk")))
        d.with_hint("check if you meant to use the `.smk` extension instead");
    }
  }
  return wrap_single_diagnostic(std::move(d));
}

SourceDiagnostic non_convergence_warning() {
  // The count is written out in the text, so it has to be changed together with
  // `kMaxLayoutPasses`.
  SourceDiagnostic d = SourceDiagnostic::warning(Span::detached(), "layout did not converge within 5 attempts");
  d.with_hint("check if any states or queries are updating themselves");
  return d;
}

namespace {

// Indexed by pass number minus one. A higher `kMaxLayoutPasses` would still compile, but the added
// passes would have empty names.
constexpr std::string_view kPassNames[kMaxLayoutPasses] = {"layout (1)", "layout (2)", "layout (3)", "layout (4)",
                                                           "layout (5)"};

// Warnings and values go through the sink's own methods, so its handling of repeated warnings
// applies across both sinks; delayed errors are appended as they are. `from` is left with
// moved-from elements and must not be read afterwards.
void merge_sink(DiagnosticSink& into, DiagnosticSink& from) {
  for (auto& d : from.delayed) into.delayed.push_back(std::move(d));
  for (auto& w : from.warnings) into.add_warning(std::move(w));
  for (auto& v : from.values) into.push_value(std::move(v.value), std::move(v.styles));
}

// The styles of layout: the target set to paged.
Styles layout_styles() {
  const TableElementKind* target = table_element_kind("none", "target");
  invariant(target != nullptr, "the target element is described");
  std::vector<StyleEntry> entries;
  entries.push_back(style_entry(make_property<ScriptValue>(*target->record, 0, ScriptValue(Str("paged")))));
  return styles_from_entries(std::move(entries));
}

// Lays the content out until the questions of a pass are answered alike by its own
// document; the last pass's sink joins `main_sink`.
Result<LaidOutDocument> layout_passes(const CompileEnvironment& env, const CompileSettings& settings,
                                      const Content& content, DiagnosticSink& main_sink, std::size_t& passes) {
  DocumentLayouter layouter = settings.layouter ? settings.layouter : &layout_document;
  PassRealizations realizations;
  Styles list = layout_styles();
  StyleCascade styles = style_cascade_root(list);
  std::shared_ptr<const Introspector> empty = IntrospectorBuilder().finish({});
  std::shared_ptr<const Introspector> current = empty;
  std::optional<FirstPassQueries> first;
  {
    // What the walk reports lands in a sink that is dropped with this block, so that it does not
    // show up beside the reports of the real passes.
    DiagnosticSink ignored;
    EngineContext walk;
    walk.routines = &engine_routines();
    walk.world = const_cast<CompileEnvironment*>(&env);
    walk.introspector = &unrecorded_empty_introspector();
    walk.sink = &ignored;
    walk.diagnostics = &ignored;
    first.emplace(empty, walk, content, styles);
  }
  std::optional<LaidOutDocument> document;
  std::optional<DiagnosticSink> pass_sink;
  for (std::size_t n = 1; n <= kMaxLayoutPasses; ++n) {
    TimedScope timing(kPassNames[n - 1]);
    // A new sink for each pass drops the reports of the pass before. A warning caused by answers
    // that were still unsettled thus vanishes once a later pass no longer gives it.
    pass_sink.emplace();
    std::vector<IntrospectorCall> calls;
    std::vector<SharedQuestions> lists;  // of the stored results taken in, asked at the check
    // The first pass is answered by the walk of the content, later ones by the introspector of the
    // document made last. The questions go into `calls` and `lists` for the check below.
    TrackedIntrospector introspector(first ? static_cast<const IntrospectorQueries&>(*first) : *current, &calls,
                                     &lists);
    EngineContext engine;
    engine.routines = &engine_routines();
    engine.world = const_cast<CompileEnvironment*>(&env);
    engine.introspector = &introspector;
    engine.traced = Span::detached();
    engine.sink = &*pass_sink;
    engine.diagnostics = &*pass_sink;
    engine.route = Route{};
    // The first pass's stale entries are a compile's before, which its later passes may find.
    MemoLastCompileScope::pass_begins(n > 1 ? current->identity() : 0);
    auto laid_out = layouter(engine, content, styles);
    // A failing pass returns before its sink is merged and before `passes` is set, so `passes`
    // counts finished passes only.
    if (!laid_out) return std::unexpected(std::move(laid_out.error()));
    if (!laid_out->introspector) laid_out->introspector = empty;
    document = std::move(*laid_out);
    current = document->introspector;
    passes = n;
    bool stable;
    {
      TimedScope check("check stabilized");
      // The recorded questions are put to the new document. If a pass was told of 2 headings and
      // its document has 3, it is not stable; the next pass is told 3, and if its document has 3
      // again the loop ends.
      stable = validate_introspector_calls(calls, *current) &&
               std::all_of(lists.begin(), lists.end(),
                           [&](const SharedQuestions& list) { return questions_hold(*list, *current); });
    }
    first.reset();  // its walk of the content is the first pass's alone
    if (stable) break;
    // The last document is returned even when unsettled; the warning goes into the pass's sink, so
    // the merge below carries it out.
    if (n == kMaxLayoutPasses) pass_sink->add_warning(non_convergence_warning());
  }
  merge_sink(main_sink, *pass_sink);
  return std::move(*document);
}

CompileResult compile_run(const CompileEnvironment& env, const CompileSettings& settings, DiagnosticSink& sink) {
  CompileResult result;
  FileId main = env.main_file();
  auto source = env.source_file(main);
  if (!source) {
    result.errors = main_file_error(env, source.error(), main);
    return result;
  }
  EngineContext engine;
  engine.routines = &engine_routines();
  engine.world = const_cast<CompileEnvironment*>(&env);
  // Evaluation comes before any layout, so there is no document yet to ask about.
  engine.introspector = nullptr;
  engine.traced = Span::detached();
  engine.sink = &sink;
  engine.route = Route{};
  auto module = eval_module_source(engine, *source);
  if (!module) {
    result.errors = deduplicate_diagnostics(std::move(module.error()));
    return result;
  }
  Content content = module_into_content(std::move(*module));
  if (settings.layout) {
    auto document = layout_passes(env, settings, content, sink, result.passes);
    if (!document) {
      // The warnings and delayed errors of the passes go; those of evaluation stay.
      result.errors = deduplicate_diagnostics(std::move(document.error()));
      sink.delayed.clear();
      return result;
    }
    result.document = std::move(*document);
  }
  // Delayed errors do not stop evaluation or layout, but they fail the compile here: the document
  // is dropped and `content` stays unset. `passes` keeps its count.
  if (!sink.delayed.empty()) {
    result.errors = deduplicate_diagnostics(take_list(sink.delayed));
    result.document.reset();
    return result;
  }
  result.content = std::move(content);
  return result;
}

}  // namespace

CompileResult compile(const CompileEnvironment& env, const CompileSettings& settings) {
  CompileResult result;
  try {
    MemoryBudgetScope budget(settings.memory_budget);
    MemoLastCompileScope last(settings.last_compile);
    TimedScope timing("compile");
    DiagnosticSink sink;
    result = compile_run(env, settings, sink);
    // Taken on failure as well, so a compile with errors still hands over its warnings. An
    // exception skips this line and the warnings are lost with the sink.
    result.warnings = take_list(sink.warnings);
  } catch (const std::bad_alloc&) {
    result = CompileResult{};
    SourceDiagnostic d = SourceDiagnostic::error(Span::detached(), kOutOfMemoryError);
    d.with_hint("look for very large strings, arrays or dictionaries, or loops that build them");
    result.errors = wrap_single_diagnostic(std::move(d));
  } catch (const FatalError& e) {
    result = CompileResult{};
    result.errors = wrap_single_diagnostic(SourceDiagnostic::error(Span::detached(), fmt::format("internal error: {}", e.what())));
  }
  // Runs after failed compiles too, so these also age the caches, and after the scopes above have
  // ended.
  memo_evict(kCompileCacheMaxAge);
  return result;
}

}  // namespace setmark
