// Capabilities of element kinds. A kind's record answers a capability's 128-bit
// identity with the capability's table of operations (a marker capability has none),
// or null when the kind lacks it.
#pragma once
#include "library/foundations/content.hpp"
#include "library/foundations/function_record.hpp"

namespace setmark {

// Elements that get a location and can be found by queries.
inline constexpr u128 kLocatableCapability = (u128(0x6c6f63617461626cull) << 64) | 0x65;
// Elements whose show step turns them into other content.
inline constexpr u128 kShowCapability = (u128(0x73686f77ull) << 64) | 0x73686f77ull;

struct LocatableCapability {};
struct ShowCapability {
  Content (*show)(const Content& element);
};

// The capability table of a content's kind, or null.
inline const void* content_capability(const Content& c, u128 id) {
  const ElementRecord* r = c.ops->element_data();
  return r && r->capability ? r->capability(id) : nullptr;
}
template <class T>
const T* content_capability_as(const Content& c, u128 id) {
  return static_cast<const T*>(content_capability(c, id));
}

}  // namespace setmark
