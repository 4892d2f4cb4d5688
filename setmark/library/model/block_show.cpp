#include "library/model/block_show.hpp"

#include <mutex>

#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/introspection/export_target.hpp"
#include "library/layout/layout_show.hpp"
#include "library/model/model_show.hpp"
#include "library/model/terms_show.hpp"
#include "library/foundations/content_build.hpp"

namespace setmark {

namespace {
// A list or numbered list is laid out by its routine; a tight one has the leading-sized weak
// spacing in front, as a term list does.
// An HTML element; attributes only when there are any.
Content html_elem(std::string_view tag, Dictionary attrs, Content body, Span span) {
  if (attrs.empty())
    return show_element("html", "elem", {{"tag", ScriptValue(Str(tag))}, {"body", ScriptValue(std::move(body))}}, span);
  return show_element("html", "elem",
                      {{"tag", ScriptValue(Str(tag))}, {"attrs", ScriptValue(std::move(attrs))}, {"body", ScriptValue(std::move(body))}},
                      span);
}

// Under the HTML target a list is an HTML list of its items: a wide list's items end with a
// paragraph break, a numbered list carries its order and start, an item its own number.
Content html_list(const Content& list, const StyleCascade& styles, bool numbered) {
  ScriptValue tight = show_field(list, "tight", styles);
  const bool wide = !tight.is<bool>() || !tight.as<bool>();
  std::vector<Content> items;
  if (ScriptValue children = show_field(list, "children", styles); children.is<Array>())
    for (const ScriptValue& c : children.as<Array>()) {
      if (!c.is<Content>()) continue;
      const Content& item = c.as<Content>();
      const TableElementKind* kind = table_element_kind_of(item);
      const ScriptValue* body = kind ? kind->get(item, "body") : nullptr;
      Content shown = body && body->is<Content>() ? body->as<Content>() : empty_content();
      if (wide) shown = sequence_from_contents({shown, show_element("global", "parbreak", {}, item.span)});
      Dictionary attrs;
      if (const ScriptValue* n = numbered && kind ? kind->get(item, "number") : nullptr; n && n->is<std::int64_t>())
        attrs.insert(Str("value"), ScriptValue(Str(std::to_string(n->as<std::int64_t>()))));
      items.push_back(html_elem("li", std::move(attrs), std::move(shown), item.span));
    }
  Content body = items.empty() ? empty_content() : items.size() == 1 ? items.front() : sequence_from_contents(items);
  Dictionary attrs;
  if (numbered) {
    if (ScriptValue reversed = show_field(list, "reversed", styles); reversed.is<bool>() && reversed.as<bool>())
      attrs.insert(Str("reversed"), ScriptValue(Str("reversed")));
    if (ScriptValue start = show_field(list, "start", styles); start.is<std::int64_t>())
      attrs.insert(Str("start"), ScriptValue(Str(std::to_string(start.as<std::int64_t>()))));
  }
  return html_elem(numbered ? "ol" : "ul", std::move(attrs), std::move(body), list.span);
}

template <auto Slot>
Result<Content> show_list_block(const Content& list, EngineContext& engine, const StyleCascade& styles) {
  if (export_target_in(styles) == ExportTarget::Html) {
    if (!table_element_kind("html", "elem"))
      return fail(list.span, "`html.elem` is not available yet: its library is not built");
    return html_list(list, styles, Slot == &EngineRoutines::layout_enum);
  }
  auto block = show_as_layout_block<Slot>(list, engine, styles);
  if (!block || !engine.routines) return block;
  ScriptValue tight = show_field(list, "tight", styles);
  if (!tight.is<bool>() || !tight.as<bool>()) return block;
  return sequence_from_contents({tight_list_leading(styles, list.span), std::move(*block)});
}

const ShowRoutineCapability kListShow{&timed_show<"list", &show_list_block<&EngineRoutines::layout_list>>};
const ShowRoutineCapability kEnumShow{&timed_show<"enum", &show_list_block<&EngineRoutines::layout_enum>>};
// A table is laid out by its routine; under the HTML target it becomes an HTML table.
Result<Content> show_table(const Content& table, EngineContext& engine, const StyleCascade& styles) {
  if (export_target_in(styles) != ExportTarget::Html)
    return show_as_layout_block<&EngineRoutines::layout_table>(table, engine, styles);
  const auto* html = content_capability_as<HtmlTableCapability>(table, kHtmlTableCapability);
  if (!html || !html->to_html) return fail(table.span, "table export to HTML is not available yet");
  return html->to_html(table, engine, styles);
}

const ShowRoutineCapability kTableShow{&timed_show<"table", &show_table>};
}  // namespace

void install_block_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "list", kShowRoutineCapability, &kListShow);
    register_capability("global", "enum", kShowRoutineCapability, &kEnumShow);
    register_capability("global", "table", kShowRoutineCapability, &kTableShow);
  });
}

}  // namespace setmark
