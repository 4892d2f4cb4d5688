// Values loaded from a data source at construction: the source as the user wrote it (a
// path or bytes) together with what was loaded from it. As an element field it reads
// back as the source; library code reaches the loaded bytes.
#pragma once
#include <optional>

#include "library/foundations/value.hpp"

namespace setmark {

inline constexpr u128 kDerivedTypeIdentity = (u128(0x64657269766564ull) << 64) | 0x0000000000000001ull;

// A dynamic value holding the pair; both parts are shared.
ScriptValue derived_value(ScriptValue source, Bytes derived);
// The source of a derived value; any other value as it is.
const ScriptValue& derived_source(const ScriptValue& v);
// The loaded bytes of a derived value, or none.
std::optional<Bytes> derived_bytes(const ScriptValue& v);

// The debug form of a value read always as a list: "OneOrMultiple(" the list ")".
std::string debug_one_or_multiple(const Array& items);

}  // namespace setmark
