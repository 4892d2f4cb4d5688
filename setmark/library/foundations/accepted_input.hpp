// What a parameter or cast accepts, and the message of a failed cast.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/type_record.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

struct AcceptedInput {
  enum class Kind : std::uint8_t { Any, Value, Type, Union };
  Kind kind = Kind::Any;
  ScriptValue value;          // Value
  std::string_view docs;      // Value
  const TypeRecord* type = nullptr;  // Type
  std::vector<AcceptedInput> items;  // Union, never nested

  static AcceptedInput any() { return {}; }
  static AcceptedInput of_value(ScriptValue v, std::string_view docs) {
    AcceptedInput a;
    a.kind = Kind::Value;
    a.value = std::move(v);
    a.docs = docs;
    return a;
  }
  static AcceptedInput of_type(const TypeRecord& t) {
    AcceptedInput a;
    a.kind = Kind::Type;
    a.type = &t;
    return a;
  }
  static AcceptedInput of_kind(ValueKind k) { return of_type(kind_type_record(k)); }
};

// Shorthands of the parameter tables: the values of one kind, of one library type, or
// the one string `text`.
inline AcceptedInput accepted_kind(ValueKind kind) { return AcceptedInput::of_kind(kind); }
inline AcceptedInput accepted_library_type(LibraryType type) {
  return AcceptedInput::of_type(library_type_record(type));
}
inline AcceptedInput accepted_name(std::string_view text, std::string_view docs) {
  return AcceptedInput::of_value(str_value_from_text(text), docs);
}

bool accepted_input_eq(const AcceptedInput& a, const AcceptedInput& b);
// Always a union; items of union operands are spliced in without duplicates.
AcceptedInput join_accepted_inputs(AcceptedInput left, AcceptedInput right);
// Folds the join over the parts from left to right.
AcceptedInput accepted_union(std::initializer_list<AcceptedInput> parts);

// The texts of the "expected" list, in walking order, and whether a listed value has
// the type of the value found.
struct ExpectedParts {
  std::vector<std::string> parts;
  const ScriptValue* found = nullptr;
  bool matching = false;
};
void collect_expected_parts(const AcceptedInput& accepted, ExpectedParts& out);
// "expected A, B, or C, found T" with at most one hint (decimal for float, string for
// label, integer for length); the found part and the hint are left out when a listed
// value has the found value's type.
HintedMessage cast_mismatch_error(const AcceptedInput& accepted, const ScriptValue& found);

// A failed cast: the mismatch message of what `accepted` (or the union of the parts)
// takes, for the value found.
inline std::unexpected<HintedMessage> cast_mismatch_of(const AcceptedInput& accepted, const ScriptValue& found) {
  return std::unexpected(cast_mismatch_error(accepted, found));
}
inline std::unexpected<HintedMessage> cast_mismatch(std::initializer_list<AcceptedInput> parts,
                                                    const ScriptValue& found) {
  return cast_mismatch_of(accepted_union(parts), found);
}

}  // namespace setmark
