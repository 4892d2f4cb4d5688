// Locations of elements and the locator that derives them during layout.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <variant>

#include "utils/siphash.hpp"

namespace setmark {

// The stable identity of a located element.
struct Location {
  u128 hash = 0;
  friend bool operator==(const Location&, const Location&) = default;
};

// The parent link of a locator: resolves once, either to a 128-bit value or to a
// measuring state with its anchor location.
class LocatorLink {
 public:
  struct Measure {
    Location anchor;
  };
  using Resolved = std::variant<u128, Measure>;
  using Resolver = Resolved (*)(const void* data);

  // A link that resolves to a fixed value or measures around an anchor.
  static std::shared_ptr<const LocatorLink> fixed(u128 value);
  static std::shared_ptr<const LocatorLink> measuring(Location anchor);
  // A link whose value is computed on first use from `data`.
  LocatorLink(Resolver resolve, std::shared_ptr<const void> data)
      : resolve_(resolve), data_(std::move(data)) {}

  const Resolved& resolve() const;

 private:
  Resolver resolve_;
  std::shared_ptr<const void> data_;
  mutable std::once_flag once_;
  mutable Resolved value_;
};

struct Locator {
  u128 local = 0;
  std::shared_ptr<const LocatorLink> link;
};

// What a locator stands for in a memo key.
using LocatorKey = std::variant<u128, LocatorLink::Measure>;
LocatorKey locator_resolve(const Locator& loc);

class TrackedIntrospector;

// A locator split for laying out several children: counts repeated keys.
class SplitLocator {
 public:
  explicit SplitLocator(const Locator& loc) : local_(loc.local), link_(loc.link) {}
  // The child locator for an element keyed by `key`; repeated keys count up.
  Locator next_key(u128 key);
  // Variants used by grid resolution: a 64-bit key word, or no data at all.
  Locator next_word(std::uint64_t word);
  Locator next_unkeyed();
  // The location of the next element with this key (see locator.cpp).
  Location next_location(TrackedIntrospector* introspector, u128 key);

  u128 local() const { return local_; }

 private:
  u128 derive(u128 key);

  struct KeyHash {
    std::size_t operator()(u128 k) const { return std::size_t(std::uint64_t(k) ^ std::uint64_t(k >> 64) * 0x9e3779b97f4a7c15ull); }
  };
  std::unordered_map<u128, std::uint64_t, KeyHash> counts_;
  u128 local_;
  std::shared_ptr<const LocatorLink> link_;
};

inline SplitLocator locator_new(const Locator& loc) { return SplitLocator(loc); }

// SipHash-128 of 40 bytes: key, count (little-endian) and local key.
u128 hash_key_index_copy(u128 key, std::uint64_t count, u128 local);

}  // namespace setmark
