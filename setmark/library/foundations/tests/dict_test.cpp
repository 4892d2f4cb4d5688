// Dictionaries: order, lookup and removal messages, leftover keys, builders, equality.
#include "library/foundations/dict.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

namespace setmark {
namespace {

using testing::show;

// Goes through the script repr, so comparing the text checks keys, values and order in one step.
std::string dict_repr(const Dictionary& d) { return repr_value(ScriptValue(d)); }
// Inserts the pairs one by one, so a repeated key in the list acts as a replacement.
Dictionary dict(std::initializer_list<std::pair<const char*, ScriptValue>> kv) {
  Dictionary d;
  for (const auto& [k, v] : kv) dict_insert(d, Str(k), v);
  return d;
}

// Replacing a value leaves the key where it was: a stays in front with 3. Removing a key and
// inserting it again puts it last, as a new entry.
TEST(DictOrder, InsertKeepsFirstPlaceAndRemoveKeepsOrder) {
  Dictionary d = dict({{"a", 1}, {"b", 2}, {"a", 3}});
  EXPECT_EQ(dict_repr(d), "(a: 3, b: 2)");
  Dictionary e = dict({{"a", 1}, {"b", 2}, {"c", 3}});
  // Taken before the removal, so the check at the end shows that changes to one copy do not reach
  // the other.
  Dictionary shared = e;
  EXPECT_EQ(show(dict_remove(e, "a")), "1");
  EXPECT_EQ(dict_repr(e), "(b: 2, c: 3)");
  dict_insert(e, Str("a"), ScriptValue(4));
  EXPECT_EQ(dict_repr(e), "(b: 2, c: 3, a: 4)");
  EXPECT_EQ(dict_repr(shared), "(a: 1, b: 2, c: 3)");
}

// Past a few entries keys are found through the hash index: after inserts, replacements
// and removals every key still answers its value, in insertion order, and a copy taken
// before the changes keeps its own entries.
TEST(DictIndex, LargeDictionaryFindsEveryKeyThroughChanges) {
  Dictionary d;
  for (int i = 0; i < 1000; ++i) dict_insert(d, Str("k" + std::to_string(i)), ScriptValue(i));
  // Keeps the 1000 original entries to compare with after the changes below.
  Dictionary before = d;
  // Since 500 is not a multiple of 3, this key escapes the removals that follow and must still
  // answer -1 at the end.
  dict_insert(d, Str("k500"), ScriptValue(-1));
  for (int i = 0; i < 1000; i += 3) EXPECT_EQ(show(dict_remove(d, "k" + std::to_string(i))), std::to_string(i == 500 ? -1 : i));
  // The key k0 was removed in the loop above, so this is a new entry at the end of the order.
  dict_insert(d, Str("k0"), ScriptValue(7));
  std::vector<std::string> keys;
  for (const auto& e : d) keys.push_back(e.key.str());
  // The multiples of 3 from 0 to 999 number 334, and one key came back, which leaves 667.
  EXPECT_EQ(keys.size(), 1000u - 334u + 1u);
  EXPECT_EQ(keys.front(), "k1");
  EXPECT_EQ(keys.back(), "k0");
  for (int i = 0; i < 1000; ++i) {
    std::string k = "k" + std::to_string(i);
    // The lookup gives a null pointer for a missing key, so presence is asserted before the value
    // is read.
    const ScriptValue* v = d.get(k);
    if (i == 0) {
      ASSERT_TRUE(v);
      EXPECT_EQ(show(*v), "7");
    } else if (i % 3 == 0) {
      EXPECT_FALSE(v) << k;
    } else {
      ASSERT_TRUE(v) << k;
      EXPECT_EQ(show(*v), std::to_string(i == 500 ? -1 : i));
    }
    ASSERT_TRUE(before.get(k)) << k;
    EXPECT_EQ(show(*before.get(k)), std::to_string(i));
  }
  EXPECT_FALSE(d.get("k1000"));
  EXPECT_EQ(before.size(), 1000u);
}

// A default is used only when the key is missing: asking for a with default 5 still gives 1.
// Without a default, the lookup message mentions that none was given and the removal message does
// not. Quotes and backslashes in the key are escaped in the text.
TEST(DictLookup, MissingKeyMessages) {
  Dictionary d = dict({{"a", 1}});
  struct Case {
    std::string got, want;
  } cases[] = {
      {show(dict_at_or_default(d, "x", std::nullopt)),
       "error: dictionary does not contain key \"x\" and no default value was specified"},
      {show(dict_at_or_default(d, "x", ScriptValue(5))), "5"},
      {show(dict_at_or_default(d, "a", ScriptValue(5))), "1"},
      {show(dict_remove_or_default(d, "x", std::nullopt)),
       "error: dictionary does not contain key \"x\""},
      {show(dict_remove_or_default(d, "x", ScriptValue::none())), "none"},
      {show(dict_at_or_default(d, "q\"\\", std::nullopt)),
       "error: dictionary does not contain key \"q\\\"\\\\\" and no default value was specified"},
      {dict_at(d, "y").error().message.str(), "dictionary does not contain key \"y\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // Access for writing fails on a missing key instead of creating it, and the hint points to
  // insert.
  auto m = dict_at_mut_hinted(d, "z");
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message.str(), "dictionary does not contain key \"z\"");
  ASSERT_EQ(m.error().hints.size(), 1u);
  EXPECT_EQ(m.error().hints[0].str(), "use `insert` to add or update values");
  EXPECT_TRUE(dict_contains_key(d, "a"));
  EXPECT_FALSE(dict_contains_key(d, "A"));
  // Distinct normalisations are distinct keys.
  Dictionary n = dict({{"\u00e9", 1}, {"e\u0301", 2}});
  EXPECT_EQ(n.size(), 2u);
}

// A null list of valid keys drops the second half of the message. Two names are joined by and,
// three also take commas. Keys are quoted here without escaping, unlike in the lookup messages.
TEST(DictLeftoverKeys, UnexpectedKeysMessage) {
  std::vector<std::string_view> ab{"a", "b"}, abc{"a", "b", "c"}, none{};
  struct Case {
    std::vector<std::string> keys;
    const std::vector<std::string_view>* valid;
    std::string want;
  } cases[] = {
      {{"x"}, &ab, "unexpected key \"x\", valid keys are \"a\" and \"b\""},
      {{"x", "y"}, &abc, "unexpected keys \"x\" and \"y\", valid keys are \"a\", \"b\", and \"c\""},
      {{"x"}, nullptr, "unexpected key \"x\""},
      {{"q\"k"}, nullptr, "unexpected key \"q\"k\""},
  };
  for (const auto& c : cases) EXPECT_EQ(unexpected_keys_error(c.keys, c.valid), c.want);
  // With no keys left over the check succeeds, whatever the list of valid keys.
  EXPECT_TRUE(dict_reject_leftover_keys(Dictionary(), &ab));
  auto r = dict_reject_leftover_keys(dict({{"x", 1}, {"y", 2}}), nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message.str(), "unexpected keys \"x\" and \"y\"");
}

// Building from pairs follows the insert rule: the second a replaces the value but keeps the first
// place.
TEST(DictBuilders, PairArrayRepeatedKeyKeepsFirstPlace) {
  auto pair = [](ScriptValue k, ScriptValue v) { return array_value({k, v}); };
  Array items;
  items.push_back(pair("a", 1));
  items.push_back(pair("b", 2));
  items.push_back(pair("a", 3));
  auto d = dict_from_pair_array(items);
  ASSERT_TRUE(d);
  EXPECT_EQ(dict_repr(*d), "(a: 3, b: 2)");
  struct Case {
    ScriptValue item;
    // One row for each way an item can be malformed: an array of the wrong length, a value that is
    // not an array, and a key that is not a string.
    std::string want;
  } bad[] = {
      {array_value({"a"}), "expected pairs of length 2, found length 1"},
      {ScriptValue(5), "expected (str, any) pairs, found integer"},
      {pair(1, 2), "expected key of type str, found integer"},
  };
  for (const auto& c : bad) {
    Array one;
    one.push_back(c.item);
    auto r = dict_from_pair_array(one);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message.str(), c.want);
  }
}

TEST(DictBuilders, NamedArgsFeaturesAndExtend) {
  Arguments args;
  args.items.push_back(Argument{Str("a"), ScriptValue(1), {}, {}});
  // This argument has no name, so it does not appear in the dictionary.
  args.items.push_back(Argument{std::nullopt, ScriptValue(9), {}, {}});
  args.items.push_back(Argument{Str("b"), ScriptValue(2), {}, {}});
  args.items.push_back(Argument{Str("a"), ScriptValue(3), {}, {}});
  EXPECT_EQ(dict_repr(dict_from_named_args(args)), "(a: 3, b: 2)");
  // The tag 0x6c696761 holds the ASCII codes of l, i, g and a, from the highest byte down, and
  // turns back into the key liga.
  std::pair<std::uint32_t, std::uint32_t> feats[] = {{0x6c696761u, 1}, {0xff000000u, 2}};
  EXPECT_EQ(dict_repr(dict_from_pairs(feats)), "(liga: 1, \"\": 2)");
  Dictionary x = dict({{"a", 1}, {"b", 2}});
  // Extending overwrites a in place and adds c at the end, even though c comes first in the
  // source.
  dict_extend_entries(x, dict({{"c", 3}, {"a", 4}}));
  EXPECT_EQ(dict_repr(x), "(a: 4, b: 2, c: 3)");
}

// Dictionaries are equal when they have the same number of entries and equal values under the same
// keys. Values compare as script values, so the integer 1 equals the float 1.0.
TEST(DictEquality, OrderDoesNotMatter) {
  SilentSink s;
  EXPECT_TRUE(dict_equal(dict({{"a", 1}, {"b", 2}}), dict({{"b", 2}, {"a", 1}}), s));
  EXPECT_FALSE(dict_equal(dict({{"a", 1}}), dict({{"a", 1}, {"b", 2}}), s));
  EXPECT_FALSE(dict_equal(dict({{"a", 1}}), dict({{"a", 2}}), s));
  EXPECT_TRUE(dict_equal(dict({{"a", 1}}), dict({{"a", 1.0}}), s));
}

// The keys are inserted as b, then a, so a sorted result would fail. The pairs come out as
// two-element arrays, the same shape that dict_from_pair_array takes in.
TEST(DictMethods, KeysValuesPairsInInsertionOrder) {
  Dictionary d = dict({{"b", 1}, {"a", 2}});
  EXPECT_EQ(repr_value(ScriptValue(dict_keys(d))), "(\"b\", \"a\")");
  EXPECT_EQ(repr_value(ScriptValue(dict_values(d))), "(1, 2)");
  EXPECT_EQ(repr_value(ScriptValue(dict_pairs(d))), "((\"b\", 1), (\"a\", 2))");
}

}  // namespace
}  // namespace setmark
