/*
 * Turns script values into typed arguments: a plug-in function, a line join or cap index, a pair
 * of lengths, or text and bytes that may also be auto or none. A cast tests the value's kind,
 * converts it through the shared casts, and otherwise returns an error that lists the accepted
 * inputs. The smart casts wrap their result in AutoOrValue, so a caller can tell auto from a given
 * value.
 */
#include "library/foundations/cast_families.hpp"

#include "library/foundations/str.hpp"

namespace setmark {

namespace {

// A name's position is what the smart casts hand out: "round" gives 1 here and "bevel" gives 2.
// Reordering or inserting entries changes what callers receive.
constexpr NameChoice kLineJoins[] = {
    {"miter", "Segments are joined with sharp edges. Sharp bends exceeding the miter\nlimit are bevelled instead."},
    {"round", "Segments are joined with circular corners."},
    {"bevel", "Segments are joined with a bevel (a straight edge connecting the butts\nof the joined segments)."},
};
constexpr NameChoice kLineCaps[] = {
    {"butt", "Square stroke cap with the edge at the stroke's end point."},
    {"round", "Circular stroke cap centered at the stroke's end point."},
    {"square", "Square stroke cap centered at the stroke's end point."},
};

CastResult<AutoOrValue<std::size_t>> smart_name(ScriptValue v, std::span<const NameChoice> names) {
  if (is_one_of_names(v, names)) {
    auto i = cast_name_index(v, names);
    if (!i) return std::unexpected(std::move(i.error()));
    return AutoOrValue<std::size_t>::of(*i);
  }
  if (v.is<AutoValue>()) return AutoOrValue<std::size_t>::automatic();
  return std::unexpected(cast_mismatch_error(join_accepted_inputs(names_input(names), accepted_kind(ValueKind::Auto)), v));
}

bool is_str_or_bytes(const ScriptValue& v) { return v.is<Str>() || v.is<Symbol>() || v.is<Bytes>(); }

// Needs a value that passed is_str_or_bytes: the result of cast_str is dereferenced unchecked,
// which holds because that cast succeeds for strings and symbols alike.
StrOrBytes take_str_or_bytes(ScriptValue v) {
  if (v.is<Bytes>()) return std::move(v.as_mut<Bytes>());
  return *cast_str(v);
}

}  // namespace

CastResult<std::shared_ptr<const PluginFunction>> cast_plugin_function(ScriptValue v) {
  if (!v.is<Function>() && !v.is<TypeRef>() && !v.is<Symbol>())
    return std::unexpected(cast_mismatch_error(accepted_kind(ValueKind::Function), v));
  auto f = cast_function(std::move(v));
  if (!f) return std::unexpected(std::move(f.error()));
  if (f->form != Function::Form::Plugin) return std::unexpected(HintedMessage{Str("expected plugin function"), {}});
  // The form check has to come first, since this cast tests nothing at run time and relies on the
  // Plugin form to mean that `shared` holds a PluginFunction.
  return std::static_pointer_cast<const PluginFunction>(f->shared);
}

std::span<const NameChoice> line_join_names() { return kLineJoins; }
std::span<const NameChoice> line_cap_names() { return kLineCaps; }
CastResult<AutoOrValue<std::size_t>> cast_smart_line_join(ScriptValue v) { return smart_name(std::move(v), kLineJoins); }
CastResult<AutoOrValue<std::size_t>> cast_smart_line_cap(ScriptValue v) { return smart_name(std::move(v), kLineCaps); }

CastResult<AutoOrValue<std::pair<Length, Length>>> cast_auto_or_array(ScriptValue v) {
  using R = AutoOrValue<std::pair<Length, Length>>;
  if (const Array* a = v.get_if<Array>()) {
    // An array of the wrong size ends here with its own message instead of the general mismatch.
    // After that, a bad first entry is reported before the second is looked at.
    if (a->size() != 2) return std::unexpected(HintedMessage{Str("length array must contain exactly two entries"), {}});
    auto x = cast_length((*a)[0]);
    if (!x) return std::unexpected(std::move(x.error()));
    auto y = cast_length((*a)[1]);
    if (!y) return std::unexpected(std::move(y.error()));
    return R::of({*x, *y});
  }
  if (v.is<AutoValue>()) return R::automatic();
  return cast_mismatch({accepted_kind(ValueKind::Array), accepted_kind(ValueKind::Auto)}, v);
}

CastResult<AutoOrValue<StrOrBytes>> cast_auto_str_or_bytes(ScriptValue v) {
  using R = AutoOrValue<StrOrBytes>;
  if (v.is<AutoValue>()) return R::automatic();
  if (is_str_or_bytes(v)) return R::of(take_str_or_bytes(std::move(v)));
  return cast_mismatch({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Bytes), accepted_kind(ValueKind::Auto)}, v);
}

CastResult<AutoOrValue<std::optional<StrOrBytes>>> cast_auto_none_str_or_bytes(ScriptValue v) {
  using R = AutoOrValue<std::optional<StrOrBytes>>;
  if (v.is<AutoValue>()) return R::automatic();
  // None is a given value with nothing inside, so callers can tell it from auto, which leaves the
  // outer wrapper automatic.
  if (v.is<NoneValue>()) return R::of(std::nullopt);
  if (is_str_or_bytes(v)) return R::of(take_str_or_bytes(std::move(v)));
  return cast_mismatch({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Bytes), accepted_kind(ValueKind::None), accepted_kind(ValueKind::Auto)}, v);
}

Str repr_str_payload(const Str& s) { return Str(repr_str(s.view())); }

}  // namespace setmark
