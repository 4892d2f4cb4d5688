#include "library/math/math_casts.hpp"

#include "library/foundations/part_casts.hpp"

namespace setmark {

using namespace part_casts;

CastResult<MatrixAugment> cast_augment(ScriptValue v) {
  if (const std::int64_t* i = v.get_if<std::int64_t>()) return MatrixAugment{{}, {*i}, std::nullopt};
  if (v.is<Dictionary>()) {
    Dictionary d = std::move(v.as_mut<Dictionary>());
    MatrixAugment out;
    auto offsets = [](ScriptValue x) { return cast_augment_offsets(x); };
    auto h = take_key<std::vector<std::int64_t>>(d, "hline", offsets);
    if (!h) return fail(h);
    if (*h) out.hline = std::move(**h);
    auto vl = take_key<std::vector<std::int64_t>>(d, "vline", offsets);
    if (!vl) return fail(vl);
    if (*vl) out.vline = std::move(**vl);
    auto s = take_key<AutoOrValue<Stroke>>(d, "stroke", [](ScriptValue x) -> CastResult<AutoOrValue<Stroke>> {
      if (x.is<AutoValue>()) return AutoOrValue<Stroke>::automatic();
      auto st = cast_stroke(std::move(x));
      if (!st) return fail(st);
      return AutoOrValue<Stroke>::of(std::move(*st));
    });
    if (!s) return fail(s);
    if (*s) out.stroke = (*s)->value;
    static const std::vector<std::string_view> valid = {"hline", "vline", "stroke"};
    auto rest = dict_reject_leftover_keys(d, &valid);
    if (!rest) return std::unexpected(std::move(rest.error()));
    return out;
  }
  return mismatch({kind(K::Int), kind(K::Dictionary)}, v);
}

ScriptValue augment_to_value(const MatrixAugment& a) {
  auto list = [](const std::vector<std::int64_t>& xs) {
    Array out;
    for (auto x : xs) out.push_back(ScriptValue(x));
    return ScriptValue(std::move(out));
  };
  Dictionary d;
  dict_insert(d, Str("hline"), list(a.hline));
  dict_insert(d, Str("vline"), list(a.vline));
  dict_insert(d, Str("stroke"), a.stroke ? stroke_to_value(*a.stroke) : ScriptValue(AutoValue{}));
  return ScriptValue(std::move(d));
}

CastResult<std::optional<MatrixAugment>> cast_augment_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<MatrixAugment>();
  if (!v.is<std::int64_t>() && !v.is<Dictionary>()) return mismatch({kind(K::Int), kind(K::Dictionary), kind(K::None)}, v);
  auto a = cast_augment(std::move(v));
  if (!a) return fail(a);
  return std::optional<MatrixAugment>(std::move(*a));
}

MatrixAugment fold_matrix_augment(MatrixAugment inner, const MatrixAugment& outer) {
  return fold_augment(std::move(inner), outer, [](Stroke a, const Stroke& b) { return fold_stroke(std::move(a), b); });
}

CastResult<ScriptValue> field_augment_or_none(ScriptValue v) {
  return store_with<&cast_augment_or_none, &none_or<&augment_to_value, MatrixAugment>>(std::move(v));
}

}  // namespace setmark
