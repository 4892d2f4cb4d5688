// Finalizing a page: margins swapped for two-sided pages, marginals placed around the body,
// page-counter updates applied and the counters advanced.
#include <limits>

#include "layout/pages/page_run.hpp"
#include "library/foundations/element_table.hpp"
#include "library/introspection/counter_sequence.hpp"

namespace setmark {

namespace {

// Whether the element is an update of the page counter.
const ScriptValue* page_counter_change(const Content& element) {
  // Looked up once and kept for later calls; if the table has no such element, every call returns
  // null and no page update is applied.
  static const TableElementKind* kind = table_element_kind("none", "counter-update");
  if (!kind || !kind->is(element)) return nullptr;
  const ScriptValue* key = kind->get(element, "key");
  // Only a key that is an element's function, with that element named "page", passes; updates of
  // other counters yield null and are skipped by the walk.
  if (!key || !key->is<Function>()) return nullptr;
  const ElementRecord* rec = key->as<Function>().element();
  if (!rec || rec->name != "page") return nullptr;
  return kind->get(element, "update");
}

// Walks the items in order, into groups, applying page-counter updates.
Result<void> visit_page_counter(EngineContext& engine, const Frame& f, CounterNumbers& numbers) {
  // Depth first in push order, so the order in which finalize_page fills the frame decides the
  // order of the updates.
  for (const FrameEntry& e : frame_entries(f)) {
    if (auto* g = frame_node_if<FrameGroup>(&e.node)) {
      auto r = visit_page_counter(engine, g->frame, numbers);
      if (!r) return r;
    } else if (auto* t = frame_node_if<Tag>(&e.node); t && t->kind == Tag::Kind::Start) {
      if (const ScriptValue* change = page_counter_change(t->element)) {
        auto r = counter_numbers_apply(numbers, engine, *change);
        if (!r) return r;
      }
    }
  }
  return {};
}

}  // namespace

Result<LaidOutPage> finalize_page(EngineContext& engine, PageCounterState& counter, std::vector<Tag>& pending,
                                  RunPage page) {
  AbsLength left = page.left, right = page.right;
  if (page.two_sided) {
    // Binding 1 swaps on odd physical pages, binding 0 on even ones: with binding 1, page 3 and
    // margins 20 and 30, left becomes 30 and right 20.
    bool odd = counter.physical % 2 == 1;
    if ((page.binding == 1 && odd) || (page.binding == 0 && !odd)) std::swap(left, right);
  }
  Size size{scalar_add(page.body.size.x, scalar_add(left, right)),
            scalar_add(page.body.size.y, scalar_add(page.top, page.bottom))};
  Frame frame = frame_hard(size);
  // Pending tags go in first, so their counter updates apply before those of the page's own
  // content.
  for (Tag& t : pending) frame_push(frame, AbsPoint{}, FrameNode(std::move(t)));
  pending.clear();
  if (page.background) frame_push_frame(frame, AbsPoint{}, std::move(*page.background));
  if (page.header) frame_push_frame(frame, AbsPoint{left, Scalar(0.0)}, std::move(*page.header));
  frame_push_frame(frame, AbsPoint{left, page.top}, std::move(page.body));
  if (page.footer) {
    // Aligns the footer's bottom edge with the page's; its height must be read before the move
    // below.
    AbsLength y = scalar_sub(size.y, page.footer->size.y);
    frame_push_frame(frame, AbsPoint{left, y}, std::move(*page.footer));
  }
  if (page.foreground) frame_push_frame(frame, AbsPoint{}, std::move(*page.foreground));

  CounterNumbers numbers{counter.logical};
  auto walked = visit_page_counter(engine, frame, numbers);
  // Only the first level carries over, and it is stored even when the walk failed.
  counter.logical = numbers.empty() ? 1 : numbers.front();
  if (!walked) return std::unexpected(std::move(walked.error()));

  if (counter.physical < std::numeric_limits<std::uint64_t>::max()) ++counter.physical;
  LaidOutPage out;
  out.frame = std::move(frame);
  out.fill = std::move(page.fill);
  out.numbering = std::move(page.numbering);
  out.supplement = std::move(page.supplement);
  // The number includes this page's updates: entering at 4 with an update to 10 gives 10, and the
  // next page starts at 11.
  out.number = counter.logical;
  if (counter.logical < std::numeric_limits<std::uint64_t>::max()) ++counter.logical;
  return out;
}

}  // namespace setmark
