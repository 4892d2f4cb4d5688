// Casts and folds of layout settings: strokes, sides, corners, alignments, spacing,
// numberings, augmentations and per-cell settings.
#include "library/math/math_casts.hpp"
#include "library/layout/cast_layout.hpp"

#include <gtest/gtest.h>

#include "library/foundations/repr_value.hpp"
#include "content_test_support.hpp"

namespace setmark {
namespace {

using ValueCast = CastResult<ScriptValue> (*)(ScriptValue);

// Length holds an absolute part first and a part relative to the text size second. The absolute
// part counts 127 units to one point, so pt(2) stores 254 and its repr is "2pt".
ScriptValue pt(double n) { return ScriptValue(Length{Scalar(n * 127.0), Scalar(0.0)}); }
// A Ratio is stored as a fraction of one, so pct(10) holds 0.1 and its repr is "10%".
ScriptValue pct(double n) { return ScriptValue(Ratio{Scalar(n / 100.0)}); }

// Lets a test write a script dictionary inline. Plain literals work as values because ScriptValue
// converts from them, as in {"cap", "round"}, while the keys are turned into Str here. An empty
// list gives an empty dictionary, which the casts treat as "nothing set" and not as none.
ScriptValue dict(std::initializer_list<std::pair<const char*, ScriptValue>> entries) {
  Dictionary d;
  for (const auto& [k, v] : entries) d.insert(Str(k), v);
  return ScriptValue(std::move(d));
}
// The array counterpart of dict. Items keep their written order, which matters for dash patterns
// and per-column cell settings.
ScriptValue array(std::initializer_list<ScriptValue> items) {
  Array a;
  for (const auto& v : items) a.push_back(v);
  return ScriptValue(std::move(a));
}

// The repr of the stored value, or "error: " and the message and hints.
std::string show(const CastResult<ScriptValue>& r) {
  // On success this prints what the cast stored and not what went in, so the tables also pin the
  // normal form: a dictionary holding just an auto thickness comes back as "1pt + black".
  if (r) return repr_script_value_text(*r);
  std::string out = "error: " + r.error().message.str();
  for (const auto& h : r.error().hints) out += " (hint: " + h.str() + ")";
  return out;
}

// One row of a cast table. The cast is a plain function pointer, so a single test body can run any
// field cast of this signature. The expected text is compared by content, since the other operand
// of EXPECT_EQ is a std::string.
struct FieldCase {
  const char* name;
  ValueCast cast;
  ScriptValue input;
  const char* expected;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FieldCase. Without it a failing row would be described by a dump of the struct's bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// Shared by the three tables below. A further table needs just its own INSTANTIATE_TEST_SUITE_P
// with a different prefix.
class ValueCastTest : public ::testing::TestWithParam<FieldCase> {};
TEST_P(ValueCastTest, StoresTheValueOrFails) {
  // The parameter is const and the cast takes its argument by value, so the row is copied into the
  // call and stays as written.
  const FieldCase& c = GetParam();
  EXPECT_EQ(show(c.cast(c.input)), c.expected) << c.name;
}

// A stroke's repr leaves out parts that are unset: a lone thickness prints as a length, a lone cap
// as a dictionary, and no part at all as "1pt + black". Auto means unset, whereas a none dash is a
// set value and is printed. Dash names are expanded on the way in, so "dotted" is stored as the
// array ("dot", 2pt) with phase 0pt. Known keys are checked before leftover ones, so a dictionary
// with both a bad cap and an unknown key reports the cap.
const FieldCase kStrokes[] = {
    {"length", &field_stroke, pt(2), "2pt"},
    {"nothing set", &field_stroke, dict({}), "1pt + black"},
    {"auto thickness is unset", &field_stroke, dict({{"thickness", ScriptValue(AutoValue{})}}), "1pt + black"},
    {"cap only", &field_stroke, dict({{"cap", "round"}}), "(cap: \"round\")"},
    {"miter limit from int", &field_stroke, dict({{"miter-limit", 2}}), "(miter-limit: 2.0)"},
    {"named dash", &field_stroke, dict({{"dash", "dotted"}}),
     "(dash: (array: (\"dot\", 2pt), phase: 0pt))"},
    {"solid dash", &field_stroke, dict({{"dash", "solid"}}), "(dash: (array: (), phase: 0pt))"},
    {"no dash", &field_stroke, dict({{"dash", ScriptValue()}}), "(dash: none)"},
    {"int thickness", &field_stroke, dict({{"thickness", 12}}),
     "error: expected length or auto, found integer (hint: a length needs a unit - did you mean 12pt?)"},
    {"bad cap before leftover key", &field_stroke, dict({{"foo", 1}, {"cap", 5}}),
     "error: expected \"butt\", \"round\", \"square\", or auto, found integer"},
    {"wrong cap name", &field_stroke, dict({{"cap", "flat"}}), "error: expected \"butt\", \"round\", \"square\", or auto"},
    {"two leftover keys", &field_stroke, dict({{"a", 1}, {"b", 2}}),
     "error: unexpected keys \"a\" and \"b\", valid keys are \"paint\", \"thickness\", \"cap\", \"join\", "
     "\"dash\", and \"miter-limit\""},
    {"dash name in wrong case", &field_stroke, dict({{"dash", "Dotted"}}),
     "error: expected \"solid\", \"dotted\", \"densely-dotted\", \"loosely-dotted\", \"dashed\", "
     "\"densely-dashed\", \"loosely-dashed\", \"dash-dotted\", \"densely-dash-dotted\", "
     "\"loosely-dash-dotted\", array, dictionary, none, or auto"},
    {"dash dict without array", &field_stroke, dict({{"dash", dict({{"phase", pt(1)}})}}),
     "error: dictionary does not contain key \"array\""},
    {"dash dict leftover", &field_stroke,
     dict({{"dash", dict({{"array", array({pt(1)})}, {"phase", pt(1)}, {"x", 1}})}}),
     "error: unexpected key \"x\", valid keys are \"array\" and \"phase\""},
    {"bad dash item", &field_stroke, dict({{"dash", array({pt(1), 3, "x"})}}),
     "error: expected \"dot\" or length, found integer (hint: a length needs a unit - did you mean 3pt?)"},
    {"int", &field_stroke, ScriptValue(12),
     "error: expected length, color, gradient, tiling, dictionary, or stroke, found integer (hint: a length needs "
     "a unit - did you mean 12pt?)"},
    {"none is no stroke", &field_stroke, ScriptValue(), "error: expected length, color, gradient, tiling, "
                                                        "dictionary, or stroke, found none"},
    {"stroke or none", &field_stroke_or_none, ScriptValue(), "none"},
    {"auto stroke", &field_auto_stroke, ScriptValue(AutoValue{}), "auto"},
    {"auto stroke refuses none", &field_auto_stroke, ScriptValue(),
     "error: expected length, color, gradient, tiling, dictionary, stroke, or auto, found none"},
    {"smart stroke", &field_smart_stroke, ScriptValue(1.5),
     "error: expected length, color, gradient, tiling, dictionary, stroke, none, or auto, found float"},
};
// The prefix makes the full suite name "Strokes/ValueCastTest", which keeps these rows apart from
// the plain TEST(Strokes, ...) further down.
INSTANTIATE_TEST_SUITE_P(Strokes, ValueCastTest, ::testing::ValuesIn(kStrokes));

// For sides, a key of its own beats rest, and so does an axis key: rest 1pt with y 3pt gives top
// and bottom 3pt and leaves left and right at 1pt. Four equal sides collapse to one value. For
// corners, rest takes precedence over left, so rest 1pt with left 2pt gives 1pt everywhere. A
// stroke dictionary without side keys is read as one stroke for the four sides; once a side key is
// present, a part such as thickness counts as a leftover key.
const FieldCase kSides[] = {
    {"one value", &field_rel_sides, pt(5), "0% + 5pt"},
    {"ratio", &field_rel_sides, pct(10), "10% + 0pt"},
    {"x", &field_rel_sides, dict({{"x", pt(2)}}), "(left: 0% + 2pt, right: 0% + 2pt)"},
    {"own key beats rest", &field_rel_sides, dict({{"rest", pt(1)}, {"left", pt(2)}}),
     "(\n  left: 0% + 2pt,\n  top: 0% + 1pt,\n  right: 0% + 1pt,\n  bottom: 0% + 1pt,\n)"},
    {"y beats rest", &field_rel_sides, dict({{"rest", pt(1)}, {"y", pt(3)}}),
     "(\n  left: 0% + 1pt,\n  top: 0% + 3pt,\n  right: 0% + 1pt,\n  bottom: 0% + 3pt,\n)"},
    {"all equal", &field_rel_sides, dict({{"x", pt(1)}, {"y", pt(1)}}), "0% + 1pt"},
    {"empty", &field_rel_sides, dict({}), "(:)"},
    {"no side key", &field_rel_sides, dict({{"foo", pt(1)}}), "error: unexpected key \"foo\""},
    {"leftover", &field_rel_sides, dict({{"left", pt(1)}, {"foo", 1}}),
     "error: unexpected key \"foo\", valid keys are \"left\", \"top\", \"right\", \"bottom\", \"x\", \"y\", and "
     "\"rest\""},
    {"bad side", &field_rel_sides, dict({{"left", "a"}}), "error: expected relative length, found string"},
    {"none", &field_rel_sides, ScriptValue(), "error: expected relative length or dictionary, found none"},
    {"cell inset auto", &field_auto_rel_sides, ScriptValue(AutoValue{}), "auto"},
    {"corners one value", &field_rel_corners, pt(2), "0% + 2pt"},
    {"corners rest and left", &field_rel_corners, dict({{"rest", pt(1)}, {"left", pt(2)}}), "0% + 1pt"},
    {"corners top", &field_rel_corners, dict({{"top", pt(3)}}), "(top-left: 0% + 3pt, top-right: 0% + 3pt)"},
    {"corner own key", &field_rel_corners, dict({{"bottom-left", pt(4)}, {"left", pt(1)}}),
     "(top-left: 0% + 1pt, bottom-left: 0% + 4pt)"},
    {"corners leftover", &field_rel_corners, dict({{"top", pt(1)}, {"x", pt(1)}}),
     "error: unexpected key \"x\", valid keys are \"top-left\", \"top-right\", \"bottom-right\", \"bottom-left\", "
     "\"left\", \"top\", \"right\", \"bottom\", and \"rest\""},
    {"stroke sides none", &field_sides_stroke, ScriptValue(), "none"},
    {"stroke sides one", &field_sides_stroke, pt(1), "1pt"},
    {"stroke sides dict", &field_sides_stroke, dict({{"left", ScriptValue()}, {"top", pt(2)}}),
     "(left: none, top: 2pt)"},
    {"stroke parts for all sides", &field_sides_stroke, dict({{"thickness", pt(2)}}), "2pt"},
    {"side keys with stroke parts", &field_sides_stroke, dict({{"left", pt(1)}, {"thickness", pt(2)}}),
     "error: unexpected key \"thickness\", valid keys are \"left\", \"top\", \"right\", \"bottom\", \"x\", \"y\", "
     "and \"rest\""},
    {"stroke sides auto", &field_sides_stroke, ScriptValue(AutoValue{}),
     "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found auto"},
    {"rect stroke auto", &field_auto_sides_stroke, ScriptValue(AutoValue{}), "auto"},
};
// Two different errors cover unknown keys in the sides table: a dictionary with no side key at all
// names just the stray key, while one that has a side key also lists the valid ones.
INSTANTIATE_TEST_SUITE_P(SidesAndCorners, ValueCastTest, ::testing::ValuesIn(kSides));

// The augmentation rows show a normal form that can be cast again: an integer hline of 1 becomes
// the array (1,), a missing vline becomes an empty array and a missing stroke becomes auto. Unlike
// strokes and sides, this cast ignores unknown keys. Directions and alignments are values of their
// own types, so the strings "ltr" and "left" are refused. The per-cell casts add "array, or
// function" to the accepted kinds, and an array is cast item by item, so one bad item fails the
// whole value.
const FieldCase kOthers[] = {
    {"spacing fraction", &field_spacing, ScriptValue(Fraction{Scalar(1.0)}), "1fr"},
    {"spacing length", &field_spacing, pt(3), "3pt"},
    {"spacing str", &field_spacing, "a", "error: expected relative length or fraction, found string"},
    {"numbering pattern", &field_numbering, "1.a)", "\"1.a)\""},
    {"numbering without counter", &field_numbering, "x.", "error: invalid numbering pattern"},
    {"numbering int", &field_numbering, 5, "error: expected string or function, found integer"},
    {"numbering none", &field_numbering_or_none, ScriptValue(), "none"},
    {"numbering or none int", &field_numbering_or_none, 5, "error: expected string, function, or none, found integer"},
    {"augment int", &field_augment_or_none, 1, "1"},
    {"augment dict", &field_augment_or_none, dict({{"hline", array({1, -1})}, {"stroke", pt(2)}}),
     "(hline: (1, -1), vline: (), stroke: 2pt)"},
    {"augment other keys ignored", &field_augment_or_none, dict({{"hline", 1}, {"foo", 2}}),
     "(hline: (1,), vline: (), stroke: auto)"},
    {"augment read back", &field_augment_or_none, dict({{"hline", array({1})}, {"vline", array({})}, {"stroke", ScriptValue(AutoValue{})}}),
     "(hline: (1,), vline: (), stroke: auto)"},
    {"augment str", &field_augment_or_none, "a", "error: expected integer, dictionary, or none, found string"},
    {"direction from str", &field_direction, "ltr", "error: expected direction, found string"},
    {"alignment from str", &field_alignment, "left", "error: expected alignment, found string"},
    {"cell inset per column", &field_celled_rel_sides, array({pt(5), dict({{"x", pt(1)}})}),
     "(0% + 5pt, (left: 0% + 1pt, right: 0% + 1pt))"},
    {"cell inset none", &field_celled_rel_sides, ScriptValue(),
     "error: expected relative length, dictionary, array, or function, found none"},
    {"cell stroke", &field_celled_stroke, ScriptValue(), "none"},
    {"cell stroke int", &field_celled_stroke, 5,
     "error: expected length, color, gradient, tiling, dictionary, stroke, none, array, or function, found integer "
     "(hint: a length needs a unit - did you mean 5pt?)"},
    {"cell fill", &field_celled_paint, array({ScriptValue(), 1}),
     "error: expected color, gradient, tiling, or none, found integer"},
    {"cell align", &field_celled_alignment, ScriptValue(AutoValue{}), "auto"},
    {"cell align str", &field_celled_alignment, "left",
     "error: expected alignment, auto, array, or function, found string"},
};
INSTANTIATE_TEST_SUITE_P(Others, ValueCastTest, ::testing::ValuesIn(kOthers));

// The message of a failed typed cast, or "ok".
template <class T>
std::string outcome(const CastResult<T>& r) {
  // Typed casts yield C++ types instead of script values, so success is reduced to "ok" and tests
  // that need the result dereference it themselves. Hints are left out here, unlike in show, so
  // expected texts for outcome contain the message alone.
  return r ? std::string("ok") : "error: " + r.error().message.str();
}

// One-axis alignments used by several tests below. Two-axis ones are built from them with
// alignment_add where needed.
const Alignment kLeft = Alignment::horizontal(HAlign::Left);
const Alignment kCenter = Alignment::horizontal(HAlign::Center);
const Alignment kBottom = Alignment::vertical(VAlign::Bottom);
const Alignment kHorizon = Alignment::vertical(VAlign::Horizon);

TEST(Alignments, RestrictedKinds) {
  // alignment_add can fail, so its result is unwrapped with a star. One horizontal and one
  // vertical alignment make a two-axis value, whose repr puts the horizontal part first.
  Alignment center_top = *alignment_add(kCenter, Alignment::vertical(VAlign::Top));
  EXPECT_EQ(alignment_repr(center_top), "center + top");
  EXPECT_EQ(show(field_h_alignment(alignment_to_value(kLeft))), "left");
  // A two-axis value is refused even though its horizontal part would fit, and the message names
  // the whole value.
  EXPECT_EQ(show(field_h_alignment(alignment_to_value(*alignment_add(kLeft, kBottom)))),
            "error: expected `start`, `left`, `center`, `right`, or `end`, found left + bottom");
  EXPECT_EQ(show(field_v_alignment(alignment_to_value(kLeft))),
            "error: expected `top`, `horizon`, or `bottom`, found left");
  EXPECT_EQ(show(field_alignment_outer_h(alignment_to_value(kCenter))),
            "error: expected `start`, `left`, `right`, or `end`, found center");
  // Here the horizontal part is what fails, so the message names just "center" and not "center +
  // top".
  EXPECT_EQ(show(field_alignment_outer_h(alignment_to_value(center_top))),
            "error: expected `start`, `left`, `right`, or `end`, found center");
  EXPECT_EQ(show(field_auto_v_alignment_or_none(ScriptValue())), "none");
  // The typed cast must give the same message as the field cast above, so the two cannot drift
  // apart unnoticed.
  EXPECT_EQ(outcome(cast_outer_h_alignment(alignment_to_value(kCenter))),
            "error: expected `start`, `left`, `right`, or `end`, found center");
  EXPECT_EQ(outcome(cast_outer_v_alignment(alignment_to_value(kHorizon))),
            "error: expected `top` or `bottom`, found horizon");
  EXPECT_EQ(*cast_outer_v_alignment(alignment_to_value(kBottom)), VAlign::Bottom);
  // The horizontal part left is accepted. The failure comes from the vertical part, because
  // horizon is the middle and not an outer edge.
  EXPECT_EQ(outcome(cast_alignment_h_and_outer_v(alignment_to_value(*alignment_add(kLeft, kHorizon)))),
            "error: expected `top` or `bottom`, found horizon");
  EXPECT_EQ(outcome(cast_alignment(ScriptValue("left"))), "error: expected alignment, found string");
  // Addition needs one operand per axis. Two on the same axis fail even when they are equal, and
  // so does a two-axis operand, since one of its axes would be given twice.
  EXPECT_EQ(alignment_add(kLeft, kLeft).error().message.str(), "cannot add two horizontal alignments");
  EXPECT_EQ(alignment_add(kBottom, *alignment_add(kLeft, kBottom)).error().message.str(),
            "cannot add a vertical and a 2D alignment");
  // Inversion mirrors both axes at once: start becomes end and top becomes bottom. The middle has
  // no opposite, so horizon maps to itself below.
  EXPECT_EQ(alignment_repr(alignment_inv(*alignment_add(Alignment::horizontal(HAlign::Start),
                                                        Alignment::vertical(VAlign::Top)))),
            "end + bottom");
  EXPECT_EQ(alignment_repr(alignment_inv(kHorizon)), "horizon");
}

// The stored form of a value (the failure's text when the cast fails); no cast: as is.
ScriptValue stored(ValueCast cast, ScriptValue v) {
  // A failed cast turns into a string value holding the error text, so a badly written input shows
  // up in the compared repr instead of being dereferenced as a result.
  if (!cast) return v;
  auto r = cast(std::move(v));
  return r ? *r : ScriptValue(show(r));
}

// One row of a fold table. Inner is the setting closer to the element and is the first argument of
// the fold; outer is the surrounding one that fills the gaps.
struct FoldCase {
  const char* name;
  ScriptValue (*fold)(ScriptValue, ScriptValue);
  ValueCast cast;  // makes the stored forms of both sides
  ScriptValue inner, outer;
  const char* expected;
};
void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }
class FoldValueTest : public ::testing::TestWithParam<FoldCase> {};
TEST_P(FoldValueTest, CombinesInnerWithOuter) {
  const FoldCase& c = GetParam();
  // Auto and none skip the cast because some casts refuse them: field_stroke accepts neither, and
  // field_sides_stroke refuses auto. Casting the none of "stroke over none stays" would feed error
  // text into the fold.
  auto side = [&](const ScriptValue& v) { return v.is<AutoValue>() || v.is<NoneValue>() ? v : stored(c.cast, v); };
  EXPECT_EQ(repr_script_value_text(c.fold(side(c.inner), side(c.outer))), c.expected) << c.name;
}

// Folding goes side by side, and strokes that meet on the same side fold part by part: an inner
// round cap over an outer 2pt keeps both. None counts as set, so an inner none side or none dash
// hides the outer one. An inner auto is returned as it is, without taking anything from outer, and
// a stroke over an outer none stays unchanged.
const FoldCase kFolds[] = {
    {"box stroke sides", &fold_sides_stroke_value, &field_sides_stroke, dict({{"top", pt(2)}}),
     dict({{"left", pt(1)}}), "(left: 1pt, top: 2pt)"},
    {"none side stays none", &fold_sides_stroke_value, &field_sides_stroke, dict({{"left", ScriptValue()}}),
     dict({{"left", pt(1)}}), "(left: none)"},
    {"side strokes fold part by part", &fold_sides_stroke_value, &field_sides_stroke, dict({{"cap", "round"}}),
     pt(2), "(thickness: 2pt, cap: \"round\")"},
    {"auto rect stroke stays", &fold_sides_stroke_value, &field_sides_stroke, ScriptValue(AutoValue{}), pt(2),
     "auto"},
    {"stroke over stroke", &fold_stroke_value, &field_stroke, dict({{"dash", ScriptValue()}}),
     dict({{"dash", "dashed"}, {"thickness", pt(2)}}), "(thickness: 2pt, dash: none)"},
    {"auto underline stroke stays", &fold_stroke_value, &field_stroke, ScriptValue(AutoValue{}), pt(2), "auto"},
    {"stroke over none stays", &fold_stroke_value, &field_stroke, pt(1), ScriptValue(), "1pt"},
    {"inset sides", &fold_rel_sides_value, &field_rel_sides, dict({{"left", pt(1)}}), pt(5),
     "(\n  left: 0% + 1pt,\n  top: 0% + 5pt,\n  right: 0% + 5pt,\n  bottom: 0% + 5pt,\n)"},
    {"radius corners", &fold_rel_corners_value, &field_rel_corners, dict({{"top-left", pt(1)}}),
     dict({{"bottom-left", pt(2)}}), "(top-left: 0% + 1pt, bottom-left: 0% + 2pt)"},
};
INSTANTIATE_TEST_SUITE_P(Folds, FoldValueTest, ::testing::ValuesIn(kFolds));

TEST(Folds, Alignments) {
  // The fold works on script values, so both alignments are converted first. The first argument is
  // the inner one, and swapping the two would change which side wins.
  auto fold = [](Alignment a, Alignment b) {
    return repr_script_value_text(fold_alignment_value(alignment_to_value(a), alignment_to_value(b)));
  };
  EXPECT_EQ(fold(kLeft, kBottom), "left + bottom");
  // Both axes are set inside, so the outer top has nothing to fill.
  EXPECT_EQ(fold(*alignment_add(kLeft, kBottom), Alignment::vertical(VAlign::Top)), "left + bottom");
  EXPECT_EQ(fold(kCenter, kLeft), "center");
  // The axes fold separately: the vertical horizon comes from inside and the missing horizontal
  // part, left, from outside.
  EXPECT_EQ(fold(kHorizon, *alignment_add(kLeft, kBottom)), "left + horizon");
}

TEST(Folds, ThroughTheStyleChain) {
  // A set rule (left: 1pt) outside, the element's own (top: 2pt): both sides.
  const ElementRecord& rec = testing::TestBox::record();
  // The property is pushed under field number 3 of this record, and the reads below ask for the
  // same record and number. The value is cast first because the fold expects the stored form that
  // a field cast produces.
  Styles outer = styles_push_property(Styles{}, make_property(rec, 3, stored(&field_sides_stroke, dict({{"left", pt(1)}}))));
  StyleCascade chain = style_cascade_root(outer);
  // An empty optional here would mean that the element sets nothing itself, as in the second half
  // of this test.
  std::optional<ScriptValue> own = stored(&field_sides_stroke, dict({{"top", pt(2)}}));
  // The default is an empty dictionary, which has no sides, so both sides in the result must come
  // from the element and the set rule.
  ScriptValue got = style_fold<ScriptValue>(chain, rec, 3, own, &fold_sides_stroke_value,
                                            [] { return ScriptValue(Dictionary{}); });
  EXPECT_EQ(repr_script_value_text(got), "(left: 1pt, top: 2pt)");
  // Nothing anywhere: the default.
  StyleCascade empty;
  // With no own value and an empty cascade the default is returned. A Stroke with no part set has
  // the repr "1pt + black", just like the empty dictionary in the stroke table.
  EXPECT_EQ(repr_script_value_text(style_fold<ScriptValue>(empty, rec, 3, std::nullopt, &fold_sides_stroke_value,
                                                           [] { return stroke_to_value(Stroke{}); })),
            "1pt + black");
}

TEST(SmartAndOptional, AcceptAutoNoneOrTheTarget) {
  EXPECT_EQ(outcome(cast_smart_alignment(ScriptValue(AutoValue{}))), "ok");
  EXPECT_EQ(outcome(cast_smart_alignment(ScriptValue(1))), "error: expected alignment or auto, found integer");
  // The value is an alignment, so it is the axis that fails, and the message lists the vertical
  // names without mentioning auto. A value of the wrong type, as in the line above, gets the list
  // that ends in auto.
  EXPECT_EQ(outcome(cast_smart_v_alignment(alignment_to_value(kLeft))),
            "error: expected `top`, `horizon`, or `bottom`, found left");
  // The arrow binds before the star: it reaches the AutoOrValue inside the cast result, and the
  // star then opens its value, which is there because the input was not auto.
  EXPECT_EQ(*cast_smart_v_alignment(alignment_to_value(kBottom))->value, VAlign::Bottom);
  EXPECT_EQ(outcome(cast_auto_or_direction(ScriptValue("ltr"))),
            "error: expected direction or auto, found string");
  EXPECT_EQ(*cast_auto_or_direction(direction_to_value(Direction::Rtl))->value, Direction::Rtl);
  EXPECT_EQ(repr_script_value_text(smart_alignment_into_value(AutoOrValue<Alignment>::automatic())), "auto");
  // The star unwraps the cast result, so a false value means that none was read as "nothing" and
  // not that the cast failed.
  EXPECT_FALSE(*cast_auto_alignment_or_none(ScriptValue()));
  EXPECT_EQ(outcome(cast_auto_alignment_or_none(ScriptValue(1))),
            "error: expected alignment, auto, or none, found integer");
  // An array passes the type check and then fails on its length, so the message speaks of the
  // entries and not of the accepted types.
  EXPECT_EQ(outcome(cast_smart_point(array({pt(1)}))), "error: point array must contain exactly two entries");
  EXPECT_EQ(outcome(cast_smart_point(ScriptValue(1))), "error: expected array or auto, found integer");
  EXPECT_FALSE(*cast_auto_array_or_none(ScriptValue()));
  EXPECT_EQ(outcome(cast_spacing_or_none(pct(50))), "ok");
  EXPECT_EQ(outcome(cast_spacing_or_none(ScriptValue(1))),
            "error: expected relative length, fraction, or none, found integer");
  EXPECT_FALSE(*cast_numbering_or_none(ScriptValue()));
  EXPECT_EQ(outcome(cast_numbering_or_none(ScriptValue("(i)"))), "ok");
  // An unknown name gets the full list of dash names plus the other accepted kinds, the same text
  // as for a wrongly capitalised name in the stroke table.
  EXPECT_EQ(outcome(cast_smart_dash(ScriptValue("wavy"))),
            "error: expected \"solid\", \"dotted\", \"densely-dotted\", \"loosely-dotted\", \"dashed\", "
            "\"densely-dashed\", \"loosely-dashed\", \"dash-dotted\", \"densely-dash-dotted\", "
            "\"loosely-dash-dotted\", array, dictionary, none, or auto");
  EXPECT_TRUE(cast_smart_dash(ScriptValue(AutoValue{}))->is_auto());
  // The auto-or family lists auto last and keeps the length hint.
  EXPECT_EQ(outcome(cast_auto_or_stroke(ScriptValue())),
            "error: expected length, color, gradient, tiling, dictionary, stroke, or auto, found none");
  EXPECT_EQ(outcome(cast_auto_stroke_or_none(ScriptValue(3))),
            "error: expected length, color, gradient, tiling, dictionary, stroke, none, or auto, found integer");
  EXPECT_EQ(outcome(cast_auto_or_sides_of_relative(ScriptValue(3))),
            "error: expected relative length, dictionary, or auto, found integer");
  // As with the smart vertical cast, an alignment on the wrong axis gets the list of names without
  // auto.
  EXPECT_EQ(outcome(cast_auto_or_horizontal_alignment(alignment_to_value(kBottom))),
            "error: expected `start`, `left`, `center`, `right`, or `end`, found bottom");
  EXPECT_EQ(outcome(cast_auto_relative_or_fraction(ScriptValue("a"))),
            "error: expected relative length, fraction, or auto, found string");
  EXPECT_FALSE(*cast_augment_or_none(ScriptValue()));
  // Two layers need opening here: the parenthesised star gives the optional that stands for none,
  // its arrow reaches the AutoOrValue, and the outer star reads the alignment.
  EXPECT_EQ(*(*cast_auto_v_alignment_or_none(alignment_to_value(kBottom)))->value, VAlign::Bottom);
}

TEST(Strokes, EqualityFieldsAndFold) {
  // The name "dotted" expands to this same array with phase 0pt during the cast, so the two
  // strokes are equal although they were written differently.
  Stroke a = *cast_stroke(dict({{"dash", array({"dot", pt(2)})}}));
  Stroke b = *cast_stroke(dict({{"dash", "dotted"}}));
  EXPECT_TRUE(stroke_eq(a, b));
  EXPECT_FALSE(stroke_eq(a, *cast_stroke(pt(1))));
  // A known but unset part reads as auto, whereas an unknown name such as "color" yields nothing
  // at all; the part for colors is called "paint".
  EXPECT_EQ(repr_script_value_text(*stroke_field(b, "thickness")), "auto");
  EXPECT_EQ(repr_script_value_text(*stroke_field(b, "dash")), "(array: (\"dot\", 2pt), phase: 0pt)");
  EXPECT_FALSE(stroke_field(b, "color"));
  // A NaN is stored as 0. NaN is unequal to itself, so keeping it would stop a stroke from
  // comparing equal to its own copy. The std:: prefix is needed because the variable nan is
  // already in scope in its own initializer.
  Stroke nan = *cast_stroke(dict({{"miter-limit", ScriptValue(std::nan(""))}}));
  EXPECT_EQ(*nan.miter_limit, 0.0);
  // An inner none dash keeps an outer dashed stroke solid; unset lets it through.
  Stroke dashed = *cast_stroke(dict({{"dash", "dashed"}}));
  // The dash has two layers: the star opens "is it set", and the value tested inside is "pattern
  // or solid". Here it is set and solid.
  EXPECT_FALSE(*fold_stroke(*cast_stroke(dict({{"dash", ScriptValue()}})), dashed).dash);
  EXPECT_TRUE(*fold_stroke(*cast_stroke(pt(1)), dashed).dash);
}

}  // namespace
}  // namespace setmark
