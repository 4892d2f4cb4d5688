// Shared setting casts, parameter defaults and the label constructor.
#include "library/foundations/value_cast.hpp"

#include <gtest/gtest.h>

#include "content_test_support.hpp"
#include "helpers.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/label.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {
namespace {

// Reduces a cast result to one comparable string: the error message, or "ok" when the cast
// succeeded, so an unexpected success shows up as a plain mismatch.
template <class T>
std::string err(const CastResult<T>& r) {
  return r ? "ok" : r.error().message.str();
}
// Builds a dictionary by inserting the pairs in list order; a repeated key would keep its first
// place and take the later value.
Dictionary dict(std::initializer_list<std::pair<const char*, ScriptValue>> kv) {
  Dictionary d;
  for (const auto& [k, v] : kv) d.insert(Str(k), v);
  return d;
}

TEST(ValueCasts, SizingAndTracks) {
  auto fr = cast_sizing(fraction_value(1));
  ASSERT_TRUE(fr);
  EXPECT_EQ(fr->kind, TrackSize::Kind::Fraction);
  EXPECT_EQ(fr->fr, 1);
  // A plain ratio becomes a relative size whose absolute part is zero, so both halves are checked.
  auto pct = cast_sizing(ratio_value(0.5));
  EXPECT_EQ(pct->kind, TrackSize::Kind::Relative);
  EXPECT_EQ(pct->rel.rel.v.v, 0.5);
  EXPECT_TRUE(pct->rel.abs.is_zero());
  EXPECT_EQ(err(cast_sizing(ScriptValue::none())), "expected auto, relative length, or fraction, found none");
  // An integer stands for that many tracks, so 3 yields three entries and 0 is refused. An array
  // instead gives one track per element.
  EXPECT_EQ(cast_track_sizes(ScriptValue(3))->size(), 3u);
  EXPECT_EQ(err(cast_track_sizes(ScriptValue(0))), "number must be positive");
  EXPECT_EQ(cast_track_sizes(array_value({ScriptValue::auto_(), pt_value(2), fraction_value(1)}))->size(), 3u);
  // An element that fails reports the element's own expectation. A wrong value in place of the
  // whole list, as in the next check, gets the longer message that also names integer and array.
  EXPECT_EQ(err(cast_track_sizes(array_value({ScriptValue::auto_(), "x"}))),
            "expected auto, relative length, or fraction, found string");
  EXPECT_EQ(err(cast_track_sizes(ScriptValue("x"))),
            "expected auto, relative length, fraction, integer, or array, found string");
}

TEST(ValueCasts, PointAndPosition) {
  // The first entry is x and the second y. A length fills the absolute part of a coordinate and a
  // ratio fills the relative part.
  auto p = cast_point(array_value({pt_value(1), ratio_value(0.5)}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x.abs.abs.v, kUnitsPerPt);
  EXPECT_EQ(p->y.rel.v.v, 0.5);
  EXPECT_EQ(err(cast_point(array_value({pt_value(1)}))), "point array must contain exactly two entries");
  EXPECT_EQ(err(cast_point(array_value({"a", "b"}))), "expected relative length, found string");
  // A position needs exactly the keys page, x and y. The cases after this one change one thing at
  // a time: a page of 0, a missing x, an extra z, and a value that is no dictionary at all.
  auto pos = cast_position(ScriptValue(dict({{"page", 2}, {"x", pt_value(1)}, {"y", pt_value(2)}})));
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->page, 2u);
  EXPECT_EQ(err(cast_position(ScriptValue(dict({{"page", 0}, {"x", pt_value(1)}, {"y", pt_value(2)}})))),
            "number must be positive");
  EXPECT_EQ(err(cast_position(ScriptValue(dict({{"page", 1}, {"y", pt_value(2)}})))),
            "dictionary does not contain key \"x\"");
  EXPECT_EQ(err(cast_position(ScriptValue(dict({{"page", 1}, {"x", pt_value(1)}, {"y", pt_value(2)}, {"z", 1}})))),
            "unexpected key \"z\", valid keys are \"page\", \"x\", and \"y\"");
  EXPECT_EQ(err(cast_position(ScriptValue(1))), "expected dictionary, found integer");
}

// The alternative held by the result shows which kind of destination was recognised: a string
// stays a Str, a label stays a Label, and a dictionary goes through the position rules tested
// above.
TEST(ValueCasts, DestinationsAndLists) {
  EXPECT_TRUE(std::holds_alternative<Str>(*cast_destination(ScriptValue("https://x"))));
  EXPECT_TRUE(std::holds_alternative<Label>(*cast_destination(label_value("intro"))));
  EXPECT_TRUE(std::holds_alternative<Position>(
      *cast_destination(ScriptValue(dict({{"page", 1}, {"x", pt_value(0)}, {"y", pt_value(0)}})))));
  // The string is far longer than a normal address, and its length alone makes the cast fail.
  EXPECT_EQ(err(cast_destination(ScriptValue(std::string(8001, 'a')))), "URL is too long");
  EXPECT_EQ(err(cast_destination(ScriptValue(1))),
            "expected string, dictionary, location, or label, found integer");
  EXPECT_EQ(cast_str_or_array(array_value({"a", "b"}))->size(), 2u);
  // A single string or bytes value is wrapped into an array of one, while an array keeps its
  // elements after each has been checked. The bytes case looks inside the wrapper to confirm that
  // the value was not turned into a string.
  EXPECT_EQ(cast_str_bytes_or_array(ScriptValue("a"))->size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Bytes>(cast_str_bytes_or_array(ScriptValue(Bytes(std::string("x"))))->at(0)));
  EXPECT_EQ(cast_str_bytes_or_array(array_value({"a", "b"}))->size(), 2u);
  EXPECT_EQ(err(cast_str_bytes_or_array(array_value({"a", 1}))), "expected string or bytes, found integer");
  EXPECT_EQ(err(cast_str_bytes_or_array(ScriptValue(1))), "expected string, bytes, or array, found integer");
  // cast_mismatch_error returns a bare message rather than a cast result, so it is wrapped as the
  // error of an expected for err to read. The int is never produced; it only completes the type.
  EXPECT_EQ(err(std::expected<int, HintedMessage>(std::unexpected(
                cast_mismatch_error(input_description_paint_or_array(), ScriptValue(5))))),
            "expected length, color, gradient, tiling, dictionary, stroke, none, array, or function, found integer");
  // This cast accepts strings alone as elements, so its message leaves out the bytes that
  // cast_str_bytes_or_array allows.
  EXPECT_EQ(err(cast_str_or_array(array_value({"a", 1}))), "expected string, found integer");
  EXPECT_EQ(err(cast_label_or_content(ScriptValue(1))), "expected content or label, found integer");
  EXPECT_EQ(err(cast_angle_or_function(ScriptValue(1))), "expected angle or function, found integer");
  EXPECT_EQ(std::get<double>(*cast_angle_or_function(angle_value(0.5))), 0.5);
  // "(:)" is how an empty dictionary is written, which sets it apart from an empty array.
  EXPECT_EQ(repr_script_value_text(default_zero_sides()), "(:)");
  EXPECT_EQ(repr_script_value_text(default_int_zero()), "0");
}

// Calls the label constructor as a script would, through call_function, so that argument checking
// is tested together with the construction itself.
TEST(LabelType, Constructor) {
  EngineContext engine;
  // Passes its values as positional arguments and returns the repr of the result, or the first
  // message of the error list. Each call gets fresh Arguments, which are moved into the call.
  auto call = [&](std::initializer_list<ScriptValue> pos) {
    Arguments args;
    for (const auto& v : pos) args.items.push_back(Argument{std::nullopt, v, {}, {}});
    auto r = call_function(native_function(label_constructor_record()), engine, CallContext{}, std::move(args));
    return r ? repr_script_value_text(*r) : "error: " + r.error()[0].message.str();
  };
  EXPECT_EQ(call({"intro"}), "<intro>");
  EXPECT_EQ(call({""}), "<>");
  // A surplus argument and a missing one are both errors; the message for the missing one names
  // the parameter.
  EXPECT_EQ(call({"a", "b"}), "error: unexpected argument");
  EXPECT_EQ(call({}), "error: missing argument: name");
  EXPECT_TRUE(type_constructor(kind_type_record(ValueKind::Label)));
}

}  // namespace
}  // namespace setmark
