#include "library/model/figure_show.hpp"

#include <mutex>

#include "library/foundations/content_build.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/export_target.hpp"
#include "library/model/model_show.hpp"
#include "library/model/show_defaults.hpp"

namespace setmark {

namespace {

bool is_empty_sequence(const Content& c) {
  const auto* children = content_sequence_children(c);
  return children && children->empty();
}

const ShowRoutineCapability kFigureShow{&show_figure};
const ShowStylesCapability kFigureStyles{&figure_show_styles};
const ShowRoutineCapability kCaptionShow{&show_figure_caption};

}  // namespace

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
    bool top = position.is<DynamicValue>() && cast_alignment(position) &&
               cast_alignment(position)->v == std::optional<VAlign>(VAlign::Top);
    std::vector<Content> parts;
    parts.push_back(top ? *cap : realized);
    if (!html) {
      ScriptValue gap = show_field(figure, "gap", styles);
      parts.push_back(show_element("global", "v", {{"amount", gap}, {"weak", ScriptValue(true)}}, span));
    }
    parts.push_back(top ? realized : *cap);
    realized = sequence_from_contents(std::move(parts));
  }
  realized = sequence_from_contents({realized, show_element("global", "parbreak", {}, span)});
  if (html) return show_element("html", "elem", {{"tag", ScriptValue(Str("figure"))}, {"body", ScriptValue(realized)}}, span);
  Content block = show_element("global", "block", {{"body", ScriptValue(realized)}}, span);
  ScriptValue placement = show_field(figure, "placement", styles);
  ScriptValue scope = show_field(figure, "scope", styles);
  bool parent = scope.is<Str>() && scope.as<Str>().view() == "parent";
  if (placement.is<NoneValue>()) {
    if (parent)
      return std::unexpected(show_error(span, "parent-scoped placement is only available for floating figures",
                                        {"you can enable floating placement with `figure(placement: auto, ..)`"}));
    return block;
  }
  ScriptValue alignment = placement;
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
  const ScriptValue* supplement = kind.get(caption, "supplement");
  const ScriptValue* numbering = kind.get(caption, "numbering");
  const ScriptValue* counter = kind.get(caption, "counter");
  const ScriptValue* at = kind.get(caption, "figure-location");
  auto numbered = [](const ScriptValue* v) { return v && !v->is<NoneValue>(); };
  if (numbered(supplement) && numbered(numbering) && numbered(counter) && numbered(at)) {
    auto c = cast_counter(*counter);
    auto loc = location_of(*at);
    if (c && loc) {
      auto numbers = counter_display_at(engine, counter_target_of(*c), *loc, styles, *numbering, span);
      if (!numbers) return std::unexpected(std::move(numbers.error()));
      Content supp = supplement->is<Content>() ? supplement->as<Content>() : empty_content();
      if (!is_empty_sequence(supp)) supp = sequence_from_contents({supp, show_text("\u00a0", span)});
      realized = sequence_from_contents({supp, std::move(*numbers), caption_separator(caption, styles), realized});
    }
  }
  if (export_target_in(styles) == ExportTarget::Html)
    return show_element("html", "elem", {{"tag", ScriptValue(Str("figcaption"))}, {"body", ScriptValue(realized)}}, span);
  return show_element("global", "block", {{"body", ScriptValue(realized)}}, span);
}

void install_figure_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "figure", kShowRoutineCapability, &kFigureShow);
    register_capability("global", "figure", kShowStylesCapability, &kFigureStyles);
    register_capability("elem:figure", "caption", kShowRoutineCapability, &kCaptionShow);
  });
}

}  // namespace setmark
