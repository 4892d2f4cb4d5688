// Bibliographies and citations in the document: the loaded fields of `bibliography`
// and `cite`, finding the one bibliography, the citation run over the document's cite
// groups in order, and the processor's output turned into content.
#pragma once
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "library/foundations/content.hpp"
#include "library/foundations/context.hpp"
#include "library/model/bib_database.hpp"
#include "library/model/csl_render.hpp"
#include "utils/diag.hpp"

namespace setmark {

// The `sources` field: every path read and the whole decoded at once (errors at the
// argument); stored as a list of derived values, read back as the sources.
Result<ScriptValue> load_bibliography_sources(EngineContext& engine, ScriptValue value, Span span);
ScriptValue bibliography_sources_shown(ScriptValue stored);
// The `style` fields: a path is read and parsed at once; bytes are parsed.
Result<ScriptValue> load_citation_style_value(EngineContext& engine, ScriptValue value, Span span);
ScriptValue citation_style_shown(ScriptValue stored);

// The loaded style of a stored style value (a built-in name, derived path or bytes).
std::expected<std::shared_ptr<const CslStyle>, std::string> citation_style_of(const ScriptValue& stored);
// The works of a bibliography element.
std::expected<std::shared_ptr<const BibDatabase>, std::string> bibliography_database(const Content& bibliography);

// The document's bibliography among its bibliography elements (in document order).
std::expected<Content, std::string> find_bibliography(std::span<const Content> bibliographies);
// Whether one of them has the key.
bool bibliography_has_key(std::span<const Content> bibliographies, std::string_view key);

struct CitationReference {
  std::optional<Content> prefix;
  Content body;
};

// One cite group's result: its content or its diagnostics.
using CitationResult = std::variant<Content, DiagnosticList>;

struct CitationWorks {
  std::vector<CitationResult> citations;  // one per cite group, in the order given
  std::optional<std::vector<CitationReference>> references;
  bool hanging_indent = false;
};

// The run over the document's cite groups (in document order) and its bibliography
// elements. Fails with the bibliography's message or with "URL is too long".
std::expected<std::shared_ptr<const CitationWorks>, std::string> citation_works(
    EngineContext& engine, std::span<const Content> cite_groups, std::span<const Content> bibliographies);

// Turns rendered children into content (the processor's formatting, links, markup).
struct CitationRenderer {
  EngineContext* engine = nullptr;
  Span span;
  std::vector<std::optional<Content>> supplements;  // by citation index
  std::vector<std::optional<Location>> links;       // by entry index
};
std::expected<Content, std::string> display_rendered_children(const CitationRenderer& r,
                                                              std::span<const CslChild> children,
                                                              std::optional<Content>& prefix, bool trim);
Content apply_citation_formatting(Content content, const CslFormatting& format);

}  // namespace setmark
