/*
 * Exposes the string operations to scripts as the type `str`. A routine takes its arguments out of
 * Arguments, closes the reading with SETMARK_DONE, calls one string operation and wraps the
 * outcome as a ScriptValue, or turns a failure into an error with a span. A NativeFunctionRecord
 * ties each routine to a script name, its documentation and a function that builds the parameter
 * list. The records in kStrMethods fill the type scope and answer lookups by name, while the
 * constructor's record is kept apart from them. install_str_bindings hands accessors for the scope
 * and the constructor to the `str` kind.
 */
#include "library/foundations/str_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

// A failed operation: its message (and hints) at the call.
template <class T>
RoutineResult at_call(Span span, std::expected<T, HintedMessage> r) {
  // The caller must have seen that r failed, since error() on an expected that holds a value is
  // undefined behaviour.
  return std::unexpected(hinted_message_to_error(span, std::move(r.error())));
}

Result<Str> take_self(Arguments& args) { return require_positional_str(args, "self"); }
// The side of `trim`: the alignments `start` and `end`.
CastResult<TrimSide> cast_trim_side(ScriptValue v) {
  const TypeRecord& alignment = library_type_record(LibraryType::Alignment);
  if (&value_kind_type_record(v) != &alignment)
    return std::unexpected(cast_mismatch_error(AcceptedInput::of_type(alignment), v));
  // The side is read from the alignment's repr text, so `trim` depends on that text staying as it
  // is. An alignment with any other text passes the type check above but ends in the last error.
  std::string text = repr_value(v);
  if (text == "start") return TrimSide::Start;
  if (text == "end") return TrimSide::End;
  return std::unexpected(HintedMessage{CowString("expected either `start` or `end`"), {}});
}

// ---------------------------------------------------------------- routines

RoutineResult s_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_value(args, "value"));
  SETMARK_TRY(base, take_named_spanned<cast_int>(args, "base"));
  SETMARK_DONE();
  std::optional<std::int64_t> b;
  Span base_span = args.span;
  // An omitted base stays an empty optional rather than becoming 10 here, so str_construct can
  // tell `str(x)` from `str(x, base: 10)`.
  if (base) {
    b = base->value;
    base_span = base->span;
  }
  auto r = str_construct(value, b);
  // For `str(255, base: 40)` the base is outside 2 to 36, so base_error is set and the message
  // lands on the base argument. A failure of the value is reported at the whole call.
  if (!r) return std::unexpected(hinted_message_to_error(r.error().base_error ? base_span : args.span,
                                                         std::move(r.error().message)));
  return ScriptValue(std::move(*r));
}
RoutineResult s_len(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  // size() counts bytes, not characters: U+00E9 takes two bytes in UTF-8, so a string of just that
  // character gives 2. The indices of `at` and `slice` use the same unit.
  return ScriptValue(std::int64_t(self.size()));
}
// The operation is a template argument, so each instantiation is a plain function with the routine
// signature, whose address a record can hold.
template <OpResult<Str> (*Op)(std::string_view)>
RoutineResult s_end_cluster(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  auto r = Op(self.view());
  if (!r) return at_call(args.span, std::move(r));
  return ScriptValue(std::move(*r));
}
RoutineResult s_at(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(index, require_positional<cast_int>(args, "index"));
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  // The default travels as an optional: if it is set, an index out of bounds yields it, and if
  // not, str_at returns an error that is placed at the call.
  auto r = str_at(self.view(), index, std::move(dflt));
  if (!r) return at_call(args.span, std::move(r));
  return std::move(*r);
}
RoutineResult s_slice(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(start, require_positional<cast_int>(args, "start"));
  SETMARK_TRY(end, take_positional_int_or_none(args));
  SETMARK_TRY(count, take_named_int(args, "count"));
  SETMARK_DONE();
  // end is an optional within an optional: the outer one is empty when the argument was omitted,
  // the inner one when it was `none`. Both collapse to nullopt, so `slice(2)` and `slice(2, none)`
  // reach str_slice as the same call.
  std::optional<std::int64_t> e = end ? *end : std::nullopt;
  auto r = str_slice(self.view(), start, e, count);
  if (!r) return at_call(args.span, std::move(r));
  return ScriptValue(std::move(*r));
}
// Counterpart of s_end_cluster for operations that report no failure: Op returns a plain Array, so
// there is no error to place.
template <Array (*Op)(std::string_view)>
RoutineResult s_array(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  return ScriptValue(Op(self.view()));
}
RoutineResult s_rev(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  return ScriptValue(str_rev(self.view()));
}
RoutineResult s_to_unicode(EngineContext&, const CallContext&, Arguments& args) {
  // There is no `self` here. In `"a".to-unicode()` the string fills the first positional slot,
  // which is `character`, so the same routine also works as `str.to-unicode` passed to `map`.
  SETMARK_TRY(c, require_positional_char(args, "character"));
  SETMARK_DONE();
  return ScriptValue(std::int64_t(c));
}
RoutineResult s_from_unicode(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_nonnegative_int_bounded(args, "value"));
  SETMARK_DONE();
  auto r = str_from_unicode(std::int64_t(value));
  if (!r) return at_call(args.span, std::move(r));
  return ScriptValue(std::move(*r));
}
// Serves the operations that take a string and a pattern and report no failure. Out varies with
// Op: bool for `contains`, ScriptValue for `find`, where `none` means no match, and Array for
// `matches`.
template <class Out, Out (*Op)(std::string_view, const TextPattern&)>
RoutineResult s_pattern(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(pattern, require_positional_str_or_regex(args, "pattern"));
  SETMARK_DONE();
  return ScriptValue(Op(self.view(), pattern));
}
// Accepts a function, a string or a symbol. cast_str turns the symbol into text, so s_replace has
// just two cases to handle.
CastResult<std::variant<Str, Function>> cast_replacement(ScriptValue v) {
  if (v.is<Function>()) return std::variant<Str, Function>(std::move(v.as_mut<Function>()));
  if (v.is<Str>() || v.is<Symbol>()) {
    auto s = cast_str(v);
    if (!s) return std::unexpected(std::move(s.error()));
    return std::variant<Str, Function>(std::move(*s));
  }
  return std::unexpected(cast_mismatch_error(
      accepted_union({AcceptedInput::of_kind(ValueKind::Str), AcceptedInput::of_kind(ValueKind::Function)}), v));
}
RoutineResult s_replace(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(pattern, require_positional_str_or_regex(args, "pattern"));
  SETMARK_TRY(with, require_positional_spanned<cast_replacement>(args, "replacement"));
  SETMARK_TRY(count, take_named_nonnegative_int(args, "count"));
  SETMARK_DONE();
  Replacement replacement;
  if (auto* s = std::get_if<Str>(&with.value)) {
    replacement = *s;
  } else {
    Function f = std::get<Function>(with.value);
    // The closure owns a copy of f but holds engine and ctx by reference, so neither it nor a copy
    // of it may outlive this call of s_replace.
    replacement = ReplaceFunction([f, &engine, &ctx](ScriptValue match) {
      // Each match gets fresh Arguments with the match value as the single, unnamed argument. The
      // spans are those of f, so whatever is reported against them points at the function.
      Arguments call;
      call.span = f.span;
      call.items.push_back(Argument{std::nullopt, std::move(match), f.span, f.span});
      return call_function(f, engine, ctx, std::move(call));
    });
  }
  // A replacement function can fail while it runs, so the error of str_replace is passed on as it
  // is and does not go through at_call.
  SETMARK_TRY(out, str_replace(self.view(), pattern, replacement, count, with.span));
  return ScriptValue(std::move(out));
}
RoutineResult s_trim(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(pattern, take_positional_str_regex_or_none(args));
  SETMARK_TRY(at, take_named<cast_trim_side>(args, "at"));
  SETMARK_TRY(repeat, take_named_bool(args, "repeat"));
  SETMARK_DONE();
  std::optional<TextPattern> p = pattern ? *pattern : std::nullopt;
  // These fallbacks must agree with what ps_trim tells the user. Repeating matters when matches
  // adjoin: trimming "a" from the start of "aab" gives "b", but with `repeat: false` it gives
  // "ab".
  return ScriptValue(str_trim(self.view(), p, at.value_or(TrimSide::Both), repeat.value_or(true)));
}
RoutineResult s_split(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(pattern, take_positional_str_regex_or_none(args));
  SETMARK_DONE();
  // A missing pattern and an empty one are different requests: `split()` cuts at white space,
  // whereas `split("")` keeps its pattern and cuts around every code point, so "ab" gives four
  // parts, the first and last of them empty.
  std::optional<TextPattern> p = pattern ? *pattern : std::nullopt;
  return ScriptValue(str_split(self.view(), p));
}

// ---------------------------------------------------------------- parameters

AcceptedInput pattern_input() { return join_accepted_inputs(accepted_kind(ValueKind::Str), AcceptedInput::of_type(regex_type_record())); }
// Describes the default in the parameter list. s_construct does not read it and hands an omitted
// base on as nullopt, so a change here alone would not alter the conversion.
ScriptValue default_base() { return ScriptValue(std::int64_t(10)); }

// The records store the addresses of these functions, not finished lists. A list describes a
// routine but the routine spells out its own takes, so names, order and defaults have to be kept
// in step by hand.
ParameterList ps_construct() {
  return {param_positional(input_description_label_version_str(), "value", "The value that should be converted to a string."),
          param_named(accepted_kind(ValueKind::Int), "base", "The base (radix) to display integers in, between 2 and 36.", &default_base)};
}
ParameterList ps_self() { return {param_self(ValueKind::Str)}; }
ParameterList ps_at() {
  return {param_self(ValueKind::Str), param_positional(accepted_kind(ValueKind::Int), "index", "The byte index. If negative, indexes from the back."),
          param_named(AcceptedInput::any(), "default", "A default value to return if the index is out of bounds.")};
}
// `end` defaults to `none`, matching s_slice, where omitting it and passing `none` are the same.
// `count` has no default, and its absence reaches str_slice as an empty optional.
ParameterList ps_slice() {
  return {param_self(ValueKind::Str), param_positional(accepted_kind(ValueKind::Int), "start", "The start byte index (inclusive). If negative, indexes from the\nback."),
          param_optional(or_none(accepted_kind(ValueKind::Int)), "end", "The end byte index (exclusive). If omitted, the whole slice until\nthe end of the string is extracted. If negative, indexes from the\nback.", &default_none),
          param_named(accepted_kind(ValueKind::Int), "count", "The number of bytes to extract. This is equivalent to passing\n`start + count` as the `end` position. Mutually exclusive with `end`.")};
}
ParameterList ps_to_unicode() {
  return {param_positional(accepted_kind(ValueKind::Str), "character", "The character that should be converted.")};
}
ParameterList ps_from_unicode() {
  return {param_positional(accepted_kind(ValueKind::Int), "value", "The code point that should be converted.")};
}
ParameterList ps_pattern() {
  return {param_self(ValueKind::Str), param_positional(pattern_input(), "pattern", "The pattern to search for.")};
}
ParameterList ps_starts_with() {
  return {param_self(ValueKind::Str), param_positional(pattern_input(), "pattern", "The pattern the string might start with.")};
}
ParameterList ps_ends_with() {
  return {param_self(ValueKind::Str), param_positional(pattern_input(), "pattern", "The pattern the string might end with.")};
}
ParameterList ps_replace() {
  return {param_self(ValueKind::Str), param_positional(pattern_input(), "pattern", "The pattern to search for."),
          param_positional(join_accepted_inputs(accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Function)), "replacement",
                           "The string to replace the matches with or a function that gets a\ndictionary for each match and can return individual replacement\nstrings."),
          param_named(accepted_kind(ValueKind::Int), "count", "If given, only the first `count` matches of the pattern are placed.")};
}
// `at` is listed as accepting any value; the restriction to `start` and `end` is applied by
// cast_trim_side when the routine runs.
ParameterList ps_trim() {
  return {param_self(ValueKind::Str),
          param_optional(or_none(pattern_input()), "pattern", "The pattern to search for. If `{none}`, trims white spaces.", &default_none),
          param_named(AcceptedInput::any(), "at", "Can be `{start}` or `{end}` to only trim the start or end of the\nstring. If omitted, both sides are trimmed."),
          param_named(accepted_kind(ValueKind::Bool), "repeat", "Whether to repeatedly removes matches of the pattern or just once.\nDefaults to `{true}`.", &default_true)};
}
ParameterList ps_split() {
  return {param_self(ValueKind::Str),
          param_optional(or_none(pattern_input()), "pattern", "The pattern to split at. Defaults to whitespace.", &default_none)};
}

// Not listed in kStrMethods, so the constructor does not become an entry of its own type scope; it
// is reached through str_constructor_record or under the name "str".
const NativeFunctionRecord kStrConstruct = native_record(&s_construct, "str", "Construct",
    "Converts a value to a string.\n\n"
    "Integers are written in base 10 unless `base` asks for another base.\n"
    "Floats are written in base 10, never with an exponent. Negative numbers\n"
    "carry the minus sign U+2212 rather than a hyphen. A label gives its name,\n"
    "and bytes are read as UTF-8.\n\n"
    "To go between characters and their code points, use `to-unicode` and\n"
    "`from-unicode`.\n\n"
    "```example\n"
    "#str(12) \\\n"
    "#str(255, base: 16) \\\n"
    "#str(-0.5) \\\n"
    "#str(<part-one>)\n"
    "```",
    &ps_construct);
const NativeFunctionRecord kStrLen = native_record(&s_len, "len", "Length", "The length of the string in UTF-8 encoded bytes.", &ps_self);
const NativeFunctionRecord kStrFirst = native_record(&s_end_cluster<&str_first>, "first", "First", "Extracts the first grapheme cluster of the string.\nAn empty string gives an error.", &ps_self);
const NativeFunctionRecord kStrLast = native_record(&s_end_cluster<&str_last>, "last", "Last", "Extracts the last grapheme cluster of the string.\nAn empty string gives an error.", &ps_self);
const NativeFunctionRecord kStrAt = native_record(&s_at, "at", "At", "Extracts the first grapheme cluster after the specified index.\nPast the end it gives the `default`, or fails when none was given.", &ps_at);
const NativeFunctionRecord kStrSlice = native_record(&s_slice, "slice", "Slice", "Extracts a substring of the string.\nA start or end index out of bounds gives an error.", &ps_slice);
const NativeFunctionRecord kStrClusters = native_record(&s_array<&str_clusters>, "clusters", "Clusters", "Returns the grapheme clusters of the string as an array of substrings.", &ps_self);
const NativeFunctionRecord kStrCodepoints = native_record(&s_array<&str_codepoints>, "codepoints", "Codepoints", "Returns the Unicode codepoints of the string as an array of substrings.", &ps_self);
const NativeFunctionRecord kStrToUnicode = native_record(&s_to_unicode, "to-unicode", "To Unicode", "Converts a character into its corresponding code point.\n\n```example\n#\"a\".to-unicode() \\\n#(\"a\\u{0300}\"\n   .codepoints()\n   .map(str.to-unicode))\n```", &ps_to_unicode);
const NativeFunctionRecord kStrFromUnicode = native_record(&s_from_unicode, "from-unicode", "From Unicode", "Converts a unicode code point into its corresponding string.\n\n```example\n#str.from-unicode(97)\n```", &ps_from_unicode);
const NativeFunctionRecord kStrContains = native_record(&(s_pattern<bool, &str_contains>), "contains", "Contains", "Whether the string contains the specified pattern.\n\nThe `in` operator asks the same: `{\"ell\" in \"hello\"}` is\n`{\"hello\".contains(\"ell\")}`.", &ps_pattern);
const NativeFunctionRecord kStrStartsWith = native_record(&(s_pattern<bool, &str_starts_with>), "starts-with", "Starts With", "Whether the string starts with the specified pattern.", &ps_starts_with);
const NativeFunctionRecord kStrEndsWith = native_record(&(s_pattern<bool, &str_ends_with>), "ends-with", "Ends With", "Whether the string ends with the specified pattern.", &ps_ends_with);
const NativeFunctionRecord kStrFind = native_record(&(s_pattern<ScriptValue, &str_find>), "find", "Find", "Searches for the specified pattern in the string and returns the first match as a string or `none` if there is no match.", &ps_pattern);
const NativeFunctionRecord kStrPosition = native_record(&(s_pattern<ScriptValue, &str_position>), "position", "Position", "Searches for the specified pattern in the string and returns the index of the first match as an integer or `none` if there is no match.", &ps_pattern);
const NativeFunctionRecord kStrMatch = native_record(&(s_pattern<ScriptValue, &str_match>), "match", "Match", "Searches for the specified pattern in the string and returns a dictionary with details about the first match or `none` if there is no match.\n\n"
    "The dictionary holds `start` and `end`, the byte offsets of the match,\n"
    "`text`, the matched text, and `captures`: one string per capturing group\n"
    "that took part, in order (the whole match is not among them). `captures`\n"
    "is empty unless the pattern is a regex with groups.", &ps_pattern);
const NativeFunctionRecord kStrMatches = native_record(&(s_pattern<Array, &str_matches>), "matches", "Matches", "Searches for the specified pattern in the string and returns an array of dictionaries with details about all matches.", &ps_pattern);
const NativeFunctionRecord kStrReplace = native_record(&s_replace, "replace", "Replace", "Replace at most `count` occurrences of the given pattern with a replacement string or function (beginning from the start).", &ps_replace);
const NativeFunctionRecord kStrTrim = native_record(&s_trim, "trim", "Trim", "Removes matches of a pattern from one or both sides of the string, once or repeatedly and returns the resulting string.", &ps_trim);
const NativeFunctionRecord kStrSplit = native_record(&s_split, "split", "Split", "Splits a string at matches of a specified pattern and returns an array\nof the resulting parts.\n\n"
    "The empty string as the pattern splits between every two code points and\n"
    "also before the first and after the last, so the parts begin and end with\n"
    "an empty string.", &ps_split);
const NativeFunctionRecord kStrRev = native_record(&s_rev, "rev", "Reverse", "Reverse the string.", &ps_self);

// Single source for the type scope and for lookup by name: a new record has to be listed here to
// show up in either. build_scope defines the methods in this order.
const NativeFunctionRecord* const kStrMethods[] = {
    &kStrLen, &kStrFirst, &kStrLast, &kStrAt, &kStrSlice, &kStrClusters, &kStrCodepoints, &kStrToUnicode,
    &kStrFromUnicode, &kStrContains, &kStrStartsWith, &kStrEndsWith, &kStrFind, &kStrPosition, &kStrMatch,
    &kStrMatches, &kStrReplace, &kStrTrim, &kStrSplit, &kStrRev,
};

Scope build_scope() {
  Scope s = library_scope_new();
  for (const auto* r : kStrMethods) scope_define_native_function(s, *r);
  return s;
}

}  // namespace

const Scope& define_str_type_scope() { return *scope_once<&build_scope>(); }
const NativeFunctionRecord& str_constructor_record() { return kStrConstruct; }
// The constructor is tested first because it is absent from kStrMethods. Other names are compared
// exactly, hyphens included, and an unknown name gives null, which the caller has to check.
const NativeFunctionRecord* str_method_record(std::string_view name) {
  if (name == "str") return &kStrConstruct;
  for (const auto* r : kStrMethods)
    if (r->name == name) return r;
  return nullptr;
}

void install_str_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Accessor functions are registered instead of the scope itself, so installing does not have
    // to build the scope.
    set_kind_type_parts(ValueKind::Str, KindTypeParts{[] { return &define_str_type_scope(); },
                                                      [] { return &str_constructor_record(); }});
  });
}

}  // namespace setmark
