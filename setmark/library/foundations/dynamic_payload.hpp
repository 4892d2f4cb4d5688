// The payload of a dynamic value of one library type, found by its type identity.
#pragma once
#include "library/foundations/value.hpp"

namespace setmark {

template <class P>
const P* dynamic_payload_of(const ScriptValue& v, u128 identity) {
  auto d = v.get_if<DynamicValue>();
  if (!d || !d->payload || d->payload->type_identity() != identity) return nullptr;
  return static_cast<const P*>(d->payload.get());
}

}  // namespace setmark
