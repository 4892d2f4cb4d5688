// The layout elements: spacing, containers, stacks, grids with their cells and lines,
// columns, placement, alignment, padding, repetition and the transforms. `page` and
// `pagebreak` keep the typed records of element_page.*.
#include "library/foundations/field_debug_forms.hpp"
#include "library/visualize/visualize_rows.hpp"
#include "library/layout/grid_casts.hpp"
#include "library/layout/grid_rows.hpp"
#include "library/layout/layout_callback.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/foundations/part_casts.hpp"

namespace setmark {

namespace {

// A body the engine lays out itself (a grid's, a stack's) reads as auto.
ScriptValue block_body_shown(ScriptValue stored) {
  if (layout_callback_of(stored)) return ScriptValue(AutoValue{});
  return stored;
}

constexpr FieldCast field_positive_int = checked_field<cast_positive_int>;

constexpr FieldRow kV[] = {
    with_form(field_required("amount", in_relative_fraction, "How much spacing to insert.", field_spacing),
              kFormSpacing),
    field_named("weak", in_bool, default_false, "If `{true}`, the spacing collapses at the start or end of a flow."),
    // Set only by show rules (between term items): kept in a paragraph's grouping.
    with_form(field_internal("attach"), kFormSome),
};
// A spacing written in markup, or styled by a set rule, does not attach to what follows.
Result<void> finish_v(Arguments&, TableElementPayload& payload) {
  payload.set(2, ScriptValue(false));
  return {};
}
constexpr std::pair<std::uint8_t, ScriptValue (*)()> kVSetAlways[] = {{2, default_false}};
constexpr FieldRow kH[] = {
    with_form(field_required("amount", in_relative_fraction, "How much spacing to insert.", field_spacing),
              kFormSpacing),
    field_named("weak", in_bool, default_false,
               "If `{true}`, the spacing collapses at the start or end of a paragraph."),
};

constexpr FieldRow kBox[] = {
    field_named("width", in_auto_relative_fraction, default_auto,
               "The width of the box.\n\nA box may take a [fraction]($fraction) of the space left on its line\n"
               "as its width. Within paragraphs, only boxes, and only their widths, can\nbe sized in fractions."),
    field_named("height", in_relative_auto, default_auto, "The height of the box."),
    field_named("baseline", in_relative, default_relative_0, "An amount to shift the box's baseline by."),
    field_named("fill", in_paint_none, default_none, "The box's background color."),
    with_form(field_named("stroke", in_stroke_none, default_empty_sides, "The box's border color.", field_sides_stroke,
                         fold_sides_stroke_value),
              kFormSidesStroke),
    with_form(field_named("radius", in_relative_dictionary, default_empty_sides, "How much to round the box's corners.",
                         field_rel_corners, fold_rel_corners_value),
              kFormCornersRel),
    with_form(field_named("inset", in_relative_dictionary, default_empty_sides, "How much to pad the box's content.",
                         field_rel_sides, fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_named("outset", in_relative_dictionary, default_empty_sides,
                         "How much to expand the box's size without affecting the layout.", field_rel_sides,
                         fold_rel_sides_value),
              kFormSidesRel),
    field_named("clip", in_bool, default_false, "Whether to clip the content inside the box."),
    with_form(field_found_by(field_positional("body", in_content_none, default_none, "The contents of the box."),
                             is_body_or_none),
              kFormNoneOrContent),
};

constexpr FieldRow kBlock[] = {
    field_named("width", in_relative_auto, default_auto, "The block's width."),
    field_named("height", in_auto_relative_fraction, default_auto,
               "The block's height.\n\nWhen the height is larger than the space left and the block is\n"
               "breakable, the block continues on the next page with the remaining\nheight."),
    field_named("breakable", in_bool, default_true, "Whether the block can be broken and continue on the next page."),
    field_named("fill", in_paint_none, default_none, "The block's background color."),
    with_form(field_named("stroke", in_stroke_none, default_empty_sides, "The block's border color.", field_sides_stroke,
                         fold_sides_stroke_value),
              kFormSidesStroke),
    with_form(field_named("radius", in_relative_dictionary, default_empty_sides,
                         "How much to round the block's corners.", field_rel_corners, fold_rel_corners_value),
              kFormCornersRel),
    with_form(field_named("inset", in_relative_dictionary, default_empty_sides, "How much to pad the block's content.",
                         field_rel_sides, fold_rel_sides_value),
              kFormSidesRel),
    with_form(field_named("outset", in_relative_dictionary, default_empty_sides,
                         "How much to expand the block's size without affecting the layout.", field_rel_sides,
                         fold_rel_sides_value),
              kFormSidesRel),
    field_named("above", in_relative_fraction_auto, default_auto, "The spacing between this block and its predecessor.",
               spacing_field<in_relative_fraction_auto>),
    field_named("below", in_relative_fraction_auto, default_auto, "The spacing between this block and its successor.",
               spacing_field<in_relative_fraction_auto>),
    field_named("clip", in_bool, default_false, "Whether to clip the content inside the block."),
    field_named("sticky", in_bool, default_false,
               "Whether this block must stick to the following one, with no break in\nbetween."),
    shown_as(field_found_by(field_positional("body", in_content_none, default_none, "The contents of the block."),
                            is_body_or_none),
             block_body_shown),
    field_named("keep-with-previous", in_bool, default_false,
               "Whether this block must stay with the end of the text before it.\n\nWhen it does not fit "
               "on the page, the last two lines before it move on\nwith it, so that it never starts a page "
               "alone. Only a block that\ncannot break keeps them."),
};
// A shorthand for `above` and `below`.
constexpr std::string_view kAboveBelow[] = {"above", "below"};
constexpr FieldRow kBlockExtra[] = {
    field_expanding(field_named("spacing", in_relative_fraction, default_em_1_2,
                              "The spacing around the block.\n\nWith `{auto}`, the paragraph spacing is inherited; "
                              "block spacing\ntakes precedence over paragraph spacing.\n\nThis is a shorthand that "
                              "sets `above` and `below` to the same value,\nwhich is why only those two can be read back.",
                              field_auto_spacing),
                   kAboveBelow),
};

constexpr FieldRow kStack[] = {
    with_form(field_named("dir", in_direction, default_dir_ttb, "The direction along which the items are stacked. Possible values are:\n\n"
                         "- `{ltr}`: Left to right.\n- `{rtl}`: Right to left.\n- `{ttb}`: Top to bottom.\n"
                         "- `{btt}`: Bottom to top.\n\nA direction's `start` and `end` methods give its initial "
                         "and final points\nas alignments, `axis` gives `{\"horizontal\"}` or `{\"vertical\"}`, "
                         "and `inv` gives\nthe inverse direction: `{ttb.start()}` is `{top}`, `{ttb.end()}` is "
                         "`{bottom}`,\n`{ttb.axis()}` is `{\"vertical\"}` and `{ttb.inv()}` is `{btt}`.",
                         field_direction),
              kFormDirection),
    with_form(field_named("spacing", in_relative_fraction_none, default_none,
                         "Spacing to insert between items where no explicit spacing was provided.",
                         spacing_field<in_relative_fraction_none>),
              kFormStackSpacing),
    with_form(field_variadic("children", in_relative_fraction_content, "The children to stack along the axis.",
                            spacing_field<in_relative_fraction_content>),
              kFormStackChildren),
};

constexpr auto kGrid = grid_family_rows(default_empty_sides, default_empty_sides,
                                        "The contents of the grid cells, plus any extra grid lines given with\n"
                                        "`grid.hline` and `grid.vline`.\n\nThe cells are populated in row-major order.", cast_grid_child);
constexpr FieldRow kGridHeader[] = {
    field_named("repeat", in_bool, default_true, "Whether this header should be repeated across pages."),
    with_form(field_variadic("children", in_content, "The cells and lines within the header.", cast_grid_item),
              kFormGridItems),
};
constexpr FieldRow kGridFooter[] = {
    field_named("repeat", in_bool, default_true, "Whether this footer should be repeated across pages."),
    with_form(field_variadic("children", in_content, "The cells and lines within the footer.", cast_grid_item),
              kFormGridItems),
};

bool is_int(const ScriptValue& v) { return v.is<std::int64_t>(); }
bool is_alignment_or_auto(const ScriptValue& v) { return v.is<AutoValue>() || is_alignment_value(v); }
bool is_angle(const ScriptValue& v) { return v.is<Angle>(); }

constexpr FieldRow kColumns[] = {
    field_found_by(field_positional("count", in_int, default_int_2, "The number of columns.", field_positive_int),
                  is_int),
    with_form(
        field_named("gutter", in_relative, default_ratio_4_percent, "The size of the gutter space between each column."),
        kFormRelative),
    field_required("body", in_content, "The content that should be layouted into the columns."),
};
constexpr FieldRow kColbreak[] = {
    field_named("weak", in_bool, default_false,
               "If `{true}`, the column break is skipped if the current column is\nalready empty."),
};

AcceptedInput in_place_scope() {
  return accepted_union({AcceptedInput::of_value(str_value_from_text("column"), "Place into the current column."),
                         AcceptedInput::of_value(str_value_from_text("parent"),
                                                 "Place relative to the parent, letting the content span over all "
                                                 "columns.")});
}
ScriptValue default_scope_column() { return str_value_from_text("column"); }

constexpr FieldRow kPlace[] = {
    field_found_by(field_positional("alignment", in_alignment_auto, default_align_start,
                                  "Relative to which position in the parent container to place the content.\n\n"
                                  "Without floating, every alignment but `{auto}` is allowed; a floating\n"
                                  "placement takes only `{auto}`, `{top}` or `{bottom}`.\n\n"
                                  "When an alignment of a non-floating placement has no vertical part, the\n"
                                  "content is placed at the current vertical position.",
                                  field_auto_alignment),
                  is_alignment_or_auto),
    with_form(field_named("scope", in_place_scope, default_scope_column,
                         "Relative to which containing scope something is placed.\n\n"
                         "The parent scope is mainly meant for figures that span all columns.\n"
                         "It is only supported when `float` is `{true}`."),
              kFormVariantName),
    field_named("float", in_bool, default_false, "Whether the placed element has floating layout.\n\n"
               "Floating elements go to the top or bottom of their container and push\n"
               "other content away. They keep their order among each other, and come\n"
               "before the content that follows a later `place.flush`."),
    field_named("clearance", in_length, default_em_1_5,
               "The spacing between the placed element and other elements in a floating\nlayout.\n\nHas no effect if `float` is `{false}`."),
    with_form(field_named("dx", in_relative, default_relative_0, "The horizontal displacement of the placed content.\n\n"
                         "Content in the flow is laid out as if the displacement were not there,\n"
                         "as with `move`."),
              kFormRelative),
    with_form(field_named("dy", in_relative, default_relative_0, "The vertical displacement of the placed content.\n\n"
                         "Content in the flow is laid out as if the displacement were not there,\n"
                         "as with `move`."),
              kFormRelative),
    field_required("body", in_content, "The content to place."),
};

constexpr FieldRow kAlign[] = {
    field_found_by(with_form(field_positional("alignment", in_alignment, default_start_top,
                                            "The alignment along both axes.\n\nA horizontal and a vertical alignment combine with `+`:\n"
                                            "`{align(center + horizon)[x]}` centres `x` both ways.", field_alignment, fold_alignment_value),
                            kFormAlignment),
                  is_alignment_value),
    field_required("body", in_content, "The content to align."),
};

constexpr FieldRow kPad[] = {
    with_form(field_named("left", in_relative, default_relative_0, "The padding at the left side."), kFormRelative),
    with_form(field_named("top", in_relative, default_relative_0, "The padding at the top side."), kFormRelative),
    with_form(field_named("right", in_relative, default_relative_0, "The padding at the right side."), kFormRelative),
    with_form(field_named("bottom", in_relative, default_relative_0, "The padding at the bottom side."), kFormRelative),
    field_required("body", in_content, "The content to pad at the sides."),
};
bool is_relative_arg(const ScriptValue& v) { return part_casts::is_relative_kind(v); }
// Shorthands for the sides.
constexpr std::string_view kHorizontalSides[] = {"left", "right"};
constexpr std::string_view kVerticalSides[] = {"top", "bottom"};
constexpr std::string_view kAllSides[] = {"left", "top", "right", "bottom"};
constexpr FieldRow kPadExtra[] = {
    field_expanding(with_form(field_named("x", in_relative, default_relative_0,
                                        "A shorthand to set `left` and `right` to the same value."),
                             kFormRelative),
                   kHorizontalSides),
    field_expanding(with_form(field_named("y", in_relative, default_relative_0,
                                        "A shorthand to set `top` and `bottom` to the same value."),
                             kFormRelative),
                   kVerticalSides),
    field_expanding(with_form(field_named("rest", in_relative, default_relative_0,
                                        "A shorthand to set all four sides to the same value."),
                             kFormRelative),
                   kAllSides),
    // A positional relative length: all sides unless `rest` is given (taken either way).
    field_unlisted(
        field_expanding(field_positional("rest", in_relative, default_relative_0, {}), kAllSides, is_relative_arg)),
};

constexpr FieldRow kRepeat[] = {
    field_required("body", in_content, "The content to repeat."),
    field_named("gap", in_length, default_pt_0, "The gap between each instance of the body."),
    field_named("justify", in_bool, default_true,
               "Whether to increase the gap between instances to completely fill the\navailable space."),
};

constexpr FieldRow kMove[] = {
    with_form(field_named("dx", in_relative, default_relative_0, "The horizontal displacement of the content."),
              kFormRelative),
    with_form(field_named("dy", in_relative, default_relative_0, "The vertical displacement of the content."),
              kFormRelative),
    field_required("body", in_content, "The content to move."),
};
constexpr FieldRow kScale[] = {
    field_named("x", in_ratio_length_auto, default_ratio_100,
               "The horizontal scaling factor.\n\nThe body is mirrored horizontally if the factor is negative."),
    field_named("y", in_ratio_length_auto, default_ratio_100,
               "The vertical scaling factor.\n\nThe body is mirrored vertically if the factor is negative."),
    with_form(field_named("origin", in_alignment, default_center_horizon, "The origin of the transformation.",
                         field_alignment, fold_alignment_value),
              kFormAlignment),
    field_named("reflow", in_bool, default_false,
               "Whether the scaling impacts the layout.\n\nIf `{false}`, the scaled content may overlap other "
               "content. If\n`{true}`, the new size of the scaled content is computed and the layout\nadjusted to it."),
    field_required("body", in_content, "The content to scale."),
};
// A positional shorthand for `x` and `y`.
bool is_scale_factor(const ScriptValue& v) { return v.is<Ratio>() || v.is<Length>() || v.is<AutoValue>(); }
constexpr std::string_view kScaleAxes[] = {"x", "y"};
constexpr FieldRow kScaleExtra[] = {
    field_expanding(field_positional("factor", in_ratio_length_auto, default_ratio_100,
                                   "The scaling factor for both axes, as a positional argument.\n\nAn optional "
                                   "shorthand that sets `x` and `y` to the same value."),
                   kScaleAxes, is_scale_factor),
};
constexpr FieldRow kRotate[] = {
    field_found_by(field_positional("angle", in_angle, default_deg_0, "The amount of rotation."), is_angle),
    with_form(field_named("origin", in_alignment, default_center_horizon,
                         "The origin of the rotation.\n\nWith `{bottom + left}`, the bottom left corner of the "
                         "rotated element\nstays on the baseline.",
                         field_alignment, fold_alignment_value),
              kFormAlignment),
    field_named("reflow", in_bool, default_false,
               "Whether the rotation impacts the layout.\n\nIf `{false}`, the rotated content keeps the "
               "bounding box of the\nunrotated content. If `{true}`, the rotation is taken into account."),
    field_required("body", in_content, "The content to rotate."),
};
constexpr FieldRow kSkew[] = {
    field_named("ax", in_angle, default_deg_0, "The horizontal skewing angle."),
    field_named("ay", in_angle, default_deg_0, "The vertical skewing angle."),
    with_form(field_named("origin", in_alignment, default_center_horizon, "The origin of the skew transformation.\n\nThe origin will stay fixed during the operation.",
                         field_alignment, fold_alignment_value),
              kFormAlignment),
    field_named("reflow", in_bool, default_false, "Whether the skew transformation impacts the layout."),
    field_required("body", in_content, "The content to skew."),
};
constexpr FieldRow kHide[] = {
    field_required("body", in_content, "The content to hide."),
    field_internal("hidden"),
};

// Kinds that layout makes, bound in no scope.
constexpr FieldRow kParLineMarker[] = {
    with_form(field_internal("numbering"), kFormNumbering),
    with_form(field_internal("number-align"), kFormPlain),
    with_form(field_internal("number-margin"), kFormPlain),
    with_form(field_internal("number-clearance"), kFormPlain),
};
constexpr FieldRow kLayout[] = {
    field_required("func", in_function,
                  "The function to call with the outer container's (or page's) size."),
};
constexpr FieldRow kInline[] = {field_internal("body")};

const ElementRow kLayoutRows[] = {
    {.owner = "global", .name = "v", .fields = kV, .finish_construct = finish_v, .set_always = kVSetAlways,
     .docs = "Inserts vertical spacing into a flow of blocks."},
    {.owner = "global", .name = "h", .fields = kH, .docs = "Inserts horizontal spacing into a paragraph."},
    {.owner = "global", .name = "box", .fields = kBox, .docs = "An inline-level container that sizes content."},
    {.owner = "global", .name = "block", .fields = kBlock, .extra_params = kBlockExtra,
     .docs = "A block-level container."},
    {.owner = "global", .name = "stack", .fields = kStack,
     .docs = "Arranges content and spacing horizontally or vertically.\n"
             "\n"
             "The stack places a list of items along an axis, with optional spacing\n"
             "between each item."},
    {.owner = "global", .name = "grid", .fields = kGrid, .extra_params = kGutterParam,
     .docs = "Arranges content in a grid."},
    {.owner = "elem:grid", .name = "cell", .fields = kCellRows, .debug_name = "GridCell",
     .docs = "A cell in the grid."},
    {.owner = "elem:grid", .name = "hline", .fields = kHLineRows, .debug_name = "GridHLine",
     .docs = "A horizontal line in the grid."},
    {.owner = "elem:grid", .name = "vline", .fields = kVLineRows, .debug_name = "GridVLine",
     .docs = "A vertical line in the grid."},
    {.owner = "elem:grid", .name = "header", .fields = kGridHeader, .debug_name = "GridHeader",
     .docs = "A repeatable grid header."},
    {.owner = "elem:grid", .name = "footer", .fields = kGridFooter, .debug_name = "GridFooter",
     .docs = "A repeatable grid footer."},
    {.owner = "global", .name = "columns", .fields = kColumns,
     .docs = "Separates a region into multiple equally sized columns."},
    {.owner = "global", .name = "colbreak", .fields = kColbreak, .docs = "Forces a column break."},
    {.owner = "global", .name = "place", .fields = kPlace,
     .docs = "Places content relatively to its parent container.\n\n"
             "Placed content can be overlaid (the default) or floating. Overlaid content\n"
             "is aligned in the parent container by `alignment` and drawn over what came\n"
             "before it. Floating content goes to the top or bottom of the container and\n"
             "displaces other content. In both modes `dx` and `dy` move the result\n"
             "without affecting the layout.\n\n"
             "A placement at the top level of the document is relative to the page's\n"
             "text area.\n\n"
             "A `place` call inserts an invisible block-level element into the flow, so\n"
             "it may break a paragraph; wrap it in a `box` to keep the paragraph whole."},
    {.owner = "elem:place", .name = "flush", .fields = {},
     .docs = "Asks the layout algorithm to place pending floating elements before\n"
             "continuing with the content.\n"
             "\n"
             "This is useful for preventing floating figures from spilling\n"
             "into the next section."},
    {.owner = "global", .name = "align", .fields = kAlign, .docs = "Aligns content horizontally and vertically."},
    {.owner = "global", .name = "pad", .fields = kPad, .extra_params = kPadExtra, .extras_before = "body",
     .docs = "Adds spacing around content.\n\n"
             "The spacing can be given for each side on its own, or for all sides at\n"
             "once with a positional argument."},
    {.owner = "global", .name = "repeat", .fields = kRepeat,
     .docs = "Repeats content to the available space."},
    {.owner = "global", .name = "move", .fields = kMove, .docs = "Moves content without affecting layout."},
    {.owner = "global", .name = "scale", .fields = kScale, .extra_params = kScaleExtra,
     .docs = "Scales content without affecting layout."},
    {.owner = "global", .name = "rotate", .fields = kRotate, .docs = "Rotates content without affecting layout."},
    {.owner = "global", .name = "skew", .fields = kSkew, .docs = "Skews content."},
    {.owner = "global", .name = "hide", .fields = kHide, .docs = "Hides content without affecting layout."},
    {.owner = "none", .name = "par-line-marker", .fields = kParLineMarker, .debug_name = "ParLineMarker"},
    {.owner = "none", .name = "layout", .fields = kLayout, .docs = "Executes a `layout` call."},
    {.owner = "none", .name = "align-point", .fields = {}, .docs = "A math alignment point: `&`, `&&`."},
    {.owner = "none", .name = "inline", .fields = kInline, .construct_error = "cannot be constructed manually",
     .docs = "An inline-level container that can produce arbitrary items that can break\nacross lines."},
};

}  // namespace

std::span<const ElementRow> element_rows_layout() { return kLayoutRows; }

}  // namespace setmark
