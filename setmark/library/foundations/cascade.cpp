/*
 * Hashes chains of style links, extends them and copies them into a single list. A link's digest
 * covers its own entries and the digest of its outer chain, and it is kept in the link, so nested
 * chains reuse the work done for their outer part. Links only borrow entries and outer links,
 * while the flattened copies hold clones.
 */
#include "library/foundations/cascade.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "library/foundations/style_list.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

std::atomic<std::uint64_t> g_links_hashed{0};

// One link's entries and whether an outer link follows; that link's digest is the caller's.
void hash_link(const StyleCascade& link, Hasher128& h) {
  // The count comes before the entries, so lists of different lengths cannot run into what follows
  // them.
  h.write_u64(link.count);
  for (std::size_t i = 0; i < link.count; ++i) h.write_u128(style_entry_cached_hash(link.entries[i]));
  h.write_u64(link.outer ? 1 : 0);
}

}  // namespace

u128 style_cascade_hash(const StyleCascade& chain) {
  if (u128 kept = chain.hash.load()) return kept;
  // The links not yet digested, innermost first; the outermost of them is digested first.
  std::array<const StyleCascade*, 16> near;
  std::vector<const StyleCascade*> far;
  std::size_t n = 0;
  const StyleCascade* link = &chain;
  // Stops at the first link with a kept digest, where zero means none. With links a, b, c from the
  // inside out and only c digested, n becomes 2 and v starts as c's digest; b is then digested,
  // and a last. The loop avoids recursion on deep chains, and the vector is used only past 16
  // links.
  for (; link && !link->hash.load(); link = link->outer, ++n) {
    if (n < near.size())
      near[n] = link;
    else
      far.push_back(link);
  }
  u128 v = link ? link->hash.load() : 0;
  while (n > 0) {
    --n;
    const StyleCascade& l = n < near.size() ? *near[n] : *far[n - near.size()];
    g_links_hashed.fetch_add(1, std::memory_order_relaxed);
    Hasher128 h;
    hash_link(l, h);
    // Must feed the hasher in the same order as `hash_style_cascade`, or the two would disagree on
    // a chain.
    if (l.outer) h.write_u128(v);
    v = h.finish();
    l.hash.store(v);
  }
  return v;
}

void hash_style_cascade(const StyleCascade& chain, Hasher128& h) {
  hash_link(chain, h);
  if (chain.outer) h.write_u128(style_cascade_hash(*chain.outer));
}

std::uint64_t style_cascade_links_hashed() { return g_links_hashed.load(std::memory_order_relaxed); }


StyleCascade style_cascade_extend(const StyleCascade& outer, const Styles& list) {
  if (styles_len(list) == 0) return outer;
  // The result points at `outer` and into `list`, so both must outlive it.
  return style_cascade_link(list, &outer);
}

Styles flatten_style_cascade(const StyleCascade& chain) { return clone_style_list(chain, 0); }

Styles clone_style_list(const StyleCascade& chain, std::size_t skip_outer) {
  std::size_t links = 0;
  // An empty outermost link counts as no link at all.
  if (chain.entries || chain.count || chain.outer)
    for (const StyleCascade* link = &chain; link; link = link->outer) ++links;
  std::size_t keep = links > skip_outer ? links - skip_outer : 0;
  std::vector<StyleEntry> out;
  const StyleCascade* link = &chain;
  // Walks from the innermost entry outwards, dropping the `skip_outer` outermost links. An inner
  // list [c, d] within [a, b] is gathered as d, c, b, a, and the reversal gives a, b, c, d.
  for (std::size_t n = 0; n < keep; ++n, link = link->outer)
    for (std::size_t i = link->count; i > 0; --i) out.push_back(clone_style(link->entries[i - 1]));
  std::reverse(out.begin(), out.end());
  return styles_from_entries(std::move(out));
}

void style_type_mismatch(const StyleProperty& p) {
  std::string message = "attempted to read a value of a different type than was written ";
  message += p.element->name;
  message += ".";
  message += element_field_name(*p.element, p.field);
  message += ": ";
  if (p.value.get()) p.value.ops()->debug_format(p.value.get(), message);
  fatal(message);
}

}  // namespace setmark
