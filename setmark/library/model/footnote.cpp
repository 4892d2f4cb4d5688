/*
 * Reads footnote and footnote entry settings, and tells the counter which footnotes advance it. A
 * footnote's body type separates real notes from references to other notes, and both the count
 * test and the counter callback rest on that. Entry settings come from the style chain alone,
 * through two shared helpers.
 */
#include "library/model/footnote.hpp"

#include <cmath>

#include "library/foundations/capability_show.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/element_table.hpp"
#include "library/model/model_show.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

const TableElementKind& footnote_element() {
  // The kind is looked up on the first call and the reference is kept for later ones.
  static const TableElementKind& k = model_element_kind("global", "footnote");
  return k;
}
const TableElementKind& footnote_entry_element() {
  static const TableElementKind& k = model_element_kind("elem:footnote", "entry");
  return k;
}

ScriptValue entry_field(std::string_view name, const StyleCascade& chain) {
  auto id = footnote_entry_element().field(name);
  // An unknown name stops with a clear message before the empty id could be dereferenced.
  if (!id) throw FatalError("footnote.entry has no field " + std::string(name));
  return footnote_entry_element().in_chain(*id, chain);
}

AbsLength entry_length(std::string_view name, const StyleCascade& chain, TextSizeLookup text_size) {
  ScriptValue v = entry_field(name, chain);
  const Length* l = v.get_if<Length>();
  // A field that holds no length counts as zero. Otherwise em and absolute parts are summed: 1em +
  // 2pt at a text size of 10pt gives 12pt.
  if (!l) return AbsLength(0.0);
  AbsLength total = resolve_em(*l, chain, text_size).abs;
  return std::isfinite(total.v) ? total : AbsLength(0.0);
}

// Declared ahead because the constant below needs its address; the definition follows in the later
// unnamed namespace.
std::optional<ScriptValue> footnote_counter_change(const Content& note);
const CountCapability kFootnoteCount{&footnote_counter_change};

}  // namespace

std::optional<Label> footnote_referenced_label(const Content& note) {
  const ScriptValue* body = footnote_element().get(note, "body");
  if (!body) return std::nullopt;
  if (const Label* l = body->get_if<Label>()) return *l;
  return std::nullopt;
}

// The kind is tested first, so other elements never count. A footnote with no body set is not a
// reference and therefore does.
bool footnote_count_update(const Content& note) {
  return footnote_element().is(note) && !footnote_referenced_label(note);
}

ScriptValue footnote_numbering(const Content& note, const StyleCascade& chain) {
  if (const ScriptValue* own = footnote_element().get(note, "numbering")) return *own;
  return footnote_element().in_chain(*footnote_element().field("numbering"), chain);
}

Content footnote_entry_separator(const StyleCascade& chain) {
  ScriptValue v = entry_field("separator", chain);
  if (const Content* c = v.get_if<Content>()) return *c;
  return empty_content();
}

AbsLength footnote_entry_clearance(const StyleCascade& chain, TextSizeLookup text_size) {
  return entry_length("clearance", chain, text_size);
}
AbsLength footnote_entry_gap(const StyleCascade& chain, TextSizeLookup text_size) {
  return entry_length("gap", chain, text_size);
}
AbsLength footnote_entry_indent(const StyleCascade& chain, TextSizeLookup text_size) {
  return entry_length("indent", chain, text_size);
}

namespace {

// The change is a dictionary with step set to 1; no value leaves the counter where it is.
std::optional<ScriptValue> footnote_counter_change(const Content& note) {
  if (!footnote_count_update(note)) return std::nullopt;
  Dictionary step;
  step.insert(Str("step"), ScriptValue(std::int64_t(1)));
  return ScriptValue(std::move(step));
}

}  // namespace

void install_footnote() { register_capability("global", "footnote", kCountCapability, &kFootnoteCount); }

}  // namespace setmark
