#include "library/foundations/locator.hpp"

#include "library/foundations/tracked.hpp"

namespace setmark {

namespace {

LocatorLink::Resolved resolve_fixed(const void* data) { return *static_cast<const u128*>(data); }
LocatorLink::Resolved resolve_measure(const void* data) {
  return LocatorLink::Measure{*static_cast<const Location*>(data)};
}

u128 hash_pair(u128 a, u128 b) {
  Hasher128 h;
  h.write_u128(a);
  h.write_u128(b);
  return h.finish();
}

}  // namespace

std::shared_ptr<const LocatorLink> LocatorLink::fixed(u128 value) {
  return std::make_shared<const LocatorLink>(&resolve_fixed, std::make_shared<const u128>(value));
}

std::shared_ptr<const LocatorLink> LocatorLink::measuring(Location anchor) {
  return std::make_shared<const LocatorLink>(&resolve_measure, std::make_shared<const Location>(anchor));
}

const LocatorLink::Resolved& LocatorLink::resolve() const {
  std::call_once(once_, [this] { value_ = resolve_(data_.get()); });
  return value_;
}

LocatorKey locator_resolve(const Locator& loc) {
  if (!loc.link) return loc.local;
  const auto& r = loc.link->resolve();
  if (auto m = std::get_if<LocatorLink::Measure>(&r)) return *m;
  return hash_pair(loc.local, std::get<u128>(r));
}

u128 hash_key_index_copy(u128 key, std::uint64_t count, u128 local) {
  Hasher128 h;
  h.write_u128(key);
  h.write_u64(count);
  h.write_u128(local);
  return h.finish();
}

u128 SplitLocator::derive(u128 key) {
  std::uint64_t& n = counts_[key];
  std::uint64_t current = n;
  n = current + 1;
  return hash_key_index_copy(key, current, local_);
}

Locator SplitLocator::next_key(u128 key) { return Locator{derive(key), link_}; }

Locator SplitLocator::next_word(std::uint64_t word) {
  Hasher128 h;
  h.write_u64(word);
  return next_key(h.finish());
}

Locator SplitLocator::next_unkeyed() { return next_key(Hasher128().finish()); }

Location SplitLocator::next_location(TrackedIntrospector* introspector, u128 key) {
  u128 derived = derive(key);
  if (!link_) return Location{derived};
  const auto& r = link_->resolve();
  if (auto m = std::get_if<LocatorLink::Measure>(&r)) {
    if (!introspector) return m->anchor;
    auto found = introspector->keyed_location(derived, m->anchor);
    return found ? *found : m->anchor;
  }
  return Location{hash_pair(derived, std::get<u128>(r))};
}

}  // namespace setmark
