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

// The hash of two keys, one after the other.
u128 locator_hash_pair(u128 a, u128 b);

}  // namespace setmark
