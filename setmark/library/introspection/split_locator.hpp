// Locators for the children laid out under one parent: each child's own locator, and the
// location of a keyed element asked of the introspector.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "library/foundations/locator.hpp"

namespace setmark {

class TrackedIntrospector;

// Hands out the children's locators; a key met again gets the next count.
class SplitLocator {
 public:
  explicit SplitLocator(const Locator& loc) : local_(loc.local), link_(loc.link) {}
  SplitLocator(const SplitLocator& o);
  SplitLocator& operator=(const SplitLocator& o);
  SplitLocator(SplitLocator&&) noexcept = default;
  SplitLocator& operator=(SplitLocator&&) noexcept = default;
  // The child locator for an element keyed by `key`; repeated keys count up.
  Locator next_key(u128 key);
  // For children keyed by one 64-bit word (a grid's cells), and for children with no key.
  Locator next_word(std::uint64_t word);
  Locator next_unkeyed();
  // The location of the next element with this key (see locator.cpp); notes
  // `MemoNote::DrawsLocation` for the memoised layout around.
  Location next_location(TrackedIntrospector* introspector, u128 key);

  u128 local() const { return local_; }
  // Heap bytes held by the counts of the other keys.
  std::size_t counts_bytes() const;

 private:
  u128 derive(u128 key);

  struct KeyHash {
    std::size_t operator()(u128 k) const { return std::size_t(std::uint64_t(k) ^ std::uint64_t(k >> 64) * 0x9e3779b97f4a7c15ull); }
  };
  // The first key's count is held inline: most locators count a single key, and a hash map
  // would allocate a node and buckets for it.
  u128 first_key_ = 0;
  std::uint64_t first_count_ = 0;
  bool has_first_ = false;
  using Counts = std::unordered_map<u128, std::uint64_t, KeyHash>;
  std::unique_ptr<Counts> counts_;  // the other keys, once there are any
  u128 local_;
  std::shared_ptr<const LocatorLink> link_;
};

inline SplitLocator locator_new(const Locator& loc) { return SplitLocator(loc); }

// A key made from another key and a counter (a note line takes its number's this way).
u128 hash_key_index(u128 key, std::uint64_t index);

// A child's local key: its key, the key's count and the parent's local key, hashed together.
u128 hash_key_index_copy(u128 key, std::uint64_t count, u128 local);

}  // namespace setmark
