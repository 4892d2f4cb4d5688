// The document-model elements (the model group of the global scope, their nested
// elements, and the equation that markup makes).
#include "library/foundations/field_debug_forms.hpp"
#include "library/model/model_unpack.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/args.hpp"
#include "library/layout/cast_layout.hpp"
#include "library/text/cast_settings.hpp"
#include "library/model/citation_style.hpp"
#include "library/model/cite_run.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/def_fields.hpp"
#include "library/visualize/visualize_rows.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/grid_rows.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/model/model_casts.hpp"
#include "library/math/math_casts.hpp"
#include "library/model/model_defaults.hpp"
#include "library/foundations/param_tables.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/style_fold.hpp"

namespace setmark {

namespace {

// --- Row builders beyond the shared ones -----------------------------------------------

// A field that the engine fills when it prepares the element; listed once filled.
constexpr FieldRow field_synthesized(std::string_view name) {
  // Marked as no parameter. The rows for ref's last two fields and for the figure's and caption's
  // counter are built this way, and with_form can still wrap the result, as the caption's kind
  // shows.
  return FieldRow{.name = name, .kind = FieldKind::Synthesized, .parameter = false};
}

// A field whose value is loaded when the element is built or a set rule runs, and that
// reads back as written.
constexpr FieldRow loaded_field(FieldRow f, Result<ScriptValue> (*load)(EngineContext&, ScriptValue, Span),
                                        ScriptValue (*shown)(ScriptValue)) {
  // Takes a finished row by value and adds two hooks that belong together. The load hook gets the
  // engine and a span and may fail, while the shown hook is a plain conversion that cannot report
  // an error. The two style rows share one pair and the bibliography's sources use another, so a
  // change to the loaded form has to be made on both sides of its pair.
  f.load = load;
  f.shown = shown;
  return f;
}

// A nesting depth that lives only in the chain: every setting adds one level more.
ScriptValue fold_depth_sum(ScriptValue inner, ScriptValue outer) {
  // Two integers are combined through fold_count_sum. If either side is something else, the inner
  // value is returned untouched and the outer one is dropped, so a non-integer never reaches the
  // as calls below.
  if (!inner.is<std::int64_t>() || !outer.is<std::int64_t>()) return inner;
  return ScriptValue(fold_count_sum(inner.as<std::int64_t>(), outer.as<std::int64_t>()));
}
// The default of 0 is the depth outside any nesting, and the fold is what makes the number grow:
// without it an inner setting would simply replace the outer one. The list and the quote each have
// such a row, kept apart because each belongs to its own element.
constexpr FieldRow field_depth(std::string_view name) {
  return FieldRow{
      .name = name, .kind = FieldKind::Internal, .default_value = default_int_0, .parameter = false, .fold = fold_depth_sum};
}

// --- Casts beyond the shared ones -----------------------------------------------------

constexpr FieldCast field_top_or_bottom = checked_field<cast_outer_v_alignment>;

// --- Accepted inputs -------------------------------------------------------------------

AcceptedInput k(ValueKind kind) { return AcceptedInput::of_kind(kind); }

// Covers a pattern string or a function. Rows that use this input take field_numbering as their
// cast, and rows that use the variant with none take field_numbering_or_none. Input and cast are
// set separately in a row, so switching one means switching the other.
AcceptedInput in_numbering() { return accepted_union({in_str(), in_function()}); }
// Used where numbering can be turned off: heading, figure, paragraph line and equation. Footnotes
// and enumerations take the variant above and so do not list none as an input.
AcceptedInput in_numbering_none() { return or_none(in_numbering()); }
// Shared by ref, heading, figure and equation, each of which defaults to auto, so a change to the
// accepted supplements reaches all four elements.
AcceptedInput in_supplement() { return model_supplement_input(); }
// Keeps three cases apart for the titles of the outline and the bibliography: auto as the default,
// none, and content given by the user.
AcceptedInput in_content_none_auto() { return or_auto(in_content_none()); }
// Unlike the title input above, this one leaves out none; the caption's separator is either auto
// or content.
AcceptedInput in_content_auto() { return or_auto(in_content()); }
// Lets one author or keyword be written as a bare string. Both rows cast with cast_str_list_field,
// and str_list in document_info.cpp accepts either shape when it reads the value.
AcceptedInput in_str_array() { return accepted_union({in_str(), in_array()}); }
// The auto case is the row's default and none is a separate choice. DocumentInfo stores the value
// as it is, so both reach its date field undisturbed.
AcceptedInput in_datetime_none_auto() { return or_auto(or_none(k(ValueKind::Datetime))); }
AcceptedInput in_label() { return k(ValueKind::Label); }
// A footnote's body uses this directly, where a label stands for the footnote that carries it. The
// quote's attribution uses the variant with none, where a label can name a bibliography entry.
AcceptedInput in_content_label() { return accepted_union({in_content(), in_label()}); }
AcceptedInput in_content_label_none() { return or_none(in_content_label()); }
// For the children of enumerations and term lists. An array is listed beside content because each
// of these rows has an item cast of its own, cast_enum_item or cast_terms_item; the bullet list
// takes content alone.
AcceptedInput in_array_content() { return accepted_union({in_array(), in_content()}); }
// Three shapes of list marker. The row's cast_list_marker_field and its kFormListMarker form have
// to cover the same three, so a fourth shape needs changes in all of these places.
AcceptedInput in_content_array_function() { return accepted_union({in_content(), in_array(), in_function()}); }
// For the outline's indent, where auto is the default and a function can take the place of a fixed
// relative length.
AcceptedInput in_relative_function_auto() { return or_auto(accepted_union({in_relative(), in_function()})); }
// The name "normal" must stay in step with default_normal, which is the default of this row. If
// only one of them is renamed, the default is no longer one of the listed names.
AcceptedInput in_ref_form() {
  return accepted_union({accepted_name("normal", "Produces a textual reference to a label."),
                         accepted_name("page", "Produces a page reference to a label.")});
}
// The bibliography's style uses this form without auto, since its default is a named style.
AcceptedInput in_style() { return citation_style_input(); }
// Built from the same citation_style_input as the bibliography's, so a newly accepted kind of
// style shows up for both. Only a citation adds auto, which is also its default.
AcceptedInput in_style_auto() { return or_auto(citation_style_input()); }
// Serves twice in the cite row: as the input description and as a template argument of
// kChoiceForm. It must therefore remain a plain function whose address is a constant expression.
AcceptedInput in_cite_form() { return describe_cite_form_input(); }
// Lists any alignment, along with auto and none. What is finally stored is decided by the cast in
// the figure's row, field_auto_v_alignment_or_none, so this description and that cast need to be
// read together.
AcceptedInput in_placement() { return or_none(or_auto(in_alignment())); }
// The name "column" is repeated in default_column, and the two spellings have to match.
AcceptedInput in_figure_scope() {
  return accepted_union(
      {accepted_name("column", "Place into the current column."),
       accepted_name("parent", "Place relative to the parent, letting the content span over all columns.")});
}
// Auto leaves the kind to be detected from the figure's body. A function or a string names it
// outright, and figures of the same kind share a counter.
AcceptedInput in_figure_kind() { return or_auto(accepted_union({in_function(), in_str()})); }
// Auto is the default and is added around the two names, so it is a value of its own and not a
// third string.
AcceptedInput in_linebreaks() {
  return or_auto(accepted_union({accepted_name("simple", "Determine the line breaks in a simple first-fit style."),
                                 accepted_name("optimized", "Optimize the line breaks for the whole paragraph.")}));
}
// A bare length is the short way to write the indent. The default uses the dictionary shape, so
// cast_first_line_indent_field has to deal with both.
AcceptedInput in_length_dictionary() { return accepted_union({in_length(), in_dictionary()}); }
// Each name is the string a user writes. "document" is also the text of default_document, so a
// rename has to touch both.
AcceptedInput in_numbering_scope() {
  return accepted_union({accepted_name("document", "Lines are numbered throughout the document."),
                         accepted_name("page", "Lines are numbered again on each page.")});
}

// --- Defaults --------------------------------------------------------------------------

ScriptValue default_normal() { return str_value_from_text("normal"); }
// Follows kDefaultCitationStyle, so changing that constant changes the default without an edit
// here. The value is the style's name as text and not a loaded style.
ScriptValue default_ieee() { return str_value_from_text(builtin_citation_style_value_name(kDefaultCitationStyle)); }
// Figures and footnotes share this pattern. Since figures have it by default, they are numbered
// without any set rule, while headings and equations default to none.
ScriptValue default_pattern_1() { return str_value_from_text("1"); }
// Only enumerations use this one. The dot belongs to the pattern, so it is written out with each
// number.
ScriptValue default_pattern_1_dot() { return str_value_from_text("1."); }
ScriptValue default_column() { return str_value_from_text("column"); }
// Read by the row for the scope of line numbers and unrelated to the `document` element.
ScriptValue default_document() { return str_value_from_text("document"); }
// Added to the current weight, so regular text at 400 becomes 700, the usual bold. The explicit
// std::int64_t matches the integer type that script values are tested for elsewhere in these rows.
ScriptValue default_delta() { return ScriptValue(std::int64_t{300}); }
// Shared by the figure's gap and the paragraph's leading. At a font size of 10pt it comes to
// 6.5pt. Changing it moves both, so a new value for one of them needs a function of its own.
ScriptValue default_em_0_65() { return em_value(0.65); }
// Shared by the clearance and the indent of footnote entries, which are both 10pt at a font size
// of 10pt.
ScriptValue default_em_1() { return em_value(1.0); }
// The hanging indent of term descriptions: 20pt at a font size of 10pt, and growing with the text
// because it is relative.
ScriptValue default_em_2() { return em_value(2.0); }
// Both keys are always present, so the default has the full dictionary shape and not the short
// form of a bare length. An amount of zero with all set to false means that no paragraph is
// indented until a rule says so.
ScriptValue default_first_line_indent() {
  Dictionary d;
  d.insert(Str("amount"), pt_value(0));
  d.insert(Str("all"), ScriptValue(false));
  return ScriptValue(std::move(d));
}
// For enumeration numbers. End follows the text direction, so in left-to-right text the numbers
// line up on their right side, and Top keeps a number at the start of an item that spans several
// lines.
ScriptValue default_end_top() { return alignment_to_value(Alignment{HAlign::End, VAlign::Top}); }
// For equation numbers. It differs from the enumeration's default only in the vertical part, which
// centres the number on the height of the equation.
ScriptValue default_end_horizon() { return alignment_to_value(Alignment{HAlign::End, VAlign::Horizon}); }
// Has no horizontal part, in keeping with the caption's position row, which chooses between top
// and bottom.
ScriptValue default_align_bottom() { return alignment_to_value(Alignment::vertical(VAlign::Bottom)); }

// --- Field tables ------------------------------------------------------------------------

constexpr FieldRow kDocument[] = {
    field_named("title", in_content_none, default_none, "The document's title."),
    field_named("author", in_str_array, default_empty_array, "The document's authors.", cast_str_list_field),
    field_named("description", in_content_none, default_none, "The document's description."),
    field_named("keywords", in_str_array, default_empty_array, "The document's keywords.", cast_str_list_field),
    field_named("date", in_datetime_none_auto, default_auto, "The document's creation date."),
};

// Names come from kRefFields by index, so the order of that array and of these rows must stay the
// same. The first three rows are for the user, and the last two are filled by the engine when it
// prepares the reference. The form row carries kFormVariantName because its value is one of a
// fixed set of names.
constexpr FieldRow kRef[] = {
    field_required(kRefFields[0], in_label, "The target label that should be referenced."),
    field_named(kRefFields[1], in_supplement, default_auto, "A supplement for the reference."),
    with_form(field_named(kRefFields[2], in_ref_form, default_normal, "The kind of reference to produce."),
              kFormVariantName),
    field_synthesized(kRefFields[3]),
    field_synthesized(kRefFields[4]),
};

// Without a body, a URL destination gives its text (without "mailto:" or "tel:").
Result<void> finish_link(Arguments& args, TableElementPayload& payload, std::span<const Span>) {
  // The numbers 0 and 1 used with the payload are positions in kLink: dest, then body. Reordering
  // those rows without changing this function would make it test and fill the wrong fields.
  const ScriptValue* dest = payload.find(0);
  // The destination is checked here first because the rest of the function reads it. The error is
  // wrapped in a list with one entry, since that is what the Result type carries on failure.
  if (!dest) {
    DiagnosticList list;
    list.push_back(missing_argument_error(args, "destination"));
    return std::unexpected(std::move(list));
  }
  // A body that was given is never replaced. A label, a location or a dictionary has no text to
  // offer, so a link to one of them also returns here with its body still unset, and this function
  // raises no error for that.
  if (payload.find(1) || !dest->is<Str>()) return {};
  // Only this view is shortened below. The dest field keeps the whole URL, so the link still goes
  // to "tel:112" while its text reads "112".
  std::string_view url = dest->as<Str>().view();
  for (std::string_view prefix : {"mailto:", "tel:"})
    if (url.starts_with(prefix)) {
      // Removes 4 characters for "tel:" and 7 for "mailto:". The comparison is case-sensitive, so
      // "TEL:112" stays whole, and a URL that consists of the prefix alone leaves an empty body.
      url.remove_prefix(prefix.size());
      // At most one prefix is taken off: "mailto:tel:1" becomes "tel:1". Without the break the
      // next pass would strip that one too.
      break;
    }
  auto make = content_makers().text;
  // The text maker is reached through a function pointer, which may be null. In that case the link
  // is left without a body and the call still succeeds.
  if (!make) return {};
  payload.set(1, ScriptValue(make(Str(url))));
  return {};
}

// The order is fixed by finish_link, which addresses dest as 0 and body as 1. The body is declared
// required even though a user may omit it, because finish_link fills it in from a string
// destination. The current row exists only in styles; its form allows none or a link destination,
// so it can also say that there is no enclosing link.
constexpr FieldRow kLink[] = {
    with_form(field_required("dest", link_destination_input,
                             "The destination the link points to.\n\n"
                             "- A URL string links to a web page. For a `mailto:` or `tel:` URL without\n"
                             "  a body, the address or number without its scheme becomes the body.\n"
                             "- A [label] links to the element it is attached to.\n"
                             "- A [location] links to that place in the document.\n"
                             "- A dictionary with a `page` key (an integer, pages counted from one) and\n"
                             "  `x` and `y` lengths links to that point, measured from the page's top\n"
                             "  left corner.",
                             cast_link_destination_field), kFormLinkDest),
    field_required("body", in_content,
                   "The content that should become a link.\n\nIt may be omitted when `dest` is a URL string; "
                   "the URL then becomes\nthe body."),
    style_only(with_form(field_internal("current"), kFormNoneOrLinkDest)),
};

// Target and depth go through checked_field, so their values are validated when set. A depth of
// none means no limit, and the smallest limit is 1. The target's input, default and form describe
// the same selector in three places, so extending what can be outlined means looking at each of
// them.
constexpr FieldRow kOutline[] = {
    field_named(kOutlineFields[0], in_content_none_auto, default_auto, "The title of the outline."),
    with_form(field_named(kOutlineFields[1], model_locatable_input, default_outline_target,
                         "The type of element to include in the outline.", checked_field<cast_selector>),
              kFormLocatableSelector),
    with_form(field_named(kOutlineFields[2], in_int_none, default_none,
                         "The maximum level up to which elements are included.",
                         checked_field<cast_positive_int_or_none>),
              kFormNoneOrPositive),
    field_named(kOutlineFields[3], in_relative_function_auto, default_auto, "How to indent the outline's entries."),
};

// Level and element are both required, in that order, so an entry built by hand gives the level
// first. The level has to be positive. The last row is style-only with a form of none or an
// outline, so an entry outside an outline can be expressed as none.
constexpr FieldRow kOutlineEntry[] = {
    field_required(kOutlineEntryFields[0], in_int, "The nesting level of this outline entry.",
                  checked_field<cast_positive_int>),
    field_required(kOutlineEntryFields[1], in_content, "The element this entry refers to."),
    field_named(kOutlineEntryFields[2], in_content_none, default_outline_entry_fill,
               "Content to fill the space between the title and the page number."),
    style_only(with_form(field_internal(kOutlineEntryFields[3]), kFormNoneOrOutline)),
};

// Level is absolute and may be auto, while depth and offset are the relative parts. Depth counts
// from 1 and rejects zero, but offset starts at 0, which is why the two integer rows have
// different casts. Nine names are taken from kHeadingFields by index, so a row inserted in the
// middle shifts all the indexes after it. The title is the last row, although it is the only
// required one.
constexpr FieldRow kHeading[] = {
    field_named(kHeadingFields[0], in_int_auto, default_auto, "The absolute nesting depth of the heading.",
               checked_field<cast_auto_or_positive_int>),
    field_named(kHeadingFields[1], in_int, default_int_1, "The relative nesting depth of the heading.",
               checked_field<cast_positive_int>),
    field_named(kHeadingFields[2], in_int, default_int_0, "The starting offset of each heading's level.",
               checked_field<cast_u64>),
    with_form(field_named(kHeadingFields[3], in_numbering_none, default_none, "How to number the heading.",
               field_numbering_or_none), kFormNumbering),
    field_named(kHeadingFields[4], in_supplement, default_auto, "A supplement for the heading."),
    field_named(kHeadingFields[5], in_bool, default_true, "Whether the heading appears in the outline."),
    field_named(kHeadingFields[6], in_bool_auto, default_auto, "Whether the heading appears as a bookmark."),
    field_named(kHeadingFields[7], in_length_auto, default_auto, "The indent all but the first line of a heading has."),
    field_required(kHeadingFields[8], in_content, "The heading's title."),
};

// The caption, kind and placement rows each pair a cast with a form for the stored value, because
// what is stored can differ from what was written: a caption given as content has the form of a
// caption element. The counter is filled by the engine and cannot be passed. Since the numbering
// defaults to a pattern, turning numbers off takes an explicit none.
constexpr FieldRow kFigure[] = {
    field_required("body", in_content, "The content of the figure."),
    with_form(field_named("placement", in_placement, default_none, "The figure's placement on the page.",
                         field_auto_v_alignment_or_none),
              kFormNoneOrPlacement),
    with_form(field_named("scope", in_figure_scope, default_column, "Relative to which containing scope the figure is placed."), kFormVariantName),
    with_form(field_named("caption", in_content_none, default_none, "The figure's caption.", cast_caption_or_none_field),
              kFormNoneOrCaption),
    with_form(field_named("kind", in_figure_kind, default_auto, "The kind of figure this is.", cast_figure_kind_field),
              kFormAutoOrFigureKind),
    field_named("supplement", in_supplement, default_auto, "The figure's supplement."),
    with_form(field_named("numbering", in_numbering_none, default_pattern_1, "How to number the figure.", field_numbering_or_none), kFormNumbering),
    field_named("gap", in_length, default_em_0_65, "The vertical gap between the body and caption."),
    field_named("outlined", in_bool, default_true, "Whether the figure should appear in an outline of figures."),
    field_synthesized("counter"),
};

// The user sets position, separator and body. Kind, supplement, numbering and counter are
// synthesized from the figure, so show rules can read them but a call cannot supply them. The
// position's cast accepts top or bottom only, although its input is described as an alignment. The
// location of the figure is derived and internal.
constexpr FieldRow kCaption[] = {
    with_form(field_named("position", in_alignment, default_align_bottom, "The caption's position in the figure.",
                         field_top_or_bottom),
              kFormLinePosition),
    field_named("separator", in_content_auto, default_auto,
               "The separator which will appear between the number and body."),
    field_required("body", in_content, "The caption's body."),
    with_form(field_synthesized("kind"), kFormFigureKind),
    field_synthesized("supplement"),
    field_synthesized("numbering"),
    field_synthesized("counter"),
    with_form(field_internal_derived("figure-location"), kFormSomePlain),
};

// The body takes content or a label, and the matching form kFormFootnoteBody has to show both. The
// numbering has no none case, so a footnote always has a number to link with.
constexpr FieldRow kFootnote[] = {
    with_form(field_named("numbering", in_numbering, default_pattern_1, "How to number footnotes.", field_numbering), kFormNumbering),
    with_form(field_required("body", in_content_label, "The content to put into the footnote."), kFormFootnoteBody),
};

// The note is described as content but passes through cast_footnote, which decides what is
// accepted as a footnote. All distances are relative to the font size: at 10pt the default
// clearance and indent are 10pt, and the gap is half an em, or 5pt.
constexpr FieldRow kFootnoteEntry[] = {
    field_required("note", in_content, "The footnote for this entry.", cast_footnote),
    field_named("separator", in_content, default_footnote_separator,
               "The separator between the document body and the footnote listing."),
    field_named("clearance", in_length, default_em_1,
               "The amount of clearance between the document body and the separator."),
    field_named("gap", in_length, default_em_half, "The gap between footnote entries."),
    field_named("indent", in_length, default_em_1, "The indent of each footnote entry."),
};

// With the defaults, block is false and quotes is auto, so a plain quote is inline and gets quote
// marks; setting block to true alone removes them. The attribution has a cast of its own because a
// label and content are kept as different things. The depth row is not a parameter and grows by
// its fold when quotes are nested.
constexpr FieldRow kQuote[] = {
    field_named("block", in_bool, default_false,
                "Whether this is a block quote.\n\n"
                "A block quote stands on its own, set apart from the paragraphs around\n"
                "it; an inline quote runs on within its paragraph.\n\n"
                "```example\n"
                "An inline citation would look like\n"
                "this: #quote(\n"
                "  attribution: [René Descartes]\n"
                ")[\n"
                "  cogito, ergo sum\n"
                "], and a block equation like this:\n"
                "#quote(\n"
                "  block: true,\n"
                "  attribution: [JFK]\n"
                ")[\n"
                "  Ich bin ein Berliner.\n"
                "]\n"
                "```"),
    field_named("quotes", in_bool_auto, default_auto,
               "Whether double quotes should be added around this quote.\n\nThe quote characters come from the "
               "smart-quote settings of the text's\nlanguage.\n\n- `{true}`: Wrap this quote in double quotes.\n"
               "- `{false}`: Do not wrap this quote in double quotes.\n- `{auto}`: Wrap it exactly when `block` is "
               "`{false}`."),
    with_form(field_named("attribution", in_content_label_none, default_none,
                         "The attribution of this quote, usually the author or source. It can be a\n"
                         "label pointing to a bibliography entry or any content. By default it is\n"
                         "shown only for block quotes.",
                         cast_attribution_field),
              kFormNoneOrAttribution),
    field_required("body", in_content, "The quote."),
    field_depth("depth"),
};

// Only the key is required. The style is a loaded field, so a style named in a set rule is loaded
// when the rule runs and reads back as the user wrote it. The form's default is the same function
// that ref uses, so "normal" has to remain a valid name in both sets. The last two rows are
// derived internally and are not for the user.
constexpr FieldRow kCite[] = {
    field_required(kCiteFields[0], in_label, "The citation key that identifies the entry in the bibliography."),
    field_named(kCiteFields[1], in_content_none, default_none,
               "A supplement for the citation such as page or chapter number."),
    with_form(field_named(kCiteFields[2], in_cite_form, default_normal, "The kind of citation to produce."),
              (kChoiceForm<0x536d4f707443660c, in_cite_form>)),
    loaded_field(field_named(kCiteFields[3], in_style_auto, default_auto, "The citation style.",
                            cast_auto_or_citation_style_field),
                 load_citation_style_value, citation_style_shown),
    with_form(field_internal_derived(kCiteFields[4]), kFormSomePlain),
    with_form(field_internal_derived(kCiteFields[5]), kFormSomePlain),
};

// Both sources and style are loaded when the element is built, so a bad file or style is reported
// there and not during layout. Each has its own pair of hooks. With full left at false, only cited
// works are listed. The style has no auto case, in contrast to the one of cite, and falls back to
// the built-in default.
constexpr FieldRow kBibliography[] = {
    loaded_field(field_required(kBibliographyFields[0], bibliography_sources_input,
                               "One or multiple paths to or raw bytes of bibliography files.",
                               cast_bibliography_sources_field),
                 load_bibliography_sources, bibliography_sources_shown),
    field_named(kBibliographyFields[1], in_content_none_auto, default_auto, "The title of the bibliography."),
    field_named(kBibliographyFields[2], in_bool, default_false,
               "Whether to include all works from the given bibliography files."),
    loaded_field(field_named(kBibliographyFields[3], in_style, default_ieee, "The bibliography style.",
                            cast_citation_style_field),
                 load_citation_style_value, citation_style_shown),
    with_form(field_internal_derived(kBibliographyFields[4]), kFormSomePlain),
    with_form(field_internal_derived(kBibliographyFields[5]), kFormSomePlain),
};

// Start accepts auto or a number from 0 upwards. Children are variadic, and each one passes
// through cast_enum_item, so arrays and content end up as items. The parents row is style-only and
// holds a list of indexes, separate from the numbering options that a user sets.
constexpr FieldRow kEnum[] = {
    field_named("tight", in_bool, default_true, "Whether the items are spaced tightly."),
    with_form(field_named("numbering", in_numbering, default_pattern_1_dot, "How to number the enumeration.", field_numbering), kFormNumbering),
    field_named("start", in_int_auto, default_auto, "Which number to start the enumeration with.",
               checked_field<cast_auto_or_nonnegative_int>),
    field_named("full", in_bool, default_false,
               "Whether to display the full numbering, including the numbers of all parent enumerations."),
    field_named("reversed", in_bool, default_false, "Whether to reverse the numbering for this enumeration."),
    field_named("indent", in_length, default_pt_0, "The indentation of each item."),
    field_named("body-indent", in_length, default_em_half, "The space between the numbering and the body of each item."),
    field_named("spacing", in_length_auto, default_auto, "The spacing between the items of the enumeration."),
    with_form(field_named("number-align", in_alignment, default_end_top, "The alignment that enum numbers should have.",
                         field_alignment),
              kFormAlignment),
    field_variadic("children", in_array_content, "The numbered list's items.", cast_enum_item),
    style_only(with_form(field_internal("parents"), kFormIndexList)),
};

// Tells whether a positional argument can be the item's number. Content does not match, which is
// how a call with a body alone leaves the number at its default.
bool is_int_or_none(const ScriptValue& v) { return v.is<std::int64_t>() || v.is<NoneValue>(); }

// The number is written out as a full row because it is positional and yet optional, a mix that
// the builders used elsewhere in these tables do not give. With arguments 3 and content, the 3
// matches the predicate and becomes the number; with content alone, the number is none and the
// content is the body. The row stands before the body to match the order of the call.
constexpr FieldRow kEnumItem[] = {
    FieldRow{.name = "number",
                     .positional = true,
                     .input = in_int_none,
                     .default_value = default_none,
                     .cast = checked_field<cast_count_or_none>,
                     .docs = "The item's number.",
                     .find_positional = is_int_or_none,
                     .form = kFormNoneOrInt},
    field_required("body", in_content, "The item's body."),
};

// Children accept content only, and cast_list_item turns each into an item. The marker can be
// content, an array or a function, hence its own cast and form. The last row counts nesting
// through its fold: it starts at 0 and is not a parameter, so it should be set through styles and
// not by a call.
constexpr FieldRow kList[] = {
    field_named(kListFields[0], in_bool, default_true, "Whether the list items are spaced tightly."),
    with_form(field_named(kListFields[1], in_content_array_function, default_list_marker,
                         "The marker which introduces each item.", cast_list_marker_field),
              kFormListMarker),
    field_named(kListFields[2], in_length, default_pt_0, "The indent of each item."),
    field_named(kListFields[3], in_length, default_em_half, "The spacing between the marker and the body of each item."),
    field_named(kListFields[4], in_length_auto, default_auto, "The spacing between the items of the list."),
    field_variadic(kListFields[5], in_content, "The bullet list's children.", cast_list_item),
    field_depth(kListFields[6]),
};

// Takes its one name from the shared kBodyFields, so renaming the field there also affects other
// tables that use the array.
constexpr FieldRow kListItem[] = {
    field_required(kBodyFields[0], in_content, "The item's body."),
};

constexpr FieldRow kPar[] = {
    field_named("leading", in_length, default_em_0_65, "The spacing between lines."),
    field_named("spacing", in_length, default_em_1_2, "The spacing between paragraphs."),
    field_named("justify", in_bool, default_false, "Whether to justify text in its line."),
    field_named("linebreaks", in_linebreaks, default_auto, "How to determine line breaks."),
    with_form(field_named("first-line-indent", in_length_dictionary, default_first_line_indent,
                         "The indent the first line of a paragraph should have.", cast_first_line_indent_field),
              kFormFirstLineIndent),
    field_named("hanging-indent", in_length, default_pt_0,
               "The indent that all but the first line of a paragraph should have."),
    field_required("body", in_content, "The contents of the paragraph."),
};

// There is no body row, because a line is never built by hand: its entry in kModelRows sets a
// construct error, and these fields are reached through set rules alone. Numbering defaults to
// none, so line numbers are off until a rule gives a pattern. The margin's cast narrows an
// alignment to the outer horizontal positions, start or end side, and its form matches that
// narrower set.
constexpr FieldRow kParLine[] = {
    with_form(field_named("numbering", in_numbering_none, default_none, "How to number each line. Accepts a\n"
                "[numbering pattern or function]($numbering) taking a single number.\n\n"
                "Line numbering is off while this is `{none}`; setting it turns the\n"
                "numbers on.\n\n"
                "```example\n"
                "#set par.line(numbering: \"I\")\n\n"
                "Roses are red. \\\n"
                "Violets are blue. \\\n"
                "Setmark is there for you.\n"
                "```",
                field_numbering_or_none), kFormNumbering),
    field_named("number-align", in_alignment_auto, default_auto,
               "The alignment of line numbers associated with each line.\n\n"
               "The default of `{auto}` indicates a smart default where numbers grow\n"
               "horizontally away from the text, considering the margin they're in and\n"
               "the current text direction.",
               field_auto_h_alignment),
    with_form(field_named("number-margin", in_alignment, default_align_start, "The margin at which line numbers appear.\n\n"
                         "_Note:_ In a multi-column document, the line numbers for paragraphs\n"
                         "inside the last column will always appear on the `{end}` margin (right\n"
                         "margin for left-to-right text and left margin for right-to-left),\n"
                         "regardless of this configuration.",
                         checked_field<&cast_outer_h_alignment>),
              kFormOuterHPosition),
    field_named("number-clearance", in_length_auto, default_auto, "The distance between line numbers and text.\n\n"
               "The default value of `{auto}` results in a clearance that is adaptive to\n"
               "the page width and yields reasonable results in most cases."),
    with_form(
        field_named("numbering-scope", in_numbering_scope, default_document, "Controls when to reset line numbering.\n\n"
                    "With `{\"document\"}`, the count runs through the whole document; with\n"
                    "`{\"page\"}`, it restarts at the start of every page."),
        kFormNumberingScope),
};

// The rows come from the builder that serves the grid family, with the table's own stroke, inset,
// children text and entry cast passed in. A field that both should have belongs in that builder,
// and one that only tables need cannot simply be added there. The type is auto because the builder
// decides how many rows the result has.
constexpr auto kTable = grid_family_rows(default_unset_stroke, default_inset_5pt,
                                         "The contents of the table cells, plus any extra table lines specified with "
                                         "the table.hline and table.vline elements.",
                                         cast_table_entry);
// One array serves both header and footer, so a field added here appears on both. The children are
// cast with cast_table_item, not with the cast_table_entry of the table itself, because a part
// holds cells and lines and is not given the table's own entry cast.
constexpr FieldRow kTableHeaderFooter[] = {
    field_named("repeat", in_bool, default_true, "Whether this part should be repeated across pages."),
    with_form(field_variadic("children", in_content, "The cells and lines within this part.", cast_table_item),
              kFormGridItems),
};

// Children may be arrays or content, and cast_terms_item turns each into an item. The hanging
// indent of 2em applies to the description, while the plain indent starts at zero and moves the
// whole item. The last row is a bare internal one without a form or a style-only mark, unlike the
// internal rows of the enumeration.
constexpr FieldRow kTerms[] = {
    field_named(kTermsFields[0], in_bool, default_true, "Whether the term list items are spaced tightly."),
    field_named(kTermsFields[1], in_content, default_terms_separator,
               "The separator between the item and the description."),
    field_named(kTermsFields[2], in_length, default_pt_0, "The indentation of each item."),
    field_named(kTermsFields[3], in_length, default_em_2, "The hanging indent of the description."),
    field_named(kTermsFields[4], in_length_auto, default_auto, "The spacing between the items of the term list."),
    field_variadic(kTermsFields[5], in_array_content, "The term list's children.", cast_terms_item),
    field_internal(kTermsFields[6]),
};

// Both fields are required and positional in this order: the term first, then its description.
// Swapping the rows would swap the meaning of existing calls.
constexpr FieldRow kTermItem[] = {
    field_required(kTermItemFields[0], in_content, "The term described by the list item."),
    field_required(kTermItemFields[1], in_content, "The description of the term."),
};

// Has no setting for the strength of the effect, since emphasis toggles: inside italic text it
// turns the style back to normal.
constexpr FieldRow kEmph[] = {
    field_required("body", in_content, "The content to emphasize."),
};

// The delta has no cast beyond its integer input, so this row sets no range for it. A delta of 0
// leaves the weight unchanged, as the example in its text shows.
constexpr FieldRow kStrong[] = {
    field_named("delta", in_int, default_delta,
               "The delta to apply on the font weight.\n\n```example\n#set strong(delta: 0)\nNo *effect!*\n```"),
    field_required("body", in_content, "The content to strongly emphasize."),
};

// The first five rows are what a user writes; those after the body are internal and carry the
// state of math layout. Only the class is marked style-only with a form of its own, built from the
// same in_math_class that describes its input. The number's alignment uses a cast and a form made
// for equations, since not every alignment is valid for the number, and block stays false so that
// an equation is inline by default.
constexpr FieldRow kEquation[] = {
    field_named("block", in_bool, default_false, "Whether the equation is displayed as a separate block."),
    with_form(field_named("numbering", in_numbering_none, default_none, "How to number block-level equations.",
                         field_numbering_or_none),
              kFormNumbering),
    with_form(field_named("number-align", in_alignment, default_end_horizon, "The alignment of the equation numbering.",
                         field_alignment_outer_h),
              kFormEquationNumberAlign),
    field_named("supplement", in_supplement, default_auto, "A supplement for the equation."),
    field_required("body", in_content, "The contents of the equation."),
    field_internal("size"),
    field_internal("variant"),
    field_internal("cramped"),
    field_internal("bold"),
    field_internal("italic"),
    style_only(with_form(field_internal("class"), kChoiceForm<0x536d4f70744d6326, &in_math_class>)),
    field_internal("script-scale"),
};

// Citations grouped by the show rule of cite, bound in no scope.
constexpr FieldRow kCiteGroup[] = {
    field_required("children", in_array, "The citations."),
};

// Search keywords of the element records.
constexpr std::string_view kOutlineKeywords[] = {"Table of Contents", "toc"};
// Words that a reader may search for although they do not occur in the element's name. The arrays
// must have static storage, because the rows below keep views of them.
constexpr std::string_view kStrongKeywords[] = {"bold", "weight"};
constexpr std::string_view kEmphKeywords[] = {"italic"};
constexpr std::string_view kParLineKeywords[] = {"line numbering"};
// A table cell's overrides point to the table's fields, not the grid's.
constexpr ParamDocs kTableCellParamDocs[] = {
    {"fill", "The cell's [fill]($table.fill) override."},
    {"align", "The cell's [alignment]($table.align) override."},
    {"inset", "The cell's [inset]($table.inset) override."},
    {"stroke", "The cell's [stroke]($table.stroke) override."},
};

// The owner says where an element is bound: "global", "math", "none" for no scope, or "elem:" and
// the name of the parent for a nested one, whose parent stands earlier in the table. Names repeat
// between owners, as with item and entry, so an element is identified by owner and name together.
// document_info.cpp looks up "global" and "document" this way. A construct_error makes an element
// usable in set rules only, and finish_construct runs extra work after the arguments are read,
// which only link needs.
constexpr ElementRow kModelRows[] = {
    {.owner = "global", .name = "document", .fields = kDocument, .construct_error = "can only be used in set rules",
     .docs = "The root element of a document and its metadata."},
    {.owner = "global", .name = "ref", .fields = kRef, .debug_name = "RefElem",
     .docs = "A reference to a label or bibliography."},
    {.owner = "global", .name = "link", .fields = kLink, .debug_name = "LinkElem", .finish_construct = finish_link,
     .docs = "Links to a URL or a location in the document."},
    {.owner = "global", .name = "outline", .fields = kOutline, .debug_name = "OutlineElem",
     .docs = "A table of contents, figures, or other elements.", .keywords = kOutlineKeywords},
    {.owner = "elem:outline", .name = "entry", .fields = kOutlineEntry, .debug_name = "OutlineEntry",
     .docs = "Represents an entry line in an outline."},
    {.owner = "global", .name = "heading", .fields = kHeading, .debug_name = "HeadingElem",
     .docs = "A section heading."},
    {.owner = "global", .name = "figure", .fields = kFigure, .debug_name = "FigureElem",
     .docs = "A figure with an optional caption.\n\n"
             "Automatically detects its kind to select the correct counting track. For\n"
             "example, figures containing images will be numbered separately from\n"
             "figures containing tables.\n\n"
             "# Examples\n"
             "The example below shows a basic figure with an image:\n"
             "```example\n"
             "@glacier shows a glacier. Glaciers\n"
             "are complex systems.\n\n"
             "#figure(\n"
             "  image(\"glacier.jpg\", width: 80%),\n"
             "  caption: [A curious figure.],\n"
             ") <glacier>\n"
             "```\n\n"
             "You can also insert [tables]($table) into figures to give them a caption.\n"
             "The figure will detect this and automatically use a separate counter.\n\n"
             "This behaviour can be overridden by explicitly specifying the figure's\n"
             "`kind`. All figures of the same kind share a common counter.\n\n"
             "# Figure behaviour\n"
             "By default, figures are placed within the flow of content. To make them\n"
             "float to the top or bottom of the page, you can use the\n"
             "[`placement`]($figure.placement) argument.\n\n"
             "If your figure is too large and its contents are breakable across pages\n"
             "(e.g. if it contains a large table), then you can make the figure itself\n"
             "breakable across pages as well with this show rule:\n"
             "```setmark\n"
             "#show figure: set block(breakable: true)\n"
             "```\n\n"
             "# Caption customization\n"
             "You can modify the appearance of the figure's caption with its associated\n"
             "[`caption`]($figure.caption) function. In the example below, we emphasize\n"
             "all captions:\n\n"
             "```example\n"
             "#show figure.caption: emph\n\n"
             "#figure(\n"
             "  rect[Hello],\n"
             "  caption: [I am emphasized!],\n"
             ")\n"
             "```"},
    {.owner = "elem:figure", .name = "caption", .fields = kCaption, .debug_name = "FigureCaption",
     .docs = "The caption of a figure. This element can be used in set and show rules to\n"
             "customize the appearance of captions for all figures or figures of a\n"
             "specific kind.\n\n"
             "In addition to its `position` and `body`, the `caption` also provides the\n"
             "figure's `kind`, `supplement`, `counter`, and `numbering` as fields. These\n"
             "parts can be used in [`where`]($function.where) selectors and show rules\n"
             "to build a completely custom caption.\n\n"
             "```example\n"
             "#show figure.caption: emph\n\n"
             "#figure(\n"
             "  rect[Hello],\n"
             "  caption: [A rectangle],\n"
             ")\n"
             "```"},
    {.owner = "global", .name = "footnote", .fields = kFootnote, .debug_name = "FootnoteElem",
     .docs = "A footnote.\n\nA remark set at the bottom of the page. The text shows a superscript\nnumber that links to it; a footnote whose body is a label shows the number\nof the footnote with that label."},
    {.owner = "elem:footnote", .name = "entry", .fields = kFootnoteEntry, .debug_name = "FootnoteEntry",
     .docs = "An entry of the footnote listing.\n\nMostly met in set and show rules that style the listing at the bottom of\nthe page."},
    {.owner = "global", .name = "quote", .fields = kQuote, .debug_name = "QuoteElem",
     .docs = "Displays a quote alongside an optional attribution."},
    {.owner = "global", .name = "cite", .fields = kCite, .debug_name = "CiteElem",
     .docs = "A citation of a work in the bibliography.\n\nThe document needs a `bibliography` that holds the cited key."},
    {.owner = "global", .name = "bibliography", .fields = kBibliography, .debug_name = "BibliographyElem",
     .docs = "The list of the works a document can cite.\n\nThe works are read from files in the YAML bibliography format or in\nBibLaTeX, and set in a citation style (CSL). A document has at most one\nbibliography."},
    {.owner = "global", .name = "enum", .fields = kEnum, .debug_name = "EnumElem",
     .docs = "A numbered list.\n\nIts items are set one below the other and numbered in order."},
    {.owner = "elem:enum", .name = "item", .fields = kEnumItem, .debug_name = "EnumItem",
     .docs = "An item of a numbered list."},
    {.owner = "global", .name = "list", .fields = kList, .debug_name = "ListElem", .docs = "A bullet list."},
    {.owner = "elem:list", .name = "item", .fields = kListItem, .debug_name = "ListItem",
     .docs = "A bullet list item."},
    {.owner = "global", .name = "parbreak", .fields = {}, .debug_name = "ParbreakElem",
     .docs = "A paragraph break.\n\n"
             "This starts a new paragraph. Especially useful when used within code like\n"
             "[for loops]($scripting/#loops). Multiple consecutive paragraph breaks\n"
             "collapse into a single one.\n\n"
             "# Example\n"
             "```example\n"
             "#for i in range(3) {\n"
             "  [Blind text #i: ]\n"
             "  lorem(5)\n"
             "  parbreak()\n"
             "}\n"
             "```\n\n"
             "# Syntax\n"
             "Instead of calling this function, you can insert a blank line into your\n"
             "markup to create a paragraph break."},
    {.owner = "global", .name = "par", .fields = kPar, .debug_name = "ParElem",
     .docs = "A logical subdivision of textual content.\n\n"
             "Setmark automatically collects _inline-level_ elements into paragraphs.\n"
             "Inline-level elements include [text], [horizontal spacing]($h),\n"
             "[boxes]($box), and [inline equations]($math.equation).\n\n"
             "To separate paragraphs, use a blank line (or an explicit [`parbreak`]).\n"
             "Paragraphs are also automatically interrupted by any block-level element\n"
             "(like [`block`], [`place`], or anything that shows itself as one of\n"
             "these).\n\n"
             "The `par` element is primarily used in set rules to affect paragraph\n"
             "properties, but it can also be used to explicitly display its argument\n"
             "as a paragraph of its own.\n\n"
             "# Example\n"
             "```example\n"
             "#set par(\n"
             "  first-line-indent: 1em,\n"
             "  spacing: 0.65em,\n"
             "  justify: true,\n"
             ")\n\n"
             "We proceed by contradiction.\n"
             "Suppose that there exists a set\n"
             "of positive integers $a$, $b$, and\n"
             "$c$ that satisfies the equation\n"
             "$a^n + b^n = c^n$ for some\n"
             "integer value of $n > 2$.\n"
             "```"},
    {.owner = "elem:par", .name = "line", .fields = kParLine, .construct_error = "cannot be constructed manually",
     .docs = "A paragraph line.\n\n"
             "This element is exclusively used for line number configuration through\n"
             "set rules and cannot be placed.\n\n"
             "The [`numbering`]($par.line.numbering) option is used to enable line\n"
             "numbers by specifying a numbering format.\n\n"
             "```example\n"
             "#set par.line(numbering: \"1\")\n\n"
             "Roses are red. \\\n"
             "Violets are blue. \\\n"
             "Setmark is there for you.\n"
             "```",
     .keywords = kParLineKeywords},
    {.owner = "global", .name = "table", .fields = kTable, .extra_params = kGutterParam, .debug_name = "TableElem",
     .docs = "A table of items.\n\n"
             "Tables are used to arrange content in cells. Cells can contain arbitrary\n"
             "content, including multiple paragraphs and are specified in row-major\n"
             "order.\n\n"
             "Because tables are just grids with different defaults for some cell\n"
             "properties (notably `stroke` and `inset`), refer to the [grid\n"
             "documentation]($grid) for more information on how to size the table\n"
             "tracks and specify the cell appearance properties.\n\n"
             "If you are unsure whether you should be using a table or a grid, consider\n"
             "whether the content you are arranging semantically belongs together as a\n"
             "set of related data points or similar or whether you just want to\n"
             "enhance your presentation by arranging unrelated content in a grid. In\n"
             "the former case, a table is the right choice, while in the latter case, a\n"
             "grid is more appropriate. Set and show rules on one of these elements do\n"
             "not affect the other.\n\n"
             "To give a table a caption and make it [referenceable]($ref), put it into\n"
             "a [figure].\n\n"
             "# Example\n"
             "```example\n"
             "#table(\n"
             "  columns: (1fr, auto, auto),\n"
             "  inset: 10pt,\n"
             "  align: horizon,\n"
             "  table.header(\n"
             "    [], [*Volume*], [*Parameters*],\n"
             "  ),\n"
             "  [Cylinder],\n"
             "  $ pi h (D^2 - d^2) / 4 $,\n"
             "  [$h$: height \\ $D$: outer radius \\ $d$: inner radius],\n"
             "  [Tetrahedron],\n"
             "  $ sqrt(2) / 12 a^3 $,\n"
             "  [$a$: edge length]\n"
             ")\n"
             "```"},
    {.owner = "elem:table", .name = "cell", .fields = kCellRows, .debug_name = "TableCell",
     .docs = "A cell in the table. Use this to position a cell manually or to apply\n"
             "styling. To do the latter, you can either use the function to override\n"
             "the properties for a particular cell, or use it in show rules to apply\n"
             "certain styles to multiple cells at once.\n\n"
             "Its fields function as those of [`grid.cell`] do.\n\n"
             "```example\n"
             "#show table.cell.where(y: 0): strong\n"
             "#table(\n"
             "  columns: 2,\n"
             "  [Name], [Value],\n"
             "  table.cell(fill: luma(230))[Total], [12],\n"
             ")\n"
             "```",
     .param_docs = kTableCellParamDocs},
    {.owner = "elem:table", .name = "hline", .fields = kHLineRows, .debug_name = "TableHLine",
     .docs = "A horizontal line in the table.\n\n"
             "Overrides any per-cell stroke, including stroke specified through the\n"
             "table's `stroke` field. Can cross spacing between cells created through\n"
             "the table's [`column-gutter`]($table.column-gutter) option.\n\n"
             "Use this function instead of the table's `stroke` field if you want to\n"
             "manually place a horizontal line at a specific position in a single\n"
             "table. Consider using [table's `stroke`]($table.stroke) field or\n"
             "[`table.cell`'s `stroke`]($table.cell.stroke) field instead if the line\n"
             "you want to place is part of all your tables' designs."},
    {.owner = "elem:table", .name = "vline", .fields = kVLineRows, .debug_name = "TableVLine",
     .docs = "A vertical line in the table. See the docs for [`grid.vline`] for more\n"
             "information regarding how to use this element's fields.\n\n"
             "Overrides any per-cell stroke, including stroke specified through the\n"
             "table's `stroke` field. Can cross spacing between cells created through\n"
             "the table's [`row-gutter`]($table.row-gutter) option.\n\n"
             "Use this function instead of the table's `stroke` field if you want to\n"
             "manually place a vertical line at a specific position in a single table.\n"
             "Consider using [table's `stroke`]($table.stroke) field or\n"
             "[`table.cell`'s `stroke`]($table.cell.stroke) field instead if the line\n"
             "you want to place is part of all your tables' designs."},
    {.owner = "elem:table", .name = "header", .fields = kTableHeaderFooter, .debug_name = "TableHeader",
     .docs = "A repeatable table header.\n\n"
             "You should wrap your tables' heading rows in this function even if you do\n"
             "not plan to wrap your table across pages because Setmark uses this\n"
             "function to attach accessibility metadata to tables.\n\n"
             "```example\n"
             "#set page(height: 11.5em)\n"
             "#set table(\n"
             "  fill: (x, y) =>\n"
             "    if x == 0 or y == 0 {\n"
             "      gray.lighten(40%)\n"
             "    },\n"
             "  align: right,\n"
             ")\n\n"
             "#show table.cell.where(x: 0): strong\n"
             "#show table.cell.where(y: 0): strong\n\n"
             "#table(\n"
             "  columns: 4,\n"
             "  table.header(\n"
             "    [], [Blue chip],\n"
             "    [Fresh IPO], [Penny st'k],\n"
             "  ),\n"
             "  table.cell(\n"
             "    rowspan: 6,\n"
             "    align: horizon,\n"
             "    rotate(-90deg, reflow: true)[\n"
             "      *USD / day*\n"
             "    ],\n"
             "  ),\n"
             "  [0.20], [104], [5],\n"
             "  [3.17], [108], [4],\n"
             "  [1.59], [84],  [1],\n"
             "  [0.26], [98],  [15],\n"
             "  [0.01], [195], [4],\n"
             "  [7.34], [57],  [2],\n"
             ")\n"
             "```"},
    {.owner = "elem:table", .name = "footer", .fields = kTableHeaderFooter, .debug_name = "TableFooter",
     .docs = "A repeatable table footer.\n\n"
             "Just like the [`table.header`] element, the footer can repeat itself on\n"
             "every page of the table. This is useful for improving legibility by\n"
             "adding the column labels in both the header and footer of a large table,\n"
             "totals, or other information that should be visible on every page.\n\n"
             "No other table cells may be placed after the footer."},
    {.owner = "global", .name = "terms", .fields = kTerms, .debug_name = "TermsElem",
     .docs = "A list of terms and their descriptions."},
    {.owner = "elem:terms", .name = "item", .fields = kTermItem, .debug_name = "TermItem",
     .docs = "A term list item."},
    {.owner = "global", .name = "emph", .fields = kEmph, .debug_name = "EmphElem",
     .docs = "Emphasizes content by toggling italics.\n\n"
             "- If the current [text style]($text.style) is `{\"normal\"}`, this turns it\n"
             "  into `{\"italic\"}`.\n"
             "- If it is already `{\"italic\"}` or `{\"oblique\"}`, it turns it back to\n"
             "  `{\"normal\"}`.\n\n"
             "# Example\n"
             "```example\n"
             "This is _emphasized._ \\\n"
             "This is #emph[too.]\n\n"
             "#show emph: it => {\n"
             "  text(blue, it.body)\n"
             "}\n\n"
             "This is _emphasized_ differently.\n"
             "```\n\n"
             "# Syntax\n"
             "This function also has dedicated syntax: To emphasize content, simply\n"
             "enclose it in underscores (`_`). Note that this only works at word\n"
             "boundaries. To emphasize part of a word, you have to use the function.",
     .keywords = kEmphKeywords},
    {.owner = "global", .name = "strong", .fields = kStrong, .debug_name = "StrongElem",
     .docs = "Strongly emphasizes content by increasing the font weight.\n\nThe weight of the current font "
             "grows by the given `delta`.\n\n```example\nThis is *strong.* \\\nThis is #strong[too.]\n```\n\n"
             "# Syntax\nStars (`*`) around content strongly emphasize it. Each star must stand at\n"
             "a word boundary.", .keywords = kStrongKeywords},
    {.owner = "math", .name = "equation", .fields = kEquation, .debug_name = "EquationElem",
     .docs = "A mathematical equation.\n\nCan be displayed inline with text or as a separate block."},
    {.owner = "none", .name = "cite-group", .fields = kCiteGroup, .debug_name = "CiteGroup",
     .docs = "A run of adjacent citations.\n\nCitations that stand next to each other are gathered into one group,\nwhich is shown as one."},
};

}  // namespace

// The span points to a constexpr array with static storage, so it stays valid for the whole run
// and the caller frees nothing. Rows arrive in table order, with each parent before its nested
// elements.
std::span<const ElementRow> element_rows_model() { return kModelRows; }

}  // namespace setmark
