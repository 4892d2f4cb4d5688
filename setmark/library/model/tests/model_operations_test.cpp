// The operations of the model elements that show routines and layout use: list markers
// by depth and the depth fold, supplement resolution, the citation of a reference, the
// checks on referenced elements, the document info, heading flags and the chain of
// footnote references.
#include <gtest/gtest.h>

#include <map>

#include "table_kind_support.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/model/document_info.hpp"
#include "library/model/footnote_chain.hpp"
#include "library/model/heading.hpp"
#include "library/model/list_settings.hpp"
#include "library/model/reference.hpp"

namespace setmark {
namespace {

using testing::table_kind;
using testing::table_text;

std::string plain(const Content& c) { return content_plain_text(c).str(); }

// Reads `list[0]` without a size check, so the list must hold at least one diagnostic. Later
// diagnostics are dropped; the hints of the first one follow in order, as in `message | hint:
// first | hint: second`.
std::string first_error(const DiagnosticList& list) {
  std::string out = list[0].message.str();
  for (const auto& h : list[0].hints) out += " | hint: " + h.str();
  return out;
}

Styles one_property(StyleProperty p) { return styles_push_property(Styles{}, std::move(p)); }

// --- Lists ---------------------------------------------------------------------------------

Result<ScriptValue> depth_mark(EngineContext&, const CallContext&, Arguments& args) {
  // The argument is taken by position and read as an integer with no kind check, so this function
  // fits callers that pass the depth first. The depth is copied out before the list is emptied.
  auto depth = args.items[0].value.as<std::int64_t>();
  args.items.clear();
  // Gives the marker tests a failure that depends on the depth: 2 returns 20, while 6 returns this
  // error instead of a value.
  if (depth > 5) return std::unexpected(DiagnosticList{SourceDiagnostic::error(Span::detached(), "too deep")});
  return ScriptValue(depth * 10);
}
const NativeFunctionRecord kDepthMark{.call = &depth_mark, .name = "mark"};

// The element name of its content argument, or "none".
Result<ScriptValue> kind_name(EngineContext&, const CallContext&, Arguments& args) {
  // A copy, not a reference: the next line destroys the argument, and `c` below points into `v`.
  ScriptValue v = args.items[0].value;
  args.items.clear();
  if (const Content* c = v.get_if<Content>()) return ScriptValue(Str(content_element_data(*c).name));
  return ScriptValue(Str("none"));
}
const NativeFunctionRecord kKindName{.call = &kind_name, .name = "kind-name"};

TEST(ModelOperations, NestedListsPickMarkersByDepth) {
  const TableElementKind& list = table_kind("global", "list");
  Content l = list.make({});
  EngineContext engine;
  // Each nesting level lays out its items one depth further: • ‣ – and round again.
  std::vector<Styles> levels;
  std::vector<StyleCascade> chains{StyleCascade{}};
  // Six is the starting chain plus the five the loop pushes. With the room reserved no push moves
  // an element, so `chain`, the pointer to it in the call context and the references handed to
  // `style_cascade_extend` stay valid.
  chains.reserve(6);
  levels.reserve(6);
  std::vector<std::string> got;
  for (int level = 0; level < 5; ++level) {
    const StyleCascade& chain = chains.back();
    EXPECT_EQ(list_depth(chain), level);
    ScriptValue marker = list_marker(l, chain);
    // The depth is handed over separately from the context, and both come from the same chain. At
    // level 0 the chain is empty and the depth is 0.
    auto m = list_marker_for_depth(marker, engine, CallContext{std::nullopt, &chain, nullptr}, list_depth(chain),
                                   Span::detached());
    ASSERT_TRUE(m.has_value());
    got.push_back(plain(*m));
    // Pushed after the marker was read, so this setting counts from the next level on. Each link
    // adds 1 rather than replacing the last, which makes the depth equal to `level` at the top of
    // the loop.
    levels.push_back(one_property(list_depth_property(1)));
    chains.push_back(style_cascade_extend(chains.back(), levels.back()));
  }
  // Three markers repeat, so the depth is taken modulo 3: depth 3 gives index 0 and the bullet
  // again, depth 4 gives index 1.
  EXPECT_EQ(got, (std::vector<std::string>{"\u2022", "\u2023", "\u2013", "\u2022", "\u2023"}));
}

TEST(ModelOperations, MarkerSettings) {
  const TableElementKind& list = table_kind("global", "list");
  EngineContext engine;
  StyleCascade none{};
  CallContext ctx{std::nullopt, &none, nullptr};
  Array two;
  two.push_back(ScriptValue(table_text("a")));
  two.push_back(ScriptValue(table_text("b")));
  // An array wraps around by its length, so depth 3 with two markers gives 3 mod 2 = 1, hence "b".
  // A single content serves any depth, here 7. A function is called with the depth and its result
  // is turned into content: 2 becomes 20 and shows as "20".
  struct Case {
    ScriptValue marker;
    std::int64_t depth;
    std::string want;
  } cases[] = {
      {ScriptValue(two), 0, "a"},
      {ScriptValue(two), 3, "b"},
      {ScriptValue(table_text("*")), 7, "*"},
      {ScriptValue(native_function(kDepthMark)), 0, "0"},
      {ScriptValue(native_function(kDepthMark)), 2, "20"},
      {ScriptValue(native_function(kDepthMark)), 6, "error: too deep"},
  };
  for (const auto& c : cases) {
    auto r = list_marker_for_depth(c.marker, engine, ctx, c.depth, Span::detached());
    // Success and failure are folded into one string, so a case that should fail needs no branch
    // of its own. The error text would also include hints, so this case requires that there are
    // none.
    EXPECT_EQ(r ? plain(*r) : "error: " + first_error(r.error()), c.want) << c.depth;
  }
  // A single content reads back as a list of one through the getter, as itself from the field.
  Content l = list.make({{"marker", ScriptValue(table_text("-"))}});
  ScriptValue m = list_marker(l, none);
  ASSERT_TRUE(m.is<Array>());
  EXPECT_EQ(m.as<Array>().size(), 1u);
  EXPECT_TRUE(list.get(l, "marker")->is<Content>());
}

TEST(ModelOperations, ListDepthIsNoFieldOfTheList) {
  const TableElementKind& list = table_kind("global", "list");
  Content l = list.make({});
  // The element is asked by field index through its own operations, once for the value and once
  // for presence. The index is a bare number, so it has to follow any change in the order of the
  // list's fields.
  EXPECT_FALSE(l.ops->field(content_payload(l), 6).has_value());
  EXPECT_FALSE(l.ops->has_field(content_payload(l), 6));
  // Two settings along the chain add up; unset the depth is 0.
  Styles outer = one_property(list_depth_property(1)), inner = one_property(list_depth_property(2));
  StyleCascade a = style_cascade_root(outer);
  StyleCascade b = style_cascade_extend(a, inner);
  EXPECT_EQ(list_depth(StyleCascade{}), 0);
  // 1 from the outer link plus 2 from the inner one. A property that simply replaced the outer
  // value would give 2.
  EXPECT_EQ(list_depth(b), 3);
  // A quote's nesting depth adds up the same way.
  const TableElementKind& quote = table_kind("global", "quote");
  // The index 4 used to make the property must be the one passed to `in_chain` below. The same
  // styles are used for both links, which shows that equal settings are added and not merged: 1 +
  // 1 = 2.
  Styles once = one_property(make_property(*quote.record, 4, ScriptValue(std::int64_t(1))));
  StyleCascade q1 = style_cascade_root(once);
  StyleCascade q2 = style_cascade_extend(q1, once);
  EXPECT_EQ(quote.in_chain(4, StyleCascade{}).as<std::int64_t>(), 0);
  EXPECT_EQ(quote.in_chain(4, q2).as<std::int64_t>(), 2);
}

// --- References ------------------------------------------------------------------------------

TEST(ModelOperations, ReferenceCitation) {
  const TableElementKind& ref = table_kind("global", "ref");
  const TableElementKind& cite = table_kind("global", "cite");
  Label key{pico_str_intern("knuth")};
  // Content is the one kind of supplement here that reaches the citation as content. An unset
  // supplement, an explicit none and a function all leave it without content.
  struct Case {
    std::optional<ScriptValue> supplement;
    bool content_kept;
  } cases[] = {
      {std::nullopt, false},
      {ScriptValue(table_text("p. 7")), true},
      {ScriptValue(NoneValue{}), false},
      {ScriptValue(native_function(kDepthMark)), false},
  };
  for (const auto& c : cases) {
    TableElementPayload p;
    p.set(0, ScriptValue(key));
    // An absent supplement leaves the field unset, which is a different state from a field set to
    // none; both are covered.
    if (c.supplement) p.set(1, *c.supplement);
    Content r = ref.make(std::move(p));
    // Has to come before the conversion: the citation takes over the location of the reference,
    // and the last check in the loop looks for it.
    content_set_location(r, Location{42});
    Content citation = ref_to_cite(r, StyleCascade{});
    // Fatal on mismatch, because the reads below look up fields of a citation and dereference the
    // results.
    ASSERT_TRUE(cite.is(citation));
    EXPECT_EQ(cite.get(citation, "key")->as<Label>().name, key.name);
    EXPECT_EQ(cite.get(citation, "supplement")->is<Content>(), c.content_kept);
    EXPECT_EQ(content_location(citation), std::optional<Location>(Location{42}));
  }
}

TEST(ModelOperations, SynthesizedFieldsTakeNoPartInEquality) {
  const TableElementKind& ref = table_kind("global", "ref");
  Label key{pico_str_intern("intro")};
  Content a = ref.make({{"target", ScriptValue(key)}});
  // Here `element` and `citation` are filled on one side alone and the two still compare equal.
  // `form` is different: setting it on `c` alone is enough to make the comparison fail.
  Content b = ref.make({{"target", ScriptValue(key)}, {"element", ScriptValue(table_text("found"))},
                        {"citation", ScriptValue(ref_to_cite(a, StyleCascade{}))}});
  EXPECT_TRUE(content_equal(a, b));
  Content c = ref.make({{"target", ScriptValue(key)}, {"form", ScriptValue(Str("page"))}});
  EXPECT_FALSE(content_equal(a, c));
}

TEST(ModelOperations, SupplementResolution) {
  const TableElementKind& heading = table_kind("global", "heading");
  Content target = heading.make({{"body", ScriptValue(table_text("Intro"))}});
  EngineContext engine;
  StyleCascade none{};
  auto shown = [&](ScriptValue setting, std::optional<Content> t) {
    auto r = supplement_resolve_optional(setting, engine, none, t);
    return r ? plain(*r) : "error: " + first_error(r.error());
  };
  // A content setting is used as it stands, whatever the target is. A function is called with the
  // target, so `kind_name` answers "heading"; with no target it receives something that is not
  // content and answers "none".
  EXPECT_EQ(shown(ScriptValue(table_text("Part")), target), "Part");
  EXPECT_EQ(shown(ScriptValue(native_function(kKindName)), target), "heading");
  EXPECT_EQ(shown(ScriptValue(native_function(kKindName)), std::nullopt), "none");
}

// --- Headings --------------------------------------------------------------------------------

TEST(ModelOperations, HeadingOutlineAndBookmarkFlags) {
  const TableElementKind& heading = table_kind("global", "heading");
  // `bookmarked` has three states. Unset, it follows `outlined`, as in the second case where false
  // gives false for both. Set, it decides alone, so a heading can be left out of the outline and
  // still get a bookmark, or the reverse.
  struct Case {
    std::optional<bool> outlined, bookmarked;
    bool in_outline, bookmark;
  } cases[] = {
      {std::nullopt, std::nullopt, true, true},
      {false, std::nullopt, false, false},
      {false, true, false, true},
      {true, false, true, false},
  };
  for (const auto& c : cases) {
    TableElementPayload p;
    p.set(8, ScriptValue(table_text("x")));
    // Fields are set by index, and an empty optional sets nothing. Writing false instead would
    // hide the default that the first case checks.
    if (c.outlined) p.set(5, ScriptValue(*c.outlined));
    if (c.bookmarked) p.set(6, ScriptValue(*c.bookmarked));
    Content h = heading.make(std::move(p));
    EXPECT_EQ(heading_outlined(h, StyleCascade{}), c.in_outline);
    EXPECT_EQ(heading_makes_bookmark(h, StyleCascade{}), c.bookmark);
  }
}

// --- Document info ---------------------------------------------------------------------------

Styles document_set(std::initializer_list<std::pair<std::string_view, ScriptValue>> named) {
  const TableElementKind& doc = table_kind("global", "document");
  Arguments args{Span::detached(), {}};
  for (const auto& [name, value] : named) args.items.push_back(Argument{Str(name), value, {}, {}});
  EngineContext engine;
  auto styles = doc.record->set(engine, args);
  if (!styles) throw std::runtime_error(first_error(styles.error()));
  return *styles;
}

TEST(ModelOperations, DocumentInfoFromSetRules) {
  const TableElementKind& strong = table_kind("global", "strong");
  // Mixes plain text with a strong element, so the title has to be flattened to its text to become
  // "A bold title".
  Content title = sequence_from_contents({table_text("A "), strong.make({{"body", ScriptValue(table_text("bold"))}}), table_text(" title")});
  DocumentInfo info;
  document_info_from_styles(info, document_set({{"title", ScriptValue(title)}, {"author", ScriptValue(Str("Ann"))}}));
  ASSERT_TRUE(info.title.has_value());
  EXPECT_EQ(info.title->str(), "A bold title");
  // A single string for `author` is taken as a list of one.
  EXPECT_EQ(info.author.size(), 1u);
  // A later rule touches only what it sets; none clears; the last of one list wins.
  Array keywords;
  keywords.push_back(ScriptValue(Str("a")));
  keywords.push_back(ScriptValue(Str("b")));
  // The same `info` is passed through the calls in turn, so each result builds on the ones before
  // and the order of these steps matters. This rule sets no title, and the old one must survive.
  document_info_from_styles(info, document_set({{"keywords", ScriptValue(keywords)}}));
  EXPECT_EQ(info.title->str(), "A bold title");
  EXPECT_EQ(info.keywords.size(), 2u);
  Styles both = document_set({{"title", ScriptValue(table_text("First"))}});
  extend_style_list(both, document_set({{"title", ScriptValue(table_text("Second"))}}));
  document_info_from_styles(info, both);
  EXPECT_EQ(info.title->str(), "Second");
  // None ends differently for the two fields: the title becomes an empty optional, while the date
  // stores none itself. That keeps "no date" apart from auto, the state a fresh info starts in.
  document_info_from_styles(info, document_set({{"title", ScriptValue(NoneValue{})}, {"date", ScriptValue(NoneValue{})}}));
  EXPECT_FALSE(info.title.has_value());
  EXPECT_TRUE(info.date.is<NoneValue>());
  DocumentInfo fresh;
  document_info_from_styles(fresh, Styles{});
  EXPECT_FALSE(fresh.title.has_value());
  EXPECT_TRUE(fresh.author.empty());
  EXPECT_TRUE(fresh.date.is<AutoValue>());
}

// --- Footnote references ---------------------------------------------------------------------

TEST(ModelOperations, FootnoteChainsEndAtContentAndRefuseCycles) {
  const TableElementKind& footnote = table_kind("global", "footnote");
  const TableElementKind& heading = table_kind("global", "heading");
  std::map<std::string, Content> by_label;
  // The location is set before the note goes into `by_label`, so a note found through its label
  // has the number that the test reads back. The numbers differ from note to note and thus tell
  // which one a chain ended at.
  auto note = [&](std::string name, ScriptValue body, std::uint64_t loc) {
    Content c = footnote.make({{"body", std::move(body)}});
    content_set_location(c, Location{loc});
    by_label[name] = c;
    return c;
  };
  auto label = [](std::string_view s) { return ScriptValue(Label{pico_str_intern(s)}); };
  Content a = note("a", ScriptValue(table_text("note")), 1);
  Content b = note("b", label("a"), 2);
  Content c = note("c", label("b"), 3);
  Content self = note("self", label("self"), 4);
  Content x = note("x", label("y"), 5);
  // `x` may name `y` before `y` exists, since a label is looked up when the chain is followed. The
  // returned notes are not needed; they are reached through `by_label`, closing the loop x, y, z,
  // x.
  note("y", label("z"), 6);
  note("z", label("x"), 7);
  Content h = heading.make({{"body", ScriptValue(table_text("h"))}});
  by_label["h"] = h;
  Content to_h = note("to-h", label("h"), 8);
  Content missing = note("m", label("nowhere"), 9);
  // Reads `by_label` by reference at call time. An unknown label becomes an error text, which
  // `footnote_declaration` must hand on unchanged for the last case to match.
  FootnoteLabelLookup lookup = [&](Label l) -> std::expected<Content, std::string> {
    std::string name(resolved_pico_str_as_str(pico_str_resolve(l.name)));
    auto it = by_label.find(name);
    if (it == by_label.end()) return std::unexpected("label `<" + name + ">` does not exist in the document");
    return it->second;
  };
  // `c` goes to `b`, then to `a`, whose body is content, so the answer is location 1; `a` is its
  // own declaration. A note that names itself gets another message than a longer loop, and a label
  // that leads to a heading is refused although the lookup succeeds.
  struct Case {
    Content start;
    std::string want;
  } cases[] = {
      {a, "1"},
      {b, "1"},
      {c, "1"},
      {self, "footnote cannot reference itself"},
      {x, "footnote references form a cycle"},
      {to_h, "referenced element should be a footnote"},
      {missing, "label `<nowhere>` does not exist in the document"},
  };
  for (const auto& cs : cases) {
    auto r = footnote_declaration(cs.start, lookup);
    EXPECT_EQ(r ? std::to_string(std::uint64_t(content_location(*r)->hash)) : r.error(), cs.want);
  }
}

}  // namespace
}  // namespace setmark
