/*
 * Turns the script values given for document-model fields into the one shape each field stores, or
 * into an error that names what would have been accepted. The item casts fetch their element kind
 * through `need`, pass an existing item through and otherwise build one with `kind.make`. The
 * settings casts test the kind of the value first, then hand it to a shared cast and wrap the
 * result as a ScriptValue again. Failures travel up as a HintedMessage inside the CastResult, so
 * each step returns early and nothing half-built leaves a cast.
 */
#include "library/model/model_unpack.hpp"
#include "library/model/model_casts.hpp"

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/function.hpp"
#include "library/text/cast_settings.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/definition_catalogue.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/value_cast.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

AcceptedInput k(ValueKind kind) { return AcceptedInput::of_kind(kind); }

std::unexpected<HintedMessage> message(std::string_view text, std::string_view hint = {}) {
  HintedMessage m{Str(text), {}};
  if (!hint.empty()) m.hints.push_back(Str(hint));
  return std::unexpected(std::move(m));
}

std::unexpected<HintedMessage> mismatch(const AcceptedInput& accepted, const ScriptValue& v) {
  return std::unexpected(cast_mismatch_error(accepted, v));
}

// An item given as neither its (number or term, body) pair nor content.
std::unexpected<HintedMessage> array_or_content_mismatch(const ScriptValue& v) {
  return mismatch(accepted_union({k(ValueKind::Array), k(ValueKind::Content)}), v);
}

// The kind getters can yield null before the element tables are built. Running an item cast that
// early is a program error, not bad user input, so it ends in an invariant instead of a cast
// error.
const TableElementKind& need(const TableElementKind* kind) {
  invariant(kind != nullptr, "a model element is not available");
  return *kind;
}

// The content of an element of `kind` as is; other content-like values through `build`.
template <class Build>
CastResult<ScriptValue> item_or_new(const TableElementKind& kind, ScriptValue v, Build&& build) {
  // The early return keeps a finished item from being wrapped as the body of a second item. It
  // must come before the move into `cast_content_then` below, since `c` points into `v`.
  if (const Content* c = v.get_if<Content>(); c && kind.is(*c)) return v;
  return cast_content_then(
      std::move(v), [&](Content body) -> CastResult<ScriptValue> { return ScriptValue(build(std::move(body))); });
}

// Both entries of a two-entry array, else "array must contain exactly two entries".
CastResult<std::pair<ScriptValue, ScriptValue>> two_entries(Array a) {
  // An exact count: `(3,)` and `(3, [a], [b])` both fail here, before either entry is cast.
  if (a.size() != 2) return message("array must contain exactly two entries");
  return std::pair<ScriptValue, ScriptValue>(a[0], a[1]);
}

}  // namespace

CastResult<ScriptValue> cast_list_item(ScriptValue v) {
  const auto& kind = need(list_item_kind());
  return item_or_new(kind, std::move(v), [&](Content body) { return kind.make({{"body", ScriptValue(body)}}); });
}

// Accepts three forms: a finished enum item, a two-entry array, or plain content. For example `(3,
// [Text])` becomes an item with number 3 and body `[Text]`, while `[Text]` alone becomes an item
// with no number field set.
CastResult<ScriptValue> cast_enum_item(ScriptValue v) {
  const auto& kind = need(enum_item_kind());
  if (Array* a = v.is<Array>() ? &v.as_mut<Array>() : nullptr) {
    auto pair = two_entries(std::move(*a));
    if (!pair) return std::unexpected(std::move(pair.error()));
    // Used only as a check. The item stores the original `pair->first`, not the converted count,
    // so the value must still be intact when `kind.make` runs.
    auto number = cast_count_or_none(pair->first);
    if (!number) return std::unexpected(std::move(number.error()));
    auto body = cast_content(std::move(pair->second));
    if (!body) return std::unexpected(std::move(body.error()));
    return ScriptValue(kind.make({{"number", std::move(pair->first)}, {"body", ScriptValue(std::move(*body))}}));
  }
  // Tested here so that the error names both accepted forms, array and content; past this point
  // the value can only be content.
  if (!value_is_content_like(v)) return array_or_content_mismatch(v);
  return item_or_new(kind, std::move(v), [&](Content body) { return kind.make({{"body", ScriptValue(body)}}); });
}

// Unlike the list and enum casts, plain content cannot become a new item, because a term without a
// description has no meaning to fill in: content must already be a terms item. An array gives both
// parts, each cast to content in order, so a bad term is reported before a bad description.
CastResult<ScriptValue> cast_terms_item(ScriptValue v) {
  const auto& kind = need(terms_item_kind());
  if (Array* a = v.is<Array>() ? &v.as_mut<Array>() : nullptr) {
    auto pair = two_entries(std::move(*a));
    if (!pair) return std::unexpected(std::move(pair.error()));
    auto term = cast_content(std::move(pair->first));
    if (!term) return std::unexpected(std::move(term.error()));
    auto description = cast_content(std::move(pair->second));
    if (!description) return std::unexpected(std::move(description.error()));
    return ScriptValue(
        kind.make({{"term", ScriptValue(std::move(*term))}, {"description", ScriptValue(std::move(*description))}}));
  }
  if (!value_is_content_like(v)) return array_or_content_mismatch(v);
  auto c = cast_content(std::move(v));
  if (!c) return std::unexpected(std::move(c.error()));
  if (!kind.is(*c)) return message("expected term item or array");
  return ScriptValue(std::move(*c));
}

CastResult<ScriptValue> cast_footnote(ScriptValue v) {
  const auto& kind = need(footnote_kind());
  return item_or_new(kind, std::move(v), [&](Content body) { return kind.make({{"body", ScriptValue(body)}}); });
}

// Normalises both spellings to a dictionary with the keys `amount` and `all`, so readers handle
// one shape. A bare `2em` becomes `(amount: 2em, all: false)`; `(amount: 1em, all: true)` keeps
// both values; `(all: true)` alone fails because `amount` is required.
CastResult<ScriptValue> cast_first_line_indent_field(ScriptValue v) {
  Length amount;
  bool all = false;
  if (const Length* l = v.get_if<Length>()) {
    amount = *l;
  } else if (v.is<Dictionary>()) {
    // Works on a copy, as the known keys are taken out one by one and whatever remains is an
    // unknown key.
    Dictionary d = v.as<Dictionary>();
    auto a = dict_remove(d, "amount");
    if (!a) return message(dict_missing_key_error("amount"));
    if (!a->is<Length>()) return mismatch(k(ValueKind::Length), *a);
    amount = a->as<Length>();
    if (d.contains("all")) {
      auto b = dict_remove(d, "all");
      if (!b->is<bool>()) return mismatch(k(ValueKind::Bool), *b);
      all = b->as<bool>();
    }
    static const std::vector<std::string_view> valid = {"amount", "all"};
    // Has to follow both removals, otherwise the valid keys themselves would count as leftovers.
    if (auto left = dict_reject_leftover_keys(d, &valid); !left) return std::unexpected(std::move(left.error()));
  } else {
    return mismatch(accepted_union({k(ValueKind::Length), k(ValueKind::Dictionary)}), v);
  }
  Dictionary out;
  out.insert(Str("amount"), ScriptValue(amount));
  out.insert(Str("all"), ScriptValue(all));
  return ScriptValue(std::move(out));
}

// The result is a function, a non-empty array of contents, or a single content. A function is kept
// as it is, and a type is turned into a function before the content test is reached.
CastResult<ScriptValue> cast_list_marker_field(ScriptValue v) {
  if (v.is<Function>()) return v;
  if (Array* a = v.is<Array>() ? &v.as_mut<Array>() : nullptr) {
    // An empty array is refused, so code reading the field can rely on at least one marker.
    if (a->empty()) return message("array must contain at least one marker");
    // Any printable value is a marker, as it displays.
    Array out;
    out.reserve(a->size());
    for (const ScriptValue& item : *a) out.push_back(ScriptValue(display_value(item)));
    return ScriptValue(std::move(out));
  }
  if (v.is<TypeRef>()) {
    auto f = cast_function(std::move(v));
    if (!f) return std::unexpected(std::move(f.error()));
    return ScriptValue(std::move(*f));
  }
  if (!value_is_content_like(v))
    return mismatch(accepted_union({k(ValueKind::Content), k(ValueKind::Array), k(ValueKind::Function)}), v);
  auto c = cast_content(std::move(v));
  if (!c) return std::unexpected(std::move(c.error()));
  return ScriptValue(std::move(*c));
}

// A single string also ends up in an array, so the stored field has one shape for one or many
// strings.
CastResult<ScriptValue> cast_str_list_field(ScriptValue v) {
  auto list = cast_str_or_array(std::move(v));
  if (!list) return std::unexpected(std::move(list.error()));
  Array out;
  out.reserve(list->size());
  for (auto& s : *list) out.push_back(ScriptValue(std::move(s)));
  return ScriptValue(std::move(out));
}

// Stores an array in every successful case: one source becomes an array of length one. Each source
// goes through `cast_str_or_bytes`, and the first one that fails ends the whole cast, dropping the
// entries converted before it.
CastResult<ScriptValue> cast_bibliography_sources_field(ScriptValue v) {
  Array out;
  if (Array* a = v.is<Array>() ? &v.as_mut<Array>() : nullptr) {
    out.reserve(a->size());
    for (const ScriptValue& item : *a) {
      auto s = cast_str_or_bytes(item);
      if (!s) return std::unexpected(std::move(s.error()));
      out.push_back(std::visit([](auto& x) { return ScriptValue(std::move(x)); }, *s));
    }
    return ScriptValue(std::move(out));
  }
  // A symbol is let through although the error text does not list it; `cast_str_or_bytes` decides
  // what it becomes.
  if (!v.is<Str>() && !v.is<Symbol>() && !v.is<Bytes>()) return mismatch(bibliography_sources_input(), v);
  auto s = cast_str_or_bytes(std::move(v));
  if (!s) return std::unexpected(std::move(s.error()));
  out.push_back(std::visit([](auto& x) { return ScriptValue(std::move(x)); }, *s));
  return ScriptValue(std::move(out));
}

AcceptedInput link_destination_input() {
  return accepted_union({k(ValueKind::Str), k(ValueKind::Dictionary),
                         AcceptedInput::of_type(library_type_record(LibraryType::Location)), k(ValueKind::Label)});
}
AcceptedInput bibliography_sources_input() {
  return accepted_union({k(ValueKind::Str), k(ValueKind::Bytes), k(ValueKind::Array)});
}

// The destination is cast to a string, a label or a position, then turned back into a plain script
// value. A position has no value kind of its own here, so it is stored as a dictionary with
// `page`, `x` and `y`.
CastResult<ScriptValue> cast_link_destination_field(ScriptValue v) {
  if (!v.is<Str>() && !v.is<Symbol>() && !v.is<Dictionary>() && !v.is<Label>())
    return mismatch(link_destination_input(), v);
  auto dest = cast_destination(std::move(v));
  if (!dest) return std::unexpected(std::move(dest.error()));
  if (Str* url = std::get_if<Str>(&*dest)) return ScriptValue(std::move(*url));
  if (Label* label = std::get_if<Label>(&*dest)) return ScriptValue(*label);
  // Reached only after the string and label alternatives are ruled out; a further alternative in
  // the variant would make this `std::get` throw.
  const Position& p = std::get<Position>(*dest);
  Dictionary d;
  d.insert(Str("page"), ScriptValue(std::int64_t(p.page)));
  d.insert(Str("x"), ScriptValue(p.x));
  d.insert(Str("y"), ScriptValue(p.y));
  return ScriptValue(std::move(d));
}

// None and labels are stored untouched, which lets a reader tell a label from written content;
// everything else must cast to content.
CastResult<ScriptValue> cast_attribution_field(ScriptValue v) {
  if (v.is<NoneValue>() || v.is<Label>()) return v;
  if (!value_is_content_like(v))
    return mismatch(or_none(accepted_union({k(ValueKind::Content), k(ValueKind::Label)})), v);
  auto c = cast_content(std::move(v));
  if (!c) return std::unexpected(std::move(c.error()));
  return ScriptValue(std::move(*c));
}

CastResult<ScriptValue> cast_caption_or_none_field(ScriptValue v) {
  // None has to leave before `cast_caption`, which would treat the value as material for a caption
  // body.
  if (v.is<NoneValue>()) return v;
  if (!value_is_content_like(v)) return mismatch(or_none(k(ValueKind::Content)), v);
  auto c = cast_caption(std::move(v));
  if (!c) return std::unexpected(std::move(c.error()));
  return ScriptValue(std::move(*c));
}

// Auto, a kind name, or what denotes an element (a type or symbol through its function);
// the element is kept as its element function.
CastResult<ScriptValue> cast_figure_kind_field(ScriptValue v) {
  // A string is kept as a name and is not looked up as an element. Functions, types and symbols go
  // on to be resolved, and their result is stored as an element function, so equal elements given
  // in different ways end in the same form.
  if (v.is<AutoValue>() || v.is<Str>()) return v;
  if (!(v.is<Function>() || v.is<TypeRef>() || v.is<Symbol>()))
    return mismatch(or_auto(accepted_union({k(ValueKind::Function), k(ValueKind::Str)})), v);
  auto kind = cast_element_or_name(std::move(v));
  if (!kind) return std::unexpected(std::move(kind.error()));
  return ScriptValue(element_function(*kind->element));
}

}  // namespace setmark
