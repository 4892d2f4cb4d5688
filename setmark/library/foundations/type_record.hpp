// TypeRecord: the static description of a language type; its address is the type's
// identity. Constructors and scopes are added by the function and scope library.
#pragma once
#include <span>
#include <string_view>

#include "library/foundations/value.hpp"

namespace setmark {

struct Scope;

struct TypeRecord {
  std::string_view name;
  std::string_view long_name;
  std::string_view title;
  std::string_view docs;
  std::span<const std::string_view> keywords;
  // Built once, lazily, by the function library; null until it is there.
  const NativeFunctionRecord* (*constructor)() = nullptr;
  const Scope* (*scope)() = nullptr;
};

// The fixed record of kinds 0 to 28.
const TypeRecord& kind_type_record(ValueKind kind);
// The type of a value; a dynamic value answers through its operations.
const TypeRecord& value_kind_type_record(const ScriptValue& v);
inline std::string_view value_type_long_name(const ScriptValue& v) {
  return value_kind_type_record(v).long_name;
}

// The types whose values are dynamic payloads of later libraries. Their records live
// here so that every library names the same record; the owning library supplies the
// scope and the constructor.
enum class LibraryType : std::uint8_t { Selector = 0, Direction, Alignment, Stroke, Location, Counter, State };
inline constexpr std::size_t kLibraryTypeCount = 7;
const TypeRecord& library_type_record(LibraryType type);
// Installed once at start by the owning library; either may be null.
void set_library_type_parts(LibraryType type, const Scope* (*scope)(),
                            const NativeFunctionRecord* (*constructor)());

}  // namespace setmark
