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
  for (const Route* r = &from; r; r = r->outer, ++i)
    if (r == target || (r->outer == target->outer && r->file == target->file && r->len == target->len)) return i;
  return -1;
}
}  // namespace

RouteBoundary::RouteBoundary(const Route* route, MemoRecord* record) {
  t_boundaries.push_back({route, record});
}
RouteBoundary::~RouteBoundary() { t_boundaries.pop_back(); }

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
    MemoCall c(MemoCall::Kind::RouteContains);
    c.id = id;
    c.answer = (found >= 0 && found >= k) ? 1 : 0;
    if (found >= 0 && found < k) continue;  // answered inside the call; nothing depends on the boundary
    b.record->push(std::move(c));
  }
  return found >= 0;
}

bool route_depth_ok(const Route& route, std::size_t increment, std::size_t limit) {
  bool answer = route.len + increment <= limit;
  for (const Boundary& b : t_boundaries) {
    if (chain_index(route, b.route) < 0) continue;
    MemoCall c(MemoCall::Kind::RouteDepthOk);
    c.a = std::uint32_t(route.len - b.route->len + increment);
    c.b = std::uint32_t(limit);
    c.answer = answer ? 1 : 0;
    b.record->push(std::move(c));
  }
  return answer;
}

std::expected<void, std::string> check_call_depth(const Route& route) {
  if (route_depth_ok(route, 0, kMaxCallDepth)) return {};
  return std::unexpected(std::string("maximum function call depth exceeded"));
}

}  // namespace setmark
