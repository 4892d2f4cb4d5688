/*
 * Connects the bibliography and cite elements to the CSL processor. The field loaders read and
 * check sources and styles when the fields are set, and store a file's bytes beside the value as
 * written, so that later steps decode stored bytes and read no files. citation_works then turns
 * cite groups into requests, calls csl_render once for all of them, and converts the rendered
 * trees into content, linking citations and references both ways. Group infos, requests and
 * rendered citations share one index, which has to stay in step from the first loop to the last.
 */
#include "library/model/cite_run.hpp"

#include <map>

#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/data_source.hpp"
#include "library/foundations/derived.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/location_value.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/scope.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/world_access.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/content_links.hpp"
#include "library/layout/length.hpp"
#include "library/model/citation_style.hpp"
#include "library/model/model_show.hpp"
#include "realize/environment.hpp"
#include "utils/fatal.hpp"
#include "utils/pico.hpp"

namespace setmark {

namespace {

const TableElementKind& bibliography_kind() { return model_element_kind("global", "bibliography"); }
const TableElementKind& cite_kind() { return model_element_kind("global", "cite"); }
const TableElementKind& cite_group_kind() { return model_element_kind("none", "cite-group"); }

// A string is taken as a path and bytes as the data itself. Any other type gives nothing, which
// load_bibliography_sources reports as an error while load_citation_style_value passes the value
// through.
std::optional<DataSource> data_source_of(const ScriptValue& v) {
  if (const Str* s = v.get_if<Str>()) return DataSource(DataPath{*s});
  if (const Bytes* b = v.get_if<Bytes>()) return DataSource(*b);
  return std::nullopt;
}

// The sources as written and their bytes, from the stored list of derived values.
void stored_sources(const ScriptValue& stored, std::vector<ScriptValue>& sources, std::vector<Bytes>& data) {
  // Pushes exactly one entry to each list, so sources[i] and data[i] belong together. An item
  // without bytes gets an empty Bytes to keep the two in step.
  auto one = [&](const ScriptValue& item) {
    const ScriptValue& source = derived_source(item);
    sources.push_back(source);
    if (auto b = derived_bytes(item)) data.push_back(*b);
    else if (const Bytes* raw = source.get_if<Bytes>()) data.push_back(*raw);
    else data.emplace_back();
  };
  // A stored value that is no array counts as a list of one.
  if (const Array* a = stored.get_if<Array>()) {
    for (const ScriptValue& item : *a) one(item);
  } else {
    one(stored);
  }
}

}  // namespace

// Turns a lone source into a list of one, so the stored field is an array in either case. The
// first item that fails to load ends the call, and nothing is stored.
Result<ScriptValue> load_bibliography_sources(EngineContext& engine, ScriptValue value, Span span) {
  Array items;
  if (const Array* a = value.get_if<Array>()) items = *a;
  else items.push_back(value);
  EngineFileReader reader(engine);
  std::vector<ScriptValue> sources;
  std::vector<Bytes> data;
  Array stored;
  for (const ScriptValue& item : items) {
    auto source = data_source_of(item);
    if (!source) return fail(SourceDiagnostic::error(span, "expected string or bytes"));
    auto bytes = load_source_bytes(*source, span, reader);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // The value as written, its bytes and the derived pair of both are pushed together, because
    // the lists are read by the same index.
    sources.push_back(item);
    data.push_back(*bytes);
    stored.push_back(derived_value(item, *bytes));
  }
  // The database is decoded here only to report errors at the argument, and the result is dropped.
  // bibliography_database later calls the same memoized function with the lists rebuilt from the
  // stored values.
  auto db = load_bibliography_memoized(sources, data);
  if (!db) return std::unexpected(attach_root_hints(span, db.error()));
  return ScriptValue(std::move(stored));
}

// Undoes the wrapping done by load_bibliography_sources item by item, so the bytes stay out of the
// value that is shown.
ScriptValue bibliography_sources_shown(ScriptValue stored) {
  const Array* a = stored.get_if<Array>();
  if (!a) return derived_source(stored);
  Array out;
  for (const ScriptValue& item : *a) out.push_back(derived_source(item));
  return ScriptValue(std::move(out));
}

// The cases run from cheapest to dearest. Auto and a string without extension return before any
// file access; a name such as "apa" is not looked up here, so an unknown one is reported only by
// citation_style_of. A string such as "my.csl" is read and parsed.
Result<ScriptValue> load_citation_style_value(EngineContext& engine, ScriptValue value, Span span) {
  if (value.is<AutoValue>()) return value;
  if (const Str* s = value.get_if<Str>(); s && !path_extension(s->view())) return value;  // built-in
  auto source = data_source_of(value);
  // Other types pass through unchanged instead of failing; citation_style_of gives such a value
  // the default style.
  if (!source) return value;
  EngineFileReader reader(engine);
  auto bytes = load_source_bytes(*source, span, reader);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // Parsed only to report a malformed style at the argument. citation_style_of parses again from
  // the bytes that are kept.
  auto style = load_csl_style_text(bytes->view());
  if (!style) return std::unexpected(attach_root_hints(span, style.error()));
  // Bytes already hold the whole style. Only a path needs its file's bytes stored next to it.
  if (value.is<Bytes>()) return value;
  return derived_value(std::move(value), std::move(*bytes));
}

ScriptValue citation_style_shown(ScriptValue stored) { return derived_source(stored); }

// Derived bytes are tried first, so a path that was loaded is parsed from its contents and never
// looked up as a built-in name. Only a plain string reaches that lookup.
std::expected<std::shared_ptr<const CslStyle>, std::string> citation_style_of(const ScriptValue& stored) {
  if (auto bytes = derived_bytes(stored)) return load_csl_style_text(bytes->view());
  if (const Bytes* b = stored.get_if<Bytes>()) return load_csl_style_text(b->view());
  if (const Str* s = stored.get_if<Str>()) {
    if (auto index = find_builtin_citation_style(s->view())) return csl_archive_style(*index);
    return std::unexpected("unknown style: " + s->str());
  }
  // Reached by values that are neither bytes nor a string, such as the none that citation_works
  // passes for a bibliography without a style.
  return csl_archive_style(kDefaultCitationStyle);
}

// Rebuilds both lists from the stored field. It needs no engine context, because the bytes were
// read when the field was loaded.
std::expected<std::shared_ptr<const BibDatabase>, std::string> bibliography_database(const Content& bibliography) {
  const ScriptValue* stored = bibliography_kind().get(bibliography, "sources");
  if (!stored) return std::unexpected(std::string("the bibliography has no sources"));
  std::vector<ScriptValue> sources;
  std::vector<Bytes> data;
  stored_sources(*stored, sources, data);
  return load_bibliography_memoized(sources, data);
}

std::expected<Content, std::string> find_bibliography(std::span<const Content> bibliographies) {
  if (bibliographies.empty()) return std::unexpected(std::string("the document does not contain a bibliography"));
  if (bibliographies.size() > 1) return std::unexpected(std::string("multiple bibliographies are not yet supported"));
  return bibliographies.front();
}

// A bibliography that fails to load counts as not having the key. The failure itself is reported
// by citation_works, and unlike find_bibliography this accepts several elements.
bool bibliography_has_key(std::span<const Content> bibliographies, std::string_view key) {
  for (const Content& b : bibliographies) {
    auto db = bibliography_database(b);
    if (db && (*db)->find(key)) return true;
  }
  return false;
}

namespace {

// Makes text through the registered hook; a missing hook throws instead of returning an error. The
// hook receives the text alone, so the span is set afterwards.
Content text_content(std::string_view text, Span span) {
  auto hook = value_hooks().content_from_text;
  if (!hook) throw FatalError("text content is not available");
  Content c = hook(Str(text)).as<Content>();
  c.span = span;
  return c;
}

// Wraps the content in a text property and leaves the content itself as it is. An unknown field
// name throws, since the names come from the code here and not from a document.
Content styled_with_text_field(Content c, std::string_view field, ScriptValue value) {
  const TableElementKind& text = model_element_kind("global", "text");
  auto id = text.field(field);
  if (!id) throw FatalError("text has no field " + std::string(field));
  return content_styled_with_property(std::move(c), table_field_property(text, *id, std::move(value)));
}

Content with_body(std::string_view owner, std::string_view name, Content body, Span span) {
  Content c = model_element_kind(owner, name).make({{"body", ScriptValue(std::move(body))}});
  c.span = span;
  return c;
}

// An environment that answers every file request with "access denied", for math
// markup taken from bibliography data.
class SealedEnvironment final : public CompileEnvironment {
 public:
  explicit SealedEnvironment(const CompileEnvironment& inner) : inner_(inner) {}
  LibraryScopes standard_library() const override { return inner_.standard_library(); }
  u128 standard_library_hash() const override { return inner_.standard_library_hash(); }
  FileId main_file() const override { return inner_.main_file(); }
  std::expected<Source, FileError> source_file(FileId) const override { return std::unexpected(denied()); }
  std::expected<Bytes, FileError> file_bytes(FileId) const override { return std::unexpected(denied()); }
  std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const override {
    return inner_.current_date(offset);
  }

 private:
  static FileError denied() {
    FileError e;
    e.kind = FileError::Kind::AccessDenied;
    return e;
  }
  // Borrowed, so the wrapped environment has to outlive this object.
  const CompileEnvironment& inner_;
};

// Bibliography math is bounded: no code (so no loops or calls of closures), a few
// hundred bytes, and no file access; anything else shows as its text.
constexpr std::size_t kMaxBibliographyMath = 512;

// Evaluates "$x^2$" as the math "x^2". Whatever is refused or fails comes back as the original
// text with its dollars, so bad math never fails the citation run.
Content evaluate_markup(const CitationRenderer& r, std::string_view text) {
  std::string_view inner = text;
  // The size check keeps a lone "$" from being taken as both the opening and the closing dollar.
  if (inner.size() >= 2 && inner.front() == '$' && inner.back() == '$') inner = inner.substr(1, inner.size() - 2);
  if (!r.engine || !r.engine->routines || !r.engine->routines->eval_string || !r.engine->world ||
      inner.find('#') != std::string_view::npos || inner.size() > kMaxBibliographyMath)
    return text_content(text, r.span);
  // The context is copied so that the caller keeps its own world and route. The sealed environment
  // lives on this stack frame, which is enough because the evaluation ends before the function
  // returns.
  SealedEnvironment sealed(*r.engine->world);
  EngineContext engine = *r.engine;
  engine.world = &sealed;
  engine.route = r.engine->route.nested();
  static const Scope empty_scope{};
  auto v = r.engine->routines->eval_string(engine, inner, r.span, EvalMode::Math, empty_scope);
  // The evaluation error is dropped on purpose of display: the reader sees the source text
  // instead.
  if (!v) return text_content(text, r.span);
  return display_value(std::move(*v));
}

// Converts one node. Left-margin content is not returned but collected in `prefix`, and the caller
// decides where it goes.
std::expected<Content, std::string> display_rendered_child(const CitationRenderer& r, const CslChild& child,
                                                           std::optional<Content>& prefix, bool trim) {
  switch (child.kind) {
    case CslChild::Kind::Text: {
      if (!trim) return apply_citation_formatting(text_content(child.text, r.span), child.format);
      Str t = str_trim(child.text, std::nullopt, TrimSide::Start, true);
      return apply_citation_formatting(text_content(t.view(), r.span), child.format);
    }
    case CslChild::Kind::Element: {
      // A block or indented element gathers the margin content of its children in `local`. Other
      // elements hand on the caller's `prefix`, so margin content rises to the nearest enclosing
      // block.
      bool block = child.display == CslDisplay::Block || child.display == CslDisplay::Indent;
      std::optional<Content> local;
      auto inner = display_rendered_children(r, child.children, block ? local : prefix, false);
      if (!inner) return inner;
      Content c = std::move(*inner);
      // Margin content and body become the two cells of a grid row, so the body lines up beside
      // its label.
      if (block && local) {
        const TableElementKind& cell = model_element_kind("elem:grid", "cell");
        Content a = cell.make({{"body", ScriptValue(*local)}});
        Content b = cell.make({{"body", ScriptValue(c)}});
        a.span = r.span;
        b.span = r.span;
        Array columns;
        columns.push_back(ScriptValue(AutoValue{}));
        columns.push_back(ScriptValue(AutoValue{}));
        Array gutter;
        gutter.push_back(ScriptValue(Length{Scalar(0), Scalar(0.65)}));
        Array cells;
        cells.push_back(ScriptValue(std::move(a)));
        cells.push_back(ScriptValue(std::move(b)));
        c = model_element_kind("global", "grid")
                .make({{"columns", ScriptValue(std::move(columns))},
                       {"column-gutter", ScriptValue(std::move(gutter))},
                       {"children", ScriptValue(std::move(cells))}});
        c.span = r.span;
      }
      switch (child.display) {
        case CslDisplay::Block:
          c = with_body("global", "block", std::move(c), r.span);
          break;
        case CslDisplay::Indent:
          c = with_body("global", "pad", std::move(c), r.span);
          break;
        case CslDisplay::LeftMargin:
          // Several margin pieces are joined in the order they come.
          if (prefix) content_join_assign(*prefix, std::move(c));
          else prefix = std::move(c);
          // Returns before the linking below, so margin content carries no entry link of its own.
          return empty_content();
        default:
          break;
      }
      // Linked only when the node names an entry whose reference has a location. While the
      // reference list is rendered `links` is empty, so references do not link to themselves.
      if (child.entry && *child.entry < r.links.size() && r.links[*child.entry])
        c = content_linked(std::move(c), location_into_value(*r.links[*child.entry]));
      return c;
    }
    case CslChild::Kind::Markup:
      return evaluate_markup(r, child.text);
    case CslChild::Kind::Link: {
      if (child.url.size() > 8000) return std::unexpected(std::string("URL is too long"));
      Content body = apply_citation_formatting(text_content(child.text, r.span), child.format);
      Content c = model_element_kind("global", "link")
                      .make({{"dest", ScriptValue(Str(child.url))}, {"body", ScriptValue(body)}});
      c.span = r.span;
      return c;
    }
    case CslChild::Kind::Transparent: {
      // Stands where the style puts the locator. The index picks the supplement of that cite;
      // without one, as in reference lists, the place stays empty.
      Content c = child.cite_index < r.supplements.size() && r.supplements[child.cite_index]
                      ? *r.supplements[child.cite_index]
                      : empty_content();
      return apply_citation_formatting(std::move(c), child.format);
    }
  }
  return empty_content();
}

}  // namespace

std::expected<Content, std::string> display_rendered_children(const CitationRenderer& r,
                                                              std::span<const CslChild> children,
                                                              std::optional<Content>& prefix, bool trim) {
  std::vector<Content> parts;
  for (std::size_t i = 0; i < children.size(); ++i) {
    // Only the first child may lose leading space. An element passes false on to its own children,
    // so the trim reaches a text that stands directly at this level.
    auto c = display_rendered_child(r, children[i], prefix, trim && i == 0);
    if (!c) return c;
    parts.push_back(std::move(*c));
  }
  return sequence_from_contents(std::move(parts));
}

// Text properties go on first, then the underline, and the raised or lowered wrapper last, so the
// wrapper encloses everything else.
Content apply_citation_formatting(Content content, const CslFormatting& format) {
  if (format.italic) content = styled_with_text_field(std::move(content), "style", ScriptValue(Str("italic")));
  if (format.small_caps) content = styled_with_text_field(std::move(content), "smallcaps", ScriptValue(std::int64_t(0)));
  // Bold and light set the delta field to 300 and -100. Normal weight sets nothing.
  if (format.weight == CslFormatting::Weight::Bold)
    content = styled_with_text_field(std::move(content), "delta", ScriptValue(std::int64_t(300)));
  else if (format.weight == CslFormatting::Weight::Light)
    content = styled_with_text_field(std::move(content), "delta", ScriptValue(std::int64_t(-100)));
  // Read before the content is moved into a wrapper, which would leave nothing dependable to read
  // it from.
  Span span = content.span;
  if (format.underline) content = with_body("global", "underline", std::move(content), span);
  if (format.valign == CslFormatting::VAlign::Superscript || format.valign == CslFormatting::VAlign::Subscript) {
    Content space =
        model_element_kind("global", "h").make({{"amount", ScriptValue(Length{})}, {"weak", ScriptValue(true)}});
    space.span = span;
    Content shifted = with_body("global", format.valign == CslFormatting::VAlign::Superscript ? "super" : "sub",
                                std::move(content), span);
    content = content_join(std::move(space), std::move(shifted));
  }
  return content;
}

namespace {

// One cite whose key was found. The order within a group equals the order of the request's items,
// which is how a rendered cite_index finds its supplement.
struct CiteInfo {
  std::string key;
  std::optional<Content> supplement;
  bool hidden = false;
};

// One entry per request that comes from a cite group. Groups that are empty or have errors get
// none, so `group` tells which result slot to fill: if group 0 fails, infos[0] may have group 1.
struct GroupInfo {
  std::size_t group = 0;  // index among the cite groups
  std::vector<CiteInfo> cites;
  Span span;
  bool footnote = false;
};

std::string text_of(const ScriptValue* v, std::string_view fallback) {
  if (v)
    if (const Str* s = v->get_if<Str>()) return s->str();
  return std::string(fallback);
}

// Language "de" with region "CH" gives "de-CH"; without a region the language stands alone, and
// without either the result is "en".
std::string locale_of(const TableElementKind& kind, const Content& c) {
  std::string lang = text_of(kind.get(c, "lang"), "en");
  const ScriptValue* region = kind.get(c, "region");
  std::optional<std::string> r;
  if (region)
    if (const Str* s = region->get_if<Str>()) r = s->str();
  return citation_locale_code(lang, r ? std::optional<std::string_view>(*r) : std::nullopt);
}

// A lone cite element counts as a group of one. Children that are not content are left out.
std::vector<Content> cites_of(const Content& group) {
  std::vector<Content> out;
  if (cite_kind().is(group)) {
    out.push_back(group);
    return out;
  }
  const ScriptValue* children = cite_group_kind().get(group, "children");
  if (const Array* a = children ? children->get_if<Array>() : nullptr)
    for (const ScriptValue& v : *a)
      if (const Content* c = v.get_if<Content>()) out.push_back(*c);
  return out;
}

}  // namespace

// Collects requests, renders them together, then builds citations and references. Trouble with the
// bibliography or a style fails the whole run, while a missing key gives diagnostics to its own
// group only.
std::expected<std::shared_ptr<const CitationWorks>, std::string> citation_works(
    EngineContext& engine, std::span<const Content> cite_groups, std::span<const Content> bibliographies) {
  auto bib = find_bibliography(bibliographies);
  if (!bib) return std::unexpected(bib.error());
  auto db = bibliography_database(*bib);
  if (!db) return std::unexpected(db.error());
  const BibDatabase& works = **db;
  const TableElementKind& bk = bibliography_kind();
  const TableElementKind& ck = cite_kind();
  auto bib_style = citation_style_of(bk.get(*bib, "style") ? *bk.get(*bib, "style") : ScriptValue(NoneValue{}));
  if (!bib_style) return std::unexpected(bib_style.error());

  auto result = std::make_shared<CitationWorks>();
  // Slots start as empty content, so a group that has no cites still has a valid result.
  result->citations.resize(cite_groups.size(), CitationResult(empty_content()));
  std::vector<CslRequest> requests;
  std::vector<GroupInfo> infos;
  for (std::size_t g = 0; g < cite_groups.size(); ++g) {
    std::vector<Content> cites = cites_of(cite_groups[g]);
    if (cites.empty()) continue;
    DiagnosticList errors;
    GroupInfo info;
    info.group = g;
    CslRequest request;
    // Stays true while the forms are normal or none. One prose, full, author or year cite makes
    // the group inline even in a note style.
    bool normal = true;
    for (const Content& cite : cites) {
      const ScriptValue* key = ck.get(cite, "key");
      std::string key_text = key && key->is<Label>() ? std::string(pico_str_resolve(key->as<Label>().name).view()) : "";
      auto index = works.index_of(key_text);
      if (!index) {
        // The loop goes on after a missing key, so one pass reports all missing keys of the group.
        errors.push_back(SourceDiagnostic::error(cite.span, "key `" + key_text + "` does not exist in the bibliography"));
        continue;
      }
      CiteInfo ci;
      ci.key = key_text;
      if (const ScriptValue* s = ck.get(cite, "supplement"))
        if (const Content* c = s->get_if<Content>()) ci.supplement = *c;
      const ScriptValue* form = ck.get(cite, "form");
      // An explicit none means the cite is hidden, whereas an absent form means normal.
      std::string form_name = form ? (form->is<NoneValue>() ? "none" : text_of(form, "normal")) : "normal";
      ci.hidden = form_name == "none";
      normal = normal && (form_name == "normal" || form_name == "none");
      CslPurpose purpose = form_name == "prose"  ? CslPurpose::Prose
                           : form_name == "full" ? CslPurpose::Full
                           : form_name == "author" ? CslPurpose::AuthorOnly
                           : form_name == "year"   ? CslPurpose::YearOnly
                                                   : CslPurpose::None;
      request.items.push_back(CslItem{*index, ci.supplement.has_value(), ci.hidden, purpose});
      info.cites.push_back(std::move(ci));
    }
    // A group with errors sends no request, so its valid cites affect neither numbering nor
    // positions.
    if (!errors.empty()) {
      result->citations[g] = CitationResult(std::move(errors));
      continue;
    }
    // Style, locale and span of a group come from its first cite.
    const ScriptValue* style = ck.get(cites.front(), "style");
    if (style && !style->is<AutoValue>()) {
      auto s = citation_style_of(*style);
      if (!s) return std::unexpected(s.error());
      request.style = *s;
    } else {
      request.style = *bib_style;
    }
    info.footnote = normal && request.style->note;
    info.span = cites.front().span;
    request.locale = locale_of(ck, cites.front());
    // Pushed together, since infos[i] describes requests[i].
    infos.push_back(std::move(info));
    requests.push_back(std::move(request));
  }
  std::string bib_locale = locale_of(bk, *bib);
  const ScriptValue* full = bk.get(*bib, "full");
  // Adds one hidden request per work, so uncited works get into the reference list. They follow
  // the real requests and therefore leave the order of first citation undisturbed.
  if (full && full->is<bool>() && full->as<bool>())
    for (std::size_t i = 0; i < works.entries.size(); ++i)
      requests.push_back(CslRequest{{CslItem{i, false, true, CslPurpose::None}}, *bib_style, bib_locale});

  CslRendered rendered = csl_render(works.entries, requests, **bib_style, bib_locale);

  // Links from citations to references, and back from references to first citations.
  std::vector<std::optional<Location>> entry_links(works.entries.size());
  std::optional<Location> bib_location = content_location(*bib);
  std::vector<Location> backlinks;
  if (rendered.bibliography && bib_location)
    for (std::size_t k = 0; k < rendered.bibliography->items.size(); ++k) {
      // One derived location per reference. Citations link to it, and the same value is put on
      // reference k further down.
      Location loc{hash_key_index_copy(bib_location->hash, k + 1, 0)};
      backlinks.push_back(loc);
      if (auto index = works.index_of(rendered.bibliography->items[k].key)) entry_links[*index] = loc;
    }

  // Stops at the end of `infos`, which leaves out the hidden requests added for a full
  // bibliography.
  for (std::size_t i = 0; i < infos.size() && i < rendered.citations.size(); ++i) {
    const GroupInfo& info = infos[i];
    CitationRenderer r;
    r.engine = &engine;
    r.span = info.span;
    for (const CiteInfo& c : info.cites) r.supplements.push_back(c.supplement);
    r.links = entry_links;
    bool all_hidden = std::all_of(info.cites.begin(), info.cites.end(), [](const CiteInfo& c) { return c.hidden; });
    // Returns empty content before the footnote step, so a hidden group leaves no empty note
    // behind.
    if (all_hidden) {
      result->citations[info.group] = CitationResult(empty_content());
      continue;
    }
    // Margin content has no place in a running citation and is discarded.
    std::optional<Content> dropped;
    auto c = display_rendered_children(r, rendered.citations[i], dropped, true);
    if (!c) return std::unexpected(c.error());
    Content out = std::move(*c);
    if (info.footnote) out = with_body("global", "footnote", std::move(out), info.span);
    result->citations[info.group] = CitationResult(std::move(out));
  }

  if (rendered.bibliography) {
    std::map<std::string, Location> first_cite;
    // Groups run in document order and emplace keeps an existing entry, so a key maps to the first
    // group citing it.
    for (const GroupInfo& info : infos)
      if (auto loc = content_location(cite_groups[info.group]))
        for (const CiteInfo& c : info.cites) first_cite.emplace(c.key, *loc);
    std::vector<CitationReference> refs;
    for (std::size_t k = 0; k < rendered.bibliography->items.size(); ++k) {
      const CslBibItem& item = rendered.bibliography->items[k];
      CitationRenderer r;
      r.engine = &engine;
      r.span = bib->span;
      std::optional<Content> prefix;
      if (item.first_field) {
        std::optional<Content> sink;
        auto p = display_rendered_child(r, *item.first_field, sink, false);
        if (!p) return std::unexpected(p.error());
        prefix = std::move(*p);
        // A work listed without being cited has no first citation, and its label stays unlinked.
        if (auto it = first_cite.find(item.key); it != first_cite.end())
          prefix = content_linked(std::move(*prefix), location_into_value(it->second));
      }
      // `prefix` is handed on, so margin content within the entry joins the label already there.
      auto body = display_rendered_children(r, item.content, prefix, false);
      if (!body) return std::unexpected(body.error());
      CitationReference ref{std::move(prefix), std::move(*body)};
      if (k < backlinks.size()) {
        // Following a citation link leads to the label when there is one, else to the body.
        Content& target = ref.prefix ? *ref.prefix : ref.body;
        // The content may be shared; it is made unique first so that the location lands on this
        // reference alone.
        content_make_unique(target);
        content_set_location(target, backlinks[k]);
      }
      refs.push_back(std::move(ref));
    }
    result->references = std::move(refs);
    result->hanging_indent = rendered.bibliography->hanging_indent;
  }
  return std::shared_ptr<const CitationWorks>(std::move(result));
}

}  // namespace setmark
