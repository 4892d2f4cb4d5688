/*
 * Converts script values to the types that parameters need, returning an error when a value does
 * not fit. Integer casts first obtain a 64-bit integer and then check its range, while the
 * optional casts settle none before handing on to a plain cast. Names are looked up in constant
 * tables, and the position found becomes the enumerator. The auto variants combine a cast, a test
 * and a description through cast_auto_or, and those three have to agree on which values they
 * cover.
 */
#include "library/foundations/arg_casts.hpp"

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/def_collect.hpp"
#include "library/foundations/value_cast.hpp"

#include <limits>

namespace setmark {

namespace {

// These tests and descriptions are named functions because cast_auto_or takes them as template
// arguments beside the cast. When a cast starts to take another kind, its test has to change with
// it.
bool is_int(const ScriptValue& v) { return v.is<std::int64_t>(); }
bool is_bool(const ScriptValue& v) { return v.is<bool>(); }
bool is_none(const ScriptValue& v) { return v.is<NoneValue>(); }
bool is_length(const ScriptValue& v) { return v.is<Length>(); }
// Integers count as well, to match cast_float_or_int, although the description paired with this
// test names only float.
bool is_number(const ScriptValue& v) { return v.is<std::int64_t>() || v.is<double>(); }

AcceptedInput describe_int() { return accepted_kind(ValueKind::Int); }
AcceptedInput describe_bool() { return accepted_kind(ValueKind::Bool); }
AcceptedInput describe_none() { return accepted_kind(ValueKind::None); }
AcceptedInput describe_length() { return accepted_kind(ValueKind::Length); }
AcceptedInput describe_float() { return accepted_kind(ValueKind::Float); }
AcceptedInput describe_number_type() { return names_input(number_type_names()); }
AcceptedInput describe_number_width() { return names_input(number_width_names()); }
bool is_number_type(const ScriptValue& v) { return is_one_of_names(v, number_type_names()); }
bool is_number_width(const ScriptValue& v) { return is_one_of_names(v, number_width_names()); }

// Wider than describe_content: none, symbols and strings pass the test, while an error mentions
// content alone.
bool is_content_like(const ScriptValue& v) {
  return v.is<NoneValue>() || v.is<Symbol>() || v.is<Str>() || v.is<Content>();
}
AcceptedInput describe_content() { return accepted_kind(ValueKind::Content); }

// A bare length or ratio passes too, though the description names only the relative kind.
bool is_relative_like(const ScriptValue& v) { return v.is<Length>() || v.is<Ratio>() || v.is<Relative>(); }
AcceptedInput describe_relative() { return accepted_kind(ValueKind::Relative); }

bool is_length_or_ratio(const ScriptValue& v) { return v.is<Length>() || v.is<Ratio>(); }
AcceptedInput describe_length_or_ratio() { return accepted_union({accepted_kind(ValueKind::Ratio), accepted_kind(ValueKind::Length)}); }
// The value is only looked at, not moved from, so it is still intact when the mismatch message
// needs its type.
CastResult<LengthOrRatio> cast_length_or_ratio(ScriptValue v) {
  if (auto l = v.get_if<Length>()) return LengthOrRatio(*l);
  if (auto r = v.get_if<Ratio>()) return LengthOrRatio(*r);
  return cast_mismatch_of(describe_length_or_ratio(), v);
}

bool is_datetime_or_none(const ScriptValue& v) { return v.is<Datetime>() || v.is<NoneValue>(); }
AcceptedInput describe_datetime_or_none() { return accepted_union({accepted_kind(ValueKind::Datetime), accepted_kind(ValueKind::None)}); }

// Gives none the shape of a cast, so that cast_auto_or_none can be built like the other auto
// variants.
CastResult<NoneValue> cast_none_only(ScriptValue v) {
  if (v.is<NoneValue>()) return NoneValue{};
  return cast_mismatch_of(describe_none(), v);
}

// The order of entries matters: the index of a name is converted straight to NumberType, so
// "old-style" at index 1 becomes NumberType(1). Reordering or inserting entries must go together
// with the enum. The docs text travels with the name into the accepted input.
constexpr NameChoice kNumberTypes[] = {
    {"lining", "Numbers that fit well with capital text (the OpenType `lnum`\nfont feature)."},
    {"old-style", "Numbers that fit well into a flow of upper- and lowercase text (the\nOpenType `onum` font feature)."},
};
// Indexes here become NumberWidth values, so the same tie to the enum's order holds.
constexpr NameChoice kNumberWidths[] = {
    {"proportional", "Numbers with glyph-specific widths (the OpenType `pnum` font feature)."},
    {"tabular", "Numbers of equal width (the OpenType `tnum` font feature)."},
};
// Positions become CitationForm values: "author" at index 3 is CitationForm(3).
constexpr NameChoice kCitationForms[] = {
    {"normal", "Display in the standard way for the active style."},
    {"prose", "Produces a citation that is suitable for inclusion in a sentence."},
    {"full", "Mimics a bibliography entry, with full information about the cited work."},
    {"author", "Shows only the cited work's author(s)."},
    {"year", "Shows only the cited work's year."},
};

// none is absent; one of the names gives its index; else the names and none.
CastResult<std::optional<std::size_t>> names_or_none(const ScriptValue& v,
                                                     std::span<const NameChoice> names) {
  if (v.is<NoneValue>()) return std::optional<std::size_t>();
  // The lookup compares names the same way as the test before it, so it must succeed and its
  // result can be dereferenced unchecked.
  if (is_one_of_names(v, names)) return std::optional(*cast_name_index(v, names));
  // A failure is worded here and not by the name lookup, so that none appears at the end of the
  // list.
  return cast_mismatch_of(join_accepted_inputs(names_input(names), describe_none()), v);
}

}  // namespace

// None is a successful cast to an empty optional, distinct from the error that any other kind
// gets.
CastResult<std::optional<Datetime>> cast_datetime_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Datetime>();
  if (auto d = v.get_if<Datetime>()) return std::optional(*d);
  return cast_mismatch_of(describe_datetime_or_none(), v);
}

CastResult<double> cast_float_or_int(ScriptValue v) {
  if (auto f = v.get_if<double>()) return *f;
  // Integers beyond 2^53 in size may be rounded, since a double cannot hold each of them exactly.
  if (auto i = v.get_if<std::int64_t>()) return double(*i);
  return cast_mismatch_of(describe_float(), v);
}

// A single integer becomes a list of one, and an array gives one number per item in order, so an
// empty array gives an empty list. The first item that is no integer or is out of range fails the
// whole cast with that item's own error.
CastResult<std::vector<std::uint32_t>> cast_int_or_array(ScriptValue v) {
  std::vector<std::uint32_t> out;
  if (v.is<std::int64_t>()) {
    auto n = cast_u32(v);
    if (!n) return std::unexpected(std::move(n.error()));
    out.push_back(*n);
    return out;
  }
  if (v.is<Array>()) {
    for (const ScriptValue& item : v.as<Array>()) {
      auto n = cast_u32(item);
      if (!n) return std::unexpected(std::move(n.error()));
      out.push_back(*n);
    }
    return out;
  }
  return std::unexpected(cast_mismatch_error(
      join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Int), AcceptedInput::of_kind(ValueKind::Array)), v));
}

CastResult<std::uint64_t> cast_u64(ScriptValue v) {
  auto i = cast_int(std::move(v));
  if (!i) return std::unexpected(i.error());
  // The sign is checked before the conversion, which would otherwise turn -1 into 2^64 - 1.
  if (*i < 0) return value_error("number must be at least zero");
  return std::uint64_t(*i);
}

CastResult<std::uint8_t> cast_u8(ScriptValue v) {
  auto i = cast_int(std::move(v));
  if (!i) return std::unexpected(i.error());
  if (*i < 0) return value_error("number must be at least zero");
  // Checked on the 64-bit value, before narrowing could wrap it: 255 passes, while 256 would
  // become 0.
  if (*i > 255) return value_error("number too large");
  return std::uint8_t(*i);
}

CastResult<std::uint64_t> cast_positive_int(ScriptValue v) {
  auto i = cast_int(std::move(v));
  if (!i) return std::unexpected(i.error());
  // Unlike cast_u64, zero is refused here as well.
  if (*i <= 0) return value_error("number must be positive");
  return std::uint64_t(*i);
}

// Only zero is refused; negative numbers pass with their sign.
CastResult<std::int64_t> cast_nonzero_int(ScriptValue v) {
  auto i = cast_int(std::move(v));
  if (!i) return std::unexpected(i.error());
  if (*i == 0) return value_error("number must not be zero");
  return *i;
}

CastResult<std::int32_t> cast_bounded_int(ScriptValue v) {
  auto i = cast_int(std::move(v));
  if (!i) return std::unexpected(i.error());
  // The limits themselves are allowed, so 2147483647 fits and 2147483648 does not. The comparison
  // runs in 64 bits, before the narrowing.
  if (*i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max())
    return value_error("number too large");
  return std::int32_t(*i);
}

CastResult<std::optional<std::int64_t>> cast_int_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<std::int64_t>();
  if (auto i = v.get_if<std::int64_t>()) return std::optional(*i);
  return cast_mismatch_of(join_accepted_inputs(describe_int(), describe_none()), v);
}

// Only integers go on to cast_u64, so there are two kinds of error: -1 is told that the number
// must be at least zero, while a string gets the mismatch that lists both the integer and none.
CastResult<std::optional<std::uint64_t>> cast_count_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<std::uint64_t>();
  if (v.is<std::int64_t>()) {
    auto r = cast_u64(std::move(v));
    if (!r) return std::unexpected(r.error());
    return std::optional(*r);
  }
  return cast_mismatch_of(join_accepted_inputs(describe_int(), describe_none()), v);
}

// Works like cast_count_or_none, except that 0 is an error too.
CastResult<std::optional<std::uint64_t>> cast_positive_int_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<std::uint64_t>();
  if (v.is<std::int64_t>()) {
    auto r = cast_positive_int(std::move(v));
    if (!r) return std::unexpected(r.error());
    return std::optional(*r);
  }
  return cast_mismatch_of(join_accepted_inputs(describe_int(), describe_none()), v);
}

// Symbols are converted to strings as well, although the mismatch message lists only the string
// kind and none.
CastResult<std::optional<Str>> cast_str_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Str>();
  if (v.is<Str>() || v.is<Symbol>()) {
    auto s = cast_str(v);
    if (!s) return std::unexpected(s.error());
    return std::optional(std::move(*s));
  }
  return cast_mismatch_of(join_accepted_inputs(accepted_kind(ValueKind::Str), describe_none()), v);
}

// A single choice is returned as a plain value, as accepted_union does for one part. Several
// choices form a flat union in table order, whose items a later join can splice in; no choices
// give an empty union.
AcceptedInput names_input(std::span<const NameChoice> choices) {
  if (choices.size() == 1) return AcceptedInput::of_value(str_value_from_text(choices[0].name), choices[0].docs);
  AcceptedInput out;
  out.kind = AcceptedInput::Kind::Union;
  for (const auto& c : choices) out.items.push_back(AcceptedInput::of_value(str_value_from_text(c.name), c.docs));
  return out;
}

// The match is exact and case-sensitive, and only strings qualify: a symbol is not converted
// first.
bool is_one_of_names(const ScriptValue& v, std::span<const NameChoice> choices) {
  auto s = v.get_if<Str>();
  if (!s) return false;
  for (const auto& c : choices)
    if (s->size() == c.name.size() && s->view() == c.name) return true;
  return false;
}

// Returns the position of the first equal name. On failure the message depends on the value: a
// string outside the table gets just the list of names, since its type is right, while another
// kind is also told what was found.
CastResult<std::size_t> cast_name_index(const ScriptValue& v, std::span<const NameChoice> choices) {
  if (auto s = v.get_if<Str>()) {
    for (std::size_t i = 0; i < choices.size(); ++i)
      if (s->size() == choices[i].name.size() && s->view() == choices[i].name) return i;
  }
  return cast_mismatch_of(names_input(choices), v);
}

// The spans refer to constant tables with static storage, so callers may keep them for the whole
// run.
std::span<const NameChoice> number_type_names() { return kNumberTypes; }
std::span<const NameChoice> number_width_names() { return kNumberWidths; }
std::span<const NameChoice> citation_form_names() { return kCitationForms; }

CastResult<NumberType> cast_number_type(ScriptValue v) {
  auto i = cast_name_index(v, kNumberTypes);
  if (!i) return std::unexpected(i.error());
  // Relies on the table's order matching the enumerators; "lining" gives NumberType(0).
  return NumberType(*i);
}
CastResult<NumberWidth> cast_number_width(ScriptValue v) {
  auto i = cast_name_index(v, kNumberWidths);
  if (!i) return std::unexpected(i.error());
  return NumberWidth(*i);
}

CastResult<AutoOrValue<std::int64_t>> cast_auto_or_int(ScriptValue v) {
  return cast_auto_or<cast_int, is_int, describe_int>(std::move(v));
}
CastResult<AutoOrValue<bool>> cast_auto_or_bool(ScriptValue v) {
  return cast_auto_or<cast_bool, is_bool, describe_bool>(std::move(v));
}
CastResult<AutoOrValue<std::uint64_t>> cast_auto_or_positive_int(ScriptValue v) {
  // The test looks at the type only, leaving the range to the cast, whose own message can say what
  // is wrong with 0.
  return cast_auto_or<cast_positive_int, is_int, describe_int>(std::move(v));
}
CastResult<AutoOrValue<std::uint64_t>> cast_auto_or_nonnegative_int(ScriptValue v) {
  return cast_auto_or<cast_u64, is_int, describe_int>(std::move(v));
}
CastResult<AutoOrValue<NumberType>> cast_auto_or_number_type(ScriptValue v) {
  // Here the test checks the name itself and not just the type, so a string outside the table does
  // not pass it.
  return cast_auto_or<cast_number_type, is_number_type, describe_number_type>(std::move(v));
}
CastResult<AutoOrValue<NumberWidth>> cast_auto_or_number_width(ScriptValue v) {
  return cast_auto_or<cast_number_width, is_number_width, describe_number_width>(std::move(v));
}
CastResult<AutoOrValue<NoneValue>> cast_auto_or_none(ScriptValue v) {
  return cast_auto_or<cast_none_only, is_none, describe_none>(std::move(v));
}
CastResult<AutoOrValue<Length>> cast_smart_length(ScriptValue v) {
  return cast_auto_or<cast_length, is_length, describe_length>(std::move(v));
}
CastResult<AutoOrValue<Content>> cast_auto_or_content(ScriptValue v) {
  return cast_auto_or<cast_content, is_content_like, describe_content>(std::move(v));
}
CastResult<AutoOrValue<Relative>> cast_smart_relative(ScriptValue v) {
  return cast_auto_or<cast_relative, is_relative_like, describe_relative>(std::move(v));
}
CastResult<AutoOrValue<LengthOrRatio>> cast_auto_length_or_ratio(ScriptValue v) {
  return cast_auto_or<cast_length_or_ratio, is_length_or_ratio, describe_length_or_ratio>(std::move(v));
}
// The result has three states: auto, an explicit none as an empty optional, and a datetime.
CastResult<AutoOrValue<std::optional<Datetime>>> cast_auto_datetime_or_none(ScriptValue v) {
  return cast_auto_or<cast_datetime_or_none, is_datetime_or_none, describe_datetime_or_none>(std::move(v));
}
CastResult<AutoOrValue<double>> cast_smart_float(ScriptValue v) {
  // An integer such as 2 passes the test and is converted to 2.0 by the cast.
  return cast_auto_or<cast_float_or_int, is_number, describe_float>(std::move(v));
}

// Two layers are unwrapped: the outer result says whether the cast worked, the optional inside
// whether a name was given. "prose" thus arrives as index 1 and becomes CitationForm(1), while
// none becomes an empty optional.
CastResult<std::optional<CitationForm>> cast_citation_form_or_none(ScriptValue v) {
  auto r = names_or_none(v, kCitationForms);
  if (!r) return std::unexpected(r.error());
  if (!*r) return std::optional<CitationForm>();
  return std::optional(CitationForm(**r));
}

// Functions, types and symbols must convert to a function, and a failure there is returned and
// does not fall back to the plain value. Any other kind is passed through as it is, so this cast
// itself produces no mismatch error.
CastResult<std::variant<Function, ScriptValue>> cast_function_or_value(ScriptValue v) {
  using R = std::variant<Function, ScriptValue>;
  if (v.is<Function>() || v.is<TypeRef>() || v.is<Symbol>()) {
    auto f = cast_function(std::move(v));
    if (!f) return std::unexpected(f.error());
    return R(std::move(*f));
  }
  return R(std::move(v));
}

// Strings and symbols give the bytes of their text, bytes are taken as they are, and an array is
// read as a list of integers. If an element cannot be collected, the collector's error is returned
// in place of the general mismatch below.
CastResult<Bytes> cast_bytes_convertible(ScriptValue v) {
  if (v.is<Str>() || v.is<Symbol>()) {
    auto s = cast_str(v);
    if (!s) return std::unexpected(s.error());
    return Bytes(s->str());
  }
  if (auto b = v.get_if<Bytes>()) return *b;
  if (auto a = v.get_if<Array>()) {
    auto bytes = collect_bytes_from_ints(*a);
    if (!bytes) return std::unexpected(bytes.error());
    return Bytes(std::move(*bytes));
  }
  return cast_mismatch_of(accepted_union({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Array), accepted_kind(ValueKind::Bytes)}), v);
}

CastResult<std::uint32_t> cast_u32(const ScriptValue& v) {
  if (!v.is<std::int64_t>()) return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Int), v));
  std::int64_t n = v.as<std::int64_t>();
  if (n < 0) return std::unexpected(HintedMessage{CowString("number must be at least zero"), {}});
  // The limit is widened to a signed 64-bit number so that both sides have the same type;
  // 4294967295 is the largest value accepted.
  if (n > std::int64_t(UINT32_MAX)) return std::unexpected(HintedMessage{CowString("number too large"), {}});
  return std::uint32_t(n);
}

}  // namespace setmark
