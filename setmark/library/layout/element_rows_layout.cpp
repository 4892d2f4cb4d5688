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
  // The parameter is taken by value, so answering auto here changes what a reader sees and leaves
  // the stored callback in place for layout. kBlock passes this function to shown_as for its body
  // row. Without this test the engine's own callback value would come back to whoever reads the
  // field, in place of none, content or auto.
  if (layout_callback_of(stored)) return ScriptValue(AutoValue{});
  // Any value that is not a layout callback comes back as it was stored, so a block written with
  // none reads as none and one written with content reads as that same content.
  return stored;
}

// The cast of the columns count. The row declares its input as in_int, which covers integers at
// large, so the narrowing to positive counts rests on this cast and not on the declared input.
// checked_field wraps cast_positive_int at compile time, which gives the row a plain constant to
// refer to.
constexpr FieldCast field_positive_int = checked_field<cast_positive_int>;

// The order of these rows is part of the contract: amount is slot 0, weak is slot 1 and attach is
// slot 2. finish_v and kVSetAlways both address attach by the bare number 2, so a row inserted or
// moved ahead of it means changing both. With a new row placed after weak, for example, they would
// write false into that new field and leave attach unset. attach is internal and therefore has no
// accepted input, default or help text here.
constexpr FieldRow kV[] = {
    with_form(field_required("amount", in_relative_fraction, "How much spacing to insert.", field_spacing),
              kFormSpacing),
    field_named("weak", in_bool, default_false, "If `{true}`, the spacing collapses at the start or end of a flow."),
    // Set only by show rules (between term items): kept in a paragraph's grouping.
    with_form(field_internal("attach"), kFormSome),
};
// A spacing written in markup, or styled by a set rule, does not attach to what follows.
Result<void> finish_v(Arguments&, TableElementPayload& payload, std::span<const Span>) {
  // Slot 2 is attach in kV. The value is stored explicitly as false and not left absent, so a
  // constructed spacing carries a definite answer in its own payload. The arguments and spans are
  // not needed, which is why those parameters have no names.
  payload.set(2, ScriptValue(false));
  // An empty result means success. This step has no failing path, so it cannot turn a spacing
  // whose arguments were accepted into an error.
  return {};
}
// Pairs of a slot number and the function that makes its value; here attach, slot 2 of kV, gets
// false. The table names a function and not a finished value, the same way the field rows name
// their defaults. The slot and the value must stay equal to what finish_v writes, or a spacing
// made by a call and one styled by a set rule would disagree on attach.
constexpr std::pair<std::uint8_t, ScriptValue (*)()> kVSetAlways[] = {{2, default_false}};
// The first two slots match those of kV: amount is 0 and weak is 1. There is no attach row, so the
// element row of h needs neither finish_construct nor set_always. If attach were ever wanted here,
// those two members would have to be filled in as they are for v.
constexpr FieldRow kH[] = {
    with_form(field_required("amount", in_relative_fraction, "How much spacing to insert.", field_spacing),
              kFormSpacing),
    field_named("weak", in_bool, default_false,
               "If `{true}`, the spacing collapses at the start or end of a paragraph."),
};

// Width accepts a fraction and height does not; kBlock has it the other way round, so the input
// and form of these two rows cannot be copied between the tables. Stroke, radius, inset and outset
// start as empty sides and bring a fold function next to their cast, so that settings from nested
// styles are merged and not simply replaced. The body is found by is_body_or_none, a test on the
// value, which lets an explicit none count as a body.
constexpr FieldRow kBox[] = {
    with_form(field_named("width", in_auto_relative_fraction, default_auto,
                         "The width of the box.\n\nA box may take a [fraction]($fraction) of the space left on its line\n"
                         "as its width. Within paragraphs, only boxes, and only their widths, can\nbe sized in fractions."),
              kFormSizing),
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

// Height may be a fraction and width may not, the reverse of kBox. Above and below name the same
// input set twice, once as the declared input and once as the template argument of spacing_field;
// change both together, or the help and the check drift apart. The body can also hold a layout
// callback made by the engine, so unlike the body of a box it goes through block_body_shown when
// read and has its own hash function, hash_none_or_block_body, in its form.
constexpr FieldRow kBlock[] = {
    field_named("width", in_relative_auto, default_auto, "The block's width."),
    with_form(field_named("height", in_auto_relative_fraction, default_auto,
                         "The block's height.\n\nWhen the height is larger than the space left and the block is\n"
                         "breakable, the block continues on the next page with the remaining\nheight."),
              kFormSizing),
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
    with_form(shown_as(field_found_by(field_positional("body", in_content_none, default_none,
                                                       "The contents of the block."),
                                      is_body_or_none),
                       block_body_shown),
              kPlainHashedForm<0x536d4f7074426227, &hash_none_or_block_body>),
};
// A shorthand for `above` and `below`.
constexpr std::string_view kAboveBelow[] = {"above", "below"};
// Spacing is an argument with no field of its own: it expands into the fields listed in
// kAboveBelow. For example, block(spacing: 2em) gives 2em to above and 2em to below, and there is
// nothing named spacing to read back. It sits apart from kBlock for that reason, since a row there
// would take up a slot. The default named here belongs to the shorthand; the above and below rows
// themselves default to auto.
constexpr FieldRow kBlockExtra[] = {
    field_expanding(field_named("spacing", in_relative_fraction, default_em_1_2,
                              "The spacing around the block.\n\nWith `{auto}`, the paragraph spacing is inherited; "
                              "block spacing\ntakes precedence over paragraph spacing.\n\nThis is a shorthand that "
                              "sets `above` and `below` to the same value,\nwhich is why only those two can be read back.",
                              field_auto_spacing),
                   kAboveBelow),
};

// Children is variadic and mixes two kinds of value, spacings and content, in the order written.
// The spacing field fills just the gaps that have no spacing of their own: with stack(spacing:
// 1em, [A], [B], 2em, [C]) the gap between A and B is 1em and the one between B and C is 2em.
// Spacing may be none, while a child may not, so the two rows use different input sets, and each
// set is repeated as the template argument of its spacing_field cast.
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

// The rows come from grid_family_rows, which takes the parts that are particular to this element:
// two defaults, both empty sides, the help text of the children and the cast applied to each
// child. The cast is cast_grid_child here, while header and footer use cast_grid_item for theirs.
// The gutter shorthand is not among these rows; the element row adds it as kGutterParam in
// extra_params. A change to the shared builder reaches each element that is built with it.
constexpr auto kGrid = grid_family_rows(default_empty_sides, default_empty_sides,
                                        "The contents of the grid cells, plus any extra grid lines given with\n"
                                        "`grid.hline` and `grid.vline`.\n\nThe cells are populated in row-major order.", cast_grid_child);
// Children go through cast_grid_item and not the cast_grid_child of kGrid, because a header holds
// cells and lines and is not itself a place for whatever else a grid may directly contain. The
// form kFormGridItems belongs with that choice, and kGridFooter pairs the two in the same way.
// Repeat is slot 0 and children slot 1.
constexpr FieldRow kGridHeader[] = {
    field_named("repeat", in_bool, default_true, "Whether this header should be repeated across pages."),
    with_form(field_variadic("children", in_content, "The cells and lines within the header.", cast_grid_item),
              kFormGridItems),
};
// The slots, defaults, cast and form are the same as in kGridHeader: repeat in slot 0, true unless
// given, and children in slot 1. Keep the two tables in step when either changes, since just the
// help texts are meant to differ.
constexpr FieldRow kGridFooter[] = {
    field_named("repeat", in_bool, default_true, "Whether this footer should be repeated across pages."),
    with_form(field_variadic("children", in_content, "The cells and lines within the footer.", cast_grid_item),
              kFormGridItems),
};

// Picks the count of columns out of the positional arguments by type. In columns(3)[x] the 3
// matches and becomes the count; in columns[x] the content does not match, stays available for the
// body, and the count falls back to its default of 2. The test looks at the type and not the
// range, so columns(0)[x] still hands its 0 to field_positive_int instead of treating it as some
// other argument.
bool is_int(const ScriptValue& v) { return v.is<std::int64_t>(); }
// Picks the alignment of a placement out of the positional arguments. Auto has to be tested for
// separately because it is a type of its own and a legal value of this field, which is the
// difference from align, where is_alignment_value alone is the test. In place[x] the content
// matches neither case, so the default start alignment applies and x is left for the body.
bool is_alignment_or_auto(const ScriptValue& v) { return v.is<AutoValue>() || is_alignment_value(v); }
// Picks the angle of a rotation out of the positional arguments: rotate(45deg)[X] matches on the
// 45deg, while rotate[X] has no match, keeps 0deg and leaves X for the body. A plain number is not
// an Angle and does not match.
bool is_angle(const ScriptValue& v) { return v.is<Angle>(); }

// Count comes first and may be omitted, yet the body is also positional, so the two are told apart
// by is_int and not by their place. The count is checked twice over: is_int decides whether an
// argument belongs to it, then field_positive_int decides whether its value is allowed. The gutter
// accepts relative lengths, unlike the gap of repeat, which takes a length without a relative
// part.
constexpr FieldRow kColumns[] = {
    field_found_by(field_positional("count", in_int, default_int_2, "The number of columns.", field_positive_int),
                  is_int),
    with_form(
        field_named("gutter", in_relative, default_ratio_4_percent, "The size of the gutter space between each column."),
        kFormRelative),
    field_required("body", in_content, "The content that should be layouted into the columns."),
};
// A column break has no body and no positional argument. Weak is off by default, so a plain
// colbreak() takes effect even where the current column is still empty.
constexpr FieldRow kColbreak[] = {
    field_named("weak", in_bool, default_false,
               "If `{true}`, the column break is skipped if the current column is\nalready empty."),
};

// The two scope names a placement accepts, each with the help text shown for it. It is a function
// so that the string values are built when asked for, which lets the constexpr row in kPlace refer
// to it by name.
AcceptedInput in_place_scope() {
  // The union lists exact strings, so a scope is matched by spelling. A further scope needs an
  // entry here as well as support in layout, and a renamed "column" has to be renamed in
  // default_scope_column too.
  return accepted_union({AcceptedInput::of_value(str_value_from_text("column"), "Place into the current column."),
                         AcceptedInput::of_value(str_value_from_text("parent"),
                                                 "Place relative to the parent, letting the content span over all "
                                                 "columns.")});
}
// This must spell one of the names listed in in_place_scope; otherwise a placement written without
// a scope would hold a value that it could not have been given explicitly.
ScriptValue default_scope_column() { return str_value_from_text("column"); }

// Float decides what two other fields may hold: a floating placement takes auto, top or bottom as
// its alignment, and the parent scope goes with floating alone. The defaults fit together under
// that rule, as start is an alignment for a placement that does not float. Switching the default
// of float to true without touching alignment would leave start as a default that floating
// excludes. Clearance likewise matters just for floats, while dx and dy apply to both modes.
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

// The default names both axes, start and top, so an alignment is complete even when nothing is
// set. A script often gives one axis, as in align(center), and fold_alignment_value is there to
// merge such a value with the alignment around it, so that the other axis is not lost. Here
// field_found_by wraps with_form, while kBox nests them the other way; each adds its own part to
// the row. The body is required, so align(center) without content is an error.
constexpr FieldRow kAlign[] = {
    field_found_by(with_form(field_positional("alignment", in_alignment, default_start_top,
                                            "The alignment along both axes.\n\nA horizontal and a vertical alignment combine with `+`:\n"
                                            "`{align(center + horizon)[x]}` centres `x` both ways.\n\n"
                                            "```example\n"
                                            "#set page(height: 6cm)\n"
                                            "#set text(lang: \"ar\")\n\n"
                                            "مثال\n"
                                            "#align(\n"
                                            "  end + horizon,\n"
                                            "  rect(inset: 12pt)[ركن]\n"
                                            ")\n"
                                            "```", field_alignment, fold_alignment_value),
                            kFormAlignment),
                  is_alignment_value),
    field_required("body", in_content, "The content to align."),
};

// These four sides are what a padding stores. The shorthands x, y and rest live in kPadExtra and
// are spread over these rows by name, so renaming a side means changing kHorizontalSides,
// kVerticalSides and kAllSides as well. Each side defaults to zero on its own, which is why
// pad(left: 5pt)[x] leaves the other three sides at 0. There is no fold function, unlike the inset
// of a box, because each side is already a field of its own.
constexpr FieldRow kPad[] = {
    with_form(field_named("left", in_relative, default_relative_0, "The padding at the left side."), kFormRelative),
    with_form(field_named("top", in_relative, default_relative_0, "The padding at the top side."), kFormRelative),
    with_form(field_named("right", in_relative, default_relative_0, "The padding at the right side."), kFormRelative),
    with_form(field_named("bottom", in_relative, default_relative_0, "The padding at the bottom side."), kFormRelative),
    field_required("body", in_content, "The content to pad at the sides."),
};
// Tells a positional padding from the body. In pad(10pt)[x] the 10pt matches and goes to the
// sides, while the content x does not and is left for the body. The positional rest row in
// kPadExtra uses it; the named shorthands do not need it, as their names already identify them.
bool is_relative_arg(const ScriptValue& v) { return part_casts::is_relative_kind(v); }
// Shorthands for the sides.
constexpr std::string_view kHorizontalSides[] = {"left", "right"};
// These are the field names of kPad, matched as text, and they are the targets of y: pad(y:
// 4pt)[x] gives 4pt to top and to bottom and leaves left and right at their default of 0.
constexpr std::string_view kVerticalSides[] = {"top", "bottom"};
// All four stored sides, in the slot order of kPad. Both the named rest and the positional padding
// expand into this list, so a missing name here would leave that side unpadded in both spellings.
constexpr std::string_view kAllSides[] = {"left", "top", "right", "bottom"};
// Arguments that fill the sides of kPad without being fields themselves, so none of them can be
// read back as x, y or rest. The name rest appears in two rows on purpose: the first takes it as a
// named argument and carries the help text, the second takes it by position. The second is
// unlisted and has an empty help text, which keeps the parameter from being documented twice. For
// example, pad(rest: 3pt)[x] and pad(3pt)[x] both give 3pt to left, top, right and bottom.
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

// The body is the one positional argument, and a required one; gap and justify are given by name.
// The gap is a length and not a relative one, so a ratio such as 10% is not among its inputs. With
// justify on, which is the default, the gap is a starting value that may grow to use up the space
// left, so the distance seen on the page can be larger than the one written.
constexpr FieldRow kRepeat[] = {
    field_required("body", in_content, "The content to repeat."),
    field_named("gap", in_length, default_pt_0, "The gap between each instance of the body."),
    field_named("justify", in_bool, default_true,
               "Whether to increase the gap between instances to completely fill the\navailable space."),
};

// Dx and dy use the same input, default and form as the fields of the same name in kPlace, so a
// displacement is written alike in both. With both at their default of zero the element leaves its
// body where it was. The body is the sole positional argument, so no test on the type of a value
// is needed to find it.
constexpr FieldRow kMove[] = {
    with_form(field_named("dx", in_relative, default_relative_0, "The horizontal displacement of the content."),
              kFormRelative),
    with_form(field_named("dy", in_relative, default_relative_0, "The vertical displacement of the content."),
              kFormRelative),
    field_required("body", in_content, "The content to move."),
};
// X and y are separate fields, and each accepts a ratio, a length or auto. The default is 100%,
// not 0, so scaling one axis leaves the other at its natural size: scale(x: -100%)[A] mirrors A
// sideways and keeps its height. The sign is meaningful, so a check that admits positive factors
// alone would remove mirroring. The origin folds like the alignment of align, letting a script
// name one axis and keep the other from the surrounding style or from the default of center and
// horizon.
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
// The targets of the positional factor, matched as text against the first two rows of kScale.
// Origin and reflow are left out because the shorthand concerns size alone.
constexpr std::string_view kScaleAxes[] = {"x", "y"};
// The factor has no slot: scale(50%)[A] stores 50% in x and 50% in y, and scale[A] leaves both at
// 100%. is_scale_factor accepts a ratio, a length or auto, the three kinds that
// in_ratio_length_auto names, and the two have to agree; a kind missing from the test would not be
// recognised as a factor and would be left among the arguments for the body. Content is none of
// the three, so the body is not taken for a factor.
constexpr FieldRow kScaleExtra[] = {
    field_expanding(field_positional("factor", in_ratio_length_auto, default_ratio_100,
                                   "The scaling factor for both axes, as a positional argument.\n\nAn optional "
                                   "shorthand that sets `x` and `y` to the same value."),
                   kScaleAxes, is_scale_factor),
};
// The angle is optional and positional, as is the body, so is_angle tells them apart; with kScale
// the same job falls to the extra row, because there the positional value fills two fields and
// here it fills one. Origin uses the same cast, fold, form and default as in kScale and kSkew, and
// a change to how origins are read should be made in the three tables together.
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
// Both angles are named, so there is no positional shorthand and no test on the type of an
// argument: skew(30deg)[X] does not set either of them. Each defaults to 0deg, so giving just ax
// leaves the vertical direction unskewed. Origin and reflow follow kScale and kRotate in input,
// default and fold. The examples inside the help texts are part of the string data, where each
// backslash and quote is escaped once for C++, so the doubled backslash stands for a single line
// break mark in the script.
constexpr FieldRow kSkew[] = {
    field_named("ax", in_angle, default_deg_0,
                "The horizontal skewing angle.\n\n"
                "```example\n"
                "#skew(ax: 30deg)[Skewed]\n"
                "```"),
    field_named("ay", in_angle, default_deg_0,
                "The vertical skewing angle.\n\n"
                "```example\n"
                "#skew(ay: 30deg)[Skewed]\n"
                "```"),
    with_form(field_named("origin", in_alignment, default_center_horizon,
                          "The origin of the skew transformation.\n\n"
                          "The origin will stay fixed during the operation.\n\n"
                          "```example\n"
                          "X #box(skew(ax: -30deg, origin: center + horizon)[X]) X \\\n"
                          "X #box(skew(ax: -30deg, origin: bottom + left)[X]) X \\\n"
                          "X #box(skew(ax: -30deg, origin: top + right)[X]) X\n"
                          "```",
                         field_alignment, fold_alignment_value),
              kFormAlignment),
    field_named("reflow", in_bool, default_false,
                "Whether the skew transformation impacts the layout.\n\n"
                "If set to `{false}`, the skewed content will retain the bounding box of\n"
                "the original content. If set to `{true}`, the bounding box will take the\n"
                "transformation of the content into account and adjust the layout\n"
                "accordingly.\n\n"
                "```example\n"
                "Hello #skew(ay: 30deg, reflow: true, \"World\")!\n"
                "```"),
    field_required("body", in_content, "The content to skew."),
};
// Hidden is an internal row without an input, default or help text, so it is no argument of hide
// and a call fills in the body alone. It takes slot 1 nevertheless, and a field added for scripts
// should go after it if code relies on the present slot numbers.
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
// The function is required and is the sole field. The element row has owner none, so this kind is
// not reached by its name through a scope, and the help text of the field still describes what the
// function is called with.
constexpr FieldRow kLayout[] = {
    field_required("func", in_function,
                  "The function to call with the outer container's (or page's) size."),
};
// The body is internal, so there is no argument by which a script could supply it. The element row
// completes this with a construct_error, which gives an attempt to build one by hand a message of
// its own.
constexpr FieldRow kInline[] = {field_internal("body")};

// One row for each element, joining a field table above with its owner, name and help. Owner
// "global" puts the name in the global scope, "elem:grid" and "elem:place" put it under that
// element, and "none" binds it nowhere. Names such as cell or header are too general alone, so the
// rows under grid carry a debug_name. Designated initializers must follow the order in which
// ElementRow declares its members, so a new member goes in its declared place. Empty fields, as
// for flush and align-point, mean an element without settings. For pad, extras_before sets the
// shorthands ahead of body.
const ElementRow kLayoutRows[] = {
    {.owner = "global", .name = "v", .fields = kV, .finish_construct = finish_v, .set_always = kVSetAlways,
     .docs = "Inserts vertical spacing into a flow of blocks.\n\n"
             "The spacing can be absolute, relative, or fractional. In the last case,\n"
             "the remaining space on the page is distributed among all fractional\n"
             "spacings according to their relative fractions.\n\n"
             "# Example\n"
             "```example\n"
             "#grid(\n"
             "  rows: 3cm,\n"
             "  columns: 6,\n"
             "  gutter: 1fr,\n"
             "  [A #parbreak() B],\n"
             "  [A #v(0pt) B],\n"
             "  [A #v(10pt) B],\n"
             "  [A #v(0pt, weak: true) B],\n"
             "  [A #v(40%, weak: true) B],\n"
             "  [A #v(1fr) B],\n"
             ")\n"
             "```"},
    {.owner = "global", .name = "h", .fields = kH, .docs = "Inserts horizontal spacing into a paragraph.\n\n"
             "The spacing can be absolute, relative, or fractional. In the last case,\n"
             "the remaining space on the line is distributed among all fractional\n"
             "spacings according to their relative fractions.\n\n"
             "# Example\n"
             "```example\n"
             "First #h(1cm) Second \\\n"
             "First #h(30%) Second\n"
             "```\n\n"
             "# Fractional spacing\n"
             "With fractional spacing, you can align things within a line without\n"
             "forcing a paragraph break (like [`align`] would). Each fractionally sized\n"
             "element gets space based on the ratio of its fraction to the sum of all\n"
             "fractions.\n\n"
             "```example\n"
             "First #h(1fr) Second \\\n"
             "First #h(1fr) Second #h(1fr) Third \\\n"
             "First #h(2fr) Second #h(1fr) Third\n"
             "```\n\n"
             "# Mathematical Spacing\n"
             "In [mathematical formulas]($category/math), you can additionally use these\n"
             "constants to add spacing between elements: `thin` (1/6 em),\n"
             "`med` (2/9 em), `thick` (5/18 em), `quad` (1 em), `wide` (2 em)."},
    {.owner = "global", .name = "box", .fields = kBox, .docs = "An inline-level container that sizes content.\n\n"
             "All elements except inline math, text, and boxes are block-level and\n"
             "cannot occur inside of a [paragraph]($par). The box function can be used\n"
             "to integrate such elements into a paragraph. Boxes take the size of their\n"
             "contents by default but can also be sized explicitly.\n\n"
             "# Example\n"
             "```example\n"
             "Refer to the docs\n"
             "#box(\n"
             "  height: 9pt,\n"
             "  image(\"docs.svg\")\n"
             ")\n"
             "for more information.\n"
             "```"},
    {.owner = "global", .name = "block", .fields = kBlock, .extra_params = kBlockExtra,
     .docs = "A block-level container.\n\n"
             "Such a container can be used to separate content, size it, and give it a\n"
             "background or border.\n\n"
             "Blocks are also the primary way to control whether text becomes part of\n"
             "a paragraph or not.\n\n"
             "# Examples\n"
             "With a block, you can give a background to content while still allowing\n"
             "it to break across multiple pages.\n"
             "```example\n"
             "#set page(height: 100pt)\n"
             "#block(\n"
             "  fill: luma(230),\n"
             "  inset: 8pt,\n"
             "  radius: 4pt,\n"
             "  lorem(30),\n"
             ")\n"
             "```\n\n"
             "Blocks are also useful to force elements that would otherwise be inline\n"
             "to become block-level, especially when writing show rules.\n"
             "```example\n"
             "#show heading: it => it.body\n"
             "= Blockless\n"
             "More text.\n\n"
             "#show heading: it => block(it.body)\n"
             "= Blocky\n"
             "More text.\n"
             "```"},
    {.owner = "global", .name = "stack", .fields = kStack,
     .docs = "Arranges content and spacing horizontally or vertically.\n"
             "\n"
             "The stack places a list of items along an axis, with optional spacing\n"
             "between each item.\n"
             "\n"
             "# Example\n"
             "```example\n"
             "#stack(\n"
             "  dir: ttb,\n"
             "  rect(width: 40pt),\n"
             "  rect(width: 120pt),\n"
             "  rect(width: 90pt),\n"
             ")\n"
             "```"},
    {.owner = "global", .name = "grid", .fields = kGrid, .extra_params = kGutterParam,
     .docs = "Arranges content in a grid.\n\n"
             "The grid element allows you to arrange content in a grid. You can define\n"
             "the number of rows and columns, as well as the size of the gutters between\n"
             "them. There are multiple sizing modes for columns and rows that can be\n"
             "used to create complex layouts.\n\n"
             "While the grid and table elements work very similarly, they are intended\n"
             "for different use cases and carry different semantics. The grid element\n"
             "is intended for presentational and layout purposes, while the\n"
             "[`table`] element is intended for, in broad terms, presenting multiple\n"
             "related data points. Set and show rules on one of these elements do not\n"
             "affect the other.\n\n"
             "# Sizing the tracks\n"
             "A grid's sizing is determined by the track sizes specified in the\n"
             "arguments. Because each of the sizing parameters accepts the same values,\n"
             "we will explain them just once, here. Each sizing argument accepts an\n"
             "array of individual track sizes. A track size is either:\n\n"
             "- `{auto}`: The track will be sized to fit its contents. It will be at\n"
             "  most as large as the remaining space. If there is more than one\n"
             "  `{auto}` track width, and together they claim more than the available\n"
             "  space, the `{auto}` tracks will fairly distribute the available space\n"
             "  among themselves.\n"
             "- A fixed or relative length (e.g. `{10pt}` or `{20% - 1cm}`): The track\n"
             "  will be exactly of this size.\n"
             "- A fractional length (e.g. `{1fr}`): Once all other tracks have been\n"
             "  sized, the remaining space will be divided among the fractional tracks\n"
             "  according to their fractions. For example, if there are two fractional\n"
             "  tracks, each with a fraction of `{1fr}`, they will each take up half of\n"
             "  the remaining space.\n\n"
             "To specify a single track, the array can be omitted in favor of a single\n"
             "value. To specify multiple `{auto}` tracks, enter the number of tracks\n"
             "instead of an array. For example, `columns:` `{3}` is equivalent to\n"
             "`columns:` `{(auto, auto, auto)}`.\n\n"
             "# Examples\n"
             "The example below demonstrates the different track sizing options. It\n"
             "also shows how you can use [`grid.cell`] to make an individual cell span\n"
             "two grid tracks.\n\n"
             "```example\n"
             "#set rect(\n"
             "  inset: 8pt,\n"
             "  fill: rgb(\"e4e5ea\"),\n"
             "  width: 100%,\n"
             ")\n\n"
             "#grid(\n"
             "  columns: (60pt, 1fr, 2fr),\n"
             "  rows: (auto, 60pt),\n"
             "  gutter: 3pt,\n"
             "  rect[Fixed width, auto height],\n"
             "  rect[1/3 of the remains],\n"
             "  rect[2/3 of the remains],\n"
             "  rect(height: 100%)[Fixed height],\n"
             "  grid.cell(\n"
             "    colspan: 2,\n"
             "    image(\"tiger.jpg\", width: 100%),\n"
             "  ),\n"
             ")\n"
             "```\n\n"
             "You can also spread an array of strings or content into a grid to\n"
             "populate its cells.\n\n"
             "```example\n"
             "#grid(\n"
             "  columns: 5,\n"
             "  gutter: 5pt,\n"
             "  ..range(25).map(str)\n"
             ")\n"
             "```\n\n"
             "# Styling the grid\n"
             "The grid's appearance can be customized through different parameters.\n"
             "These are the most important ones:\n\n"
             "- [`fill`]($grid.fill) to give all cells a background\n"
             "- [`align`]($grid.align) to change how cells are aligned\n"
             "- [`inset`]($grid.inset) to optionally add internal padding to each cell\n"
             "- [`stroke`]($grid.stroke) to optionally enable grid lines with a certain\n"
             "  stroke\n\n"
             "If you need to override one of the above options for a single cell, you\n"
             "can use the [`grid.cell`] element. Likewise, you can override individual\n"
             "grid lines with the [`grid.hline`] and [`grid.vline`] elements.\n\n"
             "Alternatively, if you need the appearance options to depend on a cell's\n"
             "position (column and row), you may specify a function to `fill` or\n"
             "`align` of the form `(column, row) => value`. You may also use a show\n"
             "rule on [`grid.cell`] - see that element's examples or the examples\n"
             "below for more information.\n\n"
             "# Stroke styling precedence\n"
             "There are three ways to set the stroke of a grid cell: through\n"
             "[`grid.cell`'s `stroke` field]($grid.cell.stroke), by using\n"
             "[`grid.hline`] and [`grid.vline`], or by setting the\n"
             "[`grid`'s `stroke` field]($grid.stroke). When multiple of these settings\n"
             "are present and conflict, the `hline` and `vline` settings take the\n"
             "highest precedence, followed by the `cell` settings, and finally the\n"
             "`grid` settings.\n\n"
             "Furthermore, strokes of a repeated grid header or footer will take\n"
             "precedence over regular cell strokes."},
    {.owner = "elem:grid", .name = "cell", .fields = kCellRows, .debug_name = "GridCell",
     .docs = "A cell in the grid. You can use this function in the argument list of a\n"
             "grid to override grid style properties for an individual cell or\n"
             "manually positioning it within the grid. You can also use this function\n"
             "in show rules to apply certain styles to multiple cells at once.\n\n"
             "For example, you can override the position and stroke for a single cell:\n\n"
             "```example\n"
             "#set text(15pt, font: \"Noto Sans Symbols 2\")\n"
             "#show regex(\"[\\u{2654}-\\u{2665}]\"): set text(size: 1.2em)\n\n"
             "#grid(\n"
             "  fill: (x, y) => rgb(\n"
             "    if calc.odd(x + y) { \"7F8396\" }\n"
             "    else { \"EFF0F3\" }\n"
             "  ),\n"
             "  columns: (1em,) * 8,\n"
             "  rows: 1em,\n"
             "  align: center + horizon,\n\n"
             "  [♖], [♘], [♗], [♕], [♔], [♗], [♘], [♖],\n"
             "  [♙], [♙], [♙], [♙], [],  [♙], [♙], [♙],\n"
             "  grid.cell(\n"
             "    x: 4, y: 3,\n"
             "    stroke: blue.transparentize(60%)\n"
             "  )[♙],\n\n"
             "  ..(grid.cell(y: 6)[♟],) * 8,\n"
             "  ..([♜], [♞], [♝], [♛], [♚], [♝], [♞], [♜])\n"
             "    .map(grid.cell.with(y: 7)),\n"
             ")\n"
             "```\n\n"
             "You may also apply a show rule on `grid.cell` to style all cells at once,\n"
             "which allows you, for example, to apply styles based on a cell's position."},
    {.owner = "elem:grid", .name = "hline", .fields = kHLineRows, .debug_name = "GridHLine",
     .docs = "A horizontal line in the grid.\n\n"
             "Overrides any per-cell stroke, including stroke specified through the\n"
             "grid's `stroke` field. Can cross spacing between cells created through\n"
             "the grid's `column-gutter` option.\n\n"
             "An example for this function can be found at the\n"
             "[`table.hline`] element."},
    {.owner = "elem:grid", .name = "vline", .fields = kVLineRows, .debug_name = "GridVLine",
     .docs = "A vertical line in the grid.\n\n"
             "Overrides any per-cell stroke, including stroke specified through the\n"
             "grid's `stroke` field. Can cross spacing between cells created through\n"
             "the grid's `row-gutter` option."},
    {.owner = "elem:grid", .name = "header", .fields = kGridHeader, .debug_name = "GridHeader",
     .docs = "A repeatable grid header.\n\n"
             "If `repeat` is set to `true`, the header will be repeated across pages.\n"
             "For an example, refer to the [`table.header`] element and the\n"
             "[`grid.stroke`]($grid.stroke) parameter."},
    {.owner = "elem:grid", .name = "footer", .fields = kGridFooter, .debug_name = "GridFooter",
     .docs = "A repeatable grid footer.\n\n"
             "Just like the [`grid.header`] element, the footer can repeat itself on\n"
             "every page of the grid.\n\n"
             "No other grid cells may be placed after the footer."},
    {.owner = "global", .name = "columns", .fields = kColumns,
     .docs = "Separates a region into multiple equally sized columns.\n\n"
             "The `column` function lets you separate the interior of any container into\n"
             "multiple columns. It will currently not balance the height of the columns.\n"
             "Instead, the columns will take up the height of their container or the\n"
             "remaining height on the page. Support for balanced columns is planned for\n"
             "the future.\n\n"
             "# Page-level columns\n"
             "If you need to insert columns across your whole document, use the\n"
             "`{page}` function's [`columns` parameter]($page.columns) instead. This\n"
             "will create the columns directly at the page-level rather than wrapping\n"
             "all of your content in a layout container. As a result, things like\n"
             "[pagebreaks]($pagebreak), [footnotes]($footnote), and\n"
             "[line numbers]($par.line) will continue to work as expected.\n\n"
             "# Breaking out of columns\n"
             "To temporarily break out of columns (e.g. for a paper's title), use\n"
             "parent-scoped floating placement:\n\n"
             "```example\n"
             "#set page(columns: 2, height: 150pt)\n\n"
             "#place(\n"
             "  top + center,\n"
             "  scope: \"parent\",\n"
             "  float: true,\n"
             "  text(1.4em, weight: \"bold\")[\n"
             "    My document\n"
             "  ],\n"
             ")\n\n"
             "#lorem(40)\n"
             "```"},
    {.owner = "global", .name = "colbreak", .fields = kColbreak,
     .docs = "Forces a column break.\n\n"
             "The function will behave like a [page break]($pagebreak) when used in a\n"
             "single column layout or the last column on a page. Otherwise, content\n"
             "after the column break will be placed in the next column.\n\n"
             "# Example\n"
             "```example\n"
             "#set page(columns: 2)\n"
             "Preliminary findings from our\n"
             "ongoing research project have\n"
             "revealed a hitherto unknown\n"
             "phenomenon of extraordinary\n"
             "significance.\n\n"
             "#colbreak()\n"
             "Through rigorous experimentation\n"
             "and analysis, we have discovered\n"
             "a hitherto uncharted dimension\n"
             "of reality.\n"
             "```"},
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
             "into the next section.\n"
             "\n"
             "```example\n"
             "#let rect = rect.with(width: 100%, height: 15pt)\n"
             "\n"
             "#place(auto, float: true, rect(fill: red))\n"
             "#place(auto, float: true, rect(fill: green))\n"
             "#place.flush()\n"
             "\n"
             "Text after the two floats.\n"
             "```"},
    {.owner = "global", .name = "align", .fields = kAlign, .docs = "Aligns content horizontally and vertically."},
    {.owner = "global", .name = "pad", .fields = kPad, .extra_params = kPadExtra, .extras_before = "body",
     .docs = "Adds spacing around content.\n\n"
             "The spacing can be given for each side on its own, or for all sides at\n"
             "once with a positional argument."},
    {.owner = "global", .name = "repeat", .fields = kRepeat,
     .docs = "Repeats content to the available space."},
    {.owner = "global", .name = "move", .fields = kMove, .docs = "Moves content without affecting layout.\n\n"
             "The `move` function allows you to move content while the layout still\n"
             "'sees' it at the original positions. Containers will still be sized as\n"
             "if the content was not moved.\n\n"
             "# Example\n"
             "```example\n"
             "#rect(inset: 0pt, move(\n"
             "  dx: 6pt, dy: 6pt,\n"
             "  rect(\n"
             "    inset: 8pt,\n"
             "    fill: white,\n"
             "    stroke: black,\n"
             "    [Abra cadabra]\n"
             "  )\n"
             "))\n"
             "```"},
    {.owner = "global", .name = "scale", .fields = kScale, .extra_params = kScaleExtra,
     .docs = "Scales content without affecting layout.\n\n"
             "Lets you mirror content by specifying a negative scale on a single axis.\n\n"
             "# Example\n"
             "```example\n"
             "#set align(center)\n"
             "#scale(x: -100%)[This is mirrored.]\n"
             "#scale(x: -100%, reflow: true)[This is mirrored.]\n"
             "```"},
    {.owner = "global", .name = "rotate", .fields = kRotate, .docs = "Rotates content without affecting layout.\n\n"
             "Rotates an element by a given angle. The layout will act as if the\n"
             "element was not rotated unless you specify `{reflow: true}`.\n\n"
             "# Example\n"
             "```example\n"
             "#stack(\n"
             "  dir: ltr,\n"
             "  spacing: 1fr,\n"
             "  ..range(16)\n"
             "    .map(i => rotate(24deg * i)[X]),\n"
             ")\n"
             "```"},
    {.owner = "global", .name = "skew", .fields = kSkew, .docs = "Skews content.\n\n"
             "Skews an element in horizontal and/or vertical direction. The layout will\n"
             "act as if the element was not skewed unless you specify `{reflow: true}`.\n\n"
             "# Example\n"
             "```example\n"
             "#skew(ax: -12deg)[\n"
             "  This is some fake italic text.\n"
             "]\n"
             "```"},
    {.owner = "global", .name = "hide", .fields = kHide, .docs = "Hides content without affecting layout."},
    {.owner = "none", .name = "par-line-marker", .fields = kParLineMarker, .debug_name = "ParLineMarker"},
    {.owner = "none", .name = "layout", .fields = kLayout, .docs = "Executes a `layout` call."},
    {.owner = "none", .name = "align-point", .fields = {}, .docs = "A math alignment point: `&`, `&&`."},
    {.owner = "none", .name = "inline", .fields = kInline, .construct_error = "cannot be constructed manually",
     .docs = "An inline-level container that can produce arbitrary items that can break\nacross lines."},
};

}  // namespace

// The table sits in the unnamed namespace, so this function is how other source files get at it.
// The span does not own or copy anything; it refers to an array with static storage, so callers
// may keep it for the life of the program but cannot change the rows through it. The length
// follows the array, so a row added to kLayoutRows is included without a change here.
std::span<const ElementRow> element_rows_layout() { return kLayoutRows; }

}  // namespace setmark
