/*
 * Hashes locators and page numberings for memo keys. locator_keys keeps the hash of the caller's
 * other inputs and the locator's resolution as two separate values, the second computed by
 * feed_locator into a fresh hasher.
 */
#include "library/layout/memo_keys.hpp"

#include "library/foundations/styles.hpp"

namespace setmark {

void feed_locator(Hasher128& h, const Locator& loc) {
  h.write_u128(loc.local);
  h.write_presence(loc.link != nullptr);
  if (!loc.link) return;
  LocatorKey k = locator_resolve(loc);
  if (const u128* v = std::get_if<u128>(&k)) {
    // The tag byte keeps a resolved value apart from a measurement anchor with the same 128 bits.
    h.write_u8(0);
    h.write_u128(*v);
  } else {
    h.write_u8(1);
    h.write_u128(std::get<LocatorLink::Measure>(k).anchor.hash);
  }
}

u128 locator_resolution(const Locator& loc) {
  Hasher128 resolved;
  feed_locator(resolved, loc);
  return resolved.finish();
}

LocatorKeys locator_keys(const Hasher128& h, const Locator& loc) {
  return {h.finish(), locator_resolution(loc)};
}

u128 page_numbering_result_hash(const std::optional<PageNumbering>& numbering) {
  Hasher128 h;
  h.write_presence(numbering.has_value());
  if (!numbering) return h.finish();
  h.write_kind(std::int64_t(numbering->index()));
  if (const Function* f = std::get_if<Function>(&*numbering)) {
    Hasher128Ops ops(h);
    hash_function_value(*f, ops);
    return h.finish();
  }
  const NumberingPattern& p = std::get<NumberingPattern>(*numbering);
  // The count marks where the pieces end and the suffix begins; null pieces hash like an empty
  // list.
  h.write_length_prefix(p.pieces ? p.pieces->size() : 0);
  if (p.pieces)
    for (const auto& [text, kind] : *p.pieces) {
      h.write_str(text);
      h.write_u64(std::uint64_t(kind));
    }
  h.write_str(p.suffix);
  h.write_u8(p.trimmed ? 1 : 0);
  return h.finish();
}

}  // namespace setmark
