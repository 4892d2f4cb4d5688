// Why a lookup of the memo finds nothing: no entry under the key, entries whose recorded calls
// answer differently, or entries the cache's own check refuses; the strongest reason wins.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "eval/tests/helpers.hpp"
#include "realize/memo.hpp"
#include "realize/memo_call.hpp"

namespace setmark {
namespace {

struct Stored {
  bool main_as_now;  // its recorded main-file answer is the host's
  int result;
};

struct MissCase {
  const char* name;
  std::vector<Stored> entries;  // stored under the key looked up, oldest first
  int accepted;                 // the result the cache's own check takes (others refused)
  std::optional<int> hit;
  MemoMiss why;  // when it misses (a hit tells none)
};

TEST(MemoMiss, ALookupTellsTheStrongestReasonAnEntryGave) {
  test::MemoryEnv host;
  host.add("/main.smk", "main");
  host.set_main("/main.smk");
  const FileId main = host.id_of("/main.smk");
  Route route{nullptr, std::nullopt, 0};
  DiagnosticSink sink;
  const MemoInputs inputs{&host, &route, &sink};
  const MissCase cases[] = {
      {"no entry", {}, 1, std::nullopt, MemoMiss::Unkeyed},
      {"calls differ", {{false, 1}}, 1, std::nullopt, MemoMiss::Calls},
      {"refused", {{true, 2}}, 1, std::nullopt, MemoMiss::Refused},
      {"refused, then calls that differ", {{true, 2}, {false, 1}}, 1, std::nullopt, MemoMiss::Refused},
      {"calls that differ, then refused", {{false, 1}, {true, 2}}, 1, std::nullopt, MemoMiss::Refused},
      {"calls differ beside a hit", {{true, 1}, {false, 2}}, 1, 1, MemoMiss::Unkeyed},
      {"held and taken", {{true, 1}}, 1, 1, MemoMiss::Unkeyed},
  };
  u128 key = 1;
  for (const MissCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoCache<int> cache;
    for (const Stored& s : c.entries) {
      auto record = std::make_shared<MemoRecord>();
      MemoCall call(MemoCall::Kind::EnvMainFile);
      call.answer = s.main_as_now ? u128(main) : u128(main) + 1;
      record->push(call);
      cache.insert(key, record, s.result, inputs);
    }
    MemoMiss why = MemoMiss::Unkeyed;
    auto found = cache.lookup(key, inputs, [&](int r) { return r == c.accepted; }, &why);
    EXPECT_EQ(found, c.hit);
    if (!c.hit) {
      EXPECT_EQ(why, c.why);
    }
    ++key;
  }
}

// A layout that drew a location is taken only where the caller's locator resolves as its own
// did, also for the resolutions 0 and 1 (which the cache stores under one answer); one that
// drew none is taken whatever the locator.
TEST(MemoMiss, ALayoutThatDrewALocationIsTakenOnlyForItsLocator) {
  test::MemoryEnv host;
  host.add("/main.smk", "main");
  host.set_main("/main.smk");
  Route route{nullptr, std::nullopt, 0};
  DiagnosticSink sink;
  const MemoInputs inputs{&host, &route, &sink};
  struct Case {
    const char* name;
    std::optional<u128> stored;  // the locator it was stored under, none when it drew none
    u128 asked;
    bool hit;
  };
  const Case cases[] = {
      {"same locator", u128(77), 77, true},       {"other locator", u128(77), 78, false},
      {"0 asked as 0", u128(0), 0, true},        {"0 asked as 1", u128(0), 1, false},
      {"1 asked as 0", u128(1), 0, false},       {"1 asked as 1", u128(1), 1, true},
      {"drew none", std::nullopt, 78, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutMemoCache<int> cache;
    cache.insert(5, std::make_shared<MemoRecord>(), nullptr, 42, inputs, 0, c.stored);
    const u128 answers[] = {c.asked};
    auto found = cache.lookup(5, inputs, nullptr, nullptr, AcceptAnyResult{}, &c.asked, answers);
    EXPECT_EQ(found.has_value(), c.hit);
    if (found) EXPECT_EQ(*found, 42);
  }
}

}  // namespace
}  // namespace setmark
