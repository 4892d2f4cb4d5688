// The operators of the language on values: arithmetic, logic, equality, ordering,
// containment and joining. Operands are taken by value; failures are messages.
#pragma once
#include <compare>
#include <expected>

#include "library/foundations/value.hpp"

namespace setmark {

// Type identities of the library types that the operators look for.
inline constexpr u128 kAlignmentTypeIdentity =
    (u128(0x616c69676e6d656eull) << 64) | 0x7400000000000001ull;
inline constexpr u128 kRegexTypeIdentity =
    (u128(0x7265676578000000ull) << 64) | 0x0000000000000002ull;

// Operations on kinds whose library sits above this one; the owning parts install them.
struct ValueHooks {
  ScriptValue (*content_from_text)(Str text) = nullptr;
  ScriptValue (*content_from_symbol)(char32_t c) = nullptr;
  ScriptValue (*content_join)(ScriptValue a, ScriptValue b) = nullptr;
  ScriptValue (*content_repeat)(ScriptValue c, std::uint64_t n) = nullptr;
  bool (*content_equal)(const Content& a, const Content& b) = nullptr;
  bool (*function_equal)(const Function& a, const Function& b) = nullptr;
  // A stroke of a paint (colour, gradient or tiling) and a thickness.
  ScriptValue (*stroke_from)(ScriptValue paint, Length thickness) = nullptr;
  ValueResult (*alignment_add)(ScriptValue a, ScriptValue b) = nullptr;
  // The feed of a gradient, tiling, content, styles, function or module value after its
  // kind index (spans included).
  void (*hash_foreign)(const ScriptValue& v, HasherOps& h) = nullptr;
  // Content as data: "func", the element's fields, then "label" when labelled.
  Dictionary (*content_as_map)(const Content& c) = nullptr;
  // The debug text of a color, gradient, tiling, content, styles, function or module.
  std::string (*debug_foreign)(const ScriptValue& v) = nullptr;
};
ValueHooks& value_hooks();

// The operations of a value kind whose library sits above this one (colours and
// gradients, from the drawing library's install).
struct KindHooks {
  bool (*equal)(const ScriptValue& a, const ScriptValue& b) = nullptr;  // both of the kind
  void (*hash)(const ScriptValue& v, HasherOps& h) = nullptr;          // after the kind index
  std::string (*repr)(const ScriptValue& v) = nullptr;
  std::string (*debug)(const ScriptValue& v) = nullptr;
};
KindHooks& kind_hooks(ValueKind kind);
// The installed hooks of a kind; none installed is a broken invariant.
const KindHooks& installed_kind_hooks(ValueKind kind);

ValueResult pos_value(ScriptValue v);
ValueResult neg_value(ScriptValue v);
ValueResult add_values(ScriptValue a, ScriptValue b, DeprecationSink& sink);
ValueResult sub_values(ScriptValue a, ScriptValue b);
ValueResult mul_values(ScriptValue a, ScriptValue b);
ValueResult div_values(ScriptValue a, ScriptValue b);

ValueResult not_value(ScriptValue v);
ValueResult and_values(ScriptValue a, ScriptValue b);
ValueResult or_values(ScriptValue a, ScriptValue b);
ValueResult eq_values_to_value(ScriptValue a, ScriptValue b, DeprecationSink& sink);
ValueResult neq_values_to_value(ScriptValue a, ScriptValue b, DeprecationSink& sink);
ValueResult lt_values(ScriptValue a, ScriptValue b);
ValueResult le_values(ScriptValue a, ScriptValue b);
ValueResult gt_values(ScriptValue a, ScriptValue b);
ValueResult ge_values(ScriptValue a, ScriptValue b);

// Structural equality; never fails. A gradient equals nothing, not even itself.
bool values_equal(const ScriptValue& a, const ScriptValue& b, DeprecationSink& sink);
// Equality of stored paints and fields: as `values_equal`, except that two gradients are
// equal when they share their record or their fields are equal.
bool stored_values_equal(const ScriptValue& a, const ScriptValue& b);
// Ordering, failing for values without one.
std::expected<std::strong_ordering, HintedMessage> compare_values(const ScriptValue& a,
                                                                  const ScriptValue& b);

enum class Containment { Contained, NotContained, NotApplicable };
Containment contains_value(const ScriptValue& item, const ScriptValue& container,
                           DeprecationSink& sink);
ValueResult in_values(ScriptValue item, ScriptValue container, DeprecationSink& sink);
ValueResult not_in_values(ScriptValue item, ScriptValue container, DeprecationSink& sink);
ValueResult join_values(ScriptValue a, ScriptValue b, DeprecationSink& sink);

// The 35 words whose comparison with a type is deprecated.
bool is_deprecated_type_comparison_text(std::string_view text);

}  // namespace setmark
