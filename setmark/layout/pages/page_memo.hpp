// The memo of page layout: the engine memo (`realize/memo_call.hpp`), whose entries
// keep the introspection questions of their computation and are reused only while the
// current introspector answers them alike.
#pragma once
#include <functional>

#include "layout/flow/memo_call.hpp"

namespace setmark {

template <class R>
using PageMemoCache = LayoutMemoCache<R>;

template <class R>
R page_memoised(PageMemoCache<R>& cache, EngineContext& engine, u128 key,
                const std::function<R(EngineContext&)>& compute) {
  return memo_call(cache, engine, key, compute);
}

// The same for a layout with a locator, kept under `keys.free` (see `memo_call_located`).
template <class R>
R page_memoised(PageMemoCache<R>& cache, EngineContext& engine, LocatorKeys keys,
                const std::function<R(EngineContext&)>& compute) {
  return memo_call_located(cache, engine, keys, compute);
}

}  // namespace setmark
