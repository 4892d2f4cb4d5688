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
template <auto Slot>
Result<Content> show_list_block(const Content& list, EngineContext& engine, const StyleCascade& styles) {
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
