// The building blocks of casts to values with parts (sides, corners, per-cell settings)
// and of the field casts that store them: the per-side dictionary rule, the write-back
// form, the stored-value folds. Shared by the casts of foundations and the libraries above.
#pragma once
#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/sides.hpp"
#include "library/foundations/smart_property.hpp"
#include "library/foundations/value.hpp"

namespace setmark::part_casts {

using K = ValueKind;
inline AcceptedInput kind(K k) { return AcceptedInput::of_kind(k); }
inline AcceptedInput lib_type(LibraryType t) { return AcceptedInput::of_type(library_type_record(t)); }

template <class T>
std::unexpected<HintedMessage> fail(CastResult<T>& r) {
  return std::unexpected(std::move(r.error()));
}
inline std::unexpected<HintedMessage> mismatch(std::initializer_list<AcceptedInput> parts, const ScriptValue& v) {
  return std::unexpected(cast_mismatch_error(accepted_union(parts), v));
}

inline std::unexpected<HintedMessage> mismatch_of(const AcceptedInput& accepted, const ScriptValue& v) {
  return std::unexpected(cast_mismatch_error(accepted, v));
}

inline bool is_relative_kind(const ScriptValue& v) { return v.is<Length>() || v.is<Ratio>() || v.is<Relative>(); }

inline bool relative_eq(const Relative& a, const Relative& b) {
  return a.rel.v.v == b.rel.v.v && a.abs.abs.v == b.abs.abs.v && a.abs.em.v == b.abs.em.v;
}

template <class T, class Eq>
bool uniform(const std::array<std::optional<T>, 4>& p, Eq eq) {
  for (std::size_t i = 1; i < 4; ++i) {
    if (p[i].has_value() != p[0].has_value()) return false;
    if (p[0] && !eq(*p[0], *p[i])) return false;
  }
  return true;
}

// The dictionary's keys, for the unexpected-keys errors.
inline std::vector<std::string> keys_of(const Dictionary& d) {
  std::vector<std::string> out;
  for (const auto& e : d) out.emplace_back(e.key.view());
  return out;
}
inline bool has_any_key(const Dictionary& d, std::span<const std::string_view> keys) {
  for (auto k : keys)
    if (dict_contains_key(d, k)) return true;
  return false;
}

// Takes a key out and casts it; absent keys give nothing.
template <class T, class Cast>
CastResult<std::optional<T>> take_key(Dictionary& d, std::string_view key, Cast&& cast) {
  auto v = dict_remove(d, key);
  if (!v) return std::optional<T>();
  auto r = cast(std::move(*v));
  if (!r) return fail(r);
  return std::optional<T>(std::move(*r));
}

// Function-local, so casts work during static initialisation too.
inline const std::vector<std::string_view>& side_keys() {
  static const std::vector<std::string_view> keys = {"left", "top", "right", "bottom", "x", "y", "rest"};
  return keys;
}
inline const std::vector<std::string_view>& corner_keys() {
  static const std::vector<std::string_view> keys = {"top-left", "top-right", "bottom-right", "bottom-left", "left",
                                                     "top",      "right",     "bottom",       "rest"};
  return keys;
}

// The per-side dictionary rule over an entry cast.
template <class T, class Cast>
CastResult<Sides<T>> sides_from_value(ScriptValue v, Cast&& cast, bool (*direct)(const ScriptValue&),
                                      std::initializer_list<AcceptedInput> expected) {
  if (const Dictionary* dp = v.get_if<Dictionary>()) {
    if (dp->empty()) return Sides<T>{};
    if (has_any_key(*dp, side_keys())) {
      Dictionary d = std::move(v.as_mut<Dictionary>());
      std::optional<T> part[7];  // rest, x, y, left, top, right, bottom
      constexpr std::string_view order[] = {"rest", "x", "y", "left", "top", "right", "bottom"};
      for (std::size_t i = 0; i < 7; ++i) {
        auto r = take_key<T>(d, order[i], cast);
        if (!r) return fail(r);
        part[i] = std::move(*r);
      }
      auto& [rest, x, y, left, top, right, bottom] = part;
      if (!x) x = rest;
      if (!y) y = rest;
      if (!d.empty()) return std::unexpected(HintedMessage{Str(unexpected_keys_error(keys_of(d), &side_keys())), {}});
      return Sides<T>{left ? left : x, top ? top : y, right ? right : x, bottom ? bottom : y};
    }
  }
  if (direct(v)) {
    auto r = cast(std::move(v));
    if (!r) return fail(r);
    return Sides<T>{*r, *r, *r, *r};
  }
  if (const Dictionary* dp = v.get_if<Dictionary>())
    return std::unexpected(HintedMessage{Str(unexpected_keys_error(keys_of(*dp), nullptr)), {}});
  return mismatch(expected, v);
}

template <class T, class ToValue>
ScriptValue parts_to_value(const std::array<std::optional<T>, 4>& p, std::span<const std::string_view> names,
                           bool is_uniform, ToValue&& to_value) {
  if (is_uniform && p[0]) return to_value(*p[0]);
  Dictionary d;
  for (std::size_t i = 0; i < 4; ++i)
    if (p[i]) dict_insert(d, Str(names[i]), to_value(*p[i]));
  return ScriptValue(std::move(d));
}

inline constexpr std::string_view kSideNames[] = {"left", "top", "right", "bottom"};
inline constexpr std::string_view kCornerNames[] = {"top-left", "top-right", "bottom-right", "bottom-left"};

template <class T>
CastResult<ScriptValue> keep(CastResult<T> r, ScriptValue v) {
  if (!r) return fail(r);
  return v;
}

// A typed cast, then the stored form of its result.
template <auto Cast, auto Store>
CastResult<ScriptValue> store_with(ScriptValue v) {
  auto r = Cast(std::move(v));
  if (!r) return fail(r);
  return Store(*r);
}
// auto stays auto; a value takes its stored form.
template <auto Store, class T>
ScriptValue auto_or(const AutoOrValue<T>& a) {
  return a.is_auto() ? ScriptValue(AutoValue{}) : Store(*a.value);
}
// none stays none.
template <auto Store, class T>
ScriptValue none_or(const std::optional<T>& a) {
  return a ? Store(*a) : ScriptValue();
}
// Folds two stored values through their typed form; a value that does not read back
// (auto, none, another kind) keeps the inner value.
template <auto Read, auto Fold, auto Store>
ScriptValue fold_stored(ScriptValue inner, const ScriptValue& outer) {
  auto a = Read(inner);
  auto b = Read(outer);
  if (!a || !b) return inner;
  return Store(Fold(std::move(*a), *b));
}
// A name with its documentation, as an accepted value.
struct NamedDoc {
  std::string_view name, docs;
};

template <std::size_t N>
inline AcceptedInput names_input(const std::array<NamedDoc, N>& names) {
  AcceptedInput acc;
  acc.kind = AcceptedInput::Kind::Union;
  for (const NamedDoc& n : names) acc.items.push_back(AcceptedInput::of_value(ScriptValue(Str(n.name)), n.docs));
  return acc;
}

// The index of the str among the names, compared exactly.
template <std::size_t N>
inline std::optional<std::size_t> name_index(const ScriptValue& v, const std::array<NamedDoc, N>& names) {
  const Str* s = v.get_if<Str>();
  if (!s) return std::nullopt;
  for (std::size_t i = 0; i < N; ++i)
    if (s->view() == names[i].name) return i;
  return std::nullopt;
}

}  // namespace setmark::part_casts
