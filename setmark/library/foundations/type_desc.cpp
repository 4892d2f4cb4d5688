/*
 * Finds the scope and the constructor of a type from its record. Initialisers in the record come
 * first, then those stored per kind by set_kind_type_parts, and finally an empty scope or an
 * error.
 */
#include "library/foundations/type_desc.hpp"

#include <array>
#include <atomic>

#include <fmt/format.h>

namespace setmark {

namespace {

struct KindParts {
  std::atomic<const Scope* (*)()> scope{nullptr};
  std::atomic<const NativeFunctionRecord* (*)()> constructor{nullptr};
};
// A function-local static, so the table exists even if the first registration comes from another
// file's static initialiser.
std::array<KindParts, 29>& kind_parts() {
  static std::array<KindParts, 29> parts;
  return parts;
}

// The fixed record's index, when `type` is one of the 29.
std::optional<std::size_t> fixed_index(const TypeRecord& type) {
  // Works on addresses: the fixed records form one array from None to Module, so the offset equals
  // the kind's number. A copy of a record is not recognised, and library types give nothing.
  const TypeRecord* first = &kind_type_record(ValueKind::None);
  const TypeRecord* last = &kind_type_record(ValueKind::Module);
  if (&type < first || &type > last) return std::nullopt;
  return std::size_t(&type - first);
}

const Scope& empty_scope() {
  // Allocated and not freed, so references to it stay valid during program exit.
  static const Scope* s = new Scope();
  return *s;
}

}  // namespace

void set_kind_type_parts(ValueKind kind, KindTypeParts parts) {
  auto i = std::size_t(kind);
  if (i >= 29) return;
  // Release here pairs with the acquire loads below: a reader that sees the pointer also sees what
  // was written before it was stored.
  kind_parts()[i].scope.store(parts.scope, std::memory_order_release);
  kind_parts()[i].constructor.store(parts.constructor, std::memory_order_release);
}

const Scope& type_scope(const TypeRecord& type) {
  auto init = type.scope;
  if (!init)
    if (auto i = fixed_index(type)) init = kind_parts()[*i].scope.load(std::memory_order_acquire);
  // An initialiser may itself return null, as library_scope_of does before registration, so its
  // result is tested too.
  if (init)
    if (const Scope* s = init()) return *s;
  return empty_scope();
}

std::expected<Function, Str> type_constructor(const TypeRecord& type) {
  auto init = type.constructor;
  if (!init)
    if (auto i = fixed_index(type)) init = kind_parts()[*i].constructor.load(std::memory_order_acquire);
  if (init)
    if (const NativeFunctionRecord* rec = init()) return native_function(*rec);
  // `direction`, for example, has a null constructor and lies outside the fixed records, so it
  // ends here with "type direction does not have a constructor".
  return std::unexpected(Str(fmt::format("type {} does not have a constructor", type.long_name)));
}

}  // namespace setmark
