// The math elements bound in the math module (`equation` is a model element and
// `root` keeps its typed record).
#include "library/foundations/field_debug_forms.hpp"
#include "library/math/math_casts.hpp"
#include "library/math/math_functions.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/args.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/function.hpp"
#include "library/layout/cast_layout.hpp"
#include "library/visualize/shape_forms.hpp"
#include "library/visualize/visualize_rows.hpp"

namespace setmark {

namespace {
AcceptedInput class_name(std::string_view n, std::string_view docs) {
  return AcceptedInput::of_value(str_value_from_text(n), docs);
}
}  // namespace

// The ten class names offered for the `class` field of `math.class`, each with its own
// description. Field rows take this as a function, like their other input descriptions, and each
// call builds the union anew.
AcceptedInput in_math_class() {
  return accepted_union({class_name("normal", "The default class for non-special things."),
                         class_name("punctuation", "Punctuation, e.g. a comma."),
                         class_name("opening", "An opening delimiter, e.g. `(`."),
                         class_name("closing", "A closing delimiter, e.g. `)`."),
                         class_name("fence", "A delimiter that is the same on both sides, e.g. `|`."),
                         class_name("large", "A large operator like `sum`."),
                         class_name("relation", "A relation like `=` or `prec`."),
                         class_name("unary", "A unary operator like `not`."),
                         class_name("binary", "A binary operator like `times`."),
                         class_name("vary", "An operator that can be both unary or binary like `+`.")});
}

namespace {

// An augmentation may be written as none, an integer or a dictionary. This describes the input;
// the `augment` row of kMat names field_augment_or_none for the conversion and f_augment() for
// merging nested values.
AcceptedInput in_augment() { return or_none(accepted_union({in_int(), in_dictionary()})); }

// A set augmentation over an outer one keeps its own lines and folds its stroke into the
// outer stroke; none on either side leaves the inner value.
ScriptValue f_augment(ScriptValue inner, ScriptValue outer) {
  // Cast from a copy, because `inner` itself is returned unchanged when there is nothing to fold.
  // `outer` is not needed again and is moved.
  auto in = cast_augment_or_none(inner);
  auto out = cast_augment_or_none(std::move(outer));
  // Each side can be missing in two ways: a failed cast (`!in`) or a valid none (`!*in`). An inner
  // none over an outer augmentation therefore stays none, and an inner augmentation over an outer
  // none is kept as written.
  if (!in || !out || !*in || !*out) return inner;
  return augment_to_value(fold_matrix_augment(std::move(**in), **out));
}

// A delimiter pair: DelimiterPair { open: Delimiter(Some('(')), close: Delimiter(None) }.
std::string debug_delimiter_pair(const ScriptValue& v) {
  // The expected value is an array of two sides, open then close. A value of another shape still
  // gets a text, from the general formatter.
  const Array* pair = v.get_if<Array>();
  if (!pair || pair->size() != 2) return debug_format_script_value(v);
  auto side = [](const ScriptValue& d) -> std::string {
    // A side has three outcomes: a failed cast falls back to the general text, a character gives
    // `Delimiter(Some('('))`, and an empty optional gives `Delimiter(None)`. The first `*` opens
    // the cast result and the second the optional.
    auto c = cast_math_delimiter(d);
    if (!c) return debug_format_script_value(d);
    return *c ? "Delimiter(Some(" + debug_char(**c) + "))" : std::string("Delimiter(None)");
  };
  return "DelimiterPair { open: " + side((*pair)[0]) + ", close: " + side((*pair)[1]) + " }";
}
// An augmentation: Augment { hline: AugmentOffsets([..]), vline: AugmentOffsets([..]), stroke: Auto }.
std::string debug_augment(const ScriptValue& v) {
  // A failed cast and a plain none both go to the general formatter. Past this line `*a` holds an
  // augmentation, which the dereferences below need.
  auto a = cast_augment_or_none(v);
  if (!a || !*a) return debug_format_script_value(v);
  // The separator goes before each offset but the first: 1 and 3 give `AugmentOffsets([1, 3])`,
  // and an empty list gives `AugmentOffsets([])`.
  auto offsets = [](const std::vector<std::int64_t>& xs) {
    std::string out = "AugmentOffsets([";
    for (std::size_t i = 0; i < xs.size(); ++i) out += (i ? ", " : "") + std::to_string(xs[i]);
    return out + "])";
  };
  // An unset stroke prints as `Auto`. A set one is turned back into a script value so that the
  // general formatter can print it.
  std::string stroke =
      (*a)->stroke ? "Custom(" + debug_format_script_value(stroke_to_value(*(*a)->stroke)) + ")" : std::string("Auto");
  return "Augment { hline: " + offsets((*a)->hline) + ", vline: " + offsets((*a)->vline) + ", stroke: " + stroke + " }";
}
// Shared by the `delim` fields of vec, mat and cases, so their pairs print alike.
constexpr auto kFormDelimiterPair = kDebugTextForm<&debug_delimiter_pair, 0x536d4d7444656c2e>;
// None, or the horizontal and vertical offsets (each its count and the raw eight-byte
// offsets), then auto (0) or 1 and the stroke.
void hash_none_or_augment(const ScriptValue& v, Hasher128& h) {
  // A value that does not cast is hashed as it stands. Otherwise the hash is built from the cast
  // result, so two spellings of the same augmentation hash alike.
  auto a = cast_augment_or_none(v);
  if (!a) return hash_script_value(v, h);
  h.write_kind(*a ? 1 : 0);
  if (!*a) return;
  // The length before each list keeps the boundary between the two in the hash. Horizontal 1 with
  // vertical 2 writes 1, 1, 1, 2, while horizontal 1 and 2 with no vertical writes 2, 1, 2, 0.
  // Without the lengths both would write 1, 2.
  for (const std::vector<std::int64_t>* offsets : {&(*a)->hline, &(*a)->vline}) {
    h.write_length_prefix(offsets->size());
    // Writes the offsets as they lie in memory, eight bytes each, so three offsets give 24 bytes
    // in the machine's own byte order.
    h.write_bytes(offsets->data(), offsets->size() * sizeof(std::int64_t));
  }
  h.write_kind((*a)->stroke ? 1 : 0);
  if ((*a)->stroke) hash_script_value(stroke_to_value(*(*a)->stroke), h);
}
// Joins the debug text and the hash above for the `augment` field of mat. Both read the value
// through the same cast, so they agree on what counts as an augmentation.
constexpr const FieldValueForm* kFormAugment =
    &kHashedFieldForm<&append_debug_text<&debug_augment>, 0x536d4d744175672f, &hash_none_or_augment>;

// Positional values are sorted out once all are taken.
CastResult<ScriptValue> keep_value(ScriptValue v) { return v; }

// The body of `lr`: its positional arguments joined by comma symbols.
Result<void> finish_lr(Arguments&, TableElementPayload& payload, std::span<const Span>) {
  const ScriptValue* given = payload.find(1);
  Content body = empty_content();
  // Without positional arguments the body stays empty. Otherwise `lr(a, b, c)` becomes a, comma,
  // b, comma, c: the commas that separated the arguments are put back as symbols.
  if (given && given->is<Array>()) {
    bool first = true;
    for (const ScriptValue& part : given->as<Array>()) {
      if (first) {
        // The first part replaces the empty body instead of being joined to it, so no comma comes
        // before it.
        body = part.as<Content>();
      } else {
        content_join_assign(body, content_makers().symbol(U','));
        content_join_assign(body, part.as<Content>());
      }
      first = false;
    }
  }
  // Replaces the list of arguments with one content value, also when nothing was given. `given`
  // points at the slot being replaced, so it must not be read after this.
  payload.set(1, ScriptValue(std::move(body)));
  return {};
}

// Matrix rows: without any array among the positional values they form one row (none
// at all: one empty row); otherwise each must be an array, one row each. Cells are displayed values, and short
// rows are padded with empty content.
Result<void> finish_mat(Arguments& args, TableElementPayload& payload, std::span<const Span> spans) {
  // Slot 5 is `rows`, the sixth entry of kMat. The values arrive there unconverted because that
  // entry uses keep_value(), which leaves it to this function to tell cells from rows.
  const ScriptValue* given = payload.find(5);
  const Array values = given && given->is<Array>() ? given->as<Array>() : Array();
  bool any_array = false;
  // One array is enough to change the meaning of the whole list: `mat(1, 2)` is a single row of
  // two cells, while `mat((1, 2), (3, 4))` has two rows.
  for (const ScriptValue& v : values) any_array = any_array || v.is<Array>();
  std::vector<Array> rows;
  if (!any_array) {
    rows.emplace_back();
    for (const ScriptValue& v : values) rows.back().push_back(ScriptValue(display_value(v)));
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const ScriptValue& v = values[i];
      // Rows and bare cells cannot be mixed: in `mat((1, 2), 3)` the 3 is reported. The first such
      // value ends construction, marked at its own span if there is one and at the span of the
      // arguments otherwise.
      if (!v.is<Array>()) {
        DiagnosticList list;
        list.push_back(SourceDiagnostic::error(i < spans.size() ? spans[i] : args.span,
                                               std::string(cast_mismatch_error(in_array(), v).message.view())));
        return std::unexpected(std::move(list));
      }
      rows.emplace_back();
      for (const ScriptValue& cell : v.as<Array>()) rows.back().push_back(ScriptValue(display_value(cell)));
    }
  }
  // The width is measured over the finished rows before any padding. `mat((1, 2, 3), (4,))` has
  // width 3, so its second row gets two empty cells. With no values there is one empty row, the
  // width is 0 and nothing is padded.
  std::size_t width = 0;
  for (const Array& r : rows) width = std::max(width, r.size());
  Array out;
  for (Array& r : rows) {
    while (r.size() < width) r.push_back(ScriptValue(empty_content()));
    out.push_back(ScriptValue(std::move(r)));
  }
  payload.set(5, ScriptValue(std::move(out)));
  return {};
}

// The field tables from here on are constexpr and name their input descriptions and defaults as
// functions, not as finished values. Entry order gives the slot numbers: finish_lr() reads and
// rewrites `body` as slot 1, so moving it means changing that function too.
constexpr FieldRow kLr[] = {
    field_named("size", in_relative, default_relative_100,
               "The size of the brackets, relative to the height of the wrapped content."),
    field_variadic("body", in_content, "The delimited content, including the delimiters."),
};
constexpr FieldRow kMid[] = {
    field_required("body", in_content, "The content to be scaled."),
};
// Apart from `base`, the fields share one shape: optional, none by default and wrapped in
// kFormNoneOrContent. An attachment that is not given is thus none, which differs from empty
// content.
constexpr FieldRow kAttach[] = {
    field_required("base", in_content, "The base to which things are attached."),
    with_form(field_named("t", in_content_none, default_none,
               "The top attachment, smartly positioned at top-right or above the base.\n\nWrapping the base "
               "in `limits` or `scripts` overrides the smart\npositioning."), kFormNoneOrContent),
    with_form(field_named("b", in_content_none, default_none,
               "The bottom attachment, smartly positioned at the bottom-right or below the base.\n\nWrapping "
               "the base in `limits` or `scripts` overrides the smart\npositioning."), kFormNoneOrContent),
    with_form(field_named("tl", in_content_none, default_none, "The top-left attachment (before the base)."), kFormNoneOrContent),
    with_form(field_named("bl", in_content_none, default_none, "The bottom-left attachment (before base)."), kFormNoneOrContent),
    with_form(field_named("tr", in_content_none, default_none, "The top-right attachment (after the base)."), kFormNoneOrContent),
    with_form(field_named("br", in_content_none, default_none, "The bottom-right attachment (after the base)."), kFormNoneOrContent),
};
constexpr FieldRow kStretch[] = {
    field_required("body", in_content, "The glyph to stretch."),
    field_named("size", in_relative, default_relative_100,
               "The size to stretch to, relative to the maximum size of the glyph and its attachments."),
};
constexpr FieldRow kScripts[] = {
    field_required("body", in_content, "The base to attach the scripts to."),
};
// `inline` starts as true, so a plain call forces limits in inline equations too, and a caller has
// to turn that off.
constexpr FieldRow kLimits[] = {
    field_required("body", in_content, "The base to attach the limits to."),
    field_named("inline", in_bool, default_true,
               "Whether to also force limits in inline equations.\n\n"
               "When applying limits globally (e.g., through a show rule), it is\n"
               "typically a good idea to disable this."),
};
// The accent may come as a string, a symbol or content, so its entry names its own conversion,
// field_accent, and its own form, kFormMathAccent.
constexpr FieldRow kAccent[] = {
    field_required("base", in_content, "The base to which the accent is applied."),
    with_form(field_required("accent", in_str_symbol_content, "The accent to apply to the base.", field_accent),
              kFormMathAccent),
    field_named("size", in_relative, default_relative_100, "The size of the accent, relative to the width of the base."),
};
constexpr FieldRow kUnderline[] = {
    field_required("body", in_content, "The content above the line."),
};
constexpr FieldRow kOverline[] = {
    field_required("body", in_content, "The content below the line."),
};

// The braces, brackets, parentheses and shells under or over content.
#define SETMARK_ANNOTATED(NAME, BODY_DOC, ANNOTATION_DOC)                     \
  constexpr FieldRow NAME[] = {                                       \
      field_required("body", in_content, BODY_DOC),                            \
      field_found_by(field_positional("annotation", in_content_none, default_none, ANNOTATION_DOC), \
                     is_body_or_none),                                          \
  };
// These tables differ in their description texts alone, so one macro makes them. `annotation` is
// positional like the body, but optional: is_body_or_none tests whether an argument may fill it,
// and none is used when it is left out.
SETMARK_ANNOTATED(kUnderbrace, "The content above the brace.", "The optional content below the brace.")
SETMARK_ANNOTATED(kOverbrace, "The content below the brace.", "The optional content above the brace.")
SETMARK_ANNOTATED(kUnderbracket, "The content above the bracket.", "The optional content below the bracket.")
SETMARK_ANNOTATED(kOverbracket, "The content below the bracket.", "The optional content above the bracket.")
SETMARK_ANNOTATED(kUnderparen, "The content above the parenthesis.", "The optional content below the parenthesis.")
SETMARK_ANNOTATED(kOverparen, "The content below the parenthesis.", "The optional content above the parenthesis.")
SETMARK_ANNOTATED(kUndershell, "The content above the tortoise shell bracket.",
                  "The optional content below the tortoise shell bracket.")
SETMARK_ANNOTATED(kOvershell, "The content below the tortoise shell bracket.",
                  "The optional content above the tortoise shell bracket.")
#undef SETMARK_ANNOTATED

// The cancel line's angle: auto, an angle, or what a function is made of (a function, a
// type's constructor, a callable symbol).
CastResult<ScriptValue> c_cancel_angle(ScriptValue v) {
  // Auto and angles are kept as they are, and whatever can be called is turned into a function
  // value, so the field ends as one of three kinds. A symbol or type that does not cast to a
  // function fails with that cast's own error; other kinds get the mismatch error built from the
  // accepted inputs.
  switch (v.kind()) {
    case ValueKind::Auto:
    case ValueKind::Angle: return v;
    case ValueKind::Function:
    case ValueKind::Type:
    case ValueKind::Symbol: {
      auto f = cast_function(std::move(v));
      if (!f) return std::unexpected(std::move(f.error()));
      return ScriptValue(std::move(*f));
    }
    default: return std::unexpected(cast_mismatch_error(in_angle_function_auto(), v));
  }
}

// `angle` and `stroke` name their own conversions. `stroke` also names a fold function, so nested
// set strokes are combined by fold_stroke_value and the inner one does not simply replace the
// outer.
constexpr FieldRow kCancel[] = {
    field_required("body", in_content, "The content over which the line should be placed."),
    field_named("length", in_relative, default_cancel_length,
               "The length of the line, relative to the length of the diagonal spanning the whole element "
               "being \"cancelled\"."),
    field_named("inverted", in_bool, default_false,
               "Whether the cancel line should be inverted (flipped along the y-axis)."),
    field_named("cross", in_bool, default_false,
               "Whether two opposing cancel lines should be drawn, forming a cross over the element."),
    field_named("angle", in_angle_function_auto, default_auto, "How much to rotate the cancel line.", c_cancel_angle),
    field_named("stroke", in_stroke, default_cancel_stroke, "How to [stroke]($stroke) the cancel line.", field_stroke,
               fold_stroke_value),
};
constexpr FieldRow kFrac[] = {
    field_required("num", in_content, "The fraction's numerator."),
    field_required("denom", in_content, "The fraction's denominator."),
};
// A lower index as a value is displayed: numbers and strings as text.
CastResult<ScriptValue> cast_displayed(ScriptValue v) { return ScriptValue(display_value(std::move(v))); }
// finish_binom() looks for `upper` in slot 0 and `lower` in slot 1, so the order must stay.
// `lower` is variadic: `binom(n, a, b)` stores a and b as one list.
constexpr FieldRow kBinom[] = {
    field_required("upper", in_content, "The binomial's upper index."),
    field_variadic("lower", in_content, "The binomial's lower index.", cast_displayed),
};
// At least one lower index (a missing upper one is reported first).
Result<void> finish_binom(Arguments& args, TableElementPayload& payload, std::span<const Span>) {
  const ScriptValue* lower = payload.find(1);
  // A variadic field may end up absent or empty, so the demand for a lower index is made here:
  // `binom(n)` fails with `lower` missing. If `upper` is missing as well, this step adds no error,
  // leaving that report to come first.
  if (payload.find(0) && (!lower || !lower->is<Array>() || lower->as<Array>().empty())) {
    DiagnosticList list;
    list.push_back(missing_argument_error(args, "lower"));
    return std::unexpected(std::move(list));
  }
  return {};
}
// There is no finish step for vec, so `children` keeps the list of positional arguments, one entry
// per element of the vector.
constexpr FieldRow kVec[] = {
    with_form(field_named("delim", in_delimiter, default_paren_delims, "The delimiter to use.", field_delimiter_pair),
              kFormDelimiterPair),
    with_form(field_named("align", in_alignment, default_align_center,
                         "The horizontal alignment that each element should have.", field_h_alignment),
              kFormHAlignment),
    with_form(field_named("gap", in_relative, default_em_0_2, "The gap between elements."), kFormRelative),
    field_variadic("children", in_content, "The elements of the vector."),
};
// `rows` must stay the sixth entry, since finish_mat() reads and writes slot 5. It uses
// keep_value() because `mat(1, 2)` passes bare cells, which a conversion to arrays would refuse
// before finish_mat() could gather them into a row. `augment` is the one field here that names a
// fold function.
constexpr FieldRow kMat[] = {
    with_form(field_named("delim", in_delimiter, default_paren_delims, "The delimiter to use.", field_delimiter_pair),
              kFormDelimiterPair),
    with_form(field_named("align", in_alignment, default_align_center,
                         "The horizontal alignment that each cell should have.", field_h_alignment),
              kFormHAlignment),
    with_form(field_named("augment", in_augment, default_none, "Draws augmentation lines in a matrix.",
                          field_augment_or_none, f_augment),
              kFormAugment),
    with_form(field_named("row-gap", in_relative, default_em_0_2, "The gap between rows."), kFormRelative),
    with_form(field_named("column-gap", in_relative, default_em_0_5, "The gap between columns."), kFormRelative),
    field_variadic("rows", in_array, "An array of arrays with the rows of the matrix.", &keep_value),
};
// A shorthand for `row-gap` and `column-gap`.
constexpr std::string_view kMatGaps[] = {"row-gap", "column-gap"};
// `gap` is a parameter without a slot in kMat. It expands into the names in kMatGaps, which
// therefore must match the field names in kMat exactly.
constexpr FieldRow kMatExtra[] = {
    field_expanding(field_named("gap", in_relative, default_relative_0, "The gap between rows and columns."), kMatGaps),
};
// Handles its delimiter pair as vec and mat do, but with its own default. No finish step runs, so
// each positional argument remains one branch.
constexpr FieldRow kCases[] = {
    with_form(field_named("delim", in_delimiter, default_brace_delims, "The delimiter to use.", field_delimiter_pair),
              kFormDelimiterPair),
    field_named("reverse", in_bool, default_false,
               "Whether the direction of cases should be reversed."),
    field_named("gap", in_relative, default_em_0_2, "The gap between branches."),
    field_variadic("children", in_content, "The branches of the case distinction."),
};
constexpr FieldRow kClass[] = {
    field_required("class", in_math_class, "The class to apply to the content."),
    field_required("body", in_content, "The content to which the class is applied."),
};
// `limits` is off by default, so an operator that should show its attachments as limits in display
// mode has to ask for it.
constexpr FieldRow kOp[] = {
    field_required("text", in_content, "The operator's text."),
    field_named("limits", in_bool, default_false,
               "Whether the operator should show attachments as limits in display mode."),
};
// The input is described as an integer, and the check with cast_u64 narrows it to what an unsigned
// 64-bit count can hold, so a negative number is not a valid count.
constexpr FieldRow kPrimes[] = {
    field_required("count", in_int, "The number of grouped primes.", &checked_field<&cast_u64>),
};

// Each row ties a name in the math module to its field table. Three elements have a step that runs
// after their arguments are taken: lr joins its body, binom asks for a lower index and mat builds
// its rows. Only mat has an extra parameter. The initialisers in a row must follow the member
// order of ElementRow, as C++ requires of designated ones.
const ElementRow kMathRows[] = {
    {.owner = "math", .name = "lr", .fields = kLr, .finish_construct = finish_lr, .docs = "Scales delimiters.\n\nWhile matched delimiters scale by default, this can be used to scale\nunmatched delimiters and to control the delimiter scaling more precisely."},
    {.owner = "math", .name = "mid", .fields = kMid,
     .docs = "Scales delimiters vertically to the nearest surrounding `{lr()}` group."},
    {.owner = "math", .name = "attach", .fields = kAttach, .docs = "A base with optional attachments."},
    {.owner = "math", .name = "stretch", .fields = kStretch, .docs = "Stretches a glyph.\n\n"
             "This function can also be used to automatically stretch the base of an\n"
             "attachment, so that it fits the top and bottom attachments.\n\n"
             "Note that only some glyphs can be stretched, and which ones can depend on\n"
             "the math font being used. However, most math fonts are the same in this\n"
             "regard.\n\n"
             "```example\n"
             "$ H stretch(=)^\"define\" U + p V $\n"
             "$ f : X stretch(->>, size: #150%)_\"surjective\" Y $\n"
             "```"},
    {.owner = "math", .name = "scripts", .fields = kScripts,
     .docs = "Forces a base to display attachments as scripts."},
    {.owner = "math", .name = "limits", .fields = kLimits, .docs = "Forces a base to display attachments as limits."},
    {.owner = "math", .name = "accent", .fields = kAccent, .docs = "Attaches an accent to a base.\n\n"
             "# Example\n"
             "```example\n"
             "$grave(a) = accent(a, `)$ \\\n"
             "$arrow(a) = accent(a, arrow)$ \\\n"
             "$tilde(a) = accent(a, \\u{0303})$\n"
             "```\n\n"
             "# Accents\n"
             "The supported accents, each written with its function or with the\n"
             "symbols named here:\n\n"
             "| Accent | Name | Character |\n"
             "| ------ | ---- | --------- |\n"
             "| Grave | `grave` | `` ` `` |\n"
             "| Acute | `acute` | `´` |\n"
             "| Circumflex | `hat` | `^` |\n"
             "| Tilde | `tilde` | `~` |\n"
             "| Macron | `macron` | `¯` |\n"
             "| Dash | `dash` | `‾` |\n"
             "| Breve | `breve` | `˘` |\n"
             "| Dot | `dot` | `.` |\n"
             "| Double dot, Diaeresis | `dot.double`, `diaer` | `¨` |\n"
             "| Triple dot | `dot.triple` |  |\n"
             "| Quadruple dot | `dot.quad` |  |\n"
             "| Circle | `circle` | `∘` |\n"
             "| Double acute | `acute.double` | `˝` |\n"
             "| Caron | `caron` | `ˇ` |\n"
             "| Right arrow | `arrow`, `->` | `→` |\n"
             "| Left arrow | `arrow.l`, `<-` | `←` |\n"
             "| Left/Right arrow | `arrow.l.r` | `↔` |\n"
             "| Right harpoon | `harpoon` | `⇀` |\n"
             "| Left harpoon | `harpoon.lt` | `↼` |"},
    {.owner = "math", .name = "underline", .fields = kUnderline,
     .docs = "A horizontal line under content."
             "\n\n```example\n$ underline(1 + 2 + ... + 5) $\n```"},
    {.owner = "math", .name = "overline", .fields = kOverline,
     .docs = "A horizontal line over content."
             "\n\n```example\n$ overline(1 + 2 + ... + 5) $\n```"},
    {.owner = "math", .name = "underbrace", .fields = kUnderbrace,
     .docs = "A horizontal brace under content, with an optional annotation below."
             "\n\n```example\n$ underbrace(1 + 2 + ... + 5, \"numbers\") $\n```"},
    {.owner = "math", .name = "overbrace", .fields = kOverbrace,
     .docs = "A horizontal brace over content, with an optional annotation above."
             "\n\n```example\n$ overbrace(1 + 2 + ... + 5, \"numbers\") $\n```"},
    {.owner = "math", .name = "underbracket", .fields = kUnderbracket,
     .docs = "A horizontal bracket under content, with an optional annotation below."
             "\n\n```example\n$ underbracket(1 + 2 + ... + 5, \"numbers\") $\n```"},
    {.owner = "math", .name = "overbracket", .fields = kOverbracket,
     .docs = "A horizontal bracket over content, with an optional annotation above."
             "\n\n```example\n$ overbracket(1 + 2 + ... + 5, \"numbers\") $\n```"},
    {.owner = "math", .name = "underparen", .fields = kUnderparen,
     .docs = "A horizontal parenthesis under content, with an optional annotation below."
             "\n\n```example\n$ underparen(1 + 2 + ... + 5, \"numbers\") $\n```"},
    {.owner = "math", .name = "overparen", .fields = kOverparen,
     .docs = "A horizontal parenthesis over content, with an optional annotation above."
             "\n\n```example\n$ overparen(1 + 2 + ... + 5, \"numbers\") $\n```"},
    {.owner = "math", .name = "undershell", .fields = kUndershell,
     .docs = "A horizontal tortoise shell bracket under content, with an optional\nannotation below."
             "\n\n```example\n$ undershell(1 + 2 + ... + 5, \"numbers\") $\n```"},
    {.owner = "math", .name = "overshell", .fields = kOvershell,
     .docs = "A horizontal tortoise shell bracket over content, with an optional\nannotation above."
             "\n\n```example\n$ overshell(1 + 2 + ... + 5, \"numbers\") $\n```"},
    {.owner = "math", .name = "cancel", .fields = kCancel,
     .docs = "Displays a diagonal line over a part of an equation.\n"
             "\n"
             "This is commonly used to show the elimination of a term."},
    {.owner = "math", .name = "frac", .fields = kFrac, .docs = "A mathematical fraction.\n\n```example\n$ 1/2 < (x+1)/2 $\n$ frac(a^2, b) $\n```\n\n"
             "# Syntax\nA slash between two expressions makes a fraction of them. Round\n"
             "parentheses group several atoms into one side and are dropped from the\n"
             "output; nest two of them to keep a visible pair."},
    {.owner = "math", .name = "binom", .fields = kBinom, .finish_construct = finish_binom,
     .docs = "A binomial expression."
             "\n\n```example\n$ binom(n, k) $\n$ binom(n, k_1, k_2, k_3) $\n```"},
    {.owner = "math", .name = "vec", .fields = kVec, .docs = "A column vector."},
    {.owner = "math", .name = "mat", .fields = kMat, .extra_params = kMatExtra, .finish_construct = finish_mat,
     .docs = "A matrix."},
    {.owner = "math", .name = "cases", .fields = kCases, .docs = "A case distinction."},
    {.owner = "math", .name = "class", .fields = kClass, .docs = "Forced use of a certain math class.\n\n"
             "This is useful to treat certain symbols as if they were of a different\n"
             "class, e.g. to make a symbol behave like a relation. The class of a symbol\n"
             "defines the way it is laid out, including spacing around it, and how its\n"
             "scripts are attached by default. Note that the latter can always be\n"
             "overridden using [`{limits}`]($math.limits) and\n"
             "[`{scripts}`]($math.scripts).\n\n"
             "# Example\n"
             "```example\n"
             "#let loves = math.class(\n"
             "  \"relation\",\n"
             "  sym.suit.heart,\n"
             ")\n\n"
             "$x loves y and y loves 5$\n"
             "```"},
    {.owner = "math", .name = "op", .fields = kOp, .docs = "A text operator in an equation.\n\n"
             "# Example\n"
             "```example\n"
             "$ tan x = (sin x)/(cos x) $\n"
             "$ op(\"custom\",\n"
             "     limits: #true)_(n->oo) n $\n"
             "```\n\n"
             "# Predefined Operators\n"
             "Setmark predefines the operators\n"
             "`arccos`, `arcsin`, `arctan`, `arg`, `cos`, `cosh`, `cot`, `coth`, `csc`,\n"
             "`csch`, `ctg`, `deg`, `det`, `dim`, `exp`, `gcd`, `lcm`, `hom`, `id`,\n"
             "`im`, `inf`, `ker`, `lg`, `lim`, `liminf`, `limsup`, `ln`, `log`, `max`,\n"
             "`min`, `mod`, `Pr`, `sec`, `sech`, `sin`, `sinc`, `sinh`, `sup`, `tan`,\n"
             "`tanh`, `tg`, `tr`."},
    {.owner = "math", .name = "primes", .fields = kPrimes, .docs = "Grouped primes.\n\n"
             "```example\n"
             "$ a'''' $\n"
             "$ a^'''' $\n"
             "$ a^('''') $\n"
             "```\n\n"
             "# Syntax\n"
             "This function has dedicated syntax: use apostrophes instead of primes.\n"
             "They will automatically attach to the previous element, moving\n"
             "superscripts to the next level."},
};

}  // namespace

// A view of the constant table above, not a copy. The table lives as long as the program, so a
// caller may keep the span.
std::span<const ElementRow> element_rows_math() { return kMathRows; }

}  // namespace setmark
