// A map and a list that the states a layout keeps share: each copy sees what was added before
// it was made and what it added itself, whichever copy adds first and in whatever order.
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

std::vector<int> items(const SharedList<int>& list) { return {list.begin(), list.end()}; }

TEST(SharedList, EachCopySeesWhatWasPushedBeforeItWasMadeAndWhatItPushed) {
  struct Case {
    const char* what;
    // Pushes to the first list, copies it, then pushes to the copy and to the first in turn;
    // a replacement of the last item is pushed as a negative number.
    std::vector<int> before, to_copy, to_first;
    std::vector<int> first_sees, copy_sees;
  };
  const Case cases[] = {
      {"nothing pushed", {}, {}, {}, {}, {}},
      {"pushed before the copy", {1, 2}, {}, {}, {1, 2}, {1, 2}},
      {"the copy pushes", {1}, {2}, {}, {1}, {1, 2}},
      {"the first pushes after the copy did", {1}, {2}, {3, 4}, {1, 3, 4}, {1, 2}},
      {"the copy replaces the last shared item", {1, 2}, {-5}, {3}, {1, 2, 3}, {1, 5}},
      {"the first replaces an item it pushed after the copy", {1}, {}, {2, -6}, {1, 6}, {1}},
  };
  auto apply = [](SharedList<int>& list, const std::vector<int>& steps) {
    for (int v : steps)
      if (v < 0)
        list.replace_back(-v);
      else
        list.push_back(v);
  };
  for (const Case& c : cases) {
    SharedList<int> first;
    apply(first, c.before);
    SharedList<int> copy = first;
    apply(copy, c.to_copy);
    apply(first, c.to_first);
    EXPECT_EQ(items(first), c.first_sees) << c.what;
    EXPECT_EQ(items(copy), c.copy_sees) << c.what;
    EXPECT_EQ(first.size(), c.first_sees.size()) << c.what;
    if (!c.copy_sees.empty()) EXPECT_EQ(copy.back(), c.copy_sees.back()) << c.what;
  }
}

}  // namespace
}  // namespace setmark::flow
