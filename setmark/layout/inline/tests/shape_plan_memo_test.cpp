// The shaping plan cache: a second request with the same inputs reuses the plan, and each
// input of the key gives a plan of its own.
#include <gtest/gtest.h>

#include <vector>

#include "layout/inline/shaping.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {

// Packs four characters into one number with the first in the top byte, so "Latn" gives
// 0x4C61746E. The array reference of size 5 accepts a literal of exactly four characters plus its
// terminator, and the cast to uint8_t keeps a negative char from spreading sign bits over the
// other bytes.
constexpr std::uint32_t tag(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// The defaults are the base request; every case below copies them and changes one field, so a miss
// can be pinned on that field.
struct PlanInputs {
  std::uint8_t dir = 0;
  std::uint32_t script = tag("Latn");
  std::optional<std::string_view> language = "en";
  std::vector<ShapingFeature> features{ShapingFeature{tag("kern"), 1, 0, 0xffffffffu}};
};

TEST(ShapePlanMemo, SecondRequestHitsAndEachKeyFieldMisses) {
  FsEnvironment env("/tmp", "/tmp/main.smk");
  if (env.font_count() == 0) GTEST_SKIP() << "no fonts on this machine";
  const Font font = *env.font_by_index(0);
  auto plan = [&](const PlanInputs& in) { return shape_memoized(font, in.dir, in.script, in.language, in.features); };

  const PlanInputs base;
  // This call may hit or miss depending on what ran earlier in the process, so the counters are
  // read only after it.
  const ShapePlan first = plan(base);
  ASSERT_TRUE(first);
  const MemoStats before = memo_stats();
  // The same pointer, one more hit and no new miss together show that the plan was reused, not
  // built again with equal contents.
  EXPECT_EQ(plan(base).get(), first.get());
  EXPECT_EQ(memo_stats().hits, before.hits + 1);
  EXPECT_EQ(memo_stats().misses, before.misses);

  struct Case {
    const char* name;
    PlanInputs in;
  };
  std::vector<Case> cases;
  cases.push_back({"direction", base});
  cases.back().in.dir = 1;
  cases.push_back({"script", base});
  cases.back().in.script = tag("Grek");
  cases.push_back({"language", base});
  cases.back().in.language = "de";
  cases.push_back({"no language", base});
  cases.back().in.language = std::nullopt;
  cases.push_back({"feature value", base});
  // The copy owns its feature vector, so this edit leaves base unchanged.
  cases.back().in.features[0].value = 0;
  cases.push_back({"feature end", base});
  cases.back().in.features[0].end = 3;
  cases.push_back({"no features", base});
  cases.back().in.features.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MemoStats at = memo_stats();
    const ShapePlan other = plan(c.in);
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), first.get());
    // Exactly one new miss requires that no earlier request in the process used this font with
    // these inputs, so each case has to differ from the ones before it as well as from base.
    EXPECT_EQ(memo_stats().misses, at.misses + 1);
    EXPECT_NE(shape_plan_key(font, c.in.dir, c.in.script, c.in.language, c.in.features),
              shape_plan_key(font, base.dir, base.script, base.language, base.features));
  }
  if (env.font_count() > 1) {
    const Font second = *env.font_by_index(1);
    // Two indexes may hold equal fonts, whose keys may rightly be equal.
    if (!(second == font)) {
      EXPECT_NE(shape_plan_key(second, base.dir, base.script, base.language, base.features),
                shape_plan_key(font, base.dir, base.script, base.language, base.features));
    }
  }
}

// An empty language text and no language are different keys.
TEST(ShapePlanMemo, LanguagePresenceIsPartOfTheKey) {
  FsEnvironment env("/tmp", "/tmp/main.smk");
  if (env.font_count() == 0) GTEST_SKIP() << "no fonts on this machine";
  const Font font = *env.font_by_index(0);
  EXPECT_NE(shape_plan_key(font, 0, tag("Latn"), std::string_view(""), {}),
            shape_plan_key(font, 0, tag("Latn"), std::nullopt, {}));
}

}  // namespace
}  // namespace setmark
