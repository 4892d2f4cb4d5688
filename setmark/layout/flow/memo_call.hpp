// The memo keys of layout: regions and locators fed into a memo key; the memoised calls
// themselves are `realize/memo_call.hpp`'s.
#pragma once
#include "library/layout/regions.hpp"
#include "realize/memo_call.hpp"

namespace setmark::flow {

void feed_regions(Hasher128& h, const RegionSequence& r);
void feed_region(Hasher128& h, const LayoutRegion& r);
void feed_locator(Hasher128& h, const Locator& loc);

}  // namespace setmark::flow
