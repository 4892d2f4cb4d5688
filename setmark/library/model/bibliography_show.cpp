/*
 * Builds the content of a bibliography and of each cite group from one shared citation run. The
 * run asks the introspector for the cite groups and bibliographies, hands both lists to
 * citation_works and keeps the groups beside the result, so that a group can find its own citation
 * by position. show_bibliography sets the references as a grid when some reference has a prefix
 * and as blocks otherwise. Both show routines report a failed run at their own span, and they take
 * effect once install_bibliography_show has registered them.
 */
#include "library/model/bibliography_show.hpp"

#include <atomic>
#include <cmath>
#include <mutex>

#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/introspection/introspector_memo.hpp"
#include "library/introspection/tracked.hpp"
#include "library/model/cite_run.hpp"
#include "library/model/model_show.hpp"
#include "library/model/par_settings.hpp"
#include "library/model/show_defaults.hpp"
#include "library/text/text_style.hpp"
#include "realize/memo_call.hpp"

namespace setmark {

namespace {

ScriptValue element_selector(std::string_view owner, std::string_view name) {
  const TableElementKind& kind = model_element_kind(owner, name);
  return ScriptValue(Function{Function::Form::Element, kind.record, {}, Span::detached()});
}

// Holds either works or error: works stays null exactly when the run failed. The order of groups
// must stay as queried, because citations[i] in works is read as the citation of groups[i].
struct DocumentCitations {
  std::vector<Content> groups;
  std::shared_ptr<const CitationWorks> works;
  std::string error;  // the run's failure, when it failed
};

// Relaxed order is enough because the counter guards no other data.
std::atomic<std::uint64_t> g_citation_runs{0};

using CitationRun = Result<std::shared_ptr<const DocumentCitations>>;

// Allocated on first use and never deleted, so no destructor can run at exit while the cache is
// still in use.
LayoutMemoCache<CitationRun>& citation_cache() {
  static auto* cache = new LayoutMemoCache<CitationRun>();
  return *cache;
}

// The citation run over the document's cite groups and bibliographies, as the
// introspector lists them: kept for the process with the questions it asked, so that
// every group of a pass shares one run, and a later pass or compile whose groups and
// bibliographies answer alike reuses it.
CitationRun document_citations(EngineContext& engine, Span span) {
  // The key hashes only a fixed label. Adding the span or the group to it would give each caller a
  // run of its own.
  Hasher128 key;
  key.write_str("citation run");
  const u128 k = key.finish();
  auto compute = [](EngineContext& e) -> CitationRun {
    g_citation_runs.fetch_add(1, std::memory_order_relaxed);
    auto out = std::make_shared<DocumentCitations>();
    std::vector<Content> bibliographies;
    // Without an introspector both lists stay empty, and citation_works is still called with them.
    if (e.introspector) {
      out->groups = e.introspector->query(element_selector("none", "cite-group"));
      bibliographies = e.introspector->query(element_selector("global", "bibliography"));
    }
    // A failure is stored in the result instead of being returned, so it is memoised and shared
    // like a success.
    auto works = citation_works(e, out->groups, bibliographies);
    if (works) out->works = *works;
    else out->error = works.error();
    return std::shared_ptr<const DocumentCitations>(std::move(out));
  };
  // Without a memo (no tracked sink) the run is still shared by the groups of one pass.
  auto run = memo_call(citation_cache(), engine, k, [&](EngineContext& e) {
    return introspector_memoised<DocumentCitations>(e, k, span, compute);
  });
  // The error is built outside the memo because the span differs per caller. Past this check works
  // is not null, which both show routines rely on when they dereference it.
  if (run && !(*run)->works) return std::unexpected(show_error(span, (*run)->error));
  return run;
}

Length chain_text_size(const StyleCascade& chain) { return Length{text_size(chain), Scalar(0.0)}; }

Result<Content> show_bibliography(const Content& bibliography, EngineContext& engine, const StyleCascade& styles) {
  Span span = bibliography.span;
  std::vector<Content> out;
  if (auto title = localized_title_bibliography(show_field(bibliography, "title", styles), styles, span))
    out.push_back(show_element("global", "heading", {{"depth", ScriptValue(std::int64_t(1))}, {"body", ScriptValue(spanned(*title, span))}},
                               span));
  auto run = document_citations(engine, span);
  if (!run) return std::unexpected(std::move(run.error()));
  const CitationWorks& works = *(*run)->works;
  // A style may yield citations but no reference list. Only the bibliography fails then;
  // show_cite_group never looks at references.
  if (!works.references) return std::unexpected(show_error(span, "CSL style is not suitable for bibliographies"));
  bool prefixed = false;
  // One prefix anywhere puts all references in the grid, so that their bodies line up in the
  // second column.
  for (const CitationReference& r : *works.references) prefixed = prefixed || r.prefix.has_value();
  if (prefixed) {
    double gap = par_spacing(styles, &chain_text_size).v;
    Array columns, column_gutter, row_gutter, cells;
    columns.push_back(ScriptValue(AutoValue{}));
    columns.push_back(ScriptValue(AutoValue{}));
    column_gutter.push_back(show_em(0.65));
    // A spacing that is infinite or not a number becomes a zero gutter.
    row_gutter.push_back(ScriptValue(Length{Scalar(std::isfinite(gap) ? gap : 0.0), Scalar(0.0)}));
    for (const CitationReference& r : *works.references) {
      // Each reference fills two cells even when it lacks a prefix. With a prefix on the first of
      // two references, the cells are prefix, body, empty, body; without the empty one the second
      // body would slide into the prefix column.
      for (const Content& body : {r.prefix.value_or(empty_content()), r.body}) {
        Content cell = model_element_kind("elem:grid", "cell").make({{"body", ScriptValue(body)}});
        cell.span = span;
        cells.push_back(ScriptValue(std::move(cell)));
      }
    }
    Content grid = model_element_kind("global", "grid").make({{"columns", ScriptValue(std::move(columns))},
                                                              {"column-gutter", ScriptValue(std::move(column_gutter))},
                                                              {"row-gutter", ScriptValue(std::move(row_gutter))},
                                                              {"children", ScriptValue(std::move(cells))}});
    grid.span = span;
    out.push_back(std::move(grid));
  } else {
    for (const CitationReference& r : *works.references) {
      if (!works.hanging_indent) {
        out.push_back(show_element("global", "block", {{"body", ScriptValue(r.body)}}, span));
        continue;
      }
      // The inset moves the whole block in by 1.5em and the negative space pulls the first line
      // back: it starts at 1.5 - 1.5 = 0em, later lines at 1.5em. The inset side comes from the
      // styles, so it follows the text direction.
      Content hang = show_element("global", "h", {{"amount", show_em(-1.5)}}, span);
      Dictionary inset;
      inset.insert(Str(show_start_side(styles)), show_em(1.5));
      out.push_back(show_element("global", "block", {{"body", ScriptValue(sequence_from_contents({hang, r.body}))},
                                                     {"inset", ScriptValue(std::move(inset))}},
                                 span));
    }
  }
  return sequence_from_contents(std::move(out));
}

// Turns numbering off for headings, which covers the title that show_bibliography emits, and sets
// the left padding of pad elements to 1em.
Styles bibliography_show_styles(const Content&, const StyleCascade&) {
  Styles out;
  out = styles_push_property(std::move(out), show_property("global", "heading", "numbering", ScriptValue(NoneValue{})));
  out = styles_push_property(std::move(out), show_property("global", "pad", "left", show_em(1.0)));
  return out;
}

Result<Content> show_cite_group(const Content& group, EngineContext& engine, const StyleCascade&) {
  auto run = document_citations(engine, group.span);
  if (!run) return std::unexpected(std::move(run.error()));
  auto loc = content_location(group);
  const DocumentCitations& doc = **run;
  // A group without a location skips the search and ends in the error below, as does one that the
  // query did not list.
  for (std::size_t i = 0; loc && i < doc.groups.size(); ++i) {
    if (content_location(doc.groups[i]) != loc) continue;
    const CitationResult& r = doc.works->citations[i];
    if (const Content* c = std::get_if<Content>(&r)) return spanned(*c, group.span);
    // A citation that failed by itself fails only its own group, with the diagnostics the run
    // stored for it.
    return std::unexpected(std::get<DiagnosticList>(r));
  }
  return std::unexpected(show_error(group.span, "cannot format citation in isolation",
                                    {"check whether this citation is measured without being inserted into the document"}));
}

const ShowRoutineCapability kBibliographyShow{&timed_show<"bibliography", &show_bibliography>};
const ShowStylesCapability kBibliographyStyles{&bibliography_show_styles};
const ShowRoutineCapability kCiteGroupShow{&timed_show<"cite", &show_cite_group>};

}  // namespace

// The count covers the whole process and never resets, so compare the values before and after the
// work being measured.
std::uint64_t citation_runs() { return g_citation_runs.load(std::memory_order_relaxed); }

void install_bibliography_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "bibliography", kShowRoutineCapability, &kBibliographyShow);
    register_capability("global", "bibliography", kShowStylesCapability, &kBibliographyStyles);
    register_capability("none", "cite-group", kShowRoutineCapability, &kCiteGroupShow);
  });
}

}  // namespace setmark
