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

}  // namespace setmark
