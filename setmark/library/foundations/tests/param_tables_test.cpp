// The published parameter lists: flags, order, accepted inputs and defaults.
#include "library/foundations/param_tables.hpp"

#include <gtest/gtest.h>

#include "library/foundations/def_placeholder.hpp"
#include "library/foundations/definition_catalogue.hpp"
#include "library/foundations/repr.hpp"
#include "param_shape.hpp"

namespace setmark {
namespace {

using testing::param_shape;

// The alternatives as the mismatch message lists them (bytes match none of them).
std::string expected(const AcceptedInput& a) {
  // Empty bytes serve as the probe, so each expected text ends in "found bytes". This works as
  // long as the tested inputs do not accept bytes.
  return cast_mismatch_error(a, ScriptValue(Bytes())).message.str();
}

// The whole shape string is compared, so a parameter that is added, moved or given other flags
// breaks the match. The first argument of a lookup is the scope, such as "ctor" or "type:counter",
// and the second the name within it.
TEST(ParamTables, ShapesOfFunctions) {
  EXPECT_EQ(param_shape(*function_params("type:counter", "display")), "self:pr numbering:p both:n");
  EXPECT_EQ(param_shape(*function_params("ctor", "state")), "key:pr init:p");
  EXPECT_EQ(param_shape(*function_params("type:function", "with")), "self:pr arguments:pvr");
  EXPECT_EQ(param_shape(*function_params("ctor", "tiling")), "size:n spacing:n relative:n body:pr");
  EXPECT_EQ(param_shape(*function_params("elem:outline.entry", "indented")), "self:pr prefix:pr inner:pr gap:n");
  // A name without a published list gives an empty result, which must not be dereferenced.
  EXPECT_FALSE(function_params("global", "here"));
  EXPECT_TRUE((*function_params("type:counter", "final"))[0].docs.empty());
}

// Optional element parameters carry the flag s, which none of the function shapes above has.
// Required ones such as body go without it.
TEST(ParamTables, ShapesOfElements) {
  EXPECT_EQ(param_shape(*element_params("global", "heading")),
            "level:ns depth:ns offset:ns numbering:ns supplement:ns outlined:ns bookmarked:ns hanging-indent:ns body:pr");
  EXPECT_EQ(param_shape(*element_params("global", "scale")), "factor:ps x:ns y:ns origin:ns reflow:ns body:pr");
  EXPECT_EQ(param_shape(*element_params("global", "list")), "tight:ns marker:ns indent:ns body-indent:ns spacing:ns children:pvr");
  EXPECT_EQ(param_shape(*element_params("global", "rotate")), "angle:ps origin:ns reflow:ns body:pr");
}

// The indexes are positions in the published order: for heading, 0 is level, 1 depth, 4 supplement
// and 5 outlined. Moving a parameter therefore shifts what these lines look at.
TEST(ParamTables, InputsAndDefaults) {
  auto heading = *element_params("global", "heading");
  EXPECT_EQ(expected(heading[4].input), "expected content, function, none, or auto, found bytes");
  EXPECT_EQ(expected(heading[0].input), "expected integer or auto, found bytes");
  // Defaults are produced by a call and compared as repr text, so "1" is the integer and a string
  // default shows its quotes.
  EXPECT_EQ(repr_value(heading[1].default_value()), "1");
  EXPECT_EQ(repr_value(heading[5].default_value()), "true");
  auto cite = *element_params("global", "cite");
  EXPECT_EQ(expected(cite[2].input),
            "expected \"normal\", \"prose\", \"full\", \"author\", \"year\", or none, found bytes");
  EXPECT_EQ(repr_value(cite[2].default_value()), "\"normal\"");
  EXPECT_EQ(repr_value(cite[3].default_value()), "auto");
  auto tiling = *function_params("ctor", "tiling");
  EXPECT_EQ(repr_value(tiling[1].default_value()), "(0pt, 0pt)");
  EXPECT_EQ(expected(tiling[2].input), "expected \"self\", \"parent\", or auto, found bytes");
  auto sup = *element_params("global", "super");
  EXPECT_EQ(repr_value(sup[1].default_value()), "-0.5em");
  auto counter = *function_params("ctor", "counter");
  EXPECT_EQ(expected(counter[0].input), "expected string, label, function, location, or selector, found bytes");
  // Return types are described in the same form as accepted inputs, so the same helper can print
  // them.
  EXPECT_EQ(expected(*function_returns("type:counter", "final")), "expected integer or array, found bytes");
  EXPECT_EQ(expected(*function_returns("type:location", "page-numbering")),
            "expected string, function, or none, found bytes");
}

// The counts agree with the shapes above: display has self, numbering and both, and heading has
// nine parameters.
TEST(ParamTables, StandInsCarryTheirParameters) {
  const NativeFunctionRecord* display = placeholder_function("type:counter", "display");
  // Stops the test before a null record is dereferenced.
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->params.get().size(), 3u);
  const ElementRecord* heading = placeholder_element("global", "heading");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->params.get().size(), 9u);
  EXPECT_EQ(heading->title, "Heading");
  // A record exists here too, with an empty parameter list.
  EXPECT_TRUE(placeholder_function("symbol", "acute")->params.get().empty());
  // A field id is the parameter's position, so hanging-indent is 7, body is 8, and 9 is one past
  // the end and has no name.
  EXPECT_EQ(heading->field_id("hanging-indent"), std::optional<std::uint8_t>(7));
  EXPECT_EQ(heading->field_name(8), std::optional<std::string_view>("body"));
  EXPECT_EQ(heading->field_name(9), std::nullopt);
  // The factor parameter is published with the flags ps, without n, and has no field id.
  EXPECT_EQ(placeholder_element("global", "scale")->field_id("factor"), std::nullopt);
}

}  // namespace
}  // namespace setmark
