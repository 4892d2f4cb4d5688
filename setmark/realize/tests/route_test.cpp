// Route questions as the memoised calls around them record them.
#include "realize/route.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "realize/memo.hpp"

namespace setmark {
namespace {

// The depth questions of a record as (increment, limit, answer).
std::set<std::tuple<std::uint32_t, std::uint32_t, bool>> depth_questions(const MemoRecord& record) {
  std::set<std::tuple<std::uint32_t, std::uint32_t, bool>> out;
  for (const MemoCall& c : record.calls())
    if (c.kind == MemoCall::Kind::RouteDepthOk) out.insert({c.a, c.b, c.answer != 0});
  return out;
}

// Every depth question asked inside a boundary on the route's chain reaches its record as the
// bounds of all of them, however often and in whatever order they come, for more limits than
// a boundary keeps apart, and whether asked at the boundary or deeper; a route off the chain
// reaches no record.
TEST(RouteQuestions, DepthQuestionsReachTheBoundariesOnTheChainAsTheirBounds) {
  Route root{nullptr, std::nullopt, 0};
  Route mid = root.nested(2);
  Route deep = mid.nested(3);
  Route off{nullptr, std::nullopt, 3};
  MemoRecord outer, inner;
  // The bounds expected per record and limit: (largest yes, smallest no).
  std::map<std::pair<int, std::uint32_t>, std::pair<long, long>> expected;
  auto expect = [&](int rec, std::uint32_t limit, std::uint32_t a, bool answer) {
    auto& [yes, no] = expected.try_emplace({rec, limit}, -1, -1).first->second;
    if (answer) yes = std::max<long>(yes, a);
    else no = no < 0 ? long(a) : std::min<long>(no, a);
  };
  {
    RouteBoundary b1(&root, &outer);
    RouteBoundary b2(&mid, &inner);
    const Route* routes[] = {&mid, &deep, &off};
    std::uint32_t seed = 7;
    for (int i = 0; i < 600; ++i) {
      seed = seed * 1103515245u + 12345u;
      const Route& r = *routes[(seed >> 8) % 3];
      std::uint32_t increment = (seed >> 12) % 9;
      std::uint32_t limit = 3 + (seed >> 20) % 6 * 2;  // six limits
      bool answer = route_depth_ok(r, increment, limit);
      EXPECT_EQ(answer, r.len + increment <= limit);
      if (&r == &off) continue;
      expect(0, limit, std::uint32_t(r.len + increment), answer);
      expect(1, limit, std::uint32_t(r.len - mid.len + increment), answer);
    }
  }
  for (int rec : {0, 1}) {
    std::set<std::tuple<std::uint32_t, std::uint32_t, bool>> want;
    for (const auto& [key, bounds] : expected) {
      if (key.first != rec) continue;
      if (bounds.first >= 0) want.insert({std::uint32_t(bounds.first), key.second, true});
      if (bounds.second >= 0) want.insert({std::uint32_t(bounds.second), key.second, false});
    }
    EXPECT_EQ(depth_questions(rec == 0 ? outer : inner), want) << rec;
  }
}

}  // namespace
}  // namespace setmark
