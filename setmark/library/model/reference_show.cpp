/*
 * Prepares references and shows them as a page number, a citation, a footnote marker or a numbered
 * supplement. Preparation stores the citation and, where the label is found, the element on the
 * reference for others to read; showing looks the label up again and does not rely on those
 * fields. A failed lookup is silent in preparation and becomes an error only when the reference is
 * shown. Both numbered forms, page and normal, end in the same display step, which links to the
 * target.
 */
#include "library/model/reference_show.hpp"

#include <fmt/format.h>

#include <mutex>

#include "library/foundations/cast.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/location_value.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/tracked.hpp"
#include "library/layout/content_links.hpp"
#include "library/model/cite_run.hpp"
#include "library/model/model_show.hpp"
#include "library/model/reference.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

std::expected<Content, Str> labelled(EngineContext& engine, Label label) {
  // Without an introspector the label counts as missing. The error has the same type as a failed
  // query, so callers treat both alike.
  if (!engine.introspector)
    return std::unexpected(Str(fmt::format("label `{}` does not exist in the document", pico_str_resolve(label.name).view())));
  return engine.introspector->query_label(label);
}

// Whether a bibliography of the document holds the label as a key.
bool has_bibliography(EngineContext& engine, Label label) {
  if (!engine.introspector) return false;
  const TableElementKind& bibliography = model_element_kind("global", "bibliography");
  // Collects the bibliography elements of the whole document; the key may come from whichever of
  // them holds it.
  std::vector<Content> found = engine.introspector->query(ScriptValue(element_function(*bibliography.record)));
  return bibliography_has_key(found, pico_str_resolve(label.name).view());
}

// The reference's words, a no-break space and the numbers, linked to the element.
Result<Content> reference_display(const Content& reference, EngineContext& engine, const StyleCascade& styles,
                                  const CounterTarget& counter, const ScriptValue& numbering, Content supplement,
                                  const Content& element) {
  auto loc = content_location(element);
  invariant(loc.has_value(), "a referenced element is located");
  // The counter is read at the target's location, not at the reference's, so a reference placed
  // after section 5 to section 2 still prints 2. Errors carry the span of the reference.
  auto numbers = counter_display_at(engine, counter, *loc, styles, numbering, reference.span);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  // The reference's own supplement decides the words: auto takes the one offered by the target,
  // content replaces it, and a function is called with the target. Other values, such as none,
  // leave the words empty.
  ScriptValue own = show_field(reference, "supplement", styles);
  Content words = empty_content();
  if (own.is<AutoValue>()) {
    words = std::move(supplement);
  } else if (const Content* c = own.get_if<Content>()) {
    words = *c;
  } else if (const Function* f = own.get_if<Function>()) {
    auto out = show_call_with(*f, element, engine, reference.span);
    if (!out) return std::unexpected(std::move(out.error()));
    words = std::move(*out);
  }
  Content shown = show_supplemented(words, std::move(*numbers), reference.span);
  return content_linked(spanned(std::move(shown), reference.span), location_into_value(*loc));
}

const ShowRoutineCapability kReferenceShow{&timed_show<"ref", &show_reference>};
const PrepareCapability kReferencePrepare{&reference_prepare};

}  // namespace

Result<void> reference_prepare(Content& reference, EngineContext& engine, const StyleCascade& styles) {
  const TableElementKind& kind = model_element_kind("global", "ref");
  // Built before the payload is changed, and for each reference, whether or not its label turns
  // out to be a bibliography key.
  Content citation = ref_to_cite(reference, styles);
  auto& payload = content_payload_mut_as<TableElementPayload>(reference);
  payload.set(*kind.field("citation"), ScriptValue(std::move(citation)));
  // Set to none first, so that the early returns below leave the field with a defined value.
  payload.set(*kind.field("element"), ScriptValue(NoneValue{}));
  ScriptValue target = show_field(reference, "target", styles);
  // A bibliography key leaves `element` as none even if the document also has that label;
  // show_reference reports such a clash in the normal form.
  if (!target.is<Label>() || has_bibliography(engine, target.as<Label>())) return {};
  auto found = labelled(engine, target.as<Label>());
  // Not an error here: the label may be unknown at this point, and show_reference raises the
  // message if it still is when shown.
  if (!found) return {};
  content_payload_mut_as<TableElementPayload>(reference).set(*kind.field("element"), ScriptValue(*found));
  return {};
}

Result<Content> show_reference(const Content& reference, EngineContext& engine, const StyleCascade& styles) {
  Span span = reference.span;
  ScriptValue target = show_field(reference, "target", styles);
  invariant(target.is<Label>(), "a reference targets a label");
  // The result is kept unchecked because a missing label is not yet an error: a bibliography key
  // normally has no labelled element.
  auto found = labelled(engine, target.as<Label>());
  ScriptValue form = show_field(reference, "form", styles);
  bool page = form.is<Str>() && form.as<Str>().view() == "page";
  // The page form is handled before the bibliography is consulted, so it never turns into a
  // citation, and a bare bibliography key fails here as an unknown label.
  if (page) {
    if (!found) return std::unexpected(show_error(span, std::string(found.error().view())));
    const Content& element = *found;
    auto loc = content_location(element);
    invariant(loc.has_value(), "a labelled element is located");
    // The introspector can be used without a check because a found element implies one: labelled
    // fails without it.
    auto numbering = engine.introspector->page_numbering(*loc);
    if (!numbering)
      return std::unexpected(show_error(span, "cannot reference without page numbering",
                                      {"you can enable page numbering with `#set page(numbering: \"1\")`"}));
    Content supplement = engine.introspector->page_supplement(*loc);
    // The page counter is identified by its kind and by the element function of `page`; the
    // display step then treats it like the counter of a heading or figure.
    CounterTarget counter;
    counter.kind = CounterTarget::Kind::Page;
    if (const TableElementKind* p = table_element_kind("global", "page"))
      counter.key = ScriptValue(Function{Function::Form::Element, p->record, {}, Span::detached()});
    return reference_display(reference, engine, styles, counter, *numbering, std::move(supplement), element);
  }
  // From here the label must be known to exactly one side. Found in both it is ambiguous and
  // fails; found only in the bibliography it becomes a citation; found in neither it fails below
  // with the lookup's message.
  if (has_bibliography(engine, target.as<Label>())) {
    if (found) return std::unexpected(show_error(span, "label occurs in the document and its bibliography"));
    return ref_to_cite(reference, styles);
  }
  if (!found) return std::unexpected(show_error(span, std::string(found.error().view())));
  const Content& element = *found;
  const TableElementKind& footnote = model_element_kind("global", "footnote");
  if (footnote.is(element)) {
    // A footnote by reference: its marker repeats the number of the one it names.
    TableElementPayload payload;
    payload.kind = footnote.index;
    // The numbering pattern is copied from the named footnote so that both markers are formatted
    // alike.
    if (const ScriptValue* numbering = footnote.get(element, "numbering")) payload.set(*footnote.field("numbering"), *numbering);
    // The body is the label itself, not content, which is what ties the new footnote to the one it
    // names.
    payload.set(*footnote.field("body"), target);
    Content note = footnote.make(std::move(payload));
    note.span = span;
    return note;
  }
  std::string_view name = content_element_data(element).name;
  auto* info = content_capability_as<ReferenceCapability>(element, kReferenceCapability);
  // Only elements with the reference capability can be numbered targets. The figure-kind
  // capability is checked just to give a more helpful message.
  if (!info) {
    if (content_capability(element, kFigureKindCapability))
      return std::unexpected(show_error(span, fmt::format("cannot reference {} directly, try putting it into a figure", name)));
    return std::unexpected(show_error(span, fmt::format("cannot reference {}", name)));
  }
  ScriptValue numbering = info->numbering(element);
  // Without a numbering there is no number to print. The hint has to be valid markup, so an
  // equation is written with its module: `#set math.equation(numbering: "1.")`, whereas a heading
  // gives `#set heading(numbering: "1.")`.
  if (numbering.is<NoneValue>())
    return std::unexpected(show_error(span, fmt::format("cannot reference {} without numbering", name),
                                    {fmt::format("you can enable {} numbering with `#set {}(numbering: \"1.\")`", name,
                                                 name == "equation" ? "math.equation" : name)}));
  auto counter = cast_counter(info->counter(element));
  invariant(counter.has_value(), "reference information gives a counter");
  return reference_display(reference, engine, styles, counter_target_of(*counter), numbering, info->supplement(element),
                           element);
}

void install_reference_show() {
  // The flag makes repeated calls harmless. The registered pointers refer to constants of this
  // file that live as long as the program.
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "ref", kShowRoutineCapability, &kReferenceShow);
    register_capability("global", "ref", kPrepareCapability, &kReferencePrepare);
  });
}

}  // namespace setmark
