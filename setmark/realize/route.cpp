#include "realize/route.hpp"

#include <array>
#include <vector>

#include "realize/memo.hpp"

namespace setmark {

namespace {
struct Boundary {
  const Route* route;
  MemoRecord* record;
  // The depth questions this thread put to `record`, by limit (the first few limits). The
  // record's bounds only widen, so an answer these bounds hold already changes nothing there
  // and is not put to it again: neither its lock nor the route walk is needed for it.
  std::array<DepthBounds, 4> depths{};
  std::uint8_t depth_count = 0;

  DepthBounds* depth_bounds(std::uint32_t limit) {
    for (std::uint8_t i = 0; i < depth_count; ++i)
      if (depths[i].limit == limit) return &depths[i];
    return nullptr;
  }
  bool holds(std::uint32_t increment, std::uint32_t limit, bool answer) {
    const DepthBounds* d = depth_bounds(limit);
    return d && d->holds(increment, answer);
  }
  void push_depth_question(std::uint32_t increment, std::uint32_t limit, bool answer) {
    DepthBounds* d = depth_bounds(limit);
    if (!d && depth_count < depths.size()) {
      d = &depths[depth_count++];
      d->limit = limit;
    }
    if (d) d->widen(increment, answer);
    record->push_route_question(MemoCall::Kind::RouteDepthOk, 0, increment, limit, answer ? 1 : 0);
  }
};
thread_local std::vector<Boundary> t_boundaries;

// The index of `target` on the chain outward from `from`, or -1. Evaluation copies route
// segments by value, so a segment counts as the target when it equals it.
long chain_index(const Route& from, const Route* target) {
  long i = 0;
  for (const Route* r = &from; r; r = r->outer, ++i) {
    if (r == target || (r->outer == target->outer && r->file == target->file && r->len == target->len)) return i;
    if (r->len < target->len) break;  // depths only fall outward: the target is not further out
  }
  return -1;
}
}  // namespace

RouteBoundary::RouteBoundary(const Route* route, MemoRecord* record) {
  t_boundaries.push_back({route, record});
}
RouteBoundary::~RouteBoundary() { t_boundaries.pop_back(); }

MemoRecord* route_innermost_record() { return t_boundaries.empty() ? nullptr : t_boundaries.back().record; }

bool route_contains(const Route& route, FileId id) {
  long found = -1, i = 0;
  for (const Route* r = &route; r; r = r->outer, ++i)
    if (r->file && *r->file == id) {
      found = i;
      break;
    }
  for (const Boundary& b : t_boundaries) {
    long k = chain_index(route, b.route);
    if (k < 0) continue;
    // From the boundary outward the answer is whether the file lies at or beyond it.
    if (found >= 0 && found < k) continue;  // answered inside the call; nothing depends on the boundary
    b.record->push_route_question(MemoCall::Kind::RouteContains, id, 0, 0, (found >= 0 && found >= k) ? 1 : 0);
  }
  return found >= 0;
}

bool route_depth_ok(const Route& route, std::size_t increment, std::size_t limit) {
  bool answer = route.len + increment <= limit;
  for (Boundary& b : t_boundaries) {
    const auto a = std::uint32_t(route.len - b.route->len + increment);
    if (b.holds(a, std::uint32_t(limit), answer) || chain_index(route, b.route) < 0) continue;
    b.push_depth_question(a, std::uint32_t(limit), answer);
  }
  return answer;
}

std::expected<void, std::string> check_call_depth(const Route& route) {
  if (route_depth_ok(route, 0, kMaxCallDepth)) return {};
  return std::unexpected(std::string("maximum function call depth exceeded"));
}

}  // namespace setmark
