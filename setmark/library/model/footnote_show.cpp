/*
 * Turns a footnote into a superscript marker and its entry into a numbered note line, and ties the
 * two together by links. Both routines display the footnote counter at the location of the
 * footnote that holds the note, so marker and entry agree on the count. The links also hang on
 * that location: the entry's number links back to it, while the marker links to a location derived
 * from its hash, which the entry places on its number. The routines and the entry styles are
 * reached only through the capabilities registered at install.
 */
#include "library/model/footnote_show.hpp"

#include <mutex>

#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/location_value.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/introspection/tracked.hpp"
#include "library/layout/content_links.hpp"
#include "library/model/footnote_chain.hpp"
#include "library/model/model_show.hpp"

namespace setmark {

namespace {

// The counter is keyed by the footnote element itself. Both show routines go through this one key;
// with different keys, marker and entry would read different counts.
CounterTarget footnote_counter() {
  const TableElementKind& kind = model_element_kind("global", "footnote");
  return counter_target_of(Counter{ScriptValue(Function{Function::Form::Element, kind.record, {}, Span::detached()})});
}

// The location of the footnote whose note this footnote shows.
std::expected<Location, std::string> footnote_declaration_location(const Content& footnote, EngineContext& engine) {
  // The callback turns a label into its element when the footnote refers to another one. Without
  // an introspector there is nothing to search, so the label is reported as not existing.
  auto declared = footnote_declaration(footnote, [&](Label label) -> std::expected<Content, std::string> {
    if (!engine.introspector)
      return std::unexpected(fmt::format("label `{}` does not exist in the document", pico_str_resolve(label.name).view()));
    auto found = engine.introspector->query_label(label);
    if (!found) return std::unexpected(std::string(found.error().view()));
    return *found;
  });
  if (!declared) return std::unexpected(std::move(declared.error()));
  auto loc = content_location(*declared);
  if (!loc) return std::unexpected(std::string("footnote must have a location"));
  return *loc;
}

Content superscript(Content body, Span span) { return show_element("global", "super", {{"body", ScriptValue(body)}}, span); }

Result<Content> show_footnote(const Content& footnote, EngineContext& engine, const StyleCascade& styles) {
  Span span = footnote.span;
  // A footnote that refers to another takes that one's location, not its own, so a repeated marker
  // shows the same number as the first.
  auto loc = footnote_declaration_location(footnote, engine);
  if (!loc) return std::unexpected(show_error(span, std::move(loc.error())));
  ScriptValue numbering = show_field(footnote, "numbering", styles);
  auto numbers = counter_display_at(engine, footnote_counter(), *loc, styles, numbering, span);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  // Index 1 under this hash must match the location `show_footnote_entry` sets on its number. If
  // only one of the two changes, the marker's link no longer meets the entry.
  Content marker = content_linked(superscript(std::move(*numbers), span),
                                  location_into_value(Location{hash_key_index(loc->hash, 1)}));
  Content gap = show_element("global", "h", {{"amount", show_em(0)}, {"weak", ScriptValue(true)}}, span);
  return sequence_from_contents({gap, marker});
}

Styles footnote_entry_styles(const Content&, const StyleCascade&) {
  Styles out = styles_push_property(Styles{}, show_property("global", "par", "leading", show_em(0.5)));
  return styles_push_property(std::move(out), show_property("global", "text", "size", show_em(0.85)));
}

Result<Content> show_footnote_entry(const Content& entry, EngineContext& engine, const StyleCascade& styles) {
  Span span = entry.span;
  const TableElementKind& entry_kind = *table_element_kind_of(entry);
  const ScriptValue* note_value = entry_kind.get(entry, "note");
  if (!note_value || !note_value->is<Content>()) return std::unexpected(show_error(span, "footnote entry must have a note"));
  const Content& note = note_value->as<Content>();
  const TableElementKind& note_kind = model_element_kind("global", "footnote");
  const ScriptValue* own = note_kind.get(note, "numbering");
  // The note's own numbering wins, else the field's default. The style chain is not asked here,
  // whereas `show_footnote` passes it along.
  ScriptValue numbering = own ? *own : note_kind.row->fields[*note_kind.field("numbering")].default_value();
  auto loc = content_location(note);
  if (!loc)
    return std::unexpected(show_error(span, "footnote entry must have a location",
                                    {"try using a query or a show rule to customize the footnote instead"}));
  const ScriptValue* body = note_kind.get(note, "body");
  if (!body || !body->is<Content>())
    return std::unexpected(show_error(span, "a footnote by reference has no note of its own to show"));
  auto numbers = counter_display_at(engine, footnote_counter(), *loc, styles, numbering, span);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  Content number = content_linked(superscript(std::move(*numbers), span), location_into_value(*loc));
  // This is the target of the marker's link. The link just built runs the other way, to the note's
  // own location.
  content_set_location(number, Location{hash_key_index(loc->hash, 1)});
  ScriptValue indent = show_field(entry, "indent", styles);
  return sequence_from_contents({show_element("global", "h", {{"amount", indent}}, span), number,
                                 show_element("global", "h", {{"amount", show_em(0.05)}, {"weak", ScriptValue(true)}}, span),
                                 body->as<Content>()});
}

const ShowRoutineCapability kFootnoteShow{&timed_show<"footnote", &show_footnote>};
const ShowRoutineCapability kEntryShow{&timed_show<"footnote.entry", &show_footnote_entry>};
const ShowStylesCapability kEntryStyles{&footnote_entry_styles};

}  // namespace

// The registry receives pointers, so the capability objects live at namespace scope and outlast
// this call. Repeated calls do nothing.
void install_footnote_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "footnote", kShowRoutineCapability, &kFootnoteShow);
    register_capability("elem:footnote", "entry", kShowRoutineCapability, &kEntryShow);
    register_capability("elem:footnote", "entry", kShowStylesCapability, &kEntryStyles);
  });
}

}  // namespace setmark
