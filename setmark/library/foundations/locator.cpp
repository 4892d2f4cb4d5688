/*
 * Turns a locator into its memo key. The link, if there is one, runs its resolver on first use and
 * keeps the result, which decides between a hash and a measuring anchor.
 */
#include "library/foundations/locator.hpp"

namespace setmark {

namespace {

LocatorLink::Resolved resolve_fixed(const void* data) { return *static_cast<const u128*>(data); }
LocatorLink::Resolved resolve_measure(const void* data) {
  return LocatorLink::Measure{*static_cast<const Location*>(data)};
}

}  // namespace

u128 locator_hash_pair(u128 a, u128 b) {
  Hasher128 h;
  h.write_u128(a);
  h.write_u128(b);
  return h.finish();
}

std::shared_ptr<const LocatorLink> LocatorLink::fixed(u128 value) {
  return std::make_shared<const LocatorLink>(&resolve_fixed, std::make_shared<const u128>(value));
}

std::shared_ptr<const LocatorLink> LocatorLink::measuring(Location anchor) {
  return std::make_shared<const LocatorLink>(&resolve_measure, std::make_shared<const Location>(anchor));
}

const LocatorLink::Resolved& LocatorLink::resolve() const {
  // Concurrent first callers wait for one run; if the resolver throws, the next call runs it
  // again.
  std::call_once(once_, [this] { value_ = resolve_(data_.get()); });
  return value_;
}

LocatorKey locator_resolve(const Locator& loc) {
  if (!loc.link) return loc.local;
  const auto& r = loc.link->resolve();
  // While measuring, the anchor alone is the key: locators that differ only in `local` share it.
  if (auto m = std::get_if<LocatorLink::Measure>(&r)) return *m;
  return locator_hash_pair(loc.local, std::get<u128>(r));
}

}  // namespace setmark
