/*
 * Defines the `page` and `pagebreak` elements: their records, parameter descriptions,
 * constructors, set rules and the getters that read their settings from the style chain. A set
 * rule casts the given arguments and pushes one property per field under a numeric id; the getters
 * ask for the same id with the type that was stored and supply the default when no style sets it.
 * Constructing a page runs its set rule and applies the result to the body between two shared page
 * breaks. install_element_page makes both elements known to the library.
 */
#include "library/layout/element_page.hpp"

#include "library/foundations/field_debug_forms.hpp"

#include <cmath>
#include <mutex>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/layout/cast_layout.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/def_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/paper.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/style_fold.hpp"
#include "utils/fatal.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/smart_property.hpp"
#include "library/visualize/shape_forms.hpp"

namespace setmark {

namespace {

// "even", "odd" (each with its text) or none.
AcceptedInput parity_or_none_input() {
  // The same description serves the parameter list, the cast error and the hash, so the choices a
  // user reads about are the ones that are checked.
  return join_accepted_inputs(
      join_accepted_inputs(AcceptedInput::of_value(ScriptValue("even"), "Next page will be an even page."),
                           AcceptedInput::of_value(ScriptValue("odd"), "Next page will be an odd page.")),
      AcceptedInput::of_kind(ValueKind::None));
}

// The text must match exactly. Any other string or type gives a mismatch error that lists the
// accepted choices.
CastResult<std::optional<Str>> cast_parity_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Str>();
  if (const Str* s = v.get_if<Str>())
    if (s->view() == "even" || s->view() == "odd") return std::optional<Str>(*s);
  return std::unexpected(cast_mismatch_error(parity_or_none_input(), v));
}

ParameterList pagebreak_params() {
  return {param_settable(AcceptedInput::of_kind(ValueKind::Bool), "weak",
                         "If `{true}`, the page break is skipped if the current page is already\n"
                         "empty.",
                         &default_false, false),
          param_settable(parity_or_none_input(), "to",
                         "If given, ensures that the next page will be an even/odd page, with an\n"
                         "empty page in between if necessary.\n\n"
                         "```example\n"
                         "#set page(height: 30pt)\n\n"
                         "First.\n"
                         "#pagebreak(to: \"odd\")\n"
                         "Third.\n"
                         "```",
                         &default_none, false)};
}

// Passed by address as the default for boolean fields, used when neither the element nor a style
// sets one.
bool unset_is_false() { return false; }

// The target parity: none, else its place among "even" and "odd".
void hash_parity_or_none(const std::optional<Str>& to, Hasher128& h) {
  // The order of the choices in parity_or_none_input enters the hash, so swapping them there
  // changes the hash of existing values. The description is built once and kept.
  static const AcceptedInput input = parity_or_none_input();
  hash_none_or_choice_of(input, to ? ScriptValue(*to) : ScriptValue::none(), h);
}
std::optional<Str> default_to() { return std::nullopt; }

// Arguments that were not given stay unset in the element instead of being filled with defaults,
// so styles can still supply them. `boundary` is no argument; it is set only on the shared break
// built below.
Result<Content> pagebreak_construct(EngineContext&, Arguments& args) {
  SETMARK_TRY(weak, take_named_bool(args, "weak"));
  SETMARK_TRY(to, take_named<cast_parity_or_none>(args, "to"));
  return content_from_element(PagebreakElem{weak, std::move(to), std::nullopt});
}

// Only arguments that were given become properties. The ids 0 and 1 must agree with those in
// PagebreakElem::field_table, which is how the getters find them again.
Result<Styles> pagebreak_set_rule(EngineContext&, Arguments& args) {
  SETMARK_TRY(weak, take_named_bool(args, "weak"));
  SETMARK_TRY(to, take_named<cast_parity_or_none>(args, "to"));
  Styles styles;
  const ElementRecord& r = PagebreakElem::record();
  if (weak) styles = styles_push_property(std::move(styles), make_property(r, 0, *weak));
  // `to` is doubly optional: the outer level says whether the argument was given, the inner one
  // whether it is none. `to: none` therefore does push a property and can override an outer "odd".
  if (to)
    styles = styles_push_property(
        std::move(styles),
        make_hashed_property<std::optional<Str>, 0x536d4f7074546f28, &hash_parity_or_none>(r, 1, std::move(*to)));
  return styles;
}

// Breaks from here are weak, and `to` is left unset rather than set to none.
Content make_shared_break(std::optional<bool> boundary) {
  static_assert(std::is_copy_constructible_v<Content>);
  return content_from_element(PagebreakElem{true, std::nullopt, boundary});
}

}  // namespace

// The record is a function-local static because style properties are made and looked up against
// this one object.
const ElementRecord& PagebreakElem::record() {
  static const ElementRecord r =
      element_record_of<PagebreakElem>("pagebreak", "Page Break", "A manual page break.", &pagebreak_construct,
                                       &pagebreak_set_rule, (u128(0x7061676562726b00ull) << 64) | 1,
                                       &pagebreak_params);
  return r;
}

// `weak` and `to` carry their ids and defaults here. `boundary` is internal: pagebreak_set_rule
// never writes it, and pagebreak_boundary_in_styles reads it as id 2, its place in this table.
std::span<const ElementField<PagebreakElem>> PagebreakElem::field_table() {
  using P = PagebreakElem;
  static const ElementField<P> t[] = {
      settable_field<P, bool, &P::weak, 0, &unset_is_false>("weak"),
      settable_field<P, std::optional<Str>, &P::to, 1, &default_to>("to"),
      internal_field<P, std::optional<bool>, &P::boundary>("boundary"),
  };
  return t;
}

std::string PagebreakElem::repr_payload(const PagebreakElem& p) {
  return repr_named_fields("pagebreak", element_detail::fields<PagebreakElem>(&p));
}

// Built once and handed out as a copy on each call. It differs from shared_boundary_pagebreak only
// in leaving `boundary` unset; page_construct puts this one before the body and the other one
// after it.
Content shared_weak_pagebreak() {
  static const Content c = make_shared_break(std::nullopt);
  return c;
}
Content shared_boundary_pagebreak() {
  static const Content c = make_shared_break(true);
  return c;
}

// ---------------------------------------------------------------- page

namespace {

// 1 mm is 360 raw length units (1/127 pt).
constexpr double kUnitsPerMm = 360.0;
// 210 mm times 360 is 75600 raw units, and 75600 / 127 is about 595.28pt. The second part of the
// length, the em part, is zero.
Length default_width() { return Length{Scalar{210.0 * kUnitsPerMm}, Scalar{0.0}}; }
// 297 mm gives 106920 raw units, about 841.89pt. Together with default_width this is the A4 size
// that the `paper` parameter names as its default.
Length default_height() { return Length{Scalar{297.0 * kUnitsPerMm}, Scalar{0.0}}; }
std::int64_t default_columns() { return 1; }
// Shared default of header-ascent and footer-descent, as a pure ratio.
Relative thirty_percent() { return Relative{Ratio{Scalar{0.3}}, Length{}}; }
// This template and the next exist so that their addresses can be given to style_get as the
// default of an optional or an auto-able field.
template <class T>
std::optional<T> unset() {
  return std::nullopt;
}
template <class T>
AutoOrValue<T> automatic() {
  return AutoOrValue<T>::automatic();
}

// Auto is the state without a value, so `convert` is called only when there is something to
// convert. For fields that also allow none, the inner optional is left to `convert`.
template <class T>
ScriptValue auto_or_value(const AutoOrValue<T>& v, ScriptValue (*convert)(const T&)) {
  return v.value ? convert(*v.value) : ScriptValue::auto_();
}
ScriptValue length_value(const Length& l) { return ScriptValue(l); }
// Paint is a variant, and the visit stores the alternative itself, so a colour comes back to
// scripts as a colour and not as a wrapped paint.
ScriptValue paint_or_none_value(const std::optional<Paint>& p) {
  if (!p) return ScriptValue::none();
  return std::visit([](const auto& v) { return ScriptValue(v); }, *p);
}
ScriptValue content_or_none_value(const std::optional<Content>& c) { return c ? ScriptValue(*c) : ScriptValue::none(); }

AcceptedInput kind(ValueKind k) { return AcceptedInput::of_kind(k); }
AcceptedInput alignment_input() { return AcceptedInput::of_type(library_type_record(LibraryType::Alignment)); }
AcceptedInput paint_input() {
  return accepted_union({kind(ValueKind::Color), kind(ValueKind::Gradient), kind(ValueKind::Tiling)});
}

// There are two levels of failure. A value that is no alignment gets the "alignment or auto"
// error, while an alignment other than left or right gets the more precise error of
// cast_left_or_right.
CastResult<AutoOrValue<PageBinding>> cast_auto_or_binding(ScriptValue v) {
  if (v.is<AutoValue>()) return automatic<PageBinding>();
  if (!is_alignment_value(v)) return std::unexpected(cast_mismatch_error(or_auto(alignment_input()), v));
  auto b = cast_left_or_right(v);
  if (!b) return std::unexpected(std::move(b.error()));
  return AutoOrValue<PageBinding>::of(*b);
}

// Auto and none stay distinct: auto is an empty outer value, none is a set value holding an empty
// optional. The error of cast_paint is replaced by one that lists auto and none as well.
CastResult<AutoOrValue<std::optional<Paint>>> cast_auto_paint_or_none(ScriptValue v) {
  using T = AutoOrValue<std::optional<Paint>>;
  if (v.is<AutoValue>()) return T::automatic();
  if (v.is<NoneValue>()) return T::of(std::nullopt);
  if (auto p = cast_paint(v)) return T::of(std::move(*p));
  return std::unexpected(cast_mismatch_error(or_auto(or_none(paint_input())), v));
}

CastResult<std::optional<Content>> cast_content_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Content>();
  // The check comes before the cast because cast_content takes `v` by move, while the mismatch
  // error still needs it.
  if (!value_is_content_like(v)) return std::unexpected(cast_mismatch_error(or_none(kind(ValueKind::Content)), v));
  auto c = cast_content(std::move(v));
  if (!c) return std::unexpected(std::move(c.error()));
  return std::optional<Content>(std::move(*c));
}

CastResult<AutoOrValue<std::optional<Content>>> cast_auto_content_or_none(ScriptValue v) {
  using T = AutoOrValue<std::optional<Content>>;
  if (v.is<AutoValue>()) return T::automatic();
  // Tested here although cast_content_or_none tests again, since its own error would not mention
  // auto.
  if (!v.is<NoneValue>() && !value_is_content_like(v))
    return std::unexpected(cast_mismatch_error(or_auto(or_none(kind(ValueKind::Content))), v));
  auto c = cast_content_or_none(std::move(v));
  if (!c) return std::unexpected(std::move(c.error()));
  return T::of(std::move(*c));
}

// Any horizontal part; a vertical part of top or bottom.
CastResult<ScriptValue> cast_page_number_align(ScriptValue v) {
  // The alignment is checked as a typed value and then turned back, because field 9 is kept as a
  // script value in the styles.
  auto a = cast_alignment_outer_v(v);
  if (!a) return std::unexpected(std::move(a.error()));
  return alignment_to_value(*a);
}

// Width or height from a paper: millimetres times 360, NaN becomes 0.
AutoOrValue<Length> paper_length(double mm) {
  double units = mm * kUnitsPerMm;
  return AutoOrValue<Length>::of(Length{Scalar{std::isnan(units) ? 0.0 : units}, Scalar{0.0}});
}

// The position in this array is the field id: "margin" is 3 and "foreground" is 15. The ids pushed
// in page_set_rule and the cases in page_field_from_styles depend on this order, so a change here
// has to be made in all three places. "paper" and "body" are absent because neither is stored as a
// field.
constexpr std::string_view kPageFields[] = {"width",         "height",       "flipped", "margin",
                                            "binding",       "columns",      "fill",    "numbering",
                                            "supplement",    "number-align", "header",  "header-ascent",
                                            "footer",        "footer-descent", "background", "foreground"};

ScriptValue default_a4() { return str_value_from_text("a4"); }
// The parameter descriptions want defaults as script values, the getters want typed ones. Wrapping
// the typed function keeps the two from drifting apart.
ScriptValue default_page_width() { return ScriptValue(default_width()); }
ScriptValue default_page_height() { return ScriptValue(default_height()); }
ScriptValue default_number_align() { return alignment_to_value(Alignment{HAlign::Center, VAlign::Bottom}); }
ScriptValue default_thirty_percent() { return ScriptValue(thirty_percent()); }

// Besides the fields in kPageFields this lists `paper`, which only fills in width and height, and
// the positional `body`, which only the constructor takes.
ParameterList page_params() {
  auto content_none = [] { return or_none(kind(ValueKind::Content)); };
  auto content_none_auto = [&] { return or_auto(content_none()); };
  return {
      param_settable(describe_paper_input(), "paper", "A standard paper size to set width and height.", default_a4),
      param_settable(or_auto(kind(ValueKind::Length)), "width", "The width of the page.", default_page_width),
      param_settable(or_auto(kind(ValueKind::Length)), "height", "The height of the page.", default_page_height),
      param_settable(kind(ValueKind::Bool), "flipped", "Whether the page is flipped into landscape orientation.",
                     default_false),
      param_settable(accepted_union({kind(ValueKind::Auto), kind(ValueKind::Relative), kind(ValueKind::Dictionary)}),
                     "margin", "The page's margins.", default_auto),
      param_settable(or_auto(alignment_input()), "binding", "On which side the pages will be bound.", default_auto),
      param_settable(kind(ValueKind::Int), "columns", "How many columns the page has.", default_int_1),
      param_settable(or_auto(or_none(paint_input())), "fill", "The page's background fill.", default_auto),
      param_settable(or_none(accepted_union({kind(ValueKind::Str), kind(ValueKind::Function)})), "numbering",
                     "How to [number]($numbering) the pages.", default_none),
      param_settable(content_none_auto(), "supplement", "A supplement for the pages.", default_auto),
      param_settable(alignment_input(), "number-align", "The alignment of the page numbering.",
                     default_number_align),
      param_settable(content_none_auto(), "header", "The page's header. Fills the top margin of each page.",
                     default_auto),
      param_settable(kind(ValueKind::Relative), "header-ascent",
                     "The amount the header is raised into the top margin.", default_thirty_percent),
      param_settable(content_none_auto(), "footer", "The page's footer. Fills the bottom margin of each page.",
                     default_auto),
      param_settable(kind(ValueKind::Relative), "footer-descent",
                     "The amount the footer is lowered into the bottom margin.", default_thirty_percent),
      param_settable(content_none(), "background", "Content in the page's background.", default_none),
      param_settable(content_none(), "foreground", "Content in the page's foreground.", default_none),
      param_positional(kind(ValueKind::Content), "body", "The contents of the page(s)."),
  };
}

}  // namespace

// Properties pushed by page_set_rule keep a pointer to this record, so it must be a single object
// that outlives the styles.
const ElementRecord& page_element_record() {
  static const ElementRecord r{.name = "page",
                               .title = "Page",
                               .docs = "Layouts its child onto one or multiple pages.",
                               .construct = &page_construct,
                               .set = &page_set_rule,
                               .field_id = &field_id_of<kPageFields>,
                               .field_name = &field_name_of<kPageFields>,
                               .params = &page_params,
                               .type_identity = (u128(0x7061676500000000ull) << 64) | 1,
                               .field_from_styles = &page_field_from_styles};
  return r;
}

// An argument that was not given pushes nothing, which leaves outer styles and defaults visible.
// The first cast that fails ends the function with its error, so no partly filled list is
// returned. page_construct calls this too, so a page call accepts the same settings as a set rule.
Result<Styles> page_set_rule(EngineContext&, Arguments& args) {
  const ElementRecord& r = page_element_record();
  Styles styles;
  // Serves the fields whose value needs no special hashing. The type of `value` is the type
  // stored, so it has to be the one the getters name in style_get.
  auto push = [&](std::uint8_t id, auto value) {
    styles = styles_push_property(std::move(styles), make_property(r, id, std::move(value)));
  };
  // The paper has to be known before width and height, since it stands in for whichever of them is
  // missing. It may be named or found among the arguments as a value that is_paper_name accepts.
  SETMARK_TRY(paper, (take_named_or_find<cast_paper, is_paper_name>(args, "paper")));
  SETMARK_TRY(width, take_named<cast_smart_length>(args, "width"));
  // An explicit width wins over the paper, and so does an explicit auto. With paper "a5" and a
  // width of 10cm, the width is 10cm and the height still comes from the paper: 210 mm, or 75600
  // raw units.
  if (width)
    push(0, std::move(*width));
  else if (paper)
    push(0, paper_length((*paper)->width_mm));
  SETMARK_TRY(height, take_named<cast_smart_length>(args, "height"));
  if (height)
    push(1, std::move(*height));
  else if (paper)
    push(1, paper_length((*paper)->height_mm));
  SETMARK_TRY(flipped, take_named_bool(args, "flipped"));
  if (flipped) push(2, *flipped);
  // The margin is pushed just as it was given. Merging it with outer margins happens on reading,
  // through fold_page_margin.
  SETMARK_TRY(margin, take_named<cast_page_margin>(args, "margin"));
  if (margin) push(3, std::move(*margin));
  SETMARK_TRY(binding, take_named<cast_auto_or_binding>(args, "binding"));
  if (binding) push(4, std::move(*binding));
  // The value must be positive, and it is hashed with a word of its own to mark that. It is still
  // stored as std::int64_t, the type page_columns_in_styles asks for.
  SETMARK_TRY(columns, take_named_positive_int(args, "columns"));
  if (columns)
    styles = styles_push_property(
        std::move(styles), make_hashed_property<std::int64_t, kPositiveWord, &hash_typed_word>(r, 5, std::int64_t(*columns)));
  SETMARK_TRY(fill, take_named<cast_auto_paint_or_none>(args, "fill"));
  if (fill) push(6, std::move(*fill));
  // The cast already returns the stored form, so the script value goes into the property directly.
  // The PropertyBox takes over the allocated value along with the operations of kFormNumbering,
  // and getters read it back as a ScriptValue.
  SETMARK_TRY(numbering, take_named<field_numbering_or_none>(args, "numbering"));
  if (numbering)
    styles = styles_push_property(std::move(styles),
                                  StyleProperty{PropertyBox(new ScriptValue(std::move(*numbering)), &kFormNumbering->ops()),
                                                &r, Span::detached(), 7, false, false});
  SETMARK_TRY(supplement, take_named<cast_auto_content_or_none>(args, "supplement"));
  if (supplement) push(8, std::move(*supplement));
  SETMARK_TRY(number_align, take_named<cast_page_number_align>(args, "number-align"));
  // The number alignment hashes after its own type word.
  if (number_align)
    styles = styles_push_property(std::move(styles),
                                  StyleProperty{PropertyBox(new ScriptValue(std::move(*number_align)),
                                                            &kFormPageNumberAlign->ops()),
                                                &r, Span::detached(), 9, false, false});
  SETMARK_TRY(header, take_named<cast_auto_content_or_none>(args, "header"));
  if (header) push(10, std::move(*header));
  // The ratio and any em part are stored unresolved; page_header_ascent_in_styles resolves the em
  // part later, at the text size of the chain it is given.
  SETMARK_TRY(header_ascent, take_named_relative(args, "header-ascent"));
  if (header_ascent) push(11, *header_ascent);
  SETMARK_TRY(footer, take_named<cast_auto_content_or_none>(args, "footer"));
  if (footer) push(12, std::move(*footer));
  SETMARK_TRY(footer_descent, take_named_relative(args, "footer-descent"));
  if (footer_descent) push(13, *footer_descent);
  // A given none is pushed as an empty optional, so it can remove an outer background. Background
  // is built with an explicit hash function where foreground uses `push`, yet both are read back
  // as optional content.
  SETMARK_TRY(background, take_named<cast_content_or_none>(args, "background"));
  if (background)
    styles = styles_push_property(std::move(styles),
                                  make_hashed_property<std::optional<Content>, kNoneOrContentWord,
                                                       &hash_typed_none_or_content>(r, 14, std::move(*background)));
  SETMARK_TRY(foreground, take_named<cast_content_or_none>(args, "foreground"));
  if (foreground) push(15, std::move(*foreground));
  return styles;
}

// The set rule runs first and takes the named settings, then the body is taken from what remains
// in `args`.
Result<Content> page_construct(EngineContext& engine, Arguments& args) {
  SETMARK_TRY(styles, page_set_rule(engine, args));
  SETMARK_TRY(body, take_positional_content(args));
  // The cast accepts a missing body without an error, so its absence has to be reported here.
  if (!body) {
    DiagnosticList list;
    list.push_back(missing_argument_error(args, "body"));
    return std::unexpected(std::move(list));
  }
  const TableElementKind* flush = table_element_kind("elem:place", "flush");
  if (!flush) throw FatalError("the flush element has no table");
  // The order matters: a weak break opens the page, flush comes before the body, and the boundary
  // break closes it. The breaks lie inside the sequence that is styled next, so they carry the
  // page's settings just as the body does.
  Content seq = sequence_from_contents(
      {shared_weak_pagebreak(), flush->make({}), std::move(*body), shared_boundary_pagebreak()});
  return content_styled_with_list(std::move(seq), std::move(styles));
}

// Gives one page setting as a script value, with defaults filled in. Lengths keep their em parts
// here, unlike in the getters that take a text size lookup.
FieldResult page_field_from_styles(std::uint8_t id, const StyleCascade& chain) {
  const ElementRecord& r = page_element_record();
  switch (id) {
    case 0:
    case 1:
      // One read serves width and height; the lambda captures the id to choose between the two
      // defaults.
      return auto_or_value(style_get<AutoOrValue<Length>>(chain, r, id, std::nullopt,
                                                          [id] {
                                                            return AutoOrValue<Length>::of(id == 0 ? default_width()
                                                                                                   : default_height());
                                                          }),
                           &length_value);
    case 2: return ScriptValue(style_get<bool>(chain, r, 2, std::nullopt, &unset_is_false));
    // Margin is the one page field here that is folded over the chain instead of taken from the
    // innermost style alone.
    case 3:
      return margin_into_value(
          style_fold<Margin>(chain, r, 3, std::nullopt, &fold_page_margin, &Margin::automatic));
    case 4: {
      auto b = page_binding_in_styles(chain);
      return b ? binding_to_value(*b) : ScriptValue::auto_();
    }
    case 5: return ScriptValue(page_columns_in_styles(chain));
    case 6:
      return auto_or_value(style_get<AutoOrValue<std::optional<Paint>>>(chain, r, 6, std::nullopt,
                                                                         &automatic<std::optional<Paint>>),
                           &paint_or_none_value);
    // Numbering and number-align were stored as script values, so they are returned without
    // conversion and differ only in their default.
    case 7:
    case 9:
      return style_get<ScriptValue>(chain, r, id, std::nullopt, id == 7 ? &default_none : &default_number_align);
    case 8:
    case 10:
    case 12:
      return auto_or_value(style_get<AutoOrValue<std::optional<Content>>>(chain, r, id, std::nullopt,
                                                                           &automatic<std::optional<Content>>),
                           &content_or_none_value);
    case 11:
    case 13: return ScriptValue(style_get<Relative>(chain, r, id, std::nullopt, &thirty_percent));
    case 14:
    case 15:
      return content_or_none_value(style_get<std::optional<Content>>(chain, r, id, std::nullopt, &unset<Content>));
    // An id past the end of kPageFields is reported as a lookup failure and not as a missing
    // value.
    default: return std::unexpected(FieldLookupFailure::InternalFailure);
  }
}

// An empty result stands for auto, whether it was set or is the default. The side to bind on is
// then for the caller to choose.
std::optional<PageBinding> page_binding_in_styles(const StyleCascade& chain) {
  return style_get<AutoOrValue<PageBinding>>(chain, page_element_record(), 4, std::nullopt, &automatic<PageBinding>)
      .value;
}

std::int64_t page_columns_in_styles(const StyleCascade& chain) {
  return style_get<std::int64_t>(chain, page_element_record(), 5, std::nullopt, &default_columns);
}

namespace {

// An empty result means the size is auto. That differs from an unset field, which yields the A4
// default.
std::optional<Length> page_length_in_styles(const StyleCascade& chain, std::uint8_t id, TextSizeLookup text_size) {
  auto v = style_get<AutoOrValue<Length>>(chain, page_element_record(), id, std::nullopt, [id] {
    return AutoOrValue<Length>::of(id == 0 ? default_width() : default_height());
  });
  if (!v.value) return std::nullopt;
  // resolve_em_length works on a pair of relative lengths, so the length is wrapped with a zero
  // ratio and paired with an empty partner. Only the absolute part of the first is wanted back.
  Relative r = resolve_em_length({Relative{Ratio{}, *v.value}, Relative{}}, chain, text_size).first;
  return r.abs;
}

// Only the em part is resolved. The ratio stays in the result, as the length it refers to is not
// known here.
Relative page_rel_in_styles(const StyleCascade& chain, std::uint8_t id, TextSizeLookup text_size) {
  Relative r = style_get<Relative>(chain, page_element_record(), id, std::nullopt, &thirty_percent);
  return resolve_em_length({r, Relative{}}, chain, text_size).first;
}

// Shared by supplement, header and footer. The result has three states to keep apart: auto, none
// and content.
AutoOrValue<std::optional<Content>> page_smart_content(const StyleCascade& chain, std::uint8_t id) {
  return style_get<AutoOrValue<std::optional<Content>>>(chain, page_element_record(), id, std::nullopt,
                                                         &automatic<std::optional<Content>>);
}

}  // namespace

std::optional<Length> page_width_in_styles(const StyleCascade& chain, TextSizeLookup text_size) {
  return page_length_in_styles(chain, 0, text_size);
}
std::optional<Length> page_height_in_styles(const StyleCascade& chain, TextSizeLookup text_size) {
  return page_length_in_styles(chain, 1, text_size);
}
bool page_flipped_in_styles(const StyleCascade& chain) {
  return style_get<bool>(chain, page_element_record(), 2, std::nullopt, &unset_is_false);
}
// Takes no text size lookup, so em parts in the folded margin are still unresolved when it is
// returned.
Margin page_margin_in_styles(const StyleCascade& chain) {
  return style_fold<Margin>(chain, page_element_record(), 3, std::nullopt, &fold_page_margin, &Margin::automatic);
}
AutoOrValue<std::optional<Paint>> page_fill_in_styles(const StyleCascade& chain) {
  return style_get<AutoOrValue<std::optional<Paint>>>(chain, page_element_record(), 6, std::nullopt,
                                                       &automatic<std::optional<Paint>>);
}
// The result is none, a pattern text or a function, in the form field_numbering_or_none stored it.
ScriptValue page_numbering_in_styles(const StyleCascade& chain) {
  return style_get<ScriptValue>(chain, page_element_record(), 7, std::nullopt, &default_none);
}
AutoOrValue<std::optional<Content>> page_supplement_in_styles(const StyleCascade& chain) {
  return page_smart_content(chain, 8);
}
ScriptValue page_number_align_in_styles(const StyleCascade& chain) {
  return style_get<ScriptValue>(chain, page_element_record(), 9, std::nullopt, &default_number_align);
}
AutoOrValue<std::optional<Content>> page_header_in_styles(const StyleCascade& chain) {
  return page_smart_content(chain, 10);
}
AutoOrValue<std::optional<Content>> page_footer_in_styles(const StyleCascade& chain) {
  return page_smart_content(chain, 12);
}
std::optional<Content> page_background_in_styles(const StyleCascade& chain) {
  return style_get<std::optional<Content>>(chain, page_element_record(), 14, std::nullopt, &unset<Content>);
}
std::optional<Content> page_foreground_in_styles(const StyleCascade& chain) {
  return style_get<std::optional<Content>>(chain, page_element_record(), 15, std::nullopt, &unset<Content>);
}
Relative page_header_ascent_in_styles(const StyleCascade& chain, TextSizeLookup text_size) {
  return page_rel_in_styles(chain, 11, text_size);
}
Relative page_footer_descent_in_styles(const StyleCascade& chain, TextSizeLookup text_size) {
  return page_rel_in_styles(chain, 13, text_size);
}
// Auto and none both become an empty result here, so a caller that treats them differently must
// look at `fill` itself.
std::optional<Paint> clone_page_fill_paint(const AutoOrValue<std::optional<Paint>>& fill) {
  if (!fill.value) return std::nullopt;
  return *fill.value;
}

// `own` is the element's own setting. When it is empty the chain decides, and after that the
// default, false.
bool pagebreak_weak_in_styles(const StyleCascade& chain, std::optional<bool> own) {
  return style_get<bool>(chain, PagebreakElem::record(), 0, own, &unset_is_false);
}
// An empty outer `own` means the element sets nothing and the chain is asked; an outer value
// holding an empty inner one is an explicit none and settles the matter.
std::optional<PageParity> pagebreak_to_in_styles(const StyleCascade& chain,
                                                 const std::optional<std::optional<Str>>& own) {
  std::optional<Str> to = style_get<std::optional<Str>>(chain, PagebreakElem::record(), 1, own, &default_to);
  if (!to) return std::nullopt;
  // Treating everything but "even" as odd relies on cast_parity_or_none letting no other text
  // through.
  return to->view() == "even" ? PageParity::Even : PageParity::Odd;
}
bool pagebreak_boundary_in_styles(const StyleCascade& chain, std::optional<bool> own) {
  return style_get<bool>(chain, PagebreakElem::record(), 2, own, &unset_is_false);
}

// Both ends are inclusive and a missing end is open. With the ranges "up to 3" and "from 7", pages
// 2 and 9 are contained and page 5 is not. No ranges at all contain no page.
bool page_ranges_contain(std::span<const PageRange> ranges, std::uint64_t page) {
  for (const PageRange& r : ranges)
    if ((!r.start || *r.start <= page) && (!r.end || page <= *r.end)) return true;
  return false;
}

// Repeated calls are harmless: the definitions are installed once, and a thread that calls during
// the installation waits until it is done.
void install_element_page() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "page", LibraryDefinition{.element = &page_element_record()});
    install_library_definition(LibraryTarget::Global, "pagebreak",
                               LibraryDefinition{.element = &PagebreakElem::record()});
  });
}

}  // namespace setmark
