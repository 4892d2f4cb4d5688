// The field rows that grids and tables share: track sizes, cells and lines. The two
// element families differ only in their children's casts and their defaults.
#pragma once
#include <array>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/layout/cast_layout.hpp"
#include "library/visualize/visualize_rows.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/grid_casts.hpp"
#include "library/layout/field_forms.hpp"

namespace setmark {

// Track sizes read back as an array (`columns: 2` is two autos).
inline constexpr FieldCast kFieldTracks = cast_track_list_field;

// The fields of a grid or a table: the track sizes, the per-cell settings (the two
// differ in the defaults of stroke and inset) and the children.
constexpr std::array<FieldRow, 9> grid_family_rows(DefaultRoutine stroke_default, DefaultRoutine inset_default,
                                                           std::string_view children_docs, FieldCast children_cast) {
  return {
      with_form(field_named("columns", in_tracks, default_empty_array, "The column sizes.", kFieldTracks), kFormTracks),
      with_form(field_named("rows", in_tracks, default_empty_array, "The row sizes.", kFieldTracks), kFormTracks),
      with_form(field_named("column-gutter", in_tracks, default_empty_array, "The gaps between columns.", kFieldTracks),
                kFormTracks),
      with_form(field_named("row-gutter", in_tracks, default_empty_array, "The gaps between rows.", kFieldTracks),
                kFormTracks),
      with_form(field_named("fill", in_cell_fill, default_none, "How to fill the cells.", field_celled_paint),
                kFormCelledFill),
      with_form(
          field_named("align", in_cell_align, default_auto, "How to align the cells' content.", field_celled_alignment),
          kFormCelledAlign),
      with_form(field_named("stroke", in_cell_stroke, stroke_default, "How to [stroke]($stroke) the cells.", field_celled_stroke,
                            fold_sides_stroke_value),
                kFormCelledStroke),
      with_form(field_named("inset", in_cell_inset, inset_default, "How much to pad the cells' content.",
                           field_celled_rel_sides, fold_rel_sides_value),
                kFormCelledInset),
      with_form(field_variadic("children", in_content, children_docs, children_cast), kFormGridChildren),
  };
}

inline constexpr FieldRow kCellRows[] = {
    field_required("body", in_content, "The cell's body."),
    with_form(field_named("x", in_int_auto, default_auto, "The cell's column (zero-indexed).",
                         checked_field<cast_auto_or_nonnegative_int>),
              kFormAutoIndex),
    with_form(field_named("y", in_int_auto, default_auto, "The cell's row (zero-indexed).",
                         checked_field<cast_auto_or_nonnegative_int>),
              kFormAutoIndex),
    with_form(field_named("colspan", in_int, default_int_1, "The amount of columns spanned by this cell.",
                         checked_field<cast_positive_int>),
              kFormPositive),
    with_form(field_named("rowspan", in_int, default_int_1, "The amount of rows spanned by this cell.",
                         checked_field<cast_positive_int>),
              kFormPositive),
    with_form(field_named("fill", in_paint_none_auto, default_auto, "The cell's [fill]($grid.fill) override."), kFormCellFill),
    with_form(
        field_named("align", in_alignment_auto, default_auto, "The cell's [alignment]($grid.align) override.", field_auto_alignment),
        kFormAutoOr),
    with_form(field_named("inset", in_relative_dictionary_auto, default_auto, "The cell's [inset]($grid.inset) override.",
                         field_auto_rel_sides),
              kFormCellInset),
    with_form(field_named("stroke", in_stroke_none, default_empty_sides, "The cell's [stroke]($grid.stroke) override.",
                         field_sides_stroke, fold_sides_stroke_value),
              kFormSidesStroke),
    with_form(field_named("breakable", in_bool_auto, default_auto,
                         "Whether rows spanned by this cell can be placed in different pages."),
              kFormAutoOr),
};

inline constexpr FieldRow kHLineRows[] = {
    with_form(field_named("y", in_int_auto, default_auto, "The row above which the line is placed (zero-indexed).",
                         checked_field<cast_auto_or_nonnegative_int>),
              kFormAutoIndex),
    field_named("start", in_int, default_int_0, "The column at which the line starts (zero-indexed, inclusive).",
               checked_field<cast_u64>),
    with_form(
        field_named("end", in_int_none, default_none, "The column before which the line ends (zero-indexed, exclusive).",
                   checked_field<cast_positive_int_or_none>),
        kFormNoneOrPositive),
    with_form(field_named("stroke", in_stroke_none, default_unset_stroke, "The line's stroke.", field_stroke_or_none,
                         fold_stroke_value),
              kFormNoneOrSharedStroke),
    with_form(
        field_named("position", in_alignment, default_align_top,
                   "The position at which the line is placed, given its row (`y`) - either `{top}` to draw above it or "
                   "`{bottom}` to draw below it.",
                   checked_field<cast_outer_v_alignment>),
        kFormLinePosition),
};

inline constexpr FieldRow kVLineRows[] = {
    with_form(field_named("x", in_int_auto, default_auto, "The column before which the line is placed (zero-indexed).",
                         checked_field<cast_auto_or_nonnegative_int>),
              kFormAutoIndex),
    field_named("start", in_int, default_int_0, "The row at which the line starts (zero-indexed, inclusive).",
               checked_field<cast_u64>),
    with_form(
        field_named("end", in_int_none, default_none, "The row on top of which the line ends (zero-indexed, exclusive).",
                   checked_field<cast_positive_int_or_none>),
        kFormNoneOrPositive),
    with_form(field_named("stroke", in_stroke_none, default_unset_stroke, "The line's stroke.", field_stroke_or_none,
                         fold_stroke_value),
              kFormNoneOrSharedStroke),
    with_form(
        field_named("position", in_alignment, default_align_start,
                   "The position at which the line is placed, given its column (`x`) - either `{start}` to draw before "
                   "it or `{end}` to draw after it.",
                   checked_field<cast_outer_h_alignment>),
        kFormOuterHPosition),
};

// `gutter` gives both gutters where they are not given themselves.
inline constexpr std::string_view kGutterFields[] = {"column-gutter", "row-gutter"};
inline constexpr FieldRow kGutterParam[] = {
    field_expanding(with_form(field_named("gutter", in_tracks, default_empty_array, "The gaps between rows and columns.",
                                        kFieldTracks),
                             kFormTracks),
                   kGutterFields),
};

}  // namespace setmark
