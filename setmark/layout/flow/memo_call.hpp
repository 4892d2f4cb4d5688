// The memo keys of layout: regions fed into a memo key, and the locator's resolution that a
// layout which drew a location from it keeps as a question (`memo_call_located`); the
// memoised calls themselves are `realize/memo_call.hpp`'s.
#pragma once
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "library/layout/memo_keys.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/regions.hpp"
#include "realize/memo_call.hpp"

namespace setmark::flow {

// A width; below zero, whether lines set in it may warn that they overflow it
// (`measuring_narrowest`).
void feed_width(Hasher128& h, AbsLength width);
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

// Whether the next memoised call on this thread stores its result.
inline bool memo_next_stored() { return t_memo_results_unkept == 0 && !t_memo_next_unkept; }

// Notes that `element` keeps `key` in `cache` (the call just made stored its result when
// `stored`), dropping the sequence that falls out of `variants`. A layout that is not stored
// takes no place among the element's kept sequences; one stored provisionally takes it once it
// is kept.
template <class R>
void variants_keep(LayoutMemoCache<R>& cache, RegionVariants& variants, u128 element, u128 key, bool stored) {
  auto use = [&cache, &variants, element, key] {
    if (auto dropped = variants.use(element, key)) cache.erase(*dropped);
  };
  if (stored) {
    use();
  } else if (MemoProvisional* provisional = t_memo_last_provisional ? MemoProvisional::current() : nullptr) {
    provisional->add(false, [use](bool keep) {
      if (keep) use();
    });
  }
}

// `memo_call_located` through `cache` under `key`, keeping at most the variants' limit of keys
// of one element in the cache.
template <class R, class Body>
R memo_call_bounded(LayoutMemoCache<R>& cache, RegionVariants& variants, EngineContext& engine, LocatorKeys element,
                    LocatorKeys key, Body&& body) {
  const bool stored = memo_next_stored();
  R result = memo_call_located(cache, engine, key, std::forward<Body>(body));
  variants_keep(cache, variants, element.free, key.free, stored);
  return result;
}

// Layouts kept under the first regions they read (a grid cell's measurement, a breakable
// block laid out whole in a cell or list item). Such a layout is made again over the regions of
// each try of a page, where only the heights further on differ; one that ends within its first
// n regions depends on those after them only through their being there and the height they
// repeat (which the first region's key holds), unless it read their heights
// (`memo_note_reads_later_regions`). One that read the regions right after those it filled (a
// line kept with the next ones) or the tallest of those after them (a grid's) is kept under the
// regions it read, with that tallest height. The counts kept under one first region tell the
// keys a lookup tries: bit m (1 to 63) of `plain` for a layout kept under its first m regions,
// of `tallest` for one kept under them and the tallest after them; bit 0 of `plain` for one
// that could not be kept so (an error, a read of later regions it cannot tell, too many regions).
struct FirstRegionCounts {
  std::atomic<std::uint64_t> plain{0};
  std::atomic<std::uint64_t> tallest{0};
};
inline constexpr std::uint64_t kFirstRegionsNotKept = 1;
inline constexpr std::size_t kMostFirstRegions = 63;

// `h` (what the layout reads beside its regions) with the first region of `regions`, its full
// height, expansion and the height the regions repeat.
u128 first_region_key(Hasher128 h, const RegionSequence& regions);

// The counts of each first region key, aged like the entries they lead to; they hold no
// results, and looking them up is neither a hit nor a miss of the memo.
class FirstRegionCountsCache final : public MemoCacheBase {
 public:
  // The counts kept under `first`, made on first use.
  std::shared_ptr<FirstRegionCounts> get(u128 first);
  void evict(std::size_t max_age) override;
  std::size_t size() const override { return 0; }

 private:
  struct Kept {
    std::shared_ptr<FirstRegionCounts> counts;
    mutable std::size_t age = 0;
  };
  std::mutex lock_;
  std::unordered_map<u128, Kept, U128Hash> kept_;
};

// What a layout kept under its first regions may do: keep one that looked at the repeated
// height, keep one that read regions after those it filled (tests turn them off).
struct FirstRegionsOptions {
  bool repeated_height = true;
  bool read_ahead = true;
};

// A layout that expands into every region gives one frame per region; those after its content
// are each an empty soft frame of their region's size. It is kept without them, under the
// regions before them: `drop_padding` takes them off (one frame at least is kept), and
// `pad_to_regions` adds the empty regions of `regions` after the frames it keeps.
void drop_padding(LayoutFragment& frag, const RegionSequence& regions);
void pad_to_regions(LayoutFragment& frag, const RegionSequence& regions);

namespace first_regions_detail {
u128 counted_key(u128 first, const RegionSequence& regions, std::size_t count, bool tallest);
std::vector<u128> lookup_keys(const FirstRegionCounts& counts, u128 first, const RegionSequence& regions);
struct RegionsRead {
  bool any = false, backlog = false, other = false, tallest = false;
  std::size_t next = 0;
};
// The key a layout of `frames` frames that read `read` is kept under, noting its count in
// `counts`; none where it cannot be kept so.
std::optional<u128> kept_under(FirstRegionCounts& counts, u128 first, const RegionSequence& regions,
                               std::size_t frames, const RegionsRead& read, FirstRegionsOptions options);
}  // namespace first_regions_detail

// `body(engine)` through `cache`, found under the first regions of `regions` that a layout kept
// before read, else under `exact`, if given; a layout is kept under the first regions it read,
// else under `exact`. `stored`, if given, is set to the key a new layout was kept under;
// `used`, if given, to that key or to the one a kept layout was found under.
// `locator` is the layout's locator as a question.
template <class Body>
Result<LayoutFragment> memo_call_first_regions(LayoutMemoCache<Result<LayoutFragment>>& cache,
                                               FirstRegionCounts& counts, EngineContext& engine, u128 first,
                                               const RegionSequence& regions, std::optional<u128> exact,
                                               LocatorQuestion locator, FirstRegionsOptions options, Body&& body,
                                               std::optional<u128>* stored = nullptr,
                                               std::optional<u128>* used = nullptr) {
  std::vector<u128> keys = first_regions_detail::lookup_keys(counts, first, regions);
  if (exact) keys.push_back(*exact);
  first_regions_detail::RegionsRead read;
  return memo_call_rekeyed(
      cache, engine, keys,
      [&](EngineContext& e) {
        LaterRegionReads reads;
        auto r = body(e);
        read = {reads.read(), reads.read_backlog(), reads.read_other(), reads.read_tallest(), reads.read_next()};
        locator.drew = reads.drew_location();
        return r;
      },
      [&](const Result<LayoutFragment>& r, bool) -> std::optional<u128> {
        std::optional<u128> key =
            first_regions_detail::kept_under(counts, first, regions, r ? r->frames.size() : 0, read, options);
        if (!key) key = exact;
        if (stored) *stored = key;
        if (used) *used = key;
        return key;
      },
      AcceptAnyResult{}, &locator, {}, used);
}

}  // namespace setmark::flow
