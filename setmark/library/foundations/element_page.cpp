/*
 * Turns `pagebreak` arguments into content or style properties, and reads page properties out of a
 * style chain with their defaults. Construction and the set rule share one parity cast and rely on
 * field ids that equal positions in the field table. The page side has a record but no payload
 * type, so a switch matches its ids instead. Records, the table and the two shared breaks are
 * function-local statics, built on first use.
 */
#include "library/foundations/element_page.hpp"

#include <mutex>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/native_support.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/smart_property.hpp"

namespace setmark {

namespace {

// "even", "odd" or none.
CastResult<std::optional<Str>> cast_parity_or_none(ScriptValue v) {
  // An explicit none becomes an empty inner optional, which stays distinct from an argument that
  // was not given.
  if (v.is<NoneValue>()) return std::optional<Str>();
  if (const Str* s = v.get_if<Str>())
    if (s->view() == "even" || s->view() == "odd") return std::optional<Str>(*s);
  AcceptedInput accepted = join_accepted_inputs(
      join_accepted_inputs(AcceptedInput::of_value(ScriptValue("even"), "Next page will be an even page."),
                           AcceptedInput::of_value(ScriptValue("odd"), "Next page will be an odd page.")),
      AcceptedInput::of_kind(ValueKind::None));
  return std::unexpected(cast_mismatch_error(accepted, v));
}

bool default_false() { return false; }
std::optional<Str> default_to() { return std::nullopt; }

Result<Content> pagebreak_construct(EngineContext&, Arguments& args) {
  SETMARK_TRY(weak, take_named_bool(args, "weak"));
  SETMARK_TRY(to, take_named<cast_parity_or_none>(args, "to"));
  return content_from_element(PagebreakElem{weak, std::move(to), std::nullopt});
}

// The tests below ask whether an argument was given, not what it holds: `weak: false` still pushes
// a property and so overrides an outer `weak: true`, and `to: none` overrides an outer "even".
Result<Styles> pagebreak_set_rule(EngineContext&, Arguments& args) {
  SETMARK_TRY(weak, take_named_bool(args, "weak"));
  SETMARK_TRY(to, take_named<cast_parity_or_none>(args, "to"));
  Styles styles;
  const ElementRecord& r = PagebreakElem::record();
  if (weak) styles = styles_push_property(std::move(styles), make_property(r, 0, *weak));
  if (to) styles = styles_push_property(std::move(styles), make_property(r, 1, std::move(*to)));
  return styles;
}

Content make_shared_break(std::optional<bool> boundary) {
  static_assert(std::is_copy_constructible_v<Content>);
  return content_from_element(PagebreakElem{true, std::nullopt, boundary});
}

}  // namespace

// `equals` compares the whole identity and `hash` writes its upper half, so it must differ from
// other kinds' and changing it changes content hashes.
const ElementRecord& PagebreakElem::record() {
  static const ElementRecord r =
      element_record_of<PagebreakElem>("pagebreak", "Page Break", "A manual page break.", &pagebreak_construct,
                                       &pagebreak_set_rule, (u128(0x7061676562726b00ull) << 64) | 1);
  return r;
}

// An entry's position is its field id, so the template arguments 0 and 1 must follow the order
// here. `boundary` is hidden from field access, yet the generic hash and equality still read it,
// which tells the two shared breaks apart.
std::span<const ElementField<PagebreakElem>> PagebreakElem::field_table() {
  using P = PagebreakElem;
  static const ElementField<P> t[] = {
      settable_field<P, bool, &P::weak, 0, &default_false>("weak"),
      settable_field<P, std::optional<Str>, &P::to, 1, &default_to>("to"),
      internal_field<P, std::optional<bool>, &P::boundary>("boundary"),
  };
  return t;
}

// `fields` leaves out internal and unset members, so both shared breaks print alike, showing
// `weak` alone.
std::string PagebreakElem::repr_payload(const PagebreakElem& p) {
  return repr_named_fields("pagebreak", element_detail::fields<PagebreakElem>(&p));
}

Content shared_weak_pagebreak() {
  static const Content c = make_shared_break(std::nullopt);
  return c;
}
Content shared_boundary_pagebreak() {
  static const Content c = make_shared_break(true);
  return c;
}

// ---------------------------------------------------------------- page fields

namespace {

// 1 mm is 360 raw length units (1/127 pt).
Length default_width() { return Length{Scalar{210.0 * 360.0}, Scalar{0.0}}; }
Length default_height() { return Length{Scalar{297.0 * 360.0}, Scalar{0.0}}; }
std::int64_t default_columns() { return 1; }
Relative thirty_percent() { return Relative{Ratio{Scalar{0.3}}, Length{}}; }
template <class T>
std::optional<T> unset() {
  return std::nullopt;
}

ScriptValue auto_or(const AutoOrValue<Length>& v) {
  return v.value ? ScriptValue(*v.value) : ScriptValue::auto_();
}

}  // namespace

const ElementRecord& page_element_record() {
  static const ElementRecord r{.name = "page",
                               .title = "Page",
                               .docs = "Layouts its child onto one or multiple pages.",
                               .type_identity = (u128(0x7061676500000000ull) << 64) | 1};
  return r;
}

// No page element is at hand, so the lookups pass an empty own value and the chain or the default
// decides. A width set to auto counts as set and reads as auto, not as 210 mm.
FieldResult page_field_from_styles(std::uint8_t id, const StyleCascade& chain) {
  const ElementRecord& r = page_element_record();
  switch (id) {
    case 0:
      return auto_or(style_get<AutoOrValue<Length>>(chain, r, 0, unset<AutoOrValue<Length>>(),
                                                    [] { return AutoOrValue<Length>::of(default_width()); }));
    case 1:
      return auto_or(style_get<AutoOrValue<Length>>(chain, r, 1, unset<AutoOrValue<Length>>(),
                                                    [] { return AutoOrValue<Length>::of(default_height()); }));
    case 2: return ScriptValue(style_get<bool>(chain, r, 2, std::nullopt, &default_false));
    case 5: return ScriptValue(page_columns_in_styles(chain));
    case 11:
    case 13: return ScriptValue(style_get<Relative>(chain, r, id, std::nullopt, &thirty_percent));
    case 14:
    case 15: {
      // The property type is itself an optional, so a field set to none and one not set at all
      // both read as none.
      auto v = style_get<std::optional<Content>>(chain, r, id, std::nullopt, &unset<Content>);
      return v ? ScriptValue(*v) : ScriptValue::none();
    }
    default: return std::unexpected(FieldLookupFailure::InternalFailure);
  }
}

std::int64_t page_columns_in_styles(const StyleCascade& chain) {
  return style_get<std::int64_t>(chain, page_element_record(), 5, std::nullopt, &default_columns);
}

// An empty list contains no page, and a range open at both ends contains them all. With start 3
// and end 5, pages 3, 4 and 5 match.
bool page_ranges_contain(std::span<const PageRange> ranges, std::uint64_t page) {
  for (const PageRange& r : ranges)
    if ((!r.start || *r.start <= page) && (!r.end || page <= *r.end)) return true;
  return false;
}

void install_element_page() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "pagebreak",
                               LibraryDefinition{.element = &PagebreakElem::record()});
  });
}

}  // namespace setmark
