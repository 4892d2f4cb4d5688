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
  // Builds the nine rows in one fixed order, and the size in the return type has to follow any
  // change: one row too many fails to compile, while one too few leaves a default-made row at the
  // end. The two gutter rows must keep their exact names, because `kGutterFields` refers to them
  // by string. The four track rows share one input, default, cast and form, so a track value means
  // the same in each. Only `stroke` and `inset` pass a fold routine as their last argument, and
  // `align` and `fill` have none. The texts are shared by both families, except for
  // `children_docs`.
  return {
      with_form(field_named("columns", in_tracks, default_empty_array,
                            "The column sizes.\n\n"
                            "Either specify a track size array or provide an integer to create a\n"
                            "grid with that many `{auto}`-sized columns. Note that opposed to rows\n"
                            "and gutters, providing a single track size will only ever create a\n"
                            "single column.",
                            kFieldTracks), kFormTracks),
      with_form(field_named("rows", in_tracks, default_empty_array,
                            "The row sizes.\n\n"
                            "If there are more cells than fit the defined rows, the last row is\n"
                            "repeated until there are no more cells.",
                            kFieldTracks), kFormTracks),
      with_form(field_named("column-gutter", in_tracks, default_empty_array, "The gaps between columns.", kFieldTracks),
                kFormTracks),
      with_form(field_named("row-gutter", in_tracks, default_empty_array, "The gaps between rows.", kFieldTracks),
                kFormTracks),
      with_form(field_named("fill", in_cell_fill, default_none,
                            "How to fill the cells.\n\n"
                            "This can be a color or a function that returns a color. The function\n"
                            "receives the cells' column and row indices, starting from zero. This can\n"
                            "be used to implement striped grids.\n\n"
                            "```example\n"
                            "#grid(\n"
                            "  fill: (x, y) =>\n"
                            "    if calc.even(x + y) { luma(230) }\n"
                            "    else { white },\n"
                            "  align: center + horizon,\n"
                            "  columns: 4,\n"
                            "  inset: 2pt,\n"
                            "  [X], [O], [X], [O],\n"
                            "  [O], [X], [O], [X],\n"
                            "  [X], [O], [X], [O],\n"
                            "  [O], [X], [O], [X],\n"
                            ")\n"
                            "```",
                            field_celled_paint),
                kFormCelledFill),
      with_form(
          field_named("align", in_cell_align, default_auto,
                      "How to align the cells' content.\n\n"
                      "This can either be a single alignment, an array of alignments\n"
                      "(corresponding to each column) or a function that returns an alignment.\n"
                      "The function receives the cells' column and row indices, starting from\n"
                      "zero. If set to `{auto}`, the outer alignment is used.\n\n"
                      "You can find an example for this argument at the\n"
                      "[`table.align`]($table.align) parameter.",
                      field_celled_alignment),
          kFormCelledAlign),
      with_form(field_named("stroke", in_cell_stroke, stroke_default,
                            "How to [stroke]($stroke) the cells.\n\n"
                            "Grids have no strokes by default, which can be changed by setting this\n"
                            "option to the desired stroke.\n\n"
                            "If it is necessary to place lines which can cross spacing between cells\n"
                            "produced by the `gutter` option, or to override the stroke between\n"
                            "multiple specific cells, consider specifying one or more of\n"
                            "[`grid.hline`] and [`grid.vline`] alongside your grid cells.\n\n"
                            "```example\n"
                            "#set page(height: 13em, width: 26em)\n\n"
                            "#let cv(..jobs) = grid(\n"
                            "  columns: 2,\n"
                            "  inset: 5pt,\n"
                            "  stroke: (x, y) => if x == 0 and y > 0 {\n"
                            "    (right: (\n"
                            "      paint: luma(180),\n"
                            "      thickness: 1.5pt,\n"
                            "      dash: \"dotted\"\n"
                            "    ))\n"
                            "  },\n"
                            "  grid.header(grid.cell(colspan: 2)[\n"
                            "    *Professional Experience*\n"
                            "    #box(width: 1fr, line(length: 100%, stroke: luma(180)))\n"
                            "  ]),\n"
                            "  ..{\n"
                            "    let last = none\n"
                            "    for job in jobs.pos() {\n"
                            "      (\n"
                            "        if job.year != last [*#job.year*],\n"
                            "        [\n"
                            "          *#job.company* - #job.role _(#job.timeframe)_ \\\n"
                            "          #job.details\n"
                            "        ]\n"
                            "      )\n"
                            "      last = job.year\n"
                            "    }\n"
                            "  }\n"
                            ")\n\n"
                            "#cv(\n"
                            "  (\n"
                            "    year: 2012,\n"
                            "    company: [Pear Seed & Co.],\n"
                            "    role: [Lead Engineer],\n"
                            "    timeframe: [Jul - Dec],\n"
                            "    details: [\n"
                            "      - Raised engineers from 3x to 10x\n"
                            "      - Did a great job\n"
                            "    ],\n"
                            "  ),\n"
                            ")\n"
                            "```",
                            field_celled_stroke,
                            fold_sides_stroke_value),
                kFormCelledStroke),
      with_form(field_named("inset", in_cell_inset, inset_default,
                            "How much to pad the cells' content.\n\n"
                            "You can find an example for this argument at the\n"
                            "[`table.inset`]($table.inset) parameter.",
                           field_celled_rel_sides, fold_rel_sides_value),
                kFormCelledInset),
      with_form(field_variadic("children", in_content, children_docs, children_cast), kFormGridChildren),
  };
}

// The rows of one cell. The spans go through `cast_positive_int` and the indices through
// `cast_auto_or_nonnegative_int`, since an index starts at 0 and a span at 1: `x: 2, colspan: 2`
// covers columns 2 and 3. In a grid of two columns, two cells with `y: 1` take columns 0 and 1 of
// that row, and a third one is an error. The overrides `fill`, `align` and `inset` default to
// auto, but `stroke` takes no auto: it starts from an empty set of sides and has the same fold
// routine as the grid's stroke. The cell's `inset` has no fold routine, unlike the grid's.
inline constexpr FieldRow kCellRows[] = {
    field_required("body", in_content, "The cell's body."),
    with_form(field_named("x", in_int_auto, default_auto,
                          "The cell's column (zero-indexed).\n"
                          "This field may be used in show rules to style a cell depending on its\n"
                          "column.\n\n"
                          "You may override this field to pick in which column the cell must\n"
                          "be placed. If no row (`y`) is chosen, the cell will be placed in the\n"
                          "first row (starting at row 0) with that column available (or a new\n"
                          "row if none). If both `x` and `y` are chosen, however, the cell will\n"
                          "be placed in that exact position. An error is raised if that position\n"
                          "is not available (thus, it is usually wise to specify cells with a\n"
                          "custom position before cells with automatic positions).\n\n"
                          "```example\n"
                          "#let circ(c) = circle(\n"
                          "    fill: c, width: 5mm\n"
                          ")\n\n"
                          "#grid(\n"
                          "  columns: 4,\n"
                          "  rows: 7mm,\n"
                          "  stroke: .5pt + blue,\n"
                          "  align: center + horizon,\n"
                          "  inset: 1mm,\n\n"
                          "  grid.cell(x: 2, y: 2, circ(aqua)),\n"
                          "  circ(yellow),\n"
                          "  grid.cell(x: 3, circ(green)),\n"
                          "  circ(black),\n"
                          ")\n"
                          "```",
                         checked_field<cast_auto_or_nonnegative_int>),
              kFormAutoIndex),
    with_form(field_named("y", in_int_auto, default_auto,
                          "The cell's row (zero-indexed).\n"
                          "This field may be used in show rules to style a cell depending on its\n"
                          "row.\n\n"
                          "You may override this field to pick in which row the cell must be\n"
                          "placed. If no column (`x`) is chosen, the cell will be placed in the\n"
                          "first column (starting at column 0) available in the chosen row. If\n"
                          "all columns in the chosen row are already occupied, an error is\n"
                          "raised.\n\n"
                          "```example\n"
                          "#let tri(c) = polygon.regular(\n"
                          "  fill: c,\n"
                          "  size: 5mm,\n"
                          "  vertices: 3,\n"
                          ")\n\n"
                          "#grid(\n"
                          "  columns: 2,\n"
                          "  stroke: blue,\n"
                          "  inset: 1mm,\n\n"
                          "  tri(black),\n"
                          "  grid.cell(y: 1, tri(teal)),\n"
                          "  grid.cell(y: 1, tri(red)),\n"
                          "  grid.cell(y: 2, tri(orange))\n"
                          ")\n"
                          "```",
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

// `y` chooses the row edge, while `start` and `end` count columns. The range is half open, so
// `start: 1, end: 3` runs along columns 1 and 2; `end` has a positive cast because an exclusive
// end of 0 could cover nothing. Each cast sees a single value, so the relation between `start` and
// `end` is not checked by these rows. The stroke defaults to an unset stroke and not to none,
// which keeps "nothing given" apart from a given `none`. `y: 1` with `bottom` and `y: 2` with
// `top` name different edges once a row gutter lies between the two rows.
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

// The counterpart of `kHLineRows` with the axes exchanged: `x` chooses the column edge, and
// `start` and `end` count rows, so `x: 1, start: 0, end: 2` stands before column 1 along rows 0
// and 1. A change to the range or stroke rules of one table normally belongs in the other as well.
// What differs on purpose is `position`: it has the horizontal cast, its own form and `start` as
// the default, where the horizontal line has `top`. A line has one stroke and no sides, hence
// `fold_stroke_value` here and not the sides variant that cells use.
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
// Kept apart from `grid_family_rows` because it stands for two other fields. With `gutter: 4pt,
// row-gutter: 2pt` the columns get 4pt and the rows keep 2pt. Input, cast and form are the same as
// in the two target rows, so a value accepted here suits both of them; a change to the track rows
// must be made here too. The targets are found by the strings in `kGutterFields`, so the compiler
// does not notice when a row is renamed on one side only.
inline constexpr FieldRow kGutterParam[] = {
    field_expanding(with_form(field_named("gutter", in_tracks, default_empty_array,
                                        "The gaps between rows and columns.\n\n"
                                        "If there are more gutters than defined sizes, the last gutter is\n"
                                        "repeated.\n\n"
                                        "This is a shorthand to set `column-gutter` and `row-gutter` to the\n"
                                        "same value.",
                                        kFieldTracks),
                             kFormTracks),
                   kGutterFields),
};

}  // namespace setmark
