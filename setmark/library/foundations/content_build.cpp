/*
 * Assembles content out of other content: sequences, style wrappers and joins. Handles are taken
 * by value and moved along, so a payload with a single holder can be extended in place, while a
 * shared one is separated when content_payload_mut_as asks for write access. Styling something
 * already styled extends the list of its wrapper and adds no second wrapper. Joining merges the
 * children of sequences on either side, one level deep.
 */
#include "library/foundations/content_build.hpp"

#include <utility>

#include "library/foundations/show_recipe.hpp"

namespace setmark {

Content empty_content() { return Content(); }

Content sequence_from_contents(std::vector<Content> items) {
  if (items.empty()) return empty_content();
  if (items.size() == 1) return std::move(items.front());
  return content_from_sequence(SequencePayload{std::move(items)});
}

Content sequence_from_iter(Content a, Content b) {
  std::vector<Content> items;
  items.reserve(2);
  items.push_back(std::move(a));
  items.push_back(std::move(b));
  return sequence_from_contents(std::move(items));
}

// With n of 0 the result is the empty content and with 1 it is c itself, not a sequence of one. n
// is also the reserve size, so memory grows with it.
Content sequence_from_iter_d(const Content& c, std::uint64_t n) {
  std::vector<Content> items;
  items.reserve(std::size_t(n));
  for (std::uint64_t i = 0; i < n; ++i) items.push_back(c);
  return sequence_from_contents(std::move(items));
}

namespace {

// The content must already hold a StyledPayload; both callers test content_as_styled first. The
// list is moved out, gets the entry at its front and is put back.
void insert_first(Content& styled, StyleEntry e) {
  auto& p = content_payload_mut_as<StyledPayload>(styled);
  p.styles = styles_insert_front(std::move(p.styles), std::move(e));
}

}  // namespace

Content content_styled_with_list(Content c, Styles styles) {
  // Tested first so that an empty list never creates a wrapper. For a wrapper holding [b], the
  // list [a] gives [a, b] in the same wrapper.
  if (styles_len(styles) == 0) return c;
  if (content_as_styled(c)) {
    auto& p = content_payload_mut_as<StyledPayload>(c);
    styles_prepend_list(p.styles, std::move(styles));
    return c;
  }
  return content_from_styled(StyledPayload{std::move(c), std::move(styles)});
}

void content_styled_in_place(Content& slot, Styles styles) {
  Content old = std::move(slot);
  // The slot holds a valid content while the styling runs, and `old` does not share its payload
  // with the slot, which would force a copy.
  slot = empty_content();
  slot = content_styled_with_list(std::move(old), std::move(styles));
}

Content content_styled_with_property(Content c, StyleProperty p) {
  if (content_as_styled(c)) {
    insert_first(c, style_entry(std::move(p)));
    return c;
  }
  return content_styled_with_list(std::move(c), styles_push_property(Styles(), std::move(p)));
}

Result<Content> content_styled_with_recipe(Content c, EngineContext& engine,
                                           const CallContext& context, ShowRecipe recipe) {
  // Only this path uses the engine and the context, and only here can the call fail; storing a
  // recipe always succeeds.
  if (!recipe.selector) return apply_recipe_transformation(recipe, engine, context, std::move(c));
  if (content_as_styled(c)) {
    insert_first(c, style_entry(std::move(recipe)));
    return c;
  }
  return content_styled_with_list(std::move(c), styles_push_entry(Styles(), style_entry(std::move(recipe))));
}

// The cases keep left-to-right order: x + [p, q] gives [x, p, q], [p] + [q, r] gives [p, q, r],
// and [p] + x gives [p, x].
Content content_add(Content a, Content b) {
  bool sa = content_sequence_children(a) != nullptr;
  bool sb = content_sequence_children(b) != nullptr;
  if (sb && !sa) {
    auto& p = content_payload_mut_as<SequencePayload>(b);
    p.children.insert(p.children.begin(), std::move(a));
    return b;
  }
  if (sa && sb) {
    // The right children are copied as handles because others may hold b. If a and b share one
    // payload, write access to a separates it first, so the inserted range is not part of the
    // vector that grows.
    const auto& right = *content_sequence_children(b);
    auto& p = content_payload_mut_as<SequencePayload>(a);
    p.children.insert(p.children.end(), right.begin(), right.end());
    return a;
  }
  if (sa) {
    content_payload_mut_as<SequencePayload>(a).children.push_back(std::move(b));
    return a;
  }
  return sequence_from_iter(std::move(a), std::move(b));
}

void content_join_assign(Content& target, Content right) {
  Content old = std::exchange(target, empty_content());
  target = content_add(std::move(old), std::move(right));
}

bool content_list_equal(std::span<const Content> a, std::span<const Content> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The kinds must agree before equals runs, since that function belongs to the kind of a[i] and
    // is handed b[i]. Two empty lists are equal.
    if (content_type_id(a[i]) != content_type_id(b[i])) return false;
    if (!a[i].ops->equals(content_payload(a[i]), b[i])) return false;
  }
  return true;
}

}  // namespace setmark
