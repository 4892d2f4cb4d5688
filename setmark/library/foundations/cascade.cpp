#include "library/foundations/cascade.hpp"

#include <algorithm>

#include "library/foundations/style_list.hpp"
#include "utils/fatal.hpp"

namespace setmark {

void hash_style_cascade(const StyleCascade& chain, Hasher128& h) {
  for (const StyleCascade* link = &chain; link; link = link->outer) {
    h.write_u64(link->count);
    for (std::size_t i = 0; i < link->count; ++i) h.write_u128(style_entry_cached_hash(link->entries[i]));
    h.write_u64(link->outer ? 1 : 0);
  }
}


StyleCascade style_cascade_extend(const StyleCascade& outer, const Styles& list) {
  if (styles_len(list) == 0) return outer;
  return style_cascade_link(list, &outer);
}

Styles flatten_style_cascade(const StyleCascade& chain) { return clone_style_list(chain, 0); }

Styles clone_style_list(const StyleCascade& chain, std::size_t skip_outer) {
  std::size_t links = 0;
  if (chain.entries || chain.count || chain.outer)
    for (const StyleCascade* link = &chain; link; link = link->outer) ++links;
  std::size_t keep = links > skip_outer ? links - skip_outer : 0;
  std::vector<StyleEntry> out;
  const StyleCascade* link = &chain;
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
