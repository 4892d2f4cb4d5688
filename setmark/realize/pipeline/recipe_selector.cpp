/*
 * Turns the value a show rule was written with into a selector that can be matched. A value that
 * already is a selector is used directly; others are converted through a process-wide cache keyed
 * by value hash, and the result is kept on the rule, so the shared lock is not taken again for
 * that rule.
 */
#include "realize/pipeline/recipe_selector.hpp"

#include <mutex>
#include <unordered_map>

#include "library/foundations/value_hash.hpp"

namespace setmark {

namespace {

constexpr std::size_t kMaxCachedSelectors = 4096;

struct U128Key {
  std::size_t operator()(u128 v) const noexcept { return std::size_t(std::uint64_t(v) ^ std::uint64_t(v >> 64)); }
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<u128, std::shared_ptr<const Selector>, U128Key> map;
};
Cache& cache() {
  // Deliberately not freed, so the cache remains usable while other statics are destroyed at exit.
  static Cache* c = new Cache();
  return *c;
}

std::shared_ptr<const Selector> convert(const ShowRecipe& rule) {
  u128 key = script_value_hash(*rule.selector);
  Cache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    auto it = c.map.find(key);
    if (it != c.map.end()) return it->second;
  }
  // Converted without the lock. Two threads may convert the same value; the map keeps the first
  // and each uses its own result.
  auto converted = selector_from_value(*rule.selector);
  if (!converted) return nullptr;
  auto shared = std::make_shared<const Selector>(std::move(*converted));
  std::lock_guard lock(c.mutex);
  // Clearing is harmless to rules, which share ownership of their selectors.
  if (c.map.size() >= kMaxCachedSelectors) c.map.clear();
  c.map.emplace(key, shared);
  return shared;
}

}  // namespace

const Selector* recipe_selector_view(const ShowRecipe& rule) {
  if (!rule.selector) return nullptr;
  if (const Selector* direct = selector_of(*rule.selector)) return direct;
  if (const auto* kept = rule.converted.get()) return kept->get();
  return rule.converted.keep(convert(rule)).get();
}

std::shared_ptr<const Selector> recipe_selector(const ShowRecipe& rule) {
  if (!rule.selector) return nullptr;
  // The pointer made here owns nothing, so it is valid only as long as the rule's value.
  if (const Selector* direct = selector_of(*rule.selector))
    return std::shared_ptr<const Selector>(std::shared_ptr<const void>(), direct);
  if (const auto* kept = rule.converted.get()) return *kept;
  return rule.converted.keep(convert(rule));
}

}  // namespace setmark
