// Style lists: building, flags, clone, hash, debug forms; the cascade lookups; show
// recipe application.
#include "library/foundations/styles.hpp"

#include <gtest/gtest.h>

#include "content_test_support.hpp"
#include "helpers.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/style_list.hpp"
#include "library/foundations/repr_value.hpp"
#include <fmt/format.h>
#include "library/foundations/function.hpp"
#include "library/foundations/show_recipe.hpp"

namespace setmark {
namespace {

using testing::TestBox;
using testing::text;

// Field 1 of the test box is its size. Sizes are given in points here and stored in length units.
StyleProperty size_prop(double pt, std::uint8_t field = 1) {
  return make_property(TestBox::record(), field, Length{pt * kUnitsPerPt, 0});
}
Styles size_list(std::initializer_list<double> pts) {
  Styles s;
  for (double p : pts) s = styles_push_property(std::move(s), size_prop(p));
  return s;
}
// Works on lists whose properties hold a Length. Entries that are not properties, recipes and
// recipe markers alike, print as "recipe".
std::string sizes(const Styles& s) {
  std::string out;
  for (const auto& e : styles_entries(s)) {
    if (!out.empty()) out += ",";
    if (auto p = e.property()) out += fmt::format("{}", p->value.get_as<Length>()->abs.v / kUnitsPerPt);
    else out += "recipe";
  }
  return out;
}
u128 hash128_of_styles(const Styles& s) {
  Hasher128 h;
  hash_styles(s, h);
  return h.finish();
}
// The transformation is itself a style list. The fixed span lets tests tell the recipe's own
// position from that of the content it is applied to.
ShowRecipe recipe_with_styles(Styles s, std::optional<ScriptValue> selector = std::nullopt) {
  return ShowRecipe{RecipeTransform{std::move(s)}, std::move(selector), Span::from_number(4, 4), false, {}};
}

TEST(StyleLists, PushInsertPrepend) {
  Styles a = size_list({1, 2});
  // A second handle on the same list, so the push below has to leave it at 1,2 while a moves on to
  // 1,2,3.
  Styles shared = a;
  a = styles_push_property(std::move(a), size_prop(3));
  EXPECT_EQ(sizes(a), "1,2,3");
  EXPECT_EQ(sizes(shared), "1,2");
  a = styles_insert_front(std::move(a), style_entry(size_prop(0)));
  EXPECT_EQ(sizes(a), "0,1,2,3");
  Styles c = size_list({7});
  // The list put in front keeps its own order, so 5,6 before 7 reads 5,6,7 and not 6,5,7. The two
  // cases after it cover an empty list on either side.
  styles_prepend_list(c, size_list({5, 6}));
  EXPECT_EQ(sizes(c), "5,6,7");
  Styles d = size_list({7});
  styles_prepend_list(d, Styles());
  EXPECT_EQ(sizes(d), "7");
  Styles e;
  styles_prepend_list(e, size_list({5}));
  EXPECT_EQ(sizes(e), "5");
}

// Lists made by putting entries in front of one shared list share its storage; each keeps
// its own entries whatever is put in front of the others afterwards.
TEST(StyleLists, PrependingToSharedListsKeepsEveryListApart) {
  Styles base = size_list({9});
  Styles one = base;
  styles_prepend_list(one, size_list({1}));
  Styles two = one;
  styles_prepend_list(two, size_list({2}));
  // two and other both grow in front of the same list. Whichever comes second must not write over
  // the entry the first one placed there.
  Styles other = one;
  styles_prepend_list(other, size_list({3, 4}));
  Styles pushed = two;
  // Growing copies of two at the back and at the front must leave two itself at 2,1,9.
  pushed = styles_push_property(std::move(pushed), size_prop(5));
  Styles front = two;
  front = styles_insert_front(std::move(front), style_entry(size_prop(6)));
  EXPECT_EQ(sizes(base), "9");
  EXPECT_EQ(sizes(one), "1,9");
  EXPECT_EQ(sizes(two), "2,1,9");
  EXPECT_EQ(sizes(other), "3,4,1,9");
  EXPECT_EQ(sizes(pushed), "2,1,9,5");
  EXPECT_EQ(sizes(front), "6,2,1,9");
  // A long run of prepends to the newest list, as repeated styling makes, past the room the
  // storage had at first.
  Styles run = base;
  std::vector<Styles> kept;
  for (int i = 0; i < 200; ++i) {
    // Keeps the list as it was before this round, so kept[3] has seen the prepends of 0, 1 and 2.
    // These handles also keep the older lists in use while the newest one grows.
    kept.push_back(run);
    styles_prepend_list(run, size_list({double(i)}));
  }
  EXPECT_EQ(styles_len(run), 201u);
  EXPECT_EQ(sizes(kept[3]), "2,1,0,9");
  std::string first = sizes(run).substr(0, 12);
  EXPECT_EQ(first, "199,198,197,");
  // A list grown by prepending hashes like one built by pushes: the entries and their order count,
  // not the way the storage came about.
  EXPECT_EQ(hash128_of_styles(kept[3]), hash128_of_styles(size_list({2, 1, 0, 9})));
}

TEST(StyleLists, FlagsResetEveryHashAndOnlyTouchTheirKinds) {
  Styles s = size_list({1});
  s = styles_push_entry(std::move(s), style_entry(recipe_with_styles(Styles())));
  // With this marker the list holds a property, a recipe and a recipe index, so each change below
  // can be checked against the kinds it must leave alone.
  s = styles_push_entry(std::move(s), StyleEntry{HashCell(), RecipeIndex{3}});
  // Fills the cached hashes first. Without this the zero checks below would pass even if nothing
  // were reset, since zero stands for a hash not yet made.
  for (const auto& e : styles_entries(s)) style_entry_cached_hash(e);
  Styles shared = s;
  s = styles_set_span(std::move(s), Span::from_number(2, 9));
  for (const auto& e : styles_entries(s)) EXPECT_EQ(e.hash.load(), 0u);
  // The other handle keeps its hashes, which shows that the change went to separate entries.
  EXPECT_NE(styles_entries(shared)[0].hash.load(), 0u);
  EXPECT_EQ(styles_entries(s)[0].property()->span, Span::from_number(2, 9));
  // Setting the span reaches properties; the recipe keeps the span it was made with.
  EXPECT_EQ(styles_entries(s)[1].recipe()->span, Span::from_number(4, 4));
  // Marks properties as coming from a set rule and passes over recipes, whereas the next call
  // marks both kinds as top level and leaves the index of the marker at 3.
  s = styles_flag_properties(std::move(s));
  EXPECT_TRUE(styles_entries(s)[0].property()->from_set_rule);
  EXPECT_FALSE(styles_entries(s)[1].recipe()->top_level);
  s = styles_flag_all_entries(std::move(s));
  EXPECT_TRUE(styles_entries(s)[0].property()->top_level);
  EXPECT_TRUE(styles_entries(s)[1].recipe()->top_level);
  EXPECT_EQ(std::get<RecipeIndex>(styles_entries(s)[2].kind).index, 3u);
  EXPECT_FALSE(styles_entries(shared)[0].property()->top_level);
}

TEST(StyleLists, CloneAndHash) {
  StyleEntry e = style_entry(size_prop(1));
  u128 h = style_entry_cached_hash(e);
  StyleEntry c = clone_style(e);
  // The clone takes the cached hash along but gets a value box of its own.
  EXPECT_EQ(c.hash.load(), h);
  EXPECT_NE(c.property()->value.get(), e.property()->value.get());
  // Makes a fresh entry per call, so the hash is computed anew and not read from a cell filled
  // earlier.
  auto hash_of = [](StyleProperty p) { return style_entry_cached_hash(style_entry(std::move(p))); };
  EXPECT_EQ(hash_of(size_prop(1)), hash_of(size_prop(1)));
  EXPECT_NE(hash_of(size_prop(1)), hash_of(size_prop(1, 2)));
  // The three variants differ from the plain property in one member apiece, so each inequality
  // below proves that this member is part of the hash.
  StyleProperty flagged = size_prop(1);
  flagged.from_set_rule = true;
  StyleProperty top = size_prop(1);
  top.top_level = true;
  StyleProperty spanned = size_prop(1);
  spanned.span = Span::from_number(1, 1);
  EXPECT_NE(hash_of(size_prop(1)), hash_of(flagged));
  EXPECT_NE(hash_of(size_prop(1)), hash_of(top));
  EXPECT_NE(hash_of(size_prop(1)), hash_of(spanned));
  // A list hashes by its entries' cached hashes.
  EXPECT_EQ(script_value_hash(ScriptValue(size_list({1, 2}))), script_value_hash(ScriptValue(size_list({1, 2}))));
  // The same entries in another order make another hash, as they must, because a later entry wins
  // in a lookup.
  EXPECT_NE(script_value_hash(ScriptValue(size_list({1, 2}))), script_value_hash(ScriptValue(size_list({2, 1}))));
}

TEST(StyleLists, DebugForms) {
  std::string out;
  debug_format_style_entry(style_entry(size_prop(12)), out);
  EXPECT_EQ(out, "Set(box.size: 12.0pt)");
  out.clear();
  // The label id is printed by name like an ordinary field of the element.
  debug_format_style_entry(style_entry(make_property(TestBox::record(), kLabelFieldId, ScriptValue(1))), out);
  EXPECT_EQ(out, "Set(box.label: 1)");
  out.clear();
  debug_format_style_entry(style_entry(recipe_with_styles(size_list({1}))), out);
  EXPECT_EQ(out, "Show(Styles [Set(box.size: 1.0pt)])");
  out.clear();
  debug_format_style_entry(StyleEntry{HashCell(), RecipeIndex{4}}, out);
  EXPECT_EQ(out, "RecipeIndex(4)");
  EXPECT_EQ(debug_format_script_value(ScriptValue(Styles())), "Styles []");
  // The repr shown to scripts hides the entries behind "..", unlike the debug form above.
  EXPECT_EQ(repr_script_value_text(ScriptValue(size_list({1}))), "..");
}

// ---------------------------------------------------------------- cascade

double lookup(const StyleCascade& c, std::optional<Length> own = std::nullopt) {
  // Reads the box size and converts it back to points. With nothing set and no own value the
  // default gives 10.
  return style_get<Length>(c, TestBox::record(), 1, own, testing::default_size).abs.v / kUnitsPerPt;
}

TEST(StyleCascadeLookup, OrderOfTheWalk) {
  Styles outer = size_list({1, 2});
  Styles inner = size_list({3});
  // A cascade link points into the list it was made from and to its outer link. The lists and root
  // must therefore stay alive and in place while chain is in use.
  StyleCascade root = style_cascade_root(outer);
  StyleCascade chain = style_cascade_extend(root, inner);
  EXPECT_EQ(lookup(root), 2);   // later entry wins
  EXPECT_EQ(lookup(chain), 3);  // inner list wins
  EXPECT_EQ(lookup(chain, Length{5 * kUnitsPerPt, 0}), 5);  // own value wins
  EXPECT_EQ(lookup(StyleCascade{}), 10);                    // default
  // Other fields, other elements, recipes: ignored.
  Styles noise;
  // The 9 is on another field, the next property on another element, and the 8 sits inside a
  // recipe's own list. None of them may answer a lookup of the box size, so 3 from further out is
  // found.
  noise = styles_push_property(std::move(noise), size_prop(9, 2));
  noise = styles_push_property(std::move(noise), make_property(testing::TestText::record(), 1, Length{}));
  noise = styles_push_entry(std::move(noise), style_entry(recipe_with_styles(size_list({8}))));
  StyleCascade noisy = style_cascade_extend(chain, noise);
  EXPECT_EQ(lookup(noisy), 3);
  // Empty lists add no link; an empty link in the middle is skipped.
  StyleCascade same = style_cascade_extend(chain, Styles());
  // Extending by an empty list gives back a link on the same entries.
  EXPECT_EQ(same.entries, chain.entries);
  // Two links without entries lie in front of root here; the lookup passes both and finds the
  // later entry, 2.
  StyleCascade gap{nullptr, 0, &root};
  EXPECT_EQ(lookup(StyleCascade{nullptr, 0, &gap}), 2);
}

// One entry of a test list: a property of (element, field) with a size in points, a
// show rule or an applied-recipe marker.
struct EntrySpec {
  char kind;  // 'p', 's' or 'm'
  const ElementRecord* element = nullptr;
  std::uint8_t field = 0;
  double pt = 0;
};
// For a show rule the size goes into the rule's own list, where a field lookup must not find it. A
// kind other than 'p' or 's' becomes a marker.
Styles spec_list(const std::vector<EntrySpec>& specs) {
  Styles s;
  for (const auto& e : specs) {
    if (e.kind == 'p')
      s = styles_push_property(std::move(s), make_property(*e.element, e.field, Length{e.pt * kUnitsPerPt, 0}));
    else if (e.kind == 's')
      s = styles_push_entry(std::move(s), style_entry(recipe_with_styles(size_list({e.pt}))));
    else
      s = styles_push_entry(std::move(s), StyleEntry{HashCell(), RecipeIndex{7}});
  }
  return s;
}
// Every matching value, innermost first, walking every entry of every link.
std::vector<double> walk_all(const StyleCascade& c, const ElementRecord& element, std::uint8_t field) {
  // Serves as the yardstick for the iterator, because it reads entries directly and pays no heed
  // to the field masks. The index runs from count down to 1 and is used less one, since an
  // unsigned index can't go below zero to end the loop.
  std::vector<double> out;
  for (const StyleCascade* link = &c; link; link = link->outer)
    for (std::size_t i = link->count; i > 0; --i)
      if (const StyleProperty* p = link->entries[i - 1].property(); p && p->element == &element && p->field == field)
        out.push_back(p->value.get_as<Length>()->abs.v / kUnitsPerPt);
  return out;
}
std::vector<double> walk_fold(const StyleCascade& c, const ElementRecord& element, std::uint8_t field) {
  std::vector<double> out;
  // The null pointer means no own value; the walk ends when next returns null.
  StyleFoldIter<Length> it(c, element, field, nullptr);
  while (const Length* l = it.next()) out.push_back(l->abs.v / kUnitsPerPt);
  return out;
}

TEST(StyleCascadeLookup, FieldMasksNeverHideAMatchingLink) {
  const ElementRecord* box = &TestBox::record();
  const ElementRecord* txt = &testing::TestText::record();
  auto p = [](const ElementRecord* e, std::uint8_t f, double pt) { return EntrySpec{'p', e, f, pt}; };
  const EntrySpec show{'s', nullptr, 0, 50}, mark{'m'};
  // The box size is set in links 0 and 61 alone, with the link number as its value. The other 98
  // links hold one text property and a marker, so a walk for the box has long runs to skip and two
  // links it must not miss.
  std::vector<std::vector<EntrySpec>> hundred;
  for (int i = 0; i < 100; ++i)
    hundred.push_back(i == 0 || i == 61 ? std::vector<EntrySpec>{p(box, 1, double(i)), p(txt, 2, 1.5)}
                                        : std::vector<EntrySpec>{p(txt, std::uint8_t(i % 5), double(i)), mark});
  struct Case {
    const char* name;
    std::vector<std::vector<EntrySpec>> links;  // outermost first
  };
  const std::vector<Case> cases = {
      {"several links", {{p(box, 1, 1), p(box, 2, 2)}, {p(txt, 1, 3)}, {p(box, 1, 4), p(box, 1, 5)}}},
      {"rules and markers between", {{p(box, 1, 1), show, mark, p(box, 2, 2), mark, p(box, 1, 3)}, {show, mark}}},
      {"one field of two elements", {{p(box, 1, 1)}, {p(txt, 1, 2)}, {p(txt, 1, 3), p(box, 1, 4)}}},
      {"same id on other elements", {{p(txt, 2, 1)}, {p(box, 2, 2), p(txt, 3, 3)}, {p(txt, 1, 4)}}},
      {"empty lists", {{}, {p(box, 1, 1)}, {}, {}, {p(box, 2, 2)}, {}}},
      {"only rules", {{show}, {mark, show}}},
      {"a chain of 100 links", hundred},
  };
  for (const auto& c : cases) {
    std::vector<Styles> lists;
    for (const auto& l : c.links) lists.push_back(spec_list(l));
    // Reserved up front, so the outer pointers stay put.
    std::vector<StyleCascade> masked, raw;
    masked.reserve(lists.size() + 1);
    raw.reserve(lists.size() + 1);
    // An empty link starts both chains so that back() has something to give. It takes the one
    // extra place reserved above.
    masked.push_back(StyleCascade{});
    raw.push_back(StyleCascade{});
    for (const auto& l : lists) {
      // For an empty list extend returns a copy of the previous link that still points to that
      // link's outer one, so no entry is walked twice.
      masked.push_back(style_cascade_extend(masked.back(), l));
      auto e = styles_entries(l);
      // Raw links are built by hand and leave the mask at its default. The iterator must then look
      // into them and not skip them, which the second comparison below checks.
      if (!e.empty()) raw.push_back(StyleCascade{e.data(), e.size(), &raw.back()});
    }
    // Every property's bit is in its link's mask.
    for (const StyleCascade* link = &masked.back(); link; link = link->outer)
      for (std::size_t i = 0; i < link->count; ++i)
        if (const StyleProperty* q = link->entries[i].property())
          EXPECT_NE(link->fields & style_field_bit(q->element, q->field), 0u) << c.name;
    // Field 5 appears in none of these lists, so walks that find nothing are compared as well.
    for (const ElementRecord* e : {box, txt})
      for (std::uint8_t f = 0; f < 6; ++f) {
        auto want = walk_all(raw.back(), *e, f);
        EXPECT_EQ(walk_fold(masked.back(), *e, f), want) << c.name << " " << e->name << "." << int(f);
        EXPECT_EQ(walk_fold(raw.back(), *e, f), want) << c.name << " " << e->name << "." << int(f);
      }
  }
  // Innermost first, across skipped links.
  std::vector<Styles> lists;
  for (const auto& l : hundred) lists.push_back(spec_list(l));
  std::vector<StyleCascade> chain{StyleCascade{}};
  // Room for the first link and the 100 that follow. Growing the vector later would move links
  // that inner ones already point to, so the space is claimed while there is still nothing
  // pointing in.
  chain.reserve(101);
  for (const auto& l : lists) chain.push_back(style_cascade_extend(chain.back(), l));
  // Link 61 lies further in than link 0, so its value comes first.
  EXPECT_EQ(walk_fold(chain.back(), *box, 1), (std::vector<double>{61, 0}));
}

TEST(StyleCascadeLookup, FieldMaskFollowsChangesOfTheList) {
  const ElementRecord& txt = testing::TestText::record();
  Styles s = size_list({1});
  // Asking for the mask also sets up the next step: if the push below kept the mask made here,
  // text field 4 would be skipped.
  EXPECT_NE(styles_field_mask(s), 0u);
  EXPECT_EQ(styles_field_mask(Styles()), 0u);
  // Changed in place after its mask was made.
  s = styles_push_property(std::move(s), make_property(txt, 4, Length{2 * kUnitsPerPt, 0}));
  EXPECT_EQ(walk_fold(style_cascade_root(s), txt, 4), (std::vector<double>{2}));
  // A view of a shared stack, grown in front.
  Styles front = spec_list({EntrySpec{'p', &txt, 5, 3}});
  styles_prepend_list(s, front);
  Styles viewed = s;
  // s now holds text field 3, text field 5, the box size and text field 4, in that order, while
  // viewed begins at field 5. Each must have a mask that fits its own entries, even though both
  // came from one list.
  styles_prepend_list(s, spec_list({EntrySpec{'p', &txt, 3, 4}}));
  EXPECT_EQ(walk_fold(style_cascade_root(viewed), txt, 5), (std::vector<double>{3}));
  EXPECT_EQ(walk_fold(style_cascade_root(s), txt, 3), (std::vector<double>{4}));
  EXPECT_EQ(walk_fold(style_cascade_root(s), txt, 5), (std::vector<double>{3}));
  EXPECT_EQ(lookup(style_cascade_root(s)), 1);
  // A link of an empty list still leads outward.
  StyleCascade root = style_cascade_root(s);
  // Unlike extending, this makes a link even for an empty list. Its count is 0, yet the walk has
  // to go on to root.
  StyleCascade empty = style_cascade_link(Styles(), &root);
  EXPECT_EQ(empty.count, 0u);
  EXPECT_EQ(walk_fold(empty, txt, 3), (std::vector<double>{4}));
}

TEST(StyleCascadeLookup, MismatchIsFatalUnlessOwnValueShadows) {
  // The size field is given a script value where readers expect a Length.
  Styles bad = styles_push_property(Styles(), make_property(TestBox::record(), 1, ScriptValue(5)));
  StyleCascade c = style_cascade_root(bad);
  // The own value answers before the bad entry is read, so there is no error. The result 1 follows
  // from 127 length units making one point.
  EXPECT_EQ(lookup(c, Length{127, 0}), 1);
  try {
    lookup(c);
    // Reached when the lookup returns normally, which would otherwise let the test pass without a
    // check of the message.
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.message(), "attempted to read a value of a different type than was written box.size: 5");
  }
  // The same type check applies to the label id: a float was written, a Length is asked for.
  Styles bad_label = styles_push_property(Styles(), make_property(TestBox::record(), kLabelFieldId, 1.5));
  StyleCascade cl = style_cascade_root(bad_label);
  EXPECT_THROW((style_get<Length>(cl, TestBox::record(), kLabelFieldId, std::nullopt, testing::default_size)),
               FatalError);
}

TEST(StyleCascadeLookup, FoldWalkAndByReferenceDefault) {
  Styles outer = size_list({1, 2});
  Styles inner = size_list({3});
  StyleCascade root = style_cascade_root(outer);
  StyleCascade chain = style_cascade_extend(root, inner);
  Length own{127 * 9, 0};
  // The own value is passed by address and handed out first, ahead of the innermost entry, so it
  // has to outlive the iterator.
  StyleFoldIter<Length> it(chain, TestBox::record(), 1, &own);
  std::vector<double> seen;
  while (const Length* l = it.next()) seen.push_back(l->abs.v / kUnitsPerPt);
  EXPECT_EQ(seen, (std::vector<double>{9, 3, 2, 1}));
  // The slot holds the default that lookups return by reference. Both lookups must yield the same
  // address, so the default is made once and does not depend on the short-lived cascades passed
  // in.
  static const DefaultSlot<Length> slot(&testing::default_size);
  const Length& a = cascade_lookup<Length>(StyleCascade{}, TestBox::record(), 1, std::nullopt, slot);
  const Length& b = cascade_lookup<Length>(StyleCascade{}, TestBox::record(), 1, std::nullopt, slot);
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(cascade_lookup<Length>(chain, TestBox::record(), 1, std::nullopt, slot).abs.v, 3 * kUnitsPerPt);
}

TEST(StyleCascadeLookup, FlattenOutermostFirst) {
  Styles outer = size_list({1, 2});
  outer = styles_push_entry(std::move(outer), style_entry(recipe_with_styles(Styles())));
  Styles inner = size_list({3});
  StyleCascade root = style_cascade_root(outer);
  StyleCascade chain = style_cascade_extend(root, inner);
  // Outer entries come first and the recipe keeps its place. The innermost size, 3, ends up last,
  // so it still wins when the flat list is looked up.
  EXPECT_EQ(sizes(flatten_style_cascade(chain)), "1,2,recipe,3");
  EXPECT_EQ(styles_len(flatten_style_cascade(StyleCascade{})), 0u);
}

TEST(StyleCascadeLookup, CloneListLeavesOutOuterLinks) {
  Styles outer = size_list({3});
  Styles inner = size_list({1, 2});
  StyleCascade root = style_cascade_root(outer);
  StyleCascade chain = style_cascade_extend(root, inner);
  // The number says how many links to leave out, counted from the outermost. With two links, 0
  // keeps both, 1 keeps the inner list, and 2 or more leaves an empty list.
  EXPECT_EQ(sizes(clone_style_list(chain, 0)), "3,1,2");
  EXPECT_EQ(sizes(clone_style_list(chain, 1)), "1,2");
  EXPECT_EQ(styles_len(clone_style_list(chain, 2)), 0u);
  EXPECT_EQ(styles_len(clone_style_list(chain, 9)), 0u);
  EXPECT_EQ(styles_len(clone_style_list(StyleCascade{}, 0)), 0u);
  // An empty link still counts as one.
  StyleCascade empty_inner{nullptr, 0, &chain};
  // Three links less the outermost leave the empty one and the one with 1,2.
  EXPECT_EQ(sizes(clone_style_list(empty_inner, 1)), "1,2");
}

TEST(ElementFields, FillFromCascadeStoresSettables) {
  Styles s = size_list({4});
  StyleCascade c = style_cascade_root(s);
  Content b = testing::box(text("x"));
  auto r = b.ops->field_in_cascade(content_payload(b), 1, c);
  ASSERT_TRUE(r);
  EXPECT_EQ(repr_script_value_text(*r), "4pt");
  // Resolving a field through the cascade answers 4pt but stores nothing in the element; the fill
  // below is what writes the value into it.
  EXPECT_FALSE(b.ops->has_field(content_payload(b), 1));
  content_fill_from_cascade(b, c);
  EXPECT_TRUE(b.ops->has_field(content_payload(b), 1));
  // This read takes no cascade, so the 4pt must now come from the element itself.
  EXPECT_EQ(repr_script_value_text(*b.ops->field(content_payload(b), 1)), "4pt");
  // An id the element does not have is reported as a failure value, not thrown.
  EXPECT_EQ(b.ops->field(content_payload(b), 9).error(), FieldLookupFailure::InternalFailure);
}

// ---------------------------------------------------------------- show recipes

Result<ScriptValue> returns_arg_text(EngineContext&, const CallContext&, Arguments& args) {
  // Takes the matched content out of the first argument and then empties the list, so no argument
  // is left over. Content reading "none" leads to a none result, which lets one function serve
  // both the r4 and r5 cases below.
  ScriptValue v = std::move(args.items.at_mut(0).value);
  args.items.clear();
  if (v.is<Content>() && content_plain_text(v.as<Content>()).str() == "none") return ScriptValue::none();
  return ScriptValue("shown");
}
Result<ScriptValue> fails_outside(EngineContext&, const CallContext&, Arguments& args) {
  args.items.clear();
  DiagnosticList l;
  // The tests match content spanning 10 to 20 in the same source. The range 100 to 110 lies
  // outside it and 12 to 14 inside, and that difference decides which error gains a trace point.
  l.push_back(SourceDiagnostic::error(Span::from_range(1, 100, 110), "outside"));
  l.push_back(SourceDiagnostic::error(Span::from_range(1, 12, 14), "inside"));
  return std::unexpected(l);
}

TEST(ShowRecipes, Transformations) {
  testing::install_test_text();
  EngineContext engine;
  CallContext ctx;
  Content matched = text("m");
  matched.span = Span::from_range(1, 10, 20);

  Content replacement = text("r");
  ShowRecipe by_content{RecipeTransform{replacement}, ScriptValue(1), Span::from_number(4, 4), false, {}};
  auto r1 = apply_recipe_transformation(by_content, engine, ctx, matched);
  ASSERT_TRUE(r1);
  // The replacement's block is used as it is, while the span becomes the recipe's.
  EXPECT_EQ(r1->block.get(), replacement.block.get());
  EXPECT_EQ(r1->span, Span::from_number(4, 4));

  // With no styles to apply the matched content comes back with its block and its own span, and no
  // styled wrapper is made.
  auto r2 = apply_recipe_transformation(recipe_with_styles(Styles(), ScriptValue(1)), engine, ctx, matched);
  ASSERT_TRUE(r2);
  EXPECT_EQ(r2->block.get(), matched.block.get());
  EXPECT_EQ(r2->span, matched.span);

  auto r3 = apply_recipe_transformation(recipe_with_styles(size_list({1}), ScriptValue(1)), engine, ctx, matched);
  ASSERT_TRUE(r3 && content_as_styled(*r3));
  // Once there is a style the content is wrapped, and the wrapper carries the recipe's span.
  EXPECT_EQ(r3->span, Span::from_number(4, 4));

  static const NativeFunctionRecord show_fn{.call = &returns_arg_text, .name = "show-fn"};
  ShowRecipe by_func{RecipeTransform{native_function(show_fn)}, ScriptValue(1), Span::from_number(4, 4), false, {}};
  auto r4 = apply_recipe_transformation(by_func, engine, ctx, matched);
  ASSERT_TRUE(r4);
  // The function returned a string, which is turned into content; the none result of r5 becomes
  // empty content instead of an error.
  EXPECT_EQ(content_repr(*r4), "[shown]");
  EXPECT_EQ(r4->span, Span::from_number(4, 4));
  auto r5 = apply_recipe_transformation(by_func, engine, ctx, text("none"));
  ASSERT_TRUE(r5);
  EXPECT_EQ(content_repr(*r5), "[]");
}

TEST(ShowRecipes, ErrorsFromOutsideGainATracePoint) {
  EngineContext engine;
  CallContext ctx;
  Content matched = testing::box(text("m"));
  matched.span = Span::from_range(1, 10, 20);
  static const NativeFunctionRecord failing{.call = &fails_outside, .name = "failing"};
  ShowRecipe with_sel{RecipeTransform{native_function(failing)}, ScriptValue(1), Span::from_number(4, 4), false, {}};
  auto r = apply_recipe_transformation(with_sel, engine, ctx, matched);
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().size(), 2u);
  // The error outside the matched content is traced back to the box and its span. The one inside
  // already points there and gets no trace, and the order of the two errors is kept.
  ASSERT_EQ(r.error()[0].trace.size(), 1u);
  EXPECT_EQ(r.error()[0].trace[0].kind, Tracepoint::Kind::Show);
  EXPECT_EQ(r.error()[0].trace[0].name.str(), "box");
  EXPECT_EQ(r.error()[0].trace[0].span, matched.span);
  EXPECT_TRUE(r.error()[1].trace.empty());
  // The same failing function without a selector: even the outside error stays untraced.
  ShowRecipe no_sel{RecipeTransform{native_function(failing)}, std::nullopt, Span::from_number(4, 4), false, {}};
  auto r2 = apply_recipe_transformation(no_sel, engine, ctx, matched);
  ASSERT_FALSE(r2);
  EXPECT_TRUE(r2.error()[0].trace.empty());
  // Detached matched content: nothing is traced.
  auto r3 = apply_recipe_transformation(with_sel, engine, ctx, testing::box(text("m")));
  EXPECT_TRUE(r3.error()[0].trace.empty());
}

TEST(ShowRecipes, StyledWithRecipe) {
  testing::install_test_text();
  EngineContext engine;
  CallContext ctx;
  // A recipe without a selector is applied on the spot, so the text is already replaced by b.
  auto applied = content_styled_with_recipe(text("a"), engine, ctx,
                                            ShowRecipe{RecipeTransform{text("b")}, std::nullopt, Span::from_number(4, 4), false, {}});
  ASSERT_TRUE(applied);
  EXPECT_EQ(content_repr(*applied), "[b]");
  // With a selector the recipe is stored as a style entry around the content, and the text is not
  // replaced yet.
  auto stored = content_styled_with_recipe(text("a"), engine, ctx,
                                           ShowRecipe{RecipeTransform{text("b")}, ScriptValue(1), Span::from_number(4, 4), false, {}});
  ASSERT_TRUE(stored && content_as_styled(*stored));
  EXPECT_TRUE(styles_entries(content_as_styled(*stored)->styles)[0].recipe());
}

}  // namespace
}  // namespace setmark

#include "library/foundations/field_lookup.hpp"

namespace setmark {
namespace {

Content default_body() { return testing::text("default"); }
// Holds the function that yields the element record, not the record, so defining the constant does
// not call it. A read by value falls back to the default function when the cascade has nothing.
const FieldByValue<Length> kBoxSize{&testing::TestBox::record, 1, &testing::default_size};
// A read by reference needs an object that lives on after the call, so the default is kept in a
// slot inside this constant.
const FieldByRef<Content> kBoxBody{&testing::TestBox::record, 0, DefaultSlot<Content>(&default_body)};

TEST(FieldLookupInstances, ByValueAndByReference) {
  EXPECT_EQ(kBoxSize.get(StyleCascade{}).abs.v, 10 * kUnitsPerPt);
  Styles s = styles_push_property(Styles(), make_property(testing::TestBox::record(), 1, Length{254, 0}));
  EXPECT_EQ(kBoxSize.get(style_cascade_root(s)).abs.v, 254);
  // The two reads use separate empty cascades and must still return the same object from the slot.
  const Content& a = kBoxBody.get(StyleCascade{});
  const Content& b = kBoxBody.get(StyleCascade{});
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(content_repr(a), "[default]");
  std::optional<Content> own = testing::text("own");
  // An own value is returned as a reference to the caller's object and not to a copy, so the
  // caller must keep it alive while using the result.
  EXPECT_EQ(&kBoxBody.get(StyleCascade{}, own), &*own);
  // Unpacking: the fields of a match, the same content back otherwise.
  Content t = text("x");
  // Unpacking a text as a box fails, and the error hands the content back with its block
  // unchanged, so the caller can go on with it.
  auto miss = content_unpack<TestBox>(t);
  ASSERT_FALSE(miss);
  EXPECT_EQ(miss.error().block.get(), t.block.get());
  auto hit = content_unpack<TestBox>(testing::box(text("y")));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->secret, 7);
}

}  // namespace
}  // namespace setmark
