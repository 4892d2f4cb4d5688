/*
 * Turns the children drawn under one parent into locators and element locations. Each draw goes
 * through derive, which hashes the key, the number of earlier draws of that key, and the parent's
 * local key. Locators and locations therefore use up the same counts, and the order of calls
 * decides the results. For a location, the parent's link then decides whether the derived key is
 * used as is, looked up near a measuring anchor, or hashed with the link's resolved key.
 */
#include "library/introspection/split_locator.hpp"

#include "library/introspection/tracked.hpp"
#include "utils/memo_notes.hpp"

namespace setmark {

// A key and a counter hashed into one key.
u128 hash_key_index(u128 key, std::uint64_t index) {
  Hasher128 h;
  h.write_u128(key);
  h.write_u64(index);
  return h.finish();
}

u128 hash_key_index_copy(u128 key, std::uint64_t count, u128 local) {
  Hasher128 h;
  h.write_u128(key);
  h.write_u64(count);
  h.write_u128(local);
  return h.finish();
}

u128 SplitLocator::derive(u128 key) {
  if (!has_first_) {
    has_first_ = true;
    first_key_ = key;
  }
  if (key != first_key_ && !counts_) counts_ = std::make_unique<Counts>();
  // A reference, so the new count is stored in place. A key new to the map starts at 0: drawing 7,
  // 7, 8 hashes the counts 0, 1, 0.
  std::uint64_t& n = key == first_key_ ? first_count_ : (*counts_)[key];
  std::uint64_t current = n;
  n = current + 1;
  return hash_key_index_copy(key, current, local_);
}

std::size_t SplitLocator::counts_bytes() const {
  // Each node holds a key, a count, a next pointer and a cached hash; a single bucket lives
  // inside the map itself.
  if (!counts_) return 0;
  const std::size_t buckets = counts_->bucket_count() > 1 ? counts_->bucket_count() * sizeof(void*) : 0;
  return sizeof(Counts) + buckets + counts_->size() * (sizeof(u128) + 2 * sizeof(std::uint64_t) + sizeof(void*));
}

SplitLocator::SplitLocator(const SplitLocator& o)
    : first_key_(o.first_key_),
      first_count_(o.first_count_),
      has_first_(o.has_first_),
      counts_(o.counts_ ? std::make_unique<Counts>(*o.counts_) : nullptr),
      local_(o.local_),
      link_(o.link_) {}

SplitLocator& SplitLocator::operator=(const SplitLocator& o) {
  // Copies first and then move-assigns the temporary, so the map of counts is cloned and not
  // shared.
  if (this != &o) *this = SplitLocator(o);
  return *this;
}

Locator SplitLocator::next_key(u128 key) { return Locator{derive(key), link_}; }

Locator SplitLocator::next_word(std::uint64_t word) {
  Hasher128 h;
  h.write_u64(word);
  return next_key(h.finish());
}

Locator SplitLocator::next_unkeyed() { return next_key(Hasher128().finish()); }

Location SplitLocator::next_location(TrackedIntrospector* introspector, u128 key) {
  memo_note(MemoNote::DrawsLocation);
  // Derived before the link is looked at, so the count advances on every path below.
  u128 derived = derive(key);
  if (!link_) return Location{derived};
  const auto& r = link_->resolve();
  if (auto m = std::get_if<LocatorLink::Measure>(&r)) {
    if (!introspector) return m->anchor;
    auto found = introspector->keyed_location(derived, m->anchor);
    return found ? *found : m->anchor;
  }
  return Location{locator_hash_pair(derived, std::get<u128>(r))};
}

}  // namespace setmark
