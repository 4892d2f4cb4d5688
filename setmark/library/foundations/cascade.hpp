// The style cascade: the chain of style lists in force at a place, innermost first,
// and the lookups of element fields through it.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "library/foundations/styles.hpp"
#include "utils/hash_cell.hpp"

namespace setmark {

// One link: a borrowed style list and the next outer link. Owns nothing. `fields` holds
// at least the field bits of the link's properties; lookups skip a link without the bit.
// A link is not changed while links inside it live; `hash` keeps its chain's hash once
// asked for (`style_cascade_hash`), and a copy, having the same list and outer link, keeps it.
struct StyleCascade {
  const StyleEntry* entries = nullptr;
  std::size_t count = 0;
  const StyleCascade* outer = nullptr;
  std::uint64_t fields = ~std::uint64_t(0);
  mutable HashCell hash{};
};

// The innermost link: its entry count, each entry's cached hash (computed on first use),
// then whether an outer link follows, and that link's chain by its `style_cascade_hash`. So
// the deep chains of nested content hash each outer link once, not at every key made inside it.
void hash_style_cascade(const StyleCascade& chain, Hasher128& h);
// The digest of `hash_style_cascade` over the chain alone, kept in its link.
u128 style_cascade_hash(const StyleCascade& chain);
// The links digested so far by `style_cascade_hash`: the outer links of the chains hashed.
std::uint64_t style_cascade_links_hashed();

// The chain with `list` inside `outer`; an empty list adds no link.
StyleCascade style_cascade_extend(const StyleCascade& outer, const Styles& list);
// A link of every entry of `list` inside `outer` (none for an outermost link), even when empty.
inline StyleCascade style_cascade_link(const Styles& list, const StyleCascade* outer) {
  auto e = styles_entries(list);
  return StyleCascade{e.data(), e.size(), outer, styles_field_mask(list), {}};
}
inline StyleCascade style_cascade_root(const Styles& list) { return style_cascade_link(list, nullptr); }
// One list holding a clone of every entry, outermost first.
Styles flatten_style_cascade(const StyleCascade& chain);

// The matching property whose value had another type than the field's: fatal.
[[noreturn]] void style_type_mismatch(const StyleProperty& p);

// Walks the matching values: the own value first, then every matching property,
// innermost first; each stored value is checked against T.
template <class T>
class StyleFoldIter {
 public:
  StyleFoldIter(const StyleCascade& chain, const ElementRecord& element, std::uint8_t field,
                const T* own)
      : link_(&chain), pos_(chain.count), element_(&element), field_(field),
        bit_(style_field_bit(&element, field)), own_(own) {}
  const T* next() {
    if (own_) return std::exchange(own_, nullptr);
    while (link_) {
      if (link_->fields & bit_)
        while (pos_ > 0) {
          const StyleEntry& e = link_->entries[--pos_];
          const StyleProperty* p = e.property();
          if (!p || p->element != element_ || p->field != field_) continue;
          if (const T* v = p->value.get_as<T>()) return v;
          style_type_mismatch(*p);
        }
      link_ = link_->outer;
      pos_ = link_ ? link_->count : 0;
    }
    return nullptr;
  }

 private:
  const StyleCascade* link_;
  std::size_t pos_;
  const ElementRecord* element_;
  std::uint8_t field_;
  std::uint64_t bit_;
  const T* own_;
};

// The innermost set value of a field, or nothing.
template <class T>
const T* style_find(const StyleCascade& chain, const ElementRecord& element, std::uint8_t field) {
  return StyleFoldIter<T>(chain, element, field, nullptr).next();
}

// By value: the own value, else the innermost set value, else a fresh default.
template <class T, class D>
T style_get(const StyleCascade& chain, const ElementRecord& element, std::uint8_t field,
            const std::optional<T>& own, D&& make_default) {
  if (own) return *own;
  if (const T* v = style_find<T>(chain, element, field)) return *v;
  return make_default();
}

// The process-wide default of a by-reference lookup, built once on first need.
template <class T>
class DefaultSlot {
 public:
  using Init = T (*)();
  constexpr explicit DefaultSlot(Init init) noexcept : init_(init) {}
  const T& get() const {
    if (const T* v = value_.load(std::memory_order_acquire)) return *v;
    std::call_once(once_, [this] { value_.store(new T(init_()), std::memory_order_release); });
    return *value_.load(std::memory_order_acquire);
  }

 private:
  Init init_;
  mutable std::once_flag once_;
  mutable std::atomic<const T*> value_{nullptr};
};

// By reference: borrowed from the own value, the matching property or the default slot.
template <class T>
const T& cascade_lookup(const StyleCascade& chain, const ElementRecord& element,
                        std::uint8_t field, const std::optional<T>& own,
                        const DefaultSlot<T>& dflt) {
  if (own) return *own;
  if (const T* v = style_find<T>(chain, element, field)) return *v;
  return dflt.get();
}

}  // namespace setmark
