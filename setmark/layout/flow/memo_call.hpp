// The memo keys of layout: regions fed into a memo key, and the locator's resolution that a
// layout which drew a location from it keeps as a question (`memo_call_located`); the
// memoised calls themselves are `realize/memo_call.hpp`'s.
#pragma once
#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "library/layout/memo_keys.hpp"
#include "library/layout/regions.hpp"
#include "realize/memo_call.hpp"

namespace setmark::flow {

void feed_regions(Hasher128& h, const RegionSequence& r);
void feed_region(Hasher128& h, const LayoutRegion& r);
using setmark::feed_locator;
using setmark::locator_keys;
// The key of `base` followed by the regions.
LocatorKeys with_regions(LocatorKeys base, const RegionSequence& regions);

// The region sequences one element was laid out over, most recently used last. A block
// broken over pages of differing heights is laid out again over each longer sequence, and
// every layout holds the whole block: a cache keeps only the last `limit` of them. An element
// that asks again for a sequence it dropped (a cell measured and laid out over the regions of
// each try of a page, coming back to earlier ones) keeps one more each time, up to `most`.
// It holds no results, and an eviction pass forgets it (the cache ages its entries itself).
class RegionVariants final : public MemoCacheBase {
 public:
  explicit RegionVariants(std::size_t limit, std::size_t most = 0) : limit_(limit), most_(std::max(limit, most)) {}
  // Notes that `element` was laid out under `key`; gives the key that falls out, if any.
  std::optional<u128> use(u128 element, u128 key);
  void evict(std::size_t) override;
  std::size_t size() const override { return 0; }
  // The keys noted for `element`.
  std::size_t count(u128 element) const;

 private:
  struct Used {
    std::vector<u128> keys;
    std::vector<u128> dropped;  // the latest dropped, as many as may be kept
    std::size_t limit = 0;
  };
  std::size_t limit_;
  std::size_t most_;
  mutable std::mutex lock_;
  std::unordered_map<u128, Used, U128Hash> used_;
};

// `memo_call_located` through `cache` under `key`, keeping at most the variants' limit of keys
// of one element in the cache.
template <class R, class Body>
R memo_call_bounded(LayoutMemoCache<R>& cache, RegionVariants& variants, EngineContext& engine, LocatorKeys element,
                    LocatorKeys key, Body&& body) {
  R result = memo_call_located(cache, engine, key, std::forward<Body>(body));
  if (auto dropped = variants.use(element.free, key.free)) cache.erase(*dropped);
  return result;
}

}  // namespace setmark::flow
