/*
 * Shows a link by first settling its body and destination, then branching on the export target.
 * HTML output accepts string destinations only and builds the anchor directly. Otherwise a label
 * is exchanged for the location of its element, and the destination is attached to the body by
 * `content_linked`.
 */
#include "library/model/link_show.hpp"

#include <mutex>

#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/data_source.hpp"
#include "library/foundations/location_value.hpp"
#include "library/introspection/export_target.hpp"
#include "library/introspection/tracked.hpp"
#include "library/layout/content_links.hpp"
#include "library/model/model_show.hpp"

namespace setmark {

namespace {

Result<Content> show_link(const Content& link, EngineContext& engine, const StyleCascade& styles) {
  ScriptValue body_value = show_field(link, "body", styles);
  Content body = body_value.is<Content>() ? body_value.as<Content>() : empty_content();
  ScriptValue dest = show_field(link, "dest", styles);
  // This branch returns in every case, so under HTML export a label is never looked up and a label
  // that does not exist causes no error, just the warning below.
  if (export_target_in(styles) == ExportTarget::Html) {
    if (dest.is<Str>())
      return show_element("html", "elem", {{"tag", ScriptValue(Str("a"))}, {"attrs", [&] {
                                             Dictionary attrs;
                                             attrs.insert(Str("href"), dest);
                                             return ScriptValue(std::move(attrs));
                                           }()}, {"body", ScriptValue(body)}},
                          link.span);
    // The body is kept without an anchor, so the text survives even though the link does not.
    if (engine.sink) emit_warning(*engine.sink, link.span, "non-URL links are not yet supported by HTML export");
    return body;
  }
  // The lookup can fail in three ways: no introspector, a failed query, or an element without a
  // location. Each is reported at the link's span.
  if (const Label* label = dest.get_if<Label>()) {
    if (!engine.introspector)
      return std::unexpected(
          show_error(link.span, fmt::format("label `{}` does not exist in the document", pico_str_resolve(label->name).view())));
    auto found = engine.introspector->query_label(*label);
    if (!found) return std::unexpected(show_error(link.span, std::string(found.error().view())));
    auto loc = content_location(*found);
    if (!loc) return std::unexpected(show_error(link.span, "the linked element has no location"));
    dest = location_into_value(*loc);
  }
  // Destinations other than labels arrive here unchanged.
  return content_linked(std::move(body), std::move(dest));
}

const ShowRoutineCapability kLinkShow{&timed_show<"link", &show_link>};

}  // namespace

void install_link_show() {
  static std::once_flag once;
  std::call_once(once, [] { register_capability("global", "link", kShowRoutineCapability, &kLinkShow); });
}

}  // namespace setmark
