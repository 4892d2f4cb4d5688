// The introspector of finished pages: every tag with its page and position, in frame order.
#include "layout/pages/page_run.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// Builds the introspector by walking the frame tree of each page depth first, carrying the
// transform that leads from the current frame to the page. Start tags are recorded at page
// coordinates with the page's number, and end tags by location and key alone. One builder and one
// main element list serve all pages, which are numbered from 1 in order.
void visit_frame(IntrospectorBuilder& builder, const Frame& f, const Transform& to_page, std::uint64_t page,
                 IntrospectorElements& target) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (auto* g = frame_node_if<FrameGroup>(&e.node)) {
      Transform inner = transform_concat(to_page, transform_concat(transform_translate(e.point.x, e.point.y),
                                                                   g->transform));
      // A group with a parent gathers its elements in a list of its own, filed under that parent
      // instead of where the group stands in the frame.
      if (g->parent) {
        IntrospectorElements nested;
        visit_frame(builder, g->frame, inner, page, nested);
        builder.insert_under(*g->parent, std::move(nested));
      } else {
        visit_frame(builder, g->frame, inner, page, target);
      }
    } else if (auto* t = frame_node_if<Tag>(&e.node)) {
      if (t->kind == Tag::Kind::Start) {
        AbsPoint p = transform_apply(to_page, e.point);
        builder.add_start_tag(t->element, DocPosition{page, p.x.v, p.y.v}, target);
      } else {
        builder.add_end_tag(t->location, t->key);
      }
    }
  }
}

}  // namespace

std::shared_ptr<const Introspector> introspector_of_pages(std::span<const LaidOutPage> pages) {
  TimedScope timing("introspect pages");
  IntrospectorBuilder builder;
  IntrospectorElements main;
  std::uint64_t number = 0;
  for (const LaidOutPage& page : pages) {
    ++number;
    std::optional<ScriptValue> numbering;
    if (page.numbering) numbering = numbering_to_value(*page.numbering);
    builder.add_page(std::move(numbering), page.supplement ? *page.supplement : Content());
    visit_frame(builder, page.frame, transform_identity(), number, main);
  }
  return builder.finish(std::move(main));
}

}  // namespace setmark
