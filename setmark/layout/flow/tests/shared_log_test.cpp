// A map that the states a layout keeps share: each copy sees what was added before it was
// made and what it added itself, whichever copy adds first and in whatever order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/flow/shared_log.hpp"

namespace setmark::flow {
namespace {

using Log = SharedLog<int, std::string>;

std::string seen(const Log& log, int key) {
  const std::string* v = log.find(key);
  return v ? *v : "-";
}

TEST(SharedLog, EachCopySeesWhatWasAddedBeforeItWasMadeAndWhatItAdded) {
  struct Case {
    const char* what;
    // Adds to the first copy, copies it, and adds to both in turn.
    std::vector<std::pair<int, std::string>> before, to_copy, to_first;
    std::vector<std::string> first_sees, copy_sees;  // keys 1 to 4
  };
  const Case cases[] = {
      {"nothing added", {}, {}, {}, {"-", "-", "-", "-"}, {"-", "-", "-", "-"}},
      {"added before the copy", {{1, "a"}, {2, "b"}}, {}, {}, {"a", "b", "-", "-"}, {"a", "b", "-", "-"}},
      {"the copy adds", {{1, "a"}}, {{2, "c"}}, {}, {"a", "-", "-", "-"}, {"a", "c", "-", "-"}},
      {"the first adds after the copy did", {{1, "a"}}, {{2, "c"}}, {{2, "d"}, {3, "e"}},
       {"a", "d", "e", "-"}, {"a", "c", "-", "-"}},
      {"a key added twice keeps its first value", {{1, "a"}, {1, "z"}}, {{1, "y"}}, {}, {"a", "-", "-", "-"},
       {"a", "-", "-", "-"}},
  };
  for (const Case& c : cases) {
    Log first;
    for (const auto& [k, v] : c.before) first.emplace(k, v);
    Log copy = first;
    for (const auto& [k, v] : c.to_copy) copy.emplace(k, v);
    for (const auto& [k, v] : c.to_first) first.emplace(k, v);
    for (int key = 1; key <= 4; ++key) {
      EXPECT_EQ(seen(first, key), c.first_sees[key - 1]) << c.what << ", key " << key;
      EXPECT_EQ(seen(copy, key), c.copy_sees[key - 1]) << c.what << ", key " << key;
    }
    first.clear();
    EXPECT_EQ(seen(first, 1), "-") << c.what;
  }
}

}  // namespace
}  // namespace setmark::flow
