// Capabilities of element kinds. A kind's record answers a capability's 128-bit
// identity with the capability's table of operations (a marker capability has none),
// or null when the kind lacks it.
#pragma once
#include "library/foundations/content.hpp"
#include "library/foundations/function_record.hpp"
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/context.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// Elements that get a location and can be found by queries.
inline constexpr u128 kLocatableCapability = (u128(0x6c6f63617461626cull) << 64) | 0x65;
// Locatable elements that queries never find (an element selector of them is refused).
inline constexpr u128 kQueryExcludedCapability = (u128(0x7175657279ull) << 64) | 0x6578636cull;
// Elements whose show step turns them into other content.

// The non-queryable capability of the element tables (place) is the query exclusion above.
inline constexpr u128 kNonQueryableCapability = kQueryExcludedCapability;
// Elements a label written after them passes over (spaces, paragraph breaks, tags).
inline constexpr u128 kLabelSkipCapability = (u128(0x6c6162656c736b70ull) << 64) | 0x02;
// Math elements: one met outside an equation is wrapped into an inline equation.
inline constexpr u128 kMathCapability = (u128(0x6d617468656c656dull) << 64) | 0x03;
// Elements that give a figure of automatic kind its kind (raw, image, table).
inline constexpr u128 kFigureKindCapability = (u128(0x6669676b696e6421ull) << 64) | 0x04;
// Routine capabilities; their tables come from the libraries that own the routines.
inline constexpr u128 kDefaultStylesCapability = (u128(0x6465667374796c65ull) << 64) | 0x05;
inline constexpr u128 kSynthesizeCapability = (u128(0x73796e7468657369ull) << 64) | 0x06;
inline constexpr u128 kPlainTextCapability = (u128(0x706c61696e746578ull) << 64) | 0x07;
inline constexpr u128 kCountCapability = (u128(0x636f756e74696e67ull) << 64) | 0x08;
inline constexpr u128 kReferenceCapability = (u128(0x7265666572656e63ull) << 64) | 0x09;
inline constexpr u128 kOutlineCapability = (u128(0x6f75746c696e6521ull) << 64) | 0x0a;

struct LocatableCapability {};
struct NonQueryableCapability {};
struct LabelSkipCapability {};
struct MathCapability {};
struct FigureKindCapability {};
struct DefaultStylesCapability {
  Styles (*styles)(const Content& element, const StyleCascade& styles);
};
// Fills the element's synthesized fields; warnings go to `warnings`.
struct SynthesizeCapability {
  Result<void> (*synthesize)(Content& element, EngineContext& engine, const StyleCascade& styles,
                             std::vector<SourceDiagnostic>& warnings);
};
struct PlainTextCapability {
  void (*plain_text)(const Content& element, std::string& out);
};

// The capabilities of the catalogued element kinds: the marker capabilities each kind has,
// and the routine tables that libraries register (before the first lookup).
const void* catalogued_capability(std::string_view owner, std::string_view name, u128 id);
// Changes whenever a capability is registered, so that answers kept by callers can be checked.
std::uint64_t capability_generation();
void register_capability(std::string_view owner, std::string_view name, u128 id, const void* table);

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
