// The drawing elements: images, lines, the four shapes, polygons, curves with their
// segments, and the deprecated path.
#include <cmath>

#include "library/foundations/cast.hpp"
#include "library/foundations/element_table_extras.hpp"
#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/visualize/image_element.hpp"
#include "library/visualize/image_format.hpp"
#include "library/visualize/shape_forms.hpp"
#include "library/visualize/visualize_rows.hpp"

namespace setmark {

namespace {

// Builds an input that accepts one exact string value, with `docs` as the explanation of that
// choice. Inputs of this kind are joined in `accepted_union` to form a fixed list of words, as
// `in_close_mode` does.
AcceptedInput value_of(std::string_view text, std::string_view docs) {
  return AcceptedInput::of_value(str_value_from_text(text), docs);
}

// The field tables name their input as a routine called without arguments, so an input composed of
// others needs a small function of its own, like this one and the two below. Here the result
// admits a string or none, which lets `alt` on an image keep none as its default.
AcceptedInput in_str_none() { return or_none(in_str()); }
// Admits a string, bytes or auto. The auto case has to be part of the input because it is also the
// default of the `icc` field, where it stands for the profile embedded in the image.
AcceptedInput in_icc() { return or_auto(in_str_bytes()); }
// The words that `curve.close` takes for its `mode`. The default in `kCurveClose` is the smooth
// mode, so the word for it has to remain in this list if the modes are ever changed.
AcceptedInput in_close_mode() {
  return accepted_union({value_of("smooth", "Closes the curve with a smooth segment that takes into account the\n"
                                            "control point opposite the start point."),
                         value_of("straight", "Closes the curve with a straight line.")});
}

// A point as stored: an array of two relative lengths.
ScriptValue point_value(const Point& p) { return value_array_from_pair(ScriptValue(p.x), ScriptValue(p.y)); }
// Casts one value to a point and gives it back in the stored form. This is the one step through
// which the vertices, end points and control points in these tables pass, directly or by way of
// `point_field` and `cast_path_vertex`, so a change to the accepted notation of a point here
// reaches all of them.
CastResult<ScriptValue> point_of(ScriptValue v) {
  auto p = cast_point(std::move(v));
  // The error of `cast_point` is handed on unchanged, so the user reads the reason that the point
  // cast found and not a general one about the field.
  if (!p) return std::unexpected(std::move(p.error()));
  // The pair is rebuilt from the cast point instead of returning the array as written. Whatever
  // notation was used for a coordinate, code that reads the field later finds the two coordinates
  // in the types of `Point`: for `(20%, 0pt)` both items are relative lengths, although the second
  // was written as a plain length.
  return point_value(*p);
}
// A field holding a point, or one of the other values its input admits (none, auto).
template <InputRoutine In>
CastResult<ScriptValue> point_field(ScriptValue v) {
  // An array is taken as a point at once and doesn't reach `In`. The input by itself would be
  // satisfied with an array of whatever length or content, whereas `point_of` also checks what is
  // inside and converts it.
  if (v.is<Array>()) return point_of(std::move(v));
  // Everything that isn't an array is left to `In`. With `in_array_none` a none passes through as
  // it is, and with `in_array_none_auto` auto does too; other values get the mismatch error of
  // that input. This is why a row should name the same routine as its input and as the template
  // argument: the first describes the field, the second decides here what passes.
  return cast_to_accepted_input(In(), std::move(v));
}

// One vertex of a path: a point, (x, y), or a point with one or two control points.
CastResult<ScriptValue> cast_path_vertex(ScriptValue v) {
  // Later steps call `as<Array>()` and `size()`, so other types have to be turned away first. The
  // error is built from `in_array()`, which makes it read like that of a field that takes plain
  // arrays.
  if (!v.is<Array>()) return std::unexpected(cast_mismatch_error(in_array(), v));
  // A separate handle to the items is kept because `v` itself is still needed whole: in the case
  // of a flat `(x, y)` it is moved into `point_of` further down.
  Array items = v.as<Array>();
  // Reads each item as a point of its own and collects the results in the same order. It is a
  // lambda so that the switch can call it just in the cases where the items are points; run on a
  // flat `(25pt, 0pt)` it would try to read `25pt` as a point. The order matters because position
  // gives the meaning: the vertex first, then its control points.
  auto points = [&]() -> CastResult<ScriptValue> {
    Array out;
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto p = point_of(items[i]);
      // The first item that isn't a point ends the whole cast with its error, so no vertex is
      // stored with some of its points missing.
      if (!p) return std::unexpected(std::move(p.error()));
      out.push_back(std::move(*p));
    }
    return ScriptValue(std::move(out));
  };
  // The number of items picks the reading, and two items need a second look since they fit two
  // notations. After the cast a vertex has one of three shapes: a flat pair of coordinates, an
  // array of two points, or an array of three points. Code that reads the `vertices` of a path can
  // rely on there being no other, and a new case here would add a shape it has to know.
  switch (items.size()) {
    // A point wrapped in an array by itself, such as `((25pt, 0pt),)`, is a vertex without control
    // points.
    case 1: {
      auto p = points();
      if (!p) return p;
      // The wrapping is taken off, so `((25pt, 0pt),)` is stored exactly like `(25pt, 0pt)`: as a
      // flat pair. Indexing with 0 is valid here because `points` returns as many items as it was
      // given, which is one in this case.
      return p->as<Array>()[0];
    }
    case 2:
      // The type of the first item tells the two notations apart. In `((50%, 0pt), (40pt, 0pt))`
      // it is an array, so this is a vertex with one control point, and both items are cast as
      // points. In `(25pt, 0pt)` it is a length, so the whole value is one point.
      if (items[0].is<Array>()) return points();
      // The untouched `v` is cast here, not its items, because the two items are the coordinates
      // of a single point. A mixed value such as `(25pt, (0pt, 0pt))` also comes this way, with
      // the inner array standing where a coordinate is expected.
      return point_of(std::move(v));
    // Three items have no flat reading, so the first item needs no test. If they are bare lengths,
    // as in `(1pt, 2pt, 3pt)`, the cast of the first one as a point reports the error.
    case 3: return points();
    // Reached with an empty array and with four or more items. The message speaks of points, and
    // the flat `(x, y)` counts as one point in that sense. The empty braces are the list of hints,
    // which stays empty.
    default: return std::unexpected(HintedMessage{CowString("path vertex must have 1, 2, or 3 points"), {}});
  }
}

// A component of a curve: content of one of the five component elements.
CastResult<ScriptValue> cast_curve_component(ScriptValue v) {
  // The value is first brought to content, since the element test below reads it with
  // `as<Content>()`. A value that `in_content` doesn't admit leaves with the error of that input
  // on the next line, before the curve elements are considered.
  auto c = cast_to_accepted_input(in_content(), std::move(v));
  if (!c) return c;
  // The kinds are looked up by owner and name when a value is cast, and the names have to match
  // the rows with the owner `elem:curve` in `kVisualizeRows`. A new segment element therefore
  // needs both a row there and its name here, or a curve would turn it away. A name without a kind
  // is passed over by the test of `k`, and the first match returns the content as cast.
  for (std::string_view name : {"move", "line", "quad", "cubic", "close"})
    if (const TableElementKind* k = table_element_kind("elem:curve", name); k && k->is(c->as<Content>())) return c;
  // Reached by content that is valid in itself but belongs to another element, for example a
  // `rect` given to `curve`. The message names what a curve expects, which the general error about
  // content couldn't do.
  return std::unexpected(HintedMessage{CowString("expecting a curve element"), {}});
}

// A field whose path or bytes are read at once and kept beside the value as written.
constexpr FieldRow loaded(FieldRow f) {
  // The row comes in by value, so the changes are made on a copy that is returned. This lets the
  // function wrap a row inside a `constexpr` table, in the same way as `with_form` does. The one
  // loader serves both `source` and `icc`, so a change to it concerns image data as well as colour
  // profiles, and `icc` can also hold auto.
  f.load = load_image_source;
  // Set together with `load`: once the data is kept beside the value as written, showing the field
  // needs a routine that knows of this pair.
  f.shown = image_source_shown;
  return f;
}

// `source` is the one required field; the others have a default, so `image("a.png")` is a complete
// call. `source` and `icc` go through `loaded` because their strings are paths whose data has to
// be read. `width` admits auto and relative lengths, while `height` also admits fractions, which
// is why the two have different inputs and only the height carries the form for sizings.
constexpr FieldRow kImage[] = {
    loaded(field_required("source", in_str_bytes,
                          "A path to an image file or raw bytes making up an image in one of the\n"
                          "supported formats.\n\n"
                          "Bytes can also be raw pixel data, in row-major order (left to right, top to\n"
                          "bottom), when `format` describes their pixels.")),
    with_form(field_named("format", auto_or_image_format_input, default_auto,
                         "The image's format.\n\n"
                         "It is found from the file's extension or its leading bytes, so it is\n"
                         "mostly given for raw bytes only.\n\n"
                         "The supported formats are `{\"png\"}`, `{\"jpg\"}`, `{\"gif\"}`, `{\"svg\"}` and raw\n"
                         "pixel data. Raw pixels are described by a dictionary with the keys\n"
                         "`encoding` (`{\"rgb8\"}`, `{\"rgba8\"}`, `{\"luma8\"}` or `{\"lumaa8\"}`), `width` and\n"
                         "`height`. The width times the height times the number of channels of the\n"
                         "encoding must match the length of the data.", field_image_format),
              kFormImageFormat),
    field_named("width", in_relative_auto, default_auto, "The width of the image."),
    with_form(field_named("height", in_auto_relative_fraction, default_auto, "The height of the image."), kFormSizing),
    with_form(field_named("alt", in_str_none, default_none, "A text describing the image."), kFormNoneOrStr),
    with_form(field_named("fit", image_fit_input, default_fit_cover,
               "How the image should adjust itself to a given area. The area is defined by the `width` and\n"
               "`height` fields.\n\n"
               "Nothing changes visibly when the area has the same aspect ratio as the\n"
               "image.",
               field_image_fit), kFormVariantName),
    with_form(field_named("scaling", auto_or_image_scaling_input, default_auto, "A hint to viewers how they should scale the image.\n\n"
               "With `{auto}`, the default, the choice is left to the viewer.",
               field_image_scaling), kFormAutoOrVariant),
    loaded(field_named("icc", in_icc, default_auto, "An ICC profile for the image.\n\n"
                                        "ICC profiles say how the colours of an image are to be read. With\n"
                                        "`{auto}`, the profile embedded in the image, if any, is used.")),
};

// The line can be given in two ways: by `end`, or by `length` and `angle` while `end` is none.
// That is why `end` admits none and has it as its default, and why its cast is
// `point_field<in_array_none>` where `start` has `point_field<in_array>`. `stroke` names a fold
// function besides its cast, so that strokes from several set rules can be combined instead of the
// last one replacing the rest.
constexpr FieldRow kLine[] = {
    field_named("start", in_array, default_zero_point, "The start point of the line.\n\nMust be an array of exactly two relative lengths.", point_field<in_array>),
    with_form(field_named("end", in_array_none, default_none, "The point where the line ends.", point_field<in_array_none>),
              kFormNoneOrPoint),
    field_named("length", in_relative, default_pt_30, "The line's length. This is only respected if `end` is `{none}`."),
    field_named("angle", in_angle, default_deg_0, "The angle at which the line points away from the origin."),
    field_named("stroke", in_stroke, default_unset_stroke, "How to [stroke] the line.\n\n"
                "```example\n"
                "#set line(length: 100%)\n"
                "#stack(\n"
                "  spacing: 1em,\n"
                "  line(stroke: 2pt + red),\n"
                "  line(stroke: (paint: blue, thickness: 4pt, cap: \"round\")),\n"
                "  line(stroke: (paint: blue, thickness: 1pt, dash: \"dashed\")),\n"
                "  line(stroke: (paint: blue, thickness: 1pt, dash: (\"dot\", 2pt, 4pt, 2pt))),\n"
                ")\n"
                "```",
                field_stroke, fold_stroke_value),
};

// `rect` and `square` share one field table, as do `circle` and `ellipse`.
constexpr FieldRow kRect[] = {
    with_form(
        field_named("width", in_relative_auto, default_auto, "The rectangle's width, relative to its parent container."),
        kFormAutoOrRelative),
    with_form(field_named("height", in_auto_relative_fraction, default_auto,
                         "The rectangle's height, relative to its parent container."),
              kFormTrackSize),
    with_form(field_named("fill", in_paint_none, default_none, "How to fill the rectangle.\n\nWhen setting a fill, the default stroke disappears. To create a\n"
                         "rectangle with both fill and stroke, you have to configure both."), kFormNoneOrPaint),
    with_form(field_named("stroke", in_stroke_none_auto, default_auto, "How to stroke the rectangle. This can be:\n\n"
                         "- `{none}` to disable stroking\n"
                         "- `{auto}` for a stroke of `{1pt + black}` if and only if no fill is\n  given.\n"
                         "- Any kind of [stroke]\n"
                         "- A dictionary describing the stroke for each side individually. The\n"
                         "  dictionary can contain the keys `top`, `right`, `bottom`, `left`,\n"
                         "  `x`, `y` and `rest`.",
                         field_auto_sides_stroke, fold_sides_stroke_value),
              kFormAutoSidesStroke),
    with_form(field_named("radius", in_relative_dictionary, default_empty_sides,
                         "How much to round the rectangle's corners, relative to the minimum of\n"
                         "the width and height divided by two. This can be:\n\n"
                         "- A relative length for a uniform corner radius.\n"
                         "- A dictionary: With a dictionary, the radius of each corner can be set\n"
                         "  on its own. The dictionary can contain the keys `top-left`,\n"
                         "  `top-right`, `bottom-right` and `bottom-left` for single corners,\n"
                         "  `left`, `top`, `right` and `bottom` for the two corners of a side, and\n"
                         "  `rest` for all corners not given otherwise.\n\n"
                         "```example\n"
                         "#set rect(stroke: 4pt)\n"
                         "#rect(\n"
                         "  radius: (\n"
                         "    left: 5pt,\n"
                         "    top-right: 20pt,\n"
                         "    bottom-right: 10pt,\n"
                         "  ),\n"
                         "  stroke: (\n"
                         "    left: red,\n"
                         "    top: yellow,\n"
                         "    right: green,\n"
                         "    bottom: blue,\n"
                         "  ),\n"
                         ")\n"
                         "```", field_rel_corners, fold_rel_corners_value),
              kFormCornersRel),
    with_form(field_named("inset", in_relative_dictionary, default_inset_5pt, "How much to pad the rectangle's content.\n\n"
                         "See the [box's documentation]($box.inset) for more details.",
                         field_rel_sides, fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_named("outset", in_relative_dictionary, default_empty_sides,
                         "How much to expand the rectangle's size without affecting the layout.\n\n"
                         "See the [box's documentation]($box.outset) for more details.",
                         field_rel_sides,
                         fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_found_by(field_positional("body", in_content_none, default_none,
                                              "The content to place into the rectangle.\n\n"
                                              "When this is omitted, the rectangle takes on a default size of at most\n"
                                              "`{45pt}` by `{30pt}`."),
                             is_body_or_none),
              kFormNoneOrContent),
};
// The names of the two fields that a shorthand parameter stands for. Both `kRect` and `kEllipse`
// have fields with these names, so one list serves the `size` of a square and the `radius` of a
// circle. They are plain strings: renaming the fields in those tables means changing them here as
// well.
constexpr std::string_view kWidthHeight[] = {"width", "height"};
// `size` isn't a field of the element but an extra parameter whose value goes to both `width` and
// `height`: `square(size: 40pt)` has a width and a height of 40pt. A side length is already the
// extent wanted, so the row names no cast of its own, unlike the radius of a circle. It is kept
// out of `kRect` because `rect` uses that table too and has no such parameter.
constexpr FieldRow kSquareExtra[] = {
    field_expanding(field_named("size", in_length_auto, default_auto, "The square's side length. This is mutually exclusive with `width` and\n`height`."), kWidthHeight),
};
// Differs from `kRect` in two places. The stroke is one for the whole outline, with
// `field_smart_stroke` and `fold_stroke_value`, since an ellipse has no sides to stroke one by
// one. There is also no `radius` field for corners, which leaves that name free for the extra
// parameter of `circle`. A field with that name added here would clash with `kCircleExtra`.
constexpr FieldRow kEllipse[] = {
    with_form(
        field_named("width", in_relative_auto, default_auto, "The ellipse's width, relative to its parent container."),
        kFormAutoOrRelative),
    with_form(field_named("height", in_auto_relative_fraction, default_auto,
                         "The ellipse's height, relative to its parent container."),
              kFormTrackSize),
    with_form(field_named("fill", in_paint_none, default_none, "How to fill the ellipse. See the\n[rectangle's documentation]($rect.fill) for more details."), kFormNoneOrPaint),
    with_form(field_named("stroke", in_stroke_none_auto, default_auto, "How to stroke the ellipse. See the\n[rectangle's documentation]($rect.stroke) for more details.", field_smart_stroke,
                         fold_stroke_value),
              kFormSmartStroke),
    with_form(field_named("inset", in_relative_dictionary, default_inset_5pt, "How much to pad the ellipse's content. See the\n[box's documentation]($box.inset) for more details.",
                         field_rel_sides, fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_named("outset", in_relative_dictionary, default_empty_sides,
                         "How much to expand the ellipse's size without affecting the layout. See\n"
                         "the [box's documentation]($box.outset) for more details.",
                         field_rel_sides,
                         fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_found_by(field_positional("body", in_content_none, default_none,
                                              "The content to place into the ellipse.\n\n"
                                              "When this is omitted, the ellipse takes on a default size of at most\n"
                                              "`{45pt}` by `{30pt}`."),
                             is_body_or_none),
              kFormNoneOrContent),
};
// The circle's width and height: twice its radius (auto stays auto).
CastResult<ScriptValue> cast_diameter(ScriptValue v) {
  // Auto has no number to double and is a valid width and height, so it goes through before the
  // length is looked for.
  if (v.is<AutoValue>()) return v;
  // The pointer refers to the length inside `v`, so `v` must stay in place until both parts have
  // been read. It is null for every other type, ratios and relative lengths included: a radius has
  // to be a plain length, though `width` and `height` of a circle may be relative.
  const Length* r = v.get_if<Length>();
  if (!r) return std::unexpected(cast_mismatch_error(in_length_auto(), v));
  // Doubles one part of the length and turns a NaN into 0, so that none gets into the stored size.
  // The test is made on the product, the very value that is returned. An infinite part stays
  // infinite, as twice infinity isn't a NaN.
  auto twice = [](double x) { return std::isnan(x * 2) ? 0.0 : x * 2; };
  // The absolute and the em part are doubled separately, because the em part can't be resolved
  // before the font size is known. A radius of `10pt + 1em` gives `20pt + 2em`, and `25pt` gives
  // `50pt`. The result is a relative length with a ratio of 0, a type that both `width` and
  // `height` admit, so nothing in it depends on the size of the parent container.
  return ScriptValue(Relative{Ratio{Scalar{0.0}}, Length{Scalar{twice(r->abs.v)}, Scalar{twice(r->em.v)}}});
}
// As with the square, one parameter fills both `width` and `height`, but the value passes through
// `cast_diameter` on the way: `circle(radius: 25pt)` is 50pt wide and 50pt high. The fields thus
// hold the diameter, and code that wants the radius back has to halve them.
constexpr FieldRow kCircleExtra[] = {
    field_expanding(field_named("radius", in_length, default_pt_0, "The circle's radius. This is mutually exclusive with `width` and\n`height`.", cast_diameter),
                   kWidthHeight),
};

// Each vertex goes through `point_field<in_array>` on its own, so a polygon has flat points such
// as `(60%, 0pt)` and no control points; the richer notation belongs to `cast_path_vertex`. The
// outline is closed without a field for it, which is why there is no counterpart to the `closed`
// of a path.
constexpr FieldRow kPolygon[] = {
    with_form(field_named("fill", in_paint_none, default_none, "How to fill the polygon.\n\n"
                         "When setting a fill, the default stroke disappears. To create a\n"
                         "polygon with both fill and stroke, you have to configure both."), kFormNoneOrPaint),
    with_form(
        field_named("fill-rule", in_fill_rule, default_fill_rule_non_zero, "The drawing rule used to fill the polygon."),
        kFormFillRule),
    with_form(field_named("stroke", in_stroke_none_auto, default_auto, "How to stroke the polygon. This can be:\n\n"
                         "- `{none}` to disable stroking\n"
                         "- `{auto}` for a stroke of `{1pt}` black if and only if no fill is\n"
                         "  given.", field_smart_stroke,
                         fold_stroke_value),
              kFormSmartStroke),
    field_variadic("vertices", in_array,
                   "The vertices of the polygon. Each point is specified as an array of\ntwo [relative lengths]($relative).",
                   point_field<in_array>),
};
// The shape is given as content: each component is an element with fields of its own, described by
// the `kCurveMove` to `kCurveClose` tables, and `cast_curve_component` turns away other content.
// The order of the components matters, since each segment starts where the one before it ended.
// Fill, fill rule and stroke have the same inputs and defaults as those of a polygon.
constexpr FieldRow kCurve[] = {
    with_form(field_named("fill", in_paint_none, default_none, "How to fill the curve.\n\n"
                         "When setting a fill, the default stroke disappears. To create a\n"
                         "curve with both fill and stroke, you have to configure both."), kFormNoneOrPaint),
    with_form(
        field_named("fill-rule", in_fill_rule, default_fill_rule_non_zero, "The drawing rule used to fill the curve.\n\n"
                    "```example\n"
                    "// We use `.with` to get a new\n"
                    "// function that has the common\n"
                    "// arguments pre-applied.\n"
                    "#let star = curve.with(\n"
                    "  fill: red,\n"
                    "  curve.move((25pt, 0pt)),\n"
                    "  curve.line((10pt, 50pt)),\n"
                    "  curve.line((50pt, 20pt)),\n"
                    "  curve.line((0pt, 20pt)),\n"
                    "  curve.line((40pt, 50pt)),\n"
                    "  curve.close(),\n"
                    ")\n\n"
                    "#star(fill-rule: \"non-zero\")\n"
                    "#star(fill-rule: \"even-odd\")\n"
                    "```"),
        kFormFillRule),
    with_form(field_named("stroke", in_stroke_none_auto, default_auto, "How to [stroke] the curve. This can be:\n\n"
                         "- `{none}` to disable stroking\n"
                         "- `{auto}` for a stroke of `{1pt}` black if and only if no fill is\n"
                         "  given.\n\n"
                         "```example\n"
                         "#let down = curve.line((40pt, 40pt), relative: true)\n"
                         "#let up = curve.line((40pt, -40pt), relative: true)\n\n"
                         "#curve(\n"
                         "  stroke: 4pt + gradient.linear(red, blue),\n"
                         "  down, up, down, up, down,\n"
                         ")\n"
                         "```", field_smart_stroke,
                         fold_stroke_value),
              kFormSmartStroke),
    with_form(field_variadic("components", in_content,
                            "The components of the curve, in the form of moves, line and Bézier\nsegment, and closes.",
                            cast_curve_component),
              kFormCurveComponents),
};
// Here a vertex and its control points are written as nested arrays, and `cast_path_vertex` brings
// them to a small set of shapes. The path stays open unless `closed` is set. A control point is
// relative to its vertex: in `((50%, 0pt), (40pt, 0pt))` the vertex lies at half the width, and
// the control point 40pt to the right of it.
constexpr FieldRow kPath[] = {
    with_form(field_named("fill", in_paint_none, default_none, "How to fill the path.\n\n"
                         "When setting a fill, the default stroke disappears. To create a\n"
                         "path with both fill and stroke, you have to configure both."), kFormNoneOrPaint),
    with_form(
        field_named("fill-rule", in_fill_rule, default_fill_rule_non_zero, "The drawing rule used to fill the path.\n\n"
                    "```example\n"
                    "// We use `.with` to get a new\n"
                    "// function that has the common\n"
                    "// arguments pre-applied.\n"
                    "#let star = path.with(\n"
                    "  fill: red,\n"
                    "  closed: true,\n"
                    "  (25pt, 0pt),\n"
                    "  (10pt, 50pt),\n"
                    "  (50pt, 20pt),\n"
                    "  (0pt, 20pt),\n"
                    "  (40pt, 50pt),\n"
                    ")\n\n"
                    "#star(fill-rule: \"non-zero\")\n"
                    "#star(fill-rule: \"even-odd\")\n"
                    "```"),
        kFormFillRule),
    with_form(field_named("stroke", in_stroke_none_auto, default_auto, "How to [stroke] the path. This can be:\n\n"
                         "- `{none}` to disable stroking\n"
                         "- `{auto}` for a stroke of `{1pt}` black if and only if no fill is\n"
                         "  given.", field_smart_stroke,
                         fold_stroke_value),
              kFormSmartStroke),
    field_named("closed", in_bool, default_false,
                "Whether to close this path with one last bezier curve. This curve will\n"
                "take into account the adjacent control points. If you want to close\n"
                "with a straight line, simply add one last point that's the same as the\n"
                "start point."),
    field_variadic("vertices", in_array,
                   "The vertices of the path.\n\n"
                   "Each vertex can be defined in 3 ways:\n\n"
                   "- A regular point, as given to the [`line`] or [`polygon`] function.\n"
                   "- An array of two points, the first being the vertex and the second\n"
                   "  being the control point. The control point is expressed relative to\n"
                   "  the vertex and is mirrored to get the second control point. The given\n"
                   "  control point is the one that affects the curve coming _into_ this\n"
                   "  vertex (even for the first point). The mirrored control point affects\n"
                   "  the curve going out of this vertex.\n"
                   "- An array of three points, the first being the vertex and the next\n"
                   "  being the control points (control point for curves coming in and out,\n"
                   "  respectively).",
                   cast_path_vertex),
};

// `start` is required and admits neither none nor auto, as a move without a target would have no
// meaning. `relative` changes how the point is read and not how it is stored: `(10pt, 0pt)` gives
// the same field value in both cases, so code that uses `start` has to look at `relative` too.
constexpr FieldRow kCurveMove[] = {
    with_form(field_required("start", in_array, "The starting point for the new component.", point_field<in_array>), kFormPoint),
    field_named("relative", in_bool, default_false, "Whether the coordinates are relative to the previous point."),
};
// Holds the end point alone, because the start of the segment is wherever the pen stands. With the
// components `(20pt, 0pt)` and then `(0pt, 20pt)` with `relative: true`, the second line ends at
// `(20pt, 20pt)`.
constexpr FieldRow kCurveLine[] = {
    with_form(field_required("end", in_array, "The point at which the line shall end.", point_field<in_array>), kFormPoint),
    field_named("relative", in_bool, default_false, "Whether the coordinates are relative to the previous point.\n\n"
               "```example\n"
               "#curve(\n"
               "  stroke: 2pt,\n"
               "  curve.line((20pt, 0pt)),\n"
               "  curve.line((0pt, 20pt), relative: true),\n"
               "  curve.line((20pt, 0pt), relative: true),\n"
               ")\n"
               "```"),
};
// The required fields are given by position, so the order of the rows is the order of the
// arguments: in `curve.quad(auto, (40pt, -40pt))` the auto is the control point. Swapping the two
// rows would swap the meaning of existing calls. None and auto are stored as they are, since
// mirroring needs the segment before this one, which the cast of a single field can't see.
constexpr FieldRow kCurveQuad[] = {
    with_form(field_required("control", in_array_none_auto,
                            "The control point of the quadratic Bézier curve.\n\n"
                            "- If `{auto}` and this segment follows another quadratic Bézier curve,\n"
                            "  the previous control point will be mirrored.\n"
                            "- If `{none}`, the control point defaults to `end`, and the curve will\n"
                            "  be a straight line.\n\n"
                            "```example\n"
                            "#curve(\n"
                            "  stroke: 2pt,\n"
                            "  curve.quad((20pt, 40pt), (40pt, 40pt), relative: true),\n"
                            "  curve.quad(auto, (40pt, -40pt), relative: true),\n"
                            ")\n"
                            "```",
                            point_field<in_array_none_auto>),
              kFormQuadControl),
    with_form(field_required("end", in_array, "The point at which the segment shall end.", point_field<in_array>), kFormPoint),
    field_named("relative", in_bool, default_false,
               "Whether the `control` and `end` coordinates are relative to the previous\npoint."),
};
// Three points by position: the control point at the start, the one at the end, then the end
// itself. The inputs differ on purpose. `control-start` admits auto, because there may be a
// control point before it to mirror; `control-end` admits none but not auto, as nothing precedes
// it in that sense; and `end` must be a point. The row order has to stay as it is for calls like
// `curve.cubic(none, (90pt, 0pt), (50pt, 0pt))`.
constexpr FieldRow kCurveCubic[] = {
    with_form(field_required("control-start", in_array_auto_none,
                            "The control point going out from the start of the curve segment.\n\n"
                            "- If `{auto}` and this element follows another `curve.cubic`\n"
                            "  element, the last control point will be mirrored. In SVG terms, this\n"
                            "  makes `curve.cubic` behave like the `S` operator instead of the `C`\n"
                            "  operator.\n"
                            "- If `{none}`, the curve has no first control point, or equivalently,\n"
                            "  the control point defaults to the curve's starting point.\n\n"
                            "```example\n"
                            "#curve(\n"
                            "  stroke: blue,\n"
                            "  curve.move((0pt, 40pt)),\n"
                            "  curve.cubic(none, (20pt, 0pt), (40pt, 40pt)),\n"
                            "  curve.cubic(auto, (60pt, 0pt), (80pt, 40pt)),\n"
                            ")\n"
                            "```",
                            point_field<in_array_auto_none>),
              kFormCubicStart),
    with_form(
        field_required("control-end", in_array_none, "The control point going into the end point of the curve segment.\n\n"
                       "If set to `{none}`, the curve has no end control point, or equivalently,\n"
                       "the control point defaults to the curve's end point.",
                       point_field<in_array_none>),
        kFormNoneOrPoint),
    with_form(field_required("end", in_array, "The point at which the curve segment shall end.", point_field<in_array>), kFormPoint),
    field_named("relative", in_bool, default_false,
               "Whether the `control-start`, `control-end`, and `end` coordinates are relative to the previous point."),
};
// The mode is a named field with a default, so `curve.close()` is complete and closes smoothly,
// while a straight line back has to be asked for with `mode: "straight"`. There is no `relative`
// field because the target is the start of the component and isn't given by the caller.
constexpr FieldRow kCurveClose[] = {
    with_form(field_named("mode", in_close_mode, default_close_mode_smooth, "How to close the curve."), kFormCloseMode),
};

// The circle's own parameter texts, where it shares the ellipse's fields.
constexpr ParamDocs kCircleParamDocs[] = {
    {"width", "The circle's width. This is mutually exclusive with `radius` and\n`height`.\n\n"
              "In contrast to `radius`, this can be relative to the parent container's\nwidth."},
    {"height", "The circle's height. This is mutually exclusive with `radius` and\n`width`.\n\n"
               "In contrast to `radius`, this can be relative to the parent container's\nheight."},
    {"fill", "How to fill the circle. See the\n[rectangle's documentation]($rect.fill) for more details."},
    {"stroke", "How to stroke the circle. See the\n[rectangle's documentation]($rect.stroke) for more details."},
    {"inset", "How much to pad the circle's content. See the\n[box's documentation]($box.inset) for more details."},
    {"outset", "How much to expand the circle's size without affecting the layout. See\n"
               "the [box's documentation]($box.outset) for more details."},
    {"body", "The content to place into the circle. The circle expands to fit this\n"
             "content, keeping the 1-1 aspect ratio."},
};

// The square's own parameter texts, where it shares the rectangle's fields.
constexpr ParamDocs kSquareParamDocs[] = {
    {"width", "The square's width. This is mutually exclusive with `size` and\n`height`.\n\n"
              "In contrast to `size`, this can be relative to the parent container's\nwidth."},
    {"height", "The square's height. This is mutually exclusive with `size` and\n`width`.\n\n"
               "In contrast to `size`, this can be relative to the parent container's\nheight."},
    {"fill", "How to fill the square. See the\n[rectangle's documentation]($rect.fill) for more details."},
    {"stroke", "How to stroke the square. See the\n[rectangle's documentation]($rect.stroke) for more details."},
    {"radius", "How much to round the square's corners. See the\n[rectangle's documentation]($rect.radius) for more details."},
    {"inset", "How much to pad the square's content. See the\n[box's documentation]($box.inset) for more details."},
    {"outset", "How much to expand the square's size without affecting the layout. See\n"
               "the [box's documentation]($box.outset) for more details."},
    {"body", "The content to place into the square. The square expands to fit this\n"
             "content, keeping the 1-1 aspect ratio.\n\n"
             "When this is omitted, the square takes on a default size of at most\n`{30pt}`."},
};

// Ties each element to its field table. The owner and the name identify a row together: `line`
// occurs twice, once as a global element and once under `elem:curve`. The same owner string is
// used for the lookup in `cast_curve_component`, so the two must agree. `square` and `circle`
// borrow the fields of `rect` and `ellipse`, and add their shorthand through `extra_params` and
// their own wording through `param_docs`; a field added to a shared table needs a text in those
// lists too if the borrowed one doesn't fit.
const ElementRow kVisualizeRows[] = {
    {.owner = "global", .name = "image", .fields = kImage, .docs = "A raster or vector graphic.\n\n"
             "An image stands as a block of its own, outside the paragraphs around it,\n"
             "unless it is put into a `box`.\n\n"
             "A `figure` around an image gives it a number and a caption."},
    {.owner = "global", .name = "line", .fields = kLine, .docs = "A line from one point to another."},
    {.owner = "global", .name = "rect", .fields = kRect,
     .docs = "A rectangle with optional content.\n\n"
             "# Example\n"
             "```example\n"
             "// Without content.\n"
             "#rect(width: 35%, height: 30pt)\n\n"
             "// With content.\n"
             "#rect[\n"
             "  Automatically sized \\\n"
             "  to fit the content.\n"
             "]\n"
             "```"},
    {.owner = "global", .name = "square", .fields = kRect, .extra_params = kSquareExtra,
     .docs = "A square with optional content.\n\n"
             "# Example\n"
             "```example\n"
             "// Without content.\n"
             "#square(size: 40pt)\n\n"
             "// With content.\n"
             "#square[\n"
             "  Automatically \\\n"
             "  sized to fit.\n"
             "]\n"
             "```",
     .param_docs = kSquareParamDocs},
    {.owner = "global", .name = "ellipse", .fields = kEllipse,
     .docs = "An ellipse with optional content.\n\n"
             "# Example\n"
             "```example\n"
             "// Without content.\n"
             "#ellipse(width: 35%, height: 30pt)\n\n"
             "// With content.\n"
             "#ellipse[\n"
             "  #set align(center)\n"
             "  Automatically sized \\\n"
             "  to fit the content.\n"
             "]\n"
             "```"},
    {.owner = "global", .name = "circle", .fields = kEllipse, .extra_params = kCircleExtra,
     .docs = "A circle with optional content.\n\n"
             "# Example\n"
             "```example\n"
             "// Without content.\n"
             "#circle(radius: 25pt)\n\n"
             "// With content.\n"
             "#circle[\n"
             "  #set align(center + horizon)\n"
             "  Automatically \\\n"
             "  sized to fit.\n"
             "]\n"
             "```",
     .param_docs = kCircleParamDocs},
    {.owner = "global", .name = "polygon", .fields = kPolygon,
     .docs = "A closed polygon.\n\n"
             "The polygon is defined by its corner points and is closed automatically.\n\n"
             "# Example\n"
             "```example\n"
             "#polygon(\n"
             "  fill: blue.lighten(80%),\n"
             "  stroke: blue,\n"
             "  (20%, 0pt),\n"
             "  (60%, 0pt),\n"
             "  (80%, 2cm),\n"
             "  (0%,  2cm),\n"
             ")\n"
             "```"},
    {.owner = "global", .name = "curve", .fields = kCurve,
     .docs = "A curve consisting of movements, lines, and Bézier segments.\n\n"
             "At any point in time, there is a conceptual pen or cursor.\n"
             "- Move elements move the cursor without drawing.\n"
             "- Line/Quadratic/Cubic elements draw a segment from the cursor to a new\n"
             "  position, potentially with control point for a Bézier curve.\n"
             "- Close elements draw a straight or smooth line back to the start of the\n"
             "  curve or the latest preceding move segment.\n\n"
             "For layout purposes, the bounding box of the curve is a tight rectangle\n"
             "containing all segments as well as the point `{(0pt, 0pt)}`.\n\n"
             "Positions may be specified absolutely (i.e. relatively to `{(0pt, 0pt)}`),\n"
             "or relative to the current pen/cursor position, that is, the position where\n"
             "the previous segment ended.\n\n"
             "Bézier curve control points can be skipped by passing `{none}` or\n"
             "automatically mirrored from the preceding segment by passing `{auto}`.\n\n"
             "# Example\n"
             "```example\n"
             "#curve(\n"
             "  fill: blue.lighten(80%),\n"
             "  stroke: blue,\n"
             "  curve.move((0pt, 50pt)),\n"
             "  curve.line((100pt, 50pt)),\n"
             "  curve.cubic(none, (90pt, 0pt), (50pt, 0pt)),\n"
             "  curve.close(),\n"
             ")\n"
             "```"},
    {.owner = "elem:curve", .name = "move", .fields = kCurveMove, .debug_name = "CurveMove",
     .docs = "Starts a new curve component.\n\n"
             "If no `curve.move` element is passed, the curve will start at\n"
             "`{(0pt, 0pt)}`."},
    {.owner = "elem:curve", .name = "line", .fields = kCurveLine, .debug_name = "CurveLine",
     .docs = "Adds a straight line from the current point to a following one."},
    {.owner = "elem:curve", .name = "quad", .fields = kCurveQuad, .debug_name = "CurveQuad",
     .docs = "Adds a quadratic Bézier curve segment from the last point to `end`, using\n"
             "`control` as the control point."},
    {.owner = "elem:curve", .name = "cubic", .fields = kCurveCubic, .debug_name = "CurveCubic",
     .docs = "Adds a cubic Bézier curve segment from the last point to `end`, using\n"
             "`control-start` and `control-end` as the control points."},
    {.owner = "elem:curve", .name = "close", .fields = kCurveClose, .debug_name = "CurveClose",
     .docs = "Closes the curve by adding a segment from the last point to the start of the\n"
             "curve (or the last preceding `curve.move` point)."},
    {.owner = "global", .name = "path", .fields = kPath,
     .docs = "A path through a list of points, connected by Bézier curves.\n\n"
             "# Example\n"
             "```example\n"
             "#path(\n"
             "  fill: blue.lighten(80%),\n"
             "  stroke: blue,\n"
             "  closed: true,\n"
             "  (0pt, 50pt),\n"
             "  (100%, 50pt),\n"
             "  ((50%, 0pt), (40pt, 0pt)),\n"
             ")\n"
             "```"},
};

}  // namespace

// Gives out the table and, on the first call, marks the two shorthand rows. The marking sits in
// the initialiser of a function-local static, which C++ runs once even if several threads call at
// the same time; the comma expression is there to turn the two calls into a value for it. The rows
// are picked by index 0, so a row put in front of `size` or `radius` would be marked in its place.
std::span<const ElementRow> element_rows_visualize() {
  // A square's size and a circle's radius leave `width` and `height` over when given.
  static const bool marked = (mark_exclusive_shorthand(kSquareExtra[0]), mark_exclusive_shorthand(kCircleExtra[0]), true);
  (void)marked;
  // The span views an array with static storage, so it stays valid for as long as the program runs
  // and the caller has nothing to free. Its length comes from the array, so a new row needs no
  // count to be changed.
  return kVisualizeRows;
}

}  // namespace setmark
