// The 128-bit hash of values: SipHash-1-3 over each kind's fixed feed.
#pragma once
#include "library/foundations/value.hpp"
#include "utils/siphash.hpp"

namespace setmark {

// Feeds a value: its kind index, then its payload.
void hash_script_value(const ScriptValue& v, Hasher128& h);
// The same stream through an abstract hasher.
void hash_script_value_dyn(const ScriptValue& v, HasherOps& h);
// Feeds an arguments value without its kind index (pre-applied arguments).
void hash_arguments(const Arguments& args, HasherOps& h);
// The digest of a value on a fresh hasher.
u128 script_value_hash(const ScriptValue& v);
// Equality of byte buffers by their cached content hashes.
inline bool eq_by_cached_hash(const Bytes& a, const Bytes& b) {
  return a.content_hash() == b.content_hash();
}
// A date as year * 1024 + leap * 512 + ordinal; a time as h << 48 | m << 40 | s << 32 | ns.
std::int32_t packed_date(const CalendarDate& d);
std::uint64_t packed_time(const TimeOfDay& t);

}  // namespace setmark
