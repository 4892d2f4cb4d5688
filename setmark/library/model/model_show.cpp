/*
 * Gives the show routines of model elements a common way to read fields, build elements and
 * properties, and report errors. Reads resolve a kind and a field name to an id, then look the
 * value up through the style chain. Writes go the other way, from name to id to field cast to
 * stored value. Owner, element and field names are written in code, so an unknown name is treated
 * as a program error through `invariant`, while user errors come back as results.
 */
#include "library/model/model_show.hpp"

#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/function.hpp"
#include "library/layout/element_getters.hpp"
#include "library/model/show_defaults.hpp"
#include "utils/fatal.hpp"

namespace setmark {

const TableElementKind& model_element_kind(std::string_view owner, std::string_view name) {
  const TableElementKind* kind = table_element_kind(owner, name);
  invariant(kind != nullptr, "a shown element kind is described");
  return *kind;
}

// The kind is taken from the element itself, so the caller passes only a field name; that name
// must exist on whatever kind of element arrives.
ScriptValue show_field(const Content& element, std::string_view name, const StyleCascade& chain) {
  const TableElementKind* kind = table_element_kind_of(element);
  invariant(kind != nullptr, "a shown element is described");
  auto id = kind->field(name);
  invariant(id.has_value(), "a shown element has the field");
  return element_field_in_chain(*kind, element, *id, chain);
}

ScriptValue own_field(const Content& element, std::string_view name) {
  // With an empty chain no set rule can supply the value.
  StyleCascade none{};
  return show_field(element, name, none);
}

ScriptValue show_chain_field(std::string_view owner, std::string_view element, std::string_view field,
                             const StyleCascade& chain) {
  const TableElementKind& kind = model_element_kind(owner, element);
  auto id = kind.field(field);
  invariant(id.has_value(), "a read field exists");
  return kind.in_chain(*id, chain);
}

// A `dir` value that casts to a direction decides alone. Otherwise the language does, and then
// only "left" or "right" can result.
std::string_view show_start_side(const StyleCascade& styles) {
  const TableElementKind& text = model_element_kind("global", "text");
  ScriptValue dir = text.in_chain(*text.field("dir"), styles);
  if (auto d = cast_direction(dir)) {
    switch (*d) {
      case Direction::Ltr: return "left";
      case Direction::Rtl: return "right";
      case Direction::Ttb: return "top";
      case Direction::Btt: return "bottom";
    }
  }
  return lang_is_rtl(text_lang_region(styles).first) ? "right" : "left";
}

DiagnosticList show_error(Span span, std::string message, std::vector<std::string> hints) {
  HintedMessage m = hinted_message_from_string(std::move(message));
  for (auto& h : hints) m = hinted_message_with_hint(std::move(m), std::move(h));
  return hinted_message_to_error(span, std::move(m));
}

namespace {

// `id` indexes the field list of the kind's table row. Code, not a user, chose the value, so a
// failed cast is a broken assumption and not an error to report.
ScriptValue stored(const TableElementKind& kind, std::uint8_t id, ScriptValue value) {
  auto cast = cast_table_field(kind.row->fields[id], value);
  invariant(cast.has_value(), "a show rule's field value passes its cast");
  return std::move(*cast);
}

}  // namespace

StyleProperty show_property(std::string_view owner, std::string_view element, std::string_view field,
                            ScriptValue value) {
  const TableElementKind& kind = model_element_kind(owner, element);
  auto id = kind.field(field);
  invariant(id.has_value(), "a shown property names a field");
  // Content passes through the field cast here too, unlike in `show_element`.
  return make_property<ScriptValue>(*kind.record, *id, stored(kind, *id, std::move(value)));
}

Content show_element(std::string_view owner, std::string_view element,
                     std::initializer_list<std::pair<std::string_view, ScriptValue>> fields, Span span) {
  const TableElementKind& kind = model_element_kind(owner, element);
  TableElementPayload payload;
  payload.kind = kind.index;
  for (const auto& [name, value] : fields) {
    auto id = kind.field(name);
    invariant(id.has_value(), "a shown element's field exists");
    // Content is stored as given and skips the field cast; other values are cast. A field whose
    // cast would reshape content therefore has to receive it already in its final form.
    payload.set(*id, value.is<Content>() ? value : stored(kind, *id, value));
  }
  Content c = kind.make(std::move(payload));
  c.span = span;
  return c;
}

// The function sees an empty CallContext, so it gets no styles from here. Its result may be any
// value, as `display_value` turns it into content.
Result<Content> show_call_with(const Function& f, const Content& element, EngineContext& engine, Span span) {
  Arguments args;
  args.span = span;
  args.items.push_back(Argument{std::nullopt, ScriptValue(element), span, span});
  auto out = call_function(f, engine, CallContext{}, std::move(args));
  if (!out) return std::unexpected(std::move(out.error()));
  return display_value(std::move(*out));
}

Content show_text(std::string_view text, Span span) {
  auto make = content_makers().text;
  invariant(make != nullptr, "text content is available");
  Content c = make(Str(text));
  c.span = span;
  return c;
}

// False for anything that is not a sequence, including a text with no characters.
bool show_is_empty_sequence(const Content& c) {
  const auto* children = content_sequence_children(c);
  return children && children->empty();
}

Content show_supplemented(const Content& supplement, Content numbers, Span span) {
  if (show_is_empty_sequence(supplement)) return numbers;
  // The no-break space keeps supplement and number on one line: "Figure" and "3" give "Figure",
  // U+00A0, "3".
  return sequence_from_contents({supplement, show_text("\u00a0", span), std::move(numbers)});
}

ScriptValue show_step_one() {
  Dictionary step;
  step.insert(Str("step"), ScriptValue(std::int64_t(1)));
  return ScriptValue(std::move(step));
}

Content spanned(Content c, Span span) {
  // A span already present is more precise than the caller's and is left alone.
  if (c.span.is_detached()) c.span = span;
  return c;
}

}  // namespace setmark
