// Cutting the realized children of a document into page items: runs of content, groups of
// tags between runs, and the parity requests of page breaks.
#include <algorithm>
#include <unordered_set>

#include "layout/pages/page_run.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/tag_element.hpp"

namespace setmark {

namespace {

u128 span_key(Span span) {
  Hasher128 h;
  h.write_u64(span.raw());
  return h.finish();
}

const PagebreakElem* pagebreak_of(const RealizedPair& c) { return content_try_as<PagebreakElem>(*c.content); }

bool is_boundary_break(const RealizedPair& c) {
  const PagebreakElem* b = pagebreak_of(c);
  return b && pagebreak_boundary_in_styles(c.styles, b->boundary);
}

// The location a tag belongs to.
std::optional<Location> tag_location(const Tag& t) {
  if (t.kind == Tag::Kind::End) return t.location;
  return content_location(t.element);
}

// Moves the start tags of elements still open at the end of the stretch [0, mid) behind
// the page breaks that follow it; returns the new end of the stretch.
std::size_t migrate_unterminated_tags(std::span<RealizedPair> children, std::size_t mid) {
  std::size_t start = mid;
  while (start > 0 && is_tag_element(*children[start - 1].content)) --start;
  std::size_t end = mid;
  while (end < children.size() && pagebreak_of(children[end])) ++end;

  struct U128Hasher {
    std::size_t operator()(u128 v) const { return std::size_t(std::uint64_t(v) ^ std::uint64_t(v >> 64)); }
  };
  std::unordered_set<u128, U128Hasher> terminated;
  for (std::size_t i = start; i < mid; ++i)
    if (const Tag* t = tag_element_tag(*children[i].content); t && t->kind == Tag::Kind::End)
      terminated.insert(t->location.hash);

  auto key = [&](const RealizedPair& c) {
    const Tag* t = tag_element_tag(*c.content);
    if (!t && !is_tag_element(*c.content)) return 0;
    std::optional<Location> loc = t ? tag_location(*t) : std::nullopt;
    return loc && terminated.contains(loc->hash) ? -1 : 1;
  };
  std::stable_sort(children.begin() + std::ptrdiff_t(start), children.begin() + std::ptrdiff_t(end),
                   [&](const RealizedPair& a, const RealizedPair& b) { return key(a) < key(b); });
  std::size_t closed = 0;
  for (std::size_t i = start; i < end; ++i)
    if (key(children[i]) == -1) ++closed;
  return start + closed;
}

}  // namespace

std::vector<PageItem> collect_page_items(std::span<RealizedPair> children, const Locator& locator,
                                         const StyleCascade& initial_styles) {
  std::vector<PageItem> items;
  SplitLocator split = locator_new(locator);
  StyleCascade initial = initial_styles;
  bool staged = true;
  std::size_t at = 0;
  const std::size_t n = children.size();
  while (at < n) {
    RealizedPair& first = children[at];
    if (const PagebreakElem* b = pagebreak_of(first)) {
      const StyleCascade& s = first.styles;
      bool strong = !pagebreak_weak_in_styles(s, b->weak);
      if (strong && staged)
        items.push_back(PageItem{PageItem::Kind::Run, {}, initial, split.next_key(span_key(first.content->span))});
      if (std::optional<PageParity> to = pagebreak_to_in_styles(s, b->to)) {
        PageItem parity{PageItem::Kind::Parity, {}, s, split.next_key(span_key(first.content->span))};
        parity.parity = *to;
        items.push_back(std::move(parity));
      }
      if (!pagebreak_boundary_in_styles(s, b->boundary)) initial = s;
      staged = staged || strong;
      ++at;
      continue;
    }
    std::span<RealizedPair> rest = children.subspan(at);
    std::size_t mid = 0;
    while (mid < rest.size() && !pagebreak_of(rest[mid])) ++mid;
    std::size_t end = migrate_unterminated_tags(rest, mid);
    if (end == 0) {
      // Page breaks now lead; without any, the stretch holds only start tags of elements
      // that never end: take it whole so that collection advances.
      if (pagebreak_of(rest[0])) continue;
      end = mid;
    }
    std::span<const RealizedPair> group = rest.first(end);
    at += end;
    bool all_tags = std::all_of(group.begin(), group.end(),
                                [](const RealizedPair& c) { return is_tag_element(*c.content); });
    if (all_tags) {
      bool boundary_only = std::all_of(children.begin() + std::ptrdiff_t(at), children.end(),
                                       [](const RealizedPair& c) { return is_boundary_break(c); });
      if (!(staged && boundary_only)) {
        items.push_back(PageItem{PageItem::Kind::Tags, group, {}, {}});
        continue;
      }
    }
    items.push_back(PageItem{PageItem::Kind::Run, group, initial, split.next_key(span_key(group[0].content->span))});
    staged = false;
  }
  if (staged) {
    Hasher128 h;
    items.push_back(PageItem{PageItem::Kind::Run, {}, initial, split.next_key(h.finish())});
  }
  return items;
}

}  // namespace setmark
