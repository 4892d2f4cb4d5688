#include "realize/route.hpp"

#include <vector>

#include "realize/memo.hpp"

namespace setmark {

namespace {
struct Boundary {
  const Route* route;
  MemoRecord* record;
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
  for (const Boundary& b : t_boundaries) {
    if (chain_index(route, b.route) < 0) continue;
    b.record->push_route_question(MemoCall::Kind::RouteDepthOk, 0, std::uint32_t(route.len - b.route->len + increment),
                                  std::uint32_t(limit), answer ? 1 : 0);
  }
  return answer;
}

std::expected<void, std::string> check_call_depth(const Route& route) {
  if (route_depth_ok(route, 0, kMaxCallDepth)) return {};
  return std::unexpected(std::string("maximum function call depth exceeded"));
}

}  // namespace setmark
