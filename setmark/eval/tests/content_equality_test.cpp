// Content equality as `==` gives it, against the content hash: two contents that hash
// apart are never equal, the internal fields (an update's change, a tag) included.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/layout/tag_element.hpp"

namespace setmark::test {
namespace {

// Each call starts a fresh hasher, so the digest depends on `v` alone and two digests can be
// compared directly.
u128 value_hash(const ScriptValue& v) {
  Hasher128 h;
  hash_script_value(v, h);
  return h.finish();
}

// Calls the comparison directly, without going through code, so that values built in C++, such as
// the tags below, can be compared too.
bool equal(const ScriptValue& a, const ScriptValue& b) {
  SilentSink silent;
  return values_equal(a, b, silent);
}

// Both sides are code expressions. The test also joins them with ` == ` into one expression, so
// neither may hold an operator that binds more loosely than `==`.
struct EqualityCase {
  const char* a;
  const char* b;
  bool equal;
};

TEST(ContentEquality, ComparesWhatTheHashReads) {
  const EqualityCase cases[] = {
      {"counter(\"c\").update(1)", "counter(\"c\").update(2)", false},
      {"counter(\"c\").update(1)", "counter(\"c\").update(1)", true},
      {"counter(\"c\").update((1, 2))", "counter(\"c\").update((1, 3))", false},
      {"counter(\"c\").step()", "counter(\"c\").step(level: 2)", false},
      {"counter(\"c\").step()", "counter(\"c\").update(1)", false},
      {"counter(\"c\").update(1)", "counter(\"d\").update(1)", false},
      {"state(\"s\").update(1)", "state(\"s\").update(2)", false},
      {"state(\"s\").update(1)", "state(\"s\").update(\"1\")", false},
      {"state(\"s\").update(1)", "state(\"s\", 5).update(1)", true},
      {"state(\"s\").update(str)", "state(\"s\").update(int)", false},
      {"state(\"s\").update(str)", "state(\"s\").update(str)", true},
  };
  CodeValues v;
  for (const EqualityCase& c : cases) {
    ScriptValue a = v.value(c.a), b = v.value(c.b);
    EXPECT_EQ(equal(a, b), c.equal) << c.a << " == " << c.b;
    // The same pair goes through the operator in code, which has to agree with the direct call
    // above.
    EXPECT_EQ(v.value(std::string(c.a) + " == " + c.b).as<bool>(), c.equal) << c.a << " == " << c.b;
    if (!c.equal) EXPECT_NE(value_hash(a), value_hash(b)) << c.a << " vs " << c.b;
    // Equal pairs must hash alike. `state("s")` and `state("s", 5)` give equal updates, so the
    // initial value may enter neither the comparison nor the hash.
    if (c.equal) EXPECT_EQ(value_hash(a), value_hash(b)) << c.a << " vs " << c.b;
  }
}

TEST(ContentEquality, TagsCompareByTheirTags) {
  CodeValues v;
  Content a = v.value("heading[a]").as<Content>();
  Content b = v.value("heading[b]").as<Content>();
  // The rows share the number 7 except where the number itself is tested, so each unequal pair
  // differs in one respect: heading, number, or start against end.
  struct Case {
    const char* name;
    Content x, y;
    bool equal;
  } cases[] = {
      {"start tags of two headings", tag_element(Tag::start(a, 7)), tag_element(Tag::start(b, 7)), false},
      {"start tags of one heading", tag_element(Tag::start(a, 7)), tag_element(Tag::start(a, 7)), true},
      {"end tags of two keys", tag_element(Tag::end(Location{}, 7)), tag_element(Tag::end(Location{}, 8)), false},
      {"a start and an end tag", tag_element(Tag::start(a, 7)), tag_element(Tag::end(Location{}, 7)), false},
  };
  for (const Case& c : cases) {
    ScriptValue x(c.x), y(c.y);
    EXPECT_EQ(equal(x, y), c.equal) << c.name;
    if (!c.equal) EXPECT_NE(value_hash(x), value_hash(y)) << c.name;
  }
}

}  // namespace
}  // namespace setmark::test
