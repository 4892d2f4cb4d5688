/*
 * Turns raw text into ordinary content: its lines are joined with line breaks, then handed on as
 * an HTML element, as bare inline content or as an aligned block, depending on the export target
 * and the `block` field. The default styles are a separate capability that reads the same field.
 * install_raw_show attaches both to the element, and attaches a routine to its lines that unwraps
 * their bodies.
 */
#include "library/model/raw_show.hpp"

#include <mutex>

#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/introspection/export_target.hpp"
#include "library/layout/align_settings.hpp"
#include "library/model/model_show.hpp"

namespace setmark {

namespace {

Styles raw_default_styles(const Content& element, const StyleCascade& styles) {
  Styles out;
  auto push = [&](std::string_view field, ScriptValue v) {
    out = styles_push_property(std::move(out), show_property("global", "text", field, std::move(v)));
  };
  push("overhang", ScriptValue(false));
  push("lang", ScriptValue(Str("en")));
  push("hyphenate", ScriptValue(false));
  // No absolute part and 0.8em, so raw follows the surrounding size: in 10pt text it is set at
  // 8pt.
  push("size", ScriptValue(Length{Scalar(0.0), Scalar(0.8)}));
  push("font", ScriptValue(Str("DejaVu Sans Mono")));
  push("cjk-latin-spacing", ScriptValue(NoneValue{}));
  ScriptValue block = show_field(element, "block", styles);
  // Only block raw turns justification off; inline raw leaves the surrounding paragraph's setting
  // alone.
  if (block.is<bool>() && block.as<bool>())
    out = styles_push_property(std::move(out), show_property("global", "par", "justify", ScriptValue(false)));
  return out;
}

Result<Content> show_raw(const Content& element, EngineContext&, const StyleCascade& styles) {
  std::vector<Content> parts;
  // A missing or non-array `lines` is no error: no parts are collected and the joined content is
  // empty.
  if (const ScriptValue* lines = table_element_kind_of(element)->get(element, "lines"); lines && lines->is<Array>())
    for (const ScriptValue& line : lines->as<Array>()) {
      if (!line.is<Content>()) continue;
      // The break goes before each line but the first, so three lines get two breaks and none
      // trails.
      if (!parts.empty()) parts.push_back(show_element("global", "linebreak", {}, element.span));
      parts.push_back(line.as<Content>());
    }
  Content joined = sequence_from_contents(std::move(parts));
  ScriptValue block = show_field(element, "block", styles);
  const bool is_block = block.is<bool>() && block.as<bool>();
  // HTML returns before the alignment is read, so `align` has no effect on that target.
  if (export_target_in(styles) == ExportTarget::Html)
    return show_element("html", "elem", {{"tag", ScriptValue(Str(is_block ? "pre" : "code"))}, {"body", ScriptValue(joined)}},
                        element.span);
  if (!is_block) return joined;
  auto align = cast_alignment(show_field(element, "align", styles));
  // A value that is no alignment, or one with no horizontal part, falls back to the start side.
  HAlign h = align && align->h ? *align->h : HAlign::Start;
  joined = content_styled_with_property(std::move(joined), align_property(Alignment::horizontal(h)));
  return show_element("global", "block", {{"body", ScriptValue(std::move(joined))}}, element.span);
}

Result<Content> show_raw_line(const Content& element, EngineContext&, const StyleCascade&) {
  const ScriptValue* body = table_element_kind_of(element)->get(element, "body");
  return body && body->is<Content>() ? body->as<Content>() : empty_content();
}

const ShowRoutineCapability kRawShow{&timed_show<"raw", &show_raw>};
const ShowStylesCapability kRawStyles{&raw_default_styles};
const ShowRoutineCapability kRawLineShow{&timed_show<"raw.line", &show_raw_line>};

}  // namespace

void install_raw_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "raw", kShowRoutineCapability, &kRawShow);
    register_capability("global", "raw", kShowStylesCapability, &kRawStyles);
    register_capability("elem:raw", "line", kShowRoutineCapability, &kRawLineShow);
  });
}

}  // namespace setmark
