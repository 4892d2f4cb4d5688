/*
 * Turns figures and their captions into layout or HTML elements and supplies their counting,
 * reference and outline behaviour. Preparation settles the values a figure depends on and stores
 * them in the figure and in a copy of its caption. The readers for counters, references and
 * outlines then use the figure's own fields, and the caption's show routine finds its number
 * through the stored counter and figure location. Because of this, a caption that did not pass
 * through preparation shows its body without a number unless it carries those fields itself.
 */
#include "library/model/figure_show.hpp"

#include <mutex>

#include "library/foundations/content_build.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/selector.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/export_target.hpp"
#include "library/introspection/first_pass.hpp"
#include "library/model/model_show.hpp"
#include "library/model/show_defaults.hpp"

namespace setmark {

namespace {

const TableElementKind& figure_kind() { return model_element_kind("global", "figure"); }

// The counter of the figures of one kind.
ScriptValue kind_counter(const ScriptValue& kind) {
  const TableElementKind& figure = figure_kind();
  // The counter selects figures by the value of their kind field, so figures of two kinds are
  // numbered apart: an image, a table and another image get 1, 1 and 2.
  std::vector<FieldFilter> filters{FieldFilter{*figure.field("kind"), kind}};
  return counter_into_value(Counter{selector_into_value(Selector::elem(*figure.record, std::move(filters)))});
}

// A supplement still held as auto or as a function gives empty content here; figure_prepare is
// what turns those into content.
Content figure_reference_supplement(const Content& figure) {
  ScriptValue s = own_field(figure, "supplement");
  return s.is<Content>() ? s.as<Content>() : empty_content();
}
// The counter stored by figure_prepare covers one kind of figure. Only when the field is none does
// the counter of all figures stand in.
ScriptValue figure_reference_counter(const Content& figure) {
  ScriptValue c = own_field(figure, "counter");
  if (!c.is<NoneValue>()) return c;
  return counter_into_value(Counter{ScriptValue(element_function(*figure_kind().record))});
}
ScriptValue figure_reference_numbering(const Content& figure) { return own_field(figure, "numbering"); }

// An explicit false keeps the figure out. Otherwise a caption or a numbering is enough, so an
// unnumbered figure with a caption is still outlined.
bool figure_outlined(const Content& figure) {
  ScriptValue outlined = own_field(figure, "outlined");
  if (outlined.is<bool>() && !outlined.as<bool>()) return false;
  return !own_field(figure, "caption").is<NoneValue>() || !own_field(figure, "numbering").is<NoneValue>();
}
std::uint64_t figure_level(const Content&) { return 1; }
Content figure_outline_prefix(const Content& figure, Content numbers) {
  return show_supplemented(figure_reference_supplement(figure), std::move(numbers), figure.span);
}
Content figure_outline_body(const Content& figure) {
  ScriptValue caption = own_field(figure, "caption");
  if (!caption.is<Content>()) return empty_content();
  ScriptValue body = own_field(caption.as<Content>(), "body");
  return body.is<Content>() ? body.as<Content>() : empty_content();
}

// Only the numbering decides: a figure without a caption, or one kept out of the outline, still
// steps its counter.
std::optional<ScriptValue> figure_counter_step(const Content& figure) {
  if (own_field(figure, "numbering").is<NoneValue>()) return std::nullopt;
  return show_step_one();
}

// Settles the kind, the supplement and the counter, and copies what the caption shows into
// the caption.
Result<void> figure_prepare(Content& figure, EngineContext& engine, const StyleCascade& styles) {
  // Everything that can fail here runs before the first write to the figure, so an error leaves
  // the figure's fields unchanged.
  const TableElementKind& kind = figure_kind();
  ScriptValue numbering = show_field(figure, "numbering", styles);
  ScriptValue body_value = show_field(figure, "body", styles);
  Content body = body_value.is<Content>() ? body_value.as<Content>() : empty_content();
  // The kind is settled before the supplement and the counter because both depend on it. A kind
  // that is not an element function leaves kind_record null, and such a figure has no local name
  // to fall back on.
  ScriptValue figure_of = figure_kind_or_default(show_field(figure, "kind", styles), body);
  const Function* kind_fn = figure_of.get_if<Function>();
  const ElementRecord* kind_record = kind_fn ? kind_fn->element() : nullptr;
  ScriptValue supplement = show_field(figure, "supplement", styles);
  std::optional<Content> resolved;
  if (supplement.is<AutoValue>()) {
    std::optional<Str> name = kind_record ? element_local_name(*kind_record, styles) : std::nullopt;
    // A missing name is an error only when the figure is numbered, as the number would have
    // nothing to stand beside. Without numbering the supplement becomes empty content.
    if (!name && !numbering.is<NoneValue>())
      return std::unexpected(show_error(figure.span, "please specify the figure's supplement"));
    resolved = name ? show_text(name->view(), figure.span) : empty_content();
  } else if (const Content* c = supplement.get_if<Content>()) {
    resolved = *c;
  } else if (const Function* f = supplement.get_if<Function>()) {
    // A supplement function receives the first element of the figure's kind found in the body,
    // such as an image nested inside other content. If the kind is no element, or none is found,
    // it receives the whole body.
    Content target = body;
    if (kind_record)
      if (auto first = content_query_first(body, ScriptValue(element_function(*kind_record)))) target = *first;
    auto out = show_call_with(*f, target, engine, figure.span);
    if (!out) return std::unexpected(std::move(out.error()));
    resolved = std::move(*out);
  }
  ScriptValue counter = kind_counter(figure_of);
  ScriptValue caption = show_field(figure, "caption", styles);
  if (const Content* cap = caption.get_if<Content>()) {
    // The caption is filled as a copy, which replaces the figure's caption field at the end. It
    // needs these values itself because its show routine is given the caption and not the figure.
    Content filled = *cap;
    const TableElementKind& caption_kind = model_element_kind("elem:figure", "caption");
    auto& payload = content_payload_mut_as<TableElementPayload>(filled);
    payload.set(*caption_kind.field("separator"), ScriptValue(caption_separator(*cap, styles)));
    payload.set(*caption_kind.field("kind"), figure_of);
    payload.set(*caption_kind.field("supplement"), resolved ? ScriptValue(*resolved) : ScriptValue(NoneValue{}));
    payload.set(*caption_kind.field("numbering"), numbering);
    payload.set(*caption_kind.field("counter"), counter);
    // A figure without a location leaves this field unset, and show_figure_caption then shows the
    // caption without a number.
    if (auto loc = content_location(figure)) payload.set(*caption_kind.field("figure-location"), location_into_value(*loc));
    caption = ScriptValue(std::move(filled));
  }
  // Storing the settled values on the figure lets the functions that read only its own fields,
  // without a style chain, see what the styles decided. A supplement that was neither auto,
  // content nor a function is stored as none.
  auto& payload = content_payload_mut_as<TableElementPayload>(figure);
  payload.set(*kind.field("kind"), figure_of);
  payload.set(*kind.field("supplement"), resolved ? ScriptValue(*resolved) : ScriptValue(NoneValue{}));
  payload.set(*kind.field("numbering"), numbering);
  payload.set(*kind.field("counter"), counter);
  payload.set(*kind.field("caption"), caption);
  return {};
}

const ShowRoutineCapability kFigureShow{&timed_show<"figure", &show_figure>};
const ShowStylesCapability kFigureStyles{&figure_show_styles};
const ShowRoutineCapability kCaptionShow{&timed_show<"figure.caption", &show_figure_caption>};
const PrepareCapability kFigurePrepare{&figure_prepare};
const CountCapability kFigureCount{&figure_counter_step};
const ReferenceCapability kFigureReference{&figure_reference_supplement, &figure_reference_counter,
                                           &figure_reference_numbering};
const OutlineCapability kFigureOutline{&figure_outlined, &figure_level, &figure_outline_prefix, &figure_outline_body};

}  // namespace

// The block built by show_figure is given nothing but a body, so its unbreakable and centred
// behaviour comes from these style properties.
Styles figure_show_styles(const Content&, const StyleCascade&) {
  Styles out;
  out = styles_push_property(std::move(out), show_property("global", "block", "breakable", ScriptValue(false)));
  out = styles_push_property(std::move(out), show_property("global", "align", "alignment",
                                                           alignment_to_value(Alignment::horizontal(HAlign::Center))));
  return out;
}

Result<Content> show_figure(const Content& figure, EngineContext&, const StyleCascade& styles) {
  Span span = figure.span;
  bool html = export_target_in(styles) == ExportTarget::Html;
  ScriptValue body = show_field(figure, "body", styles);
  Content realized = body.is<Content>() ? body.as<Content>() : empty_content();
  ScriptValue caption = show_field(figure, "caption", styles);
  if (const Content* cap = caption.get_if<Content>()) {
    ScriptValue position = show_field(*cap, "position", styles);
    // The caption goes above the body only for an alignment whose vertical part is top. Any other
    // position, including one of another type, puts it below.
    bool top = position.is<DynamicValue>() && cast_alignment(position) &&
               cast_alignment(position)->v == std::optional<VAlign>(VAlign::Top);
    std::vector<Content> parts;
    // The first and last parts swap with the position while the gap stays between them: caption,
    // gap, body for top, and body, gap, caption otherwise.
    parts.push_back(top ? *cap : realized);
    if (!html) {
      ScriptValue gap = show_field(figure, "gap", styles);
      parts.push_back(show_element("global", "v", {{"amount", gap}, {"weak", ScriptValue(true)}}, span));
    }
    parts.push_back(top ? realized : *cap);
    realized = sequence_from_contents(std::move(parts));
  }
  // The paragraph break is added with or without a caption, and for HTML as well.
  realized = sequence_from_contents({realized, show_element("global", "parbreak", {}, span)});
  // HTML output ends here, before placement and scope are read, so a parent scope without
  // placement raises no error there.
  if (html) return show_element("html", "elem", {{"tag", ScriptValue(Str("figure"))}, {"body", ScriptValue(realized)}}, span);
  Content block = show_element("global", "block", {{"body", ScriptValue(realized)}}, span);
  ScriptValue placement = show_field(figure, "placement", styles);
  ScriptValue scope = show_field(figure, "scope", styles);
  bool parent = scope.is<Str>() && scope.as<Str>().view() == "parent";
  if (placement.is<NoneValue>()) {
    // A figure without placement stays in the flow as a plain block, where a parent scope is
    // refused rather than silently dropped.
    if (parent)
      return std::unexpected(show_error(span, "parent-scoped placement is only available for floating figures",
                                        {"you can enable floating placement with `figure(placement: auto, ..)`"}));
    return block;
  }
  ScriptValue alignment = placement;
  // A placement with a vertical part is rebuilt with a centred horizontal part, so top becomes
  // centre and top. A value without a vertical part is passed on unchanged.
  if (auto v = cast_alignment(placement); v && v->v)
    alignment = alignment_to_value(Alignment{HAlign::Center, v->v});
  return show_element("global", "place", {{"alignment", alignment}, {"float", ScriptValue(true)}, {"scope", scope},
                                          {"body", ScriptValue(block)}}, span);
}

Result<Content> show_figure_caption(const Content& caption, EngineContext& engine, const StyleCascade& styles) {
  Span span = caption.span;
  const TableElementKind& kind = model_element_kind("elem:figure", "caption");
  ScriptValue body = show_field(caption, "body", styles);
  Content realized = body.is<Content>() ? body.as<Content>() : empty_content();
  // These four are read from the caption itself and not through the style chain. The pointer is
  // null for a field that is not set, which the test below treats the same as none.
  const ScriptValue* supplement = kind.get(caption, "supplement");
  const ScriptValue* numbering = kind.get(caption, "numbering");
  const ScriptValue* counter = kind.get(caption, "counter");
  const ScriptValue* at = kind.get(caption, "figure-location");
  auto numbered = [](const ScriptValue* v) { return v && !v->is<NoneValue>(); };
  // All four must be present, and the counter and location must also convert; otherwise the
  // caption is its body alone. An empty supplement still passes, since empty content is not none.
  if (numbered(supplement) && numbered(numbering) && numbered(counter) && numbered(at)) {
    auto c = cast_counter(*counter);
    auto loc = location_of(*at);
    if (c && loc) {
      // Read at the figure, known to the first pass by the caption (a caption made from
      // content has no span of its own: by its body); what fails points at the caption's span.
      auto numbers =
          counter_display_at(engine, counter_target_of(*c), *loc, styles, *numbering, span, first_pass_key(caption));
      if (!numbers) return std::unexpected(std::move(numbers.error()));
      Content supp = supplement->is<Content>() ? supplement->as<Content>() : empty_content();
      // The supplement and number come first, then the separator, then the body. The old body is
      // copied into the list before realized is overwritten.
      realized = sequence_from_contents({show_supplemented(supp, std::move(*numbers), span), caption_separator(caption, styles), realized});
    }
  }
  if (export_target_in(styles) == ExportTarget::Html)
    return show_element("html", "elem", {{"tag", ScriptValue(Str("figcaption"))}, {"body", ScriptValue(realized)}}, span);
  return show_element("global", "block", {{"body", ScriptValue(realized)}}, span);
}

void install_figure_show() {
  // The flag makes repeated or concurrent calls register once. The caption is registered under its
  // own scope, apart from the figure.
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "figure", kShowRoutineCapability, &kFigureShow);
    register_capability("global", "figure", kShowStylesCapability, &kFigureStyles);
    register_capability("global", "figure", kPrepareCapability, &kFigurePrepare);
    register_capability("global", "figure", kCountCapability, &kFigureCount);
    register_capability("global", "figure", kReferenceCapability, &kFigureReference);
    register_capability("global", "figure", kOutlineCapability, &kFigureOutline);
    register_capability("elem:figure", "caption", kShowRoutineCapability, &kCaptionShow);
  });
}

}  // namespace setmark
