/*
 * Answers whether an element kind, given by owner and name, has a capability, and with which
 * table. Constant lists settle the marker capabilities; other identities are looked up in a locked
 * registry that libraries fill at run time. A marker identity never reaches the registry, so a
 * table registered under one is not returned. Adding an entry or replacing a table raises a
 * generation number, by which callers can tell that answers they keep may be out of date.
 */
#include "library/foundations/capability.hpp"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace setmark {

namespace {

// A row matches only when both strings are equal, so a name listed under "math" says nothing of
// the same name under "global".
struct KindName {
  std::string_view owner, name;
};

constexpr KindName kLocatable[] = {
    {"none", "par-line-marker"}, {"math", "equation"},   {"elem:par", "line"},      {"global", "figure"},
    {"none", "layout"},          {"global", "footnote"}, {"global", "place"},       {"pdf", "embed"},
    {"global", "metadata"},      {"none", "state-update"}, {"none", "counter-update"}, {"none", "counter-display"},
    {"global", "bibliography"},  {"none", "cite-group"}, {"none", "prefix-info"},   {"global", "outline"},
    {"global", "ref"},           {"global", "heading"},  {"none", "context"},       {"global", "quote"},
};
constexpr KindName kNonQueryable[] = {{"global", "place"}};
constexpr KindName kLabelSkip[] = {{"none", "tag"}, {"none", "space"}, {"global", "parbreak"}};
constexpr KindName kMath[] = {
    {"math", "root"},        {"math", "accent"},      {"math", "mat"},        {"math", "vec"},
    {"math", "cases"},       {"math", "frac"},        {"math", "binom"},      {"math", "overline"},
    {"math", "overbrace"},   {"math", "overparen"},   {"math", "overshell"},  {"math", "underline"},
    {"math", "underbrace"},  {"math", "underparen"},  {"math", "undershell"}, {"math", "overbracket"},
    {"math", "underbracket"}, {"math", "class"},      {"none", "align-point"}, {"math", "lr"},
    {"math", "mid"},         {"math", "op"},          {"math", "attach"},     {"math", "limits"},
    {"math", "primes"},      {"math", "scripts"},     {"math", "stretch"},    {"math", "cancel"},
};
constexpr KindName kFigureKind[] = {{"global", "raw"}, {"global", "image"}, {"global", "table"}};

// These tables hold no data: the address alone is the answer, a non-null pointer meaning that the
// kind is listed.
const LocatableCapability kLocatableTable{};
const NonQueryableCapability kNonQueryableTable{};
const LabelSkipCapability kLabelSkipTable{};
const MathCapability kMathTable{};
const FigureKindCapability kFigureKindTable{};

struct Marker {
  u128 id;
  std::span<const KindName> kinds;
  const void* table;
};
const Marker kMarkers[] = {
    {kLocatableCapability, kLocatable, &kLocatableTable},
    {kNonQueryableCapability, kNonQueryable, &kNonQueryableTable},
    {kLabelSkipCapability, kLabelSkip, &kLabelSkipTable},
    {kMathCapability, kMath, &kMathTable},
    {kFigureKindCapability, kFigureKind, &kFigureKindTable},
};

struct Registered {
  std::string owner, name;
  u128 id;
  const void* table;
};
struct Registry {
  std::shared_mutex mutex;
  std::vector<Registered> entries;
};
Registry& registry() {
  // Allocated once and never freed, so a lookup made while static objects are being destroyed
  // still finds it.
  static Registry* r = new Registry();
  return *r;
}
std::atomic<std::uint64_t> generation{1};

}  // namespace

void register_capability(std::string_view owner, std::string_view name, u128 id, const void* table) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  for (Registered& e : r.entries)
    if (e.owner == owner && e.name == name && e.id == id) {
      // Registering the same table again leaves kept answers valid. For another table the number
      // rises before the store, but a lookup that has seen the new number waits for the exclusive
      // lock and so gets the new table.
      if (e.table != table) generation.fetch_add(1, std::memory_order_release);
      e.table = table;
      return;
    }
  r.entries.push_back(Registered{std::string(owner), std::string(name), id, table});
  generation.fetch_add(1, std::memory_order_release);
}

// Read it before the lookup whose answer is kept; read afterwards, it may already count a
// registration that the answer missed.
std::uint64_t capability_generation() { return generation.load(std::memory_order_acquire); }

const void* catalogued_capability(std::string_view owner, std::string_view name, u128 id) {
  for (const Marker& m : kMarkers) {
    if (m.id != id) continue;
    for (const KindName& k : m.kinds)
      if (k.owner == owner && k.name == name) return m.table;
    return nullptr;
  }
  Registry& r = registry();
  // Lookups share the lock and copy the pointer out, so later growth of the vector does not affect
  // an answer.
  std::shared_lock lock(r.mutex);
  for (const Registered& e : r.entries)
    if (e.id == id && e.owner == owner && e.name == name) return e.table;
  return nullptr;
}

}  // namespace setmark
