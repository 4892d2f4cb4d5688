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

AcceptedInput value_of(std::string_view text, std::string_view docs) {
  return AcceptedInput::of_value(str_value_from_text(text), docs);
}

AcceptedInput in_str_none() { return or_none(in_str()); }
AcceptedInput in_icc() { return or_auto(in_str_bytes()); }
AcceptedInput in_close_mode() {
  return accepted_union({value_of("smooth", "Closes the curve with a smooth segment that takes into account the\n"
                                            "control point opposite the start point."),
                         value_of("straight", "Closes the curve with a straight line.")});
}

// A point as stored: an array of two relative lengths.
ScriptValue point_value(const Point& p) { return value_array_from_pair(ScriptValue(p.x), ScriptValue(p.y)); }
CastResult<ScriptValue> point_of(ScriptValue v) {
  auto p = cast_point(std::move(v));
  if (!p) return std::unexpected(std::move(p.error()));
  return point_value(*p);
}
// A field holding a point, or one of the other values its input admits (none, auto).
template <InputRoutine In>
CastResult<ScriptValue> point_field(ScriptValue v) {
  if (v.is<Array>()) return point_of(std::move(v));
  return cast_to_accepted_input(In(), std::move(v));
}

// One vertex of a path: a point, (x, y), or a point with one or two control points.
CastResult<ScriptValue> cast_path_vertex(ScriptValue v) {
  if (!v.is<Array>()) return std::unexpected(cast_mismatch_error(in_array(), v));
  Array items = v.as<Array>();
  auto points = [&]() -> CastResult<ScriptValue> {
    Array out;
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto p = point_of(items[i]);
      if (!p) return std::unexpected(std::move(p.error()));
      out.push_back(std::move(*p));
    }
    return ScriptValue(std::move(out));
  };
  switch (items.size()) {
    case 1: {
      auto p = points();
      if (!p) return p;
      return p->as<Array>()[0];
    }
    case 2:
      if (items[0].is<Array>()) return points();
      return point_of(std::move(v));
    case 3: return points();
    default: return std::unexpected(HintedMessage{CowString("path vertex must have 1, 2, or 3 points"), {}});
  }
}

// A component of a curve: content of one of the five component elements.
CastResult<ScriptValue> cast_curve_component(ScriptValue v) {
  auto c = cast_to_accepted_input(in_content(), std::move(v));
  if (!c) return c;
  for (std::string_view name : {"move", "line", "quad", "cubic", "close"})
    if (const TableElementKind* k = table_element_kind("elem:curve", name); k && k->is(c->as<Content>())) return c;
  return std::unexpected(HintedMessage{CowString("expecting a curve element"), {}});
}

// A field whose path or bytes are read at once and kept beside the value as written.
constexpr FieldRow loaded(FieldRow f) {
  f.load = load_image_source;
  f.shown = image_source_shown;
  return f;
}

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
    field_named("height", in_auto_relative_fraction, default_auto, "The height of the image."),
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

constexpr FieldRow kLine[] = {
    field_named("start", in_array, default_zero_point, "The start point of the line.\n\nMust be an array of exactly two relative lengths.", point_field<in_array>),
    field_named("end", in_array_none, default_none, "The point where the line ends.", point_field<in_array_none>),
    field_named("length", in_relative, default_pt_30, "The line's length. This is only respected if `end` is `{none}`."),
    field_named("angle", in_angle, default_deg_0, "The angle at which the line points away from the origin."),
    field_named("stroke", in_stroke, default_unset_stroke, "How to [stroke] the line.", field_stroke, fold_stroke_value),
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
                         "How much to round the rectangle's corners, relative to the minimum of\nthe width and height divided by two.", field_rel_corners, fold_rel_corners_value),
              kFormCornersRel),
    with_form(field_named("inset", in_relative_dictionary, default_inset_5pt, "How much to pad the rectangle's content.",
                         field_rel_sides, fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_named("outset", in_relative_dictionary, default_empty_sides,
                         "How much to expand the rectangle's size without affecting the layout.", field_rel_sides,
                         fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_found_by(field_positional("body", in_content_none, default_none,
                                              "The content to place into the rectangle."),
                             is_body_or_none),
              kFormNoneOrContent),
};
constexpr std::string_view kWidthHeight[] = {"width", "height"};
constexpr FieldRow kSquareExtra[] = {
    field_expanding(field_named("size", in_length_auto, default_auto, "The square's side length. This is mutually exclusive with `width` and\n`height`."), kWidthHeight),
};
constexpr FieldRow kEllipse[] = {
    with_form(
        field_named("width", in_relative_auto, default_auto, "The ellipse's width, relative to its parent container."),
        kFormAutoOrRelative),
    with_form(field_named("height", in_auto_relative_fraction, default_auto,
                         "The ellipse's height, relative to its parent container."),
              kFormTrackSize),
    with_form(field_named("fill", in_paint_none, default_none, "How to fill the ellipse."), kFormNoneOrPaint),
    with_form(field_named("stroke", in_stroke_none_auto, default_auto, "How to stroke the ellipse.", field_smart_stroke,
                         fold_stroke_value),
              kFormSmartStroke),
    with_form(field_named("inset", in_relative_dictionary, default_inset_5pt, "How much to pad the ellipse's content.",
                         field_rel_sides, fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_named("outset", in_relative_dictionary, default_empty_sides,
                         "How much to expand the ellipse's size without affecting the layout.", field_rel_sides,
                         fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_found_by(field_positional("body", in_content_none, default_none,
                                              "The content to place into the ellipse."),
                             is_body_or_none),
              kFormNoneOrContent),
};
// The circle's width and height: twice its radius (auto stays auto).
CastResult<ScriptValue> cast_diameter(ScriptValue v) {
  if (v.is<AutoValue>()) return v;
  const Length* r = v.get_if<Length>();
  if (!r) return std::unexpected(cast_mismatch_error(in_length_auto(), v));
  auto twice = [](double x) { return std::isnan(x * 2) ? 0.0 : x * 2; };
  return ScriptValue(Relative{Ratio{Scalar{0.0}}, Length{Scalar{twice(r->abs.v)}, Scalar{twice(r->em.v)}}});
}
constexpr FieldRow kCircleExtra[] = {
    field_expanding(field_named("radius", in_length, default_pt_0, "The circle's radius. This is mutually exclusive with `width` and\n`height`.", cast_diameter),
                   kWidthHeight),
};

constexpr FieldRow kPolygon[] = {
    with_form(field_named("fill", in_paint_none, default_none, "How to fill the polygon."), kFormNoneOrPaint),
    with_form(
        field_named("fill-rule", in_fill_rule, default_fill_rule_non_zero, "The drawing rule used to fill the polygon."),
        kFormFillRule),
    with_form(field_named("stroke", in_stroke_none_auto, default_auto, "How to stroke the polygon.", field_smart_stroke,
                         fold_stroke_value),
              kFormSmartStroke),
    field_variadic("vertices", in_array, "The vertices of the polygon.", point_field<in_array>),
};
constexpr FieldRow kCurve[] = {
    with_form(field_named("fill", in_paint_none, default_none, "How to fill the curve."), kFormNoneOrPaint),
    with_form(
        field_named("fill-rule", in_fill_rule, default_fill_rule_non_zero, "The drawing rule used to fill the curve."),
        kFormFillRule),
    with_form(field_named("stroke", in_stroke_none_auto, default_auto, "How to stroke the curve.", field_smart_stroke,
                         fold_stroke_value),
              kFormSmartStroke),
    with_form(field_variadic("components", in_content,
                            "The components of the curve, in the form of moves, line and Bézier\nsegment, and closes.",
                            cast_curve_component),
              kFormCurveComponents),
};
constexpr FieldRow kPath[] = {
    with_form(field_named("fill", in_paint_none, default_none, "How to fill the path."), kFormNoneOrPaint),
    with_form(
        field_named("fill-rule", in_fill_rule, default_fill_rule_non_zero, "The drawing rule used to fill the path."),
        kFormFillRule),
    with_form(field_named("stroke", in_stroke_none_auto, default_auto, "How to stroke the path.", field_smart_stroke,
                         fold_stroke_value),
              kFormSmartStroke),
    field_named("closed", in_bool, default_false, "Whether to close this path with one last bezier curve."),
    field_variadic("vertices", in_array, "The vertices of the path.", cast_path_vertex),
};

constexpr FieldRow kCurveMove[] = {
    with_form(field_required("start", in_array, "The starting point for the new component.", point_field<in_array>), kFormPoint),
    field_named("relative", in_bool, default_false, "Whether the coordinates are relative to the previous point."),
};
constexpr FieldRow kCurveLine[] = {
    with_form(field_required("end", in_array, "The point at which the line shall end.", point_field<in_array>), kFormPoint),
    field_named("relative", in_bool, default_false, "Whether the coordinates are relative to the previous point."),
};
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
constexpr FieldRow kCurveCubic[] = {
    with_form(field_required("control-start", in_array_auto_none,
                            "The control point going out from the start of the curve segment.", point_field<in_array_auto_none>),
              kFormCubicStart),
    with_form(
        field_required("control-end", in_array_none, "The control point going into the end point of the curve segment.",
                       point_field<in_array_none>),
        kFormNoneOrPoint),
    with_form(field_required("end", in_array, "The point at which the curve segment shall end.", point_field<in_array>), kFormPoint),
    field_named("relative", in_bool, default_false,
               "Whether the `control-start`, `control-end`, and `end` coordinates are relative to the previous point."),
};
constexpr FieldRow kCurveClose[] = {
    with_form(field_named("mode", in_close_mode, default_close_mode_smooth, "How to close the curve."), kFormCloseMode),
};

// The circle's own parameter texts, where it shares the ellipse's fields.
constexpr ParamDocs kCircleParamDocs[] = {
    {"width", "The circle's width. This is mutually exclusive with `radius` and\n`height`."},
    {"height", "The circle's height. This is mutually exclusive with `radius` and\n`width`."},
    {"fill", "How to fill the circle."},
    {"stroke", "How to stroke the circle."},
    {"inset", "How much to pad the circle's content."},
    {"outset", "How much to expand the circle's size without affecting the layout."},
    {"body", "The content to place into the circle."},
};

const ElementRow kVisualizeRows[] = {
    {.owner = "global", .name = "image", .fields = kImage, .docs = "A raster or vector graphic.\n\n"
             "An image stands as a block of its own, outside the paragraphs around it,\n"
             "unless it is put into a `box`.\n\n"
             "A `figure` around an image gives it a number and a caption."},
    {.owner = "global", .name = "line", .fields = kLine, .docs = "A line from one point to another."},
    {.owner = "global", .name = "rect", .fields = kRect, .docs = "A rectangle with optional content."},
    {.owner = "global", .name = "square", .fields = kRect, .extra_params = kSquareExtra,
     .docs = "A square with optional content."},
    {.owner = "global", .name = "ellipse", .fields = kEllipse, .docs = "An ellipse with optional content."},
    {.owner = "global", .name = "circle", .fields = kEllipse, .extra_params = kCircleExtra,
     .docs = "A circle with optional content.", .param_docs = kCircleParamDocs},
    {.owner = "global", .name = "polygon", .fields = kPolygon, .docs = "A closed polygon."},
    {"global", "curve", kCurve},
    {.owner = "elem:curve", .name = "move", .fields = kCurveMove, .debug_name = "CurveMove"},
    {.owner = "elem:curve", .name = "line", .fields = kCurveLine, .debug_name = "CurveLine"},
    {.owner = "elem:curve", .name = "quad", .fields = kCurveQuad, .debug_name = "CurveQuad"},
    {.owner = "elem:curve", .name = "cubic", .fields = kCurveCubic, .debug_name = "CurveCubic"},
    {.owner = "elem:curve", .name = "close", .fields = kCurveClose, .debug_name = "CurveClose"},
    {.owner = "global", .name = "path", .fields = kPath,
     .docs = "A path through a list of points, connected by Bézier curves."},
};

}  // namespace

std::span<const ElementRow> element_rows_visualize() {
  // A square's size and a circle's radius leave `width` and `height` over when given.
  static const bool marked = (mark_exclusive_shorthand(kSquareExtra[0]), mark_exclusive_shorthand(kCircleExtra[0]), true);
  (void)marked;
  return kVisualizeRows;
}

}  // namespace setmark
