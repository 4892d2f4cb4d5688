// Colours and gradients as markup meets them: the constructors, methods, casts and
// reprs of the two type scopes.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// Each case is a markup file and its plain text (or its errors with positions).
class ColorMarkupTest : public ::testing::TestWithParam<CodeCase> {};

// Positions in the expected errors are line and column, counted from 1 with the hash sign
// included: in #rgb("abcde") the call starts at 1:2 and its argument at 1:6. Adding a space to a
// snippet therefore shifts the expected column.
TEST_P(ColorMarkupTest, GivesTheTextOrErrors) {
  // The snippet is added to the failure output because the test name carries only the row's index.
  EXPECT_EQ(run_markup(GetParam().code, true).result, GetParam().expected) << GetParam().code;
}

// Percentages are scaled to 255 and rounded: 50.2% is 128.01, so both spellings give ff8000. Three
// hex digits are doubled, abc to aabbcc. Letters are checked before length, since "x" fails on its
// letter although its length is wrong too. Hues wrap, -30deg to 330deg, and 100% on an oklab axis
// stands for 0.4. A missing component is reported at the call, a component of the wrong type at
// the argument itself.
const CodeCase kConstructors[] = {
    {"#repr(rgb(255, 128, 0)) #repr(rgb(100%, 50.2%, 0%))", "rgb(\"#ff8000\") rgb(\"#ff8000\")"},
    {"#repr(rgb(\"#abc\")) #(rgb(\"abc\") == rgb(\"aabbcc\"))", "rgb(\"#aabbcc\") true"},
    {"#rgb(\"abcde\")", "error: 1:6: color string has wrong length"},
    {"#rgb(\"#xyz\")", "error: 1:6: color string contains non-hexadecimal letters"},
    {"#rgb(256, 0, 0)", "error: 1:6: number must be between 0 and 255"},
    {"#rgb(10, 20)", "error: 1:2: missing argument: blue component"},
    {"#rgb(\"x\", 1, 2, 3, 4)", "error: 1:6: color string contains non-hexadecimal letters"},
    {"#repr(rgb(red)) #repr(luma()) #repr(luma(\"x\"))", "rgb(\"#ff4136\") luma(100%) luma(100%)"},
    {"#repr(cmyk(black))", "cmyk(75%, 68%, 67%, 90%)"},
    {"#repr(oklch(70%, 0.1, -30deg))", "oklch(70%, 0.1, 330deg)"},
    {"#repr(oklab(50%, 100%, -100%))", "oklab(50%, 0.4, -0.4)"},
    {"#repr(luma(50%, 99.9%))", "luma(50%, 99.9%)"},
    {"#repr(color.hsl(30deg, 50%, 60%)) #repr(color.linear-rgb(255, 0, 0))",
     "color.hsl(30deg, 50%, 60%) color.linear-rgb(100%, 0%, 0%)"},
    {"#cmyk(10%, 20%, 30%)", "error: 1:2: missing argument: key/black component"},
    {"#oklab(50%, \"a\", 0)", "error: 1:13: expected float or ratio, found string"},
    {"#color(red)", "error: 1:2: type color does not have a constructor"},
    {"#red #gradient.linear(red, blue, dir: btt)",
     "rgb(\"#ff4136\") gradient.linear(dir: btt, (rgb(\"#ff4136\"), 0%), (rgb(\"#0074d9\"), 100%))"},
};
INSTANTIATE_TEST_SUITE_P(Constructors, ColorMarkupTest, ::testing::ValuesIn(kConstructors));

// Lightening moves towards full by a share of the remaining distance, darkening scales down: from
// 20%, half gives 20 + 80 / 2 = 60% and 20 / 2 = 10%. The hex form has alpha digits only when the
// colour is not opaque. Surplus arguments are reported before the operation is tried, which is why
// luma with an extra 1 does not reach the grayscale error. The space row with color.mix has no
// "found" part: a function is an accepted type there, but this one names no space.
const CodeCase kMethods[] = {
    {"#(color.red == red) #(color.rgb == rgb) #(red.space() == rgb) #(luma(50%).space() == luma)",
     "true true true true"},
    {"#(color.hsl(30deg, 50%, 60%).space() == color.hsl) #(cmyk(1%, 2%, 3%, 4%).space() == cmyk)", "true true"},
    {"#(gray == luma(170)) #(lime == rgb(\"#01ff70\"))", "true true"},
    {"#red.components().len() #red.components(alpha: false).len()", "4 3"},
    {"#red.to-hex() #rgb(0, 0, 0, 50%).to-hex()", "#ff4136 #00000080"},
    {"#red.lighten(10%, 20%)", "error: 1:19: unexpected argument"},
    {"#luma(50%).saturate(10%, 1)", "error: 1:26: unexpected argument"},
    {"#luma(50%).saturate(10%)", "error: 1:2: cannot saturate grayscale color (hint: try converting your color to RGB first)"},
    {"#red.rotate(10deg, space: rgb)", "error: 1:2: this colorspace does not support hue rotation"},
    {"#red.negate(space: \"rgb\")",
     "error: 1:20: expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or "
     "`color.hsv`, found string"},
    {"#red.negate(space: color.mix)",
     "error: 1:20: expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or "
     "`color.hsv`"},
    {"#repr(rgb(255, 0, 0).negate(space: rgb))", "rgb(\"#00ffff\")"},
    {"#color.mix((red, 70%, 1))", "error: 1:12: expected a color or color-weight pair"},
    {"#color.mix((1, 70%))", "error: 1:12: expected color, found integer"},
    {"#color.mix(red, blue, green, space: oklch)", "error: 1:2: cannot mix more than two colors in a hue-based space"},
    {"#repr(color.mix((red, 0%), (blue, 0%)))", "error: 1:7: sum of weights must be positive"},
    {"#(red.mix(blue) == color.mix(red, blue))", "true"},
    {"#cmyk(10%, 20%, 30%, 40%).transparentize(50%)", "error: 1:2: CMYK does not have an alpha component"},
    {"#repr(rgb(0, 0, 0).transparentize(50%)) #repr(rgb(0, 0, 0, 0%).opacify(100%))",
     "rgb(\"#00000080\") rgb(\"#000000\")"},
    {"#repr(luma(20%).lighten(50%)) #repr(luma(20%).darken(50%))", "luma(60%) luma(10%)"},
    {"#color.map.viridis.len() #color.map.spectral.len() #color.map.turbo.len()", "9 11 256"},
    {"#(color.map.turbo.first() == rgb(35, 23, 27)) #(color.map.rainbow.first() == color.map.rainbow.last())",
     "true true"},
    {"#color.map.turbo.at(51).to-hex() #color.map.cividis.at(153).to-hex() #color.map.rainbow.at(128).to-hex()",
     "#2f9df5 #948f78 #adf05a"},
    {"#dictionary(color.map).keys().slice(8).join(\" \")", "rocket mako vlag icefire flare crest"},
    {"#for m in (\"rocket\", \"mako\", \"vlag\", \"icefire\", \"flare\", \"crest\") "
     "{ let c = dictionary(color.map).at(m); [#c.len() #c.at(0).to-hex() #c.at(102).to-hex() #c.at(255).to-hex() ] }",
     "256 #03051a #a11a5b #faebdd 256 #0b0405 #395d9c #def5e5 256 #2369bd #d9dce5 #a9373b "
     "256 #bde7db #302e4a #ffd4ac 256 #edb081 #d64f5f #4b2362 256 #a5cd90 #44948f #2c3172 "},
};
// The colour map rows check the length and a few entries, the first, the last and one between, so
// that a shifted or swapped table shows up. Slicing the keys from 8 also pins the order of the
// names. In the loop row each body ends with a space, which is why the expected text ends with
// one.
INSTANTIATE_TEST_SUITE_P(Methods, ColorMarkupTest, ::testing::ValuesIn(kMethods));

// An angle and a direction exclude each other: once the angle is taken, dir is left over and
// reported as unexpected. Stops carry offsets either all or not at all; without them they are
// spread evenly, here 0% and 100%, which a conic gradient shows as 0deg and 360deg. Given offsets
// must start at 0% and never fall, so the 40% after 60% is reported at its own stop. Sampling
// beyond the end clamps, so 150% gives the last colour. For sharp, -1 already fails as a number,
// while 1 is a valid number but too few stops.
const CodeCase kGradients[] = {
    {"#repr(gradient.linear(red, blue))", "gradient.linear((rgb(\"#ff4136\"), 0%), (rgb(\"#0074d9\"), 100%))"},
    {"#repr(gradient.linear(red, blue, dir: ttb).angle()) #repr(gradient.linear(red, blue, angle: 45deg).angle())",
     "90deg 45deg"},
    {"#gradient.linear(red, blue, angle: 45deg, dir: ttb)", "error: 1:43: unexpected argument: dir"},
    {"#gradient.linear(red)", "error: 1:2: a gradient must have at least two stops (hint: try filling the shape "
                              "with a single color instead)"},
    {"#gradient.linear(red, angle: 1pt)", "error: 1:30: expected angle, found length"},
    {"#gradient.linear((red, 0%), (blue, 60%), (green, 40%), (red, 100%))",
     "error: 1:42: offsets must be in monotonic order"},
    {"#gradient.linear((red, 0%), blue)",
     "error: 1:29: either all stops must have an offset or none of them can (hint: try adding an offset to all stops)"},
    {"#gradient.linear((red, 10%), (blue, 100%))",
     "error: 1:18: first stop must have an offset of 0 (hint: try setting this stop to `0%`)"},
    {"#gradient.linear((red, 0%, 1), blue)", "error: 1:18: a color stop must contain exactly two entries"},
    {"#repr(gradient.radial(red, blue).focal-center()) #repr(gradient.linear(red, blue).radius())",
     "(50%, 50%) none"},
    {"#repr(gradient.conic(red, blue).angle()) #repr(gradient.conic(red, blue).center())", "0deg (50%, 50%)"},
    {"#repr(gradient.conic(red, blue))", "gradient.conic((rgb(\"#ff4136\"), 0deg), (rgb(\"#0074d9\"), 360deg))"},
    {"#(gradient.linear(red, blue).kind() == gradient.linear) #repr(gradient.linear(red, blue).kind()(red, blue).space())",
     "true oklab"},
    {"#repr(gradient.linear(red, blue).stops())", "((rgb(\"#ff4136\"), 0%), (rgb(\"#0074d9\"), 100%))"},
    {"#repr(gradient.linear(red, blue).relative()) #repr(gradient.linear(red, blue, relative: \"parent\").relative())",
     "auto \"parent\""},
    {"#gradient.linear(red, blue, relative: \"Self\")",
     "error: 1:39: expected \"self\", \"parent\", or auto"},
    {"#gradient.radial(red, blue, center: (50%,))", "error: 1:37: ratio array must contain exactly two entries"},
    {"#gradient.radial(red, blue, center: (50%, 1pt))", "error: 1:37: expected ratio, found length"},
    {"#gradient.radial(red, blue, focal-radius: 50%)",
     "error: 1:2: the focal circle must be inside of the end circle (hint: try using a focal center of `auto` instead)"},
    {"#gradient.radial(red, blue, foo: 1)", "error: 1:29: unexpected argument: foo"},
    {"#gradient.linear(red, blue).sharp(-1)", "error: 1:35: number must be at least zero"},
    {"#gradient.linear(red, blue).sharp(1)", "error: 1:35: sharp gradients must have at least two stops"},
    {"#gradient.linear(red, blue).sharp(2, smoothness: 101%)", "error: 1:50: smoothness must be between 0 and 1"},
    {"#gradient.linear(red, blue).repeat(0)", "error: 1:36: must repeat at least once"},
    {"#gradient.linear(red, blue).samples().len() #gradient.linear(red, blue).sample(150%).to-hex()", "0 #0074d9"},
    {"#gradient.linear(..color.map.viridis).stops().len()", "9"},
    // A gradient equals nothing, not even itself; shapes filled with equal gradients are equal.
    {"#(gradient.linear(red, blue) == gradient.linear(red, blue)) #(gradient.linear(red, blue) == gradient.linear(blue, red))",
     "false false"},
    {"#let g = gradient.linear(red, blue)\n#(g == g) #(g != g) #((g,) == (g,)) #((fill: g) == (fill: g)) #(g in (g,))",
     "false true false false false"},
    {"#let g = gradient.linear(red, blue)\n#(rect(fill: g) == rect(fill: gradient.linear(red, blue))) "
     "#(line(stroke: g) == line(stroke: g)) #(rect(fill: g) == rect(fill: gradient.linear(blue, red)))",
     "true true false"},
};
// The inequality passes to whatever compares gradients as values: arrays and dictionaries holding
// g differ from themselves, and a membership test cannot find it. In the shapes row the swapped
// stops give false, which shows that the fill does take part in comparing elements instead of
// being skipped.
INSTANTIATE_TEST_SUITE_P(Gradients, ColorMarkupTest, ::testing::ValuesIn(kGradients));

}  // namespace
}  // namespace setmark::test
