/*
 * Converts script values to four-part relative lengths and back, and folds two stored values into
 * one. The field functions check a value and return the form an element keeps, mostly by casting
 * to parts and converting back. Folding reads that stored form with the same casts, so whatever
 * the to-value functions write must remain readable by cast_rel_sides and cast_rel_corners.
 */
#include "library/foundations/sides.hpp"

#include "library/foundations/part_casts.hpp"
#include "library/foundations/style_fold.hpp"

namespace setmark {

namespace {

ScriptValue rel_to_value(const Relative& r) { return ScriptValue(r); }
CastResult<Relative> relative_cast(ScriptValue v) { return cast_relative(v); }
bool is_sides_of_relative(const ScriptValue& v) { return part_casts::is_relative_kind(v) || v.is<Dictionary>(); }
AcceptedInput describe_sides_of_relative() { return accepted_union({accepted_kind(ValueKind::Relative), accepted_kind(ValueKind::Dictionary)}); }
CastResult<Sides<Relative>> read_rel_sides(const ScriptValue& v) { return cast_rel_sides(v); }
CastResult<Corners<Relative>> read_rel_corners(const ScriptValue& v) { return cast_rel_corners(v); }
// Serves corners as well as sides, since both names are aliases of the same array type.
Sides<Relative> fold_rel_parts(Sides<Relative> inner, const Sides<Relative>& outer) { return fold_parts(inner, outer); }

}  // namespace

CastResult<Sides<Relative>> cast_rel_sides(ScriptValue v) {
  return part_casts::sides_from_value<Relative>(std::move(v), &relative_cast, &part_casts::is_relative_kind,
                                                {accepted_kind(ValueKind::Relative), accepted_kind(ValueKind::Dictionary)});
}

CastResult<Corners<Relative>> cast_rel_corners(ScriptValue v) {
  if (const Dictionary* dp = v.get_if<Dictionary>()) {
    // An empty dictionary is valid and leaves all four corners unset. It has to be caught here,
    // because it contains no known key and would otherwise end in the error for unexpected keys.
    if (dp->empty()) return Corners<Relative>{};
    if (part_casts::has_any_key(*dp, part_casts::corner_keys())) {
      // The dictionary is moved out of v, so dp must not be used from here on. Keys are removed
      // from d as they are read, which is what makes the leftover check below work.
      Dictionary d = std::move(v.as_mut<Dictionary>());
      std::optional<Relative> side[5];  // rest, left, top, right, bottom
      constexpr std::string_view side_order[] = {"rest", "left", "top", "right", "bottom"};
      for (std::size_t i = 0; i < 5; ++i) {
        auto r = part_casts::take_key<Relative>(d, side_order[i], &relative_cast);
        if (!r) return part_casts::fail(r);
        side[i] = *r;
        // The rest entry is read first, at index 0, so that it can fill each side not given.
        if (i > 0 && !side[i]) side[i] = side[0];
      }
      auto& [rest, left, top, right, bottom] = side;
      // For each corner in kCornerNames order, the sides to try when the corner itself is not
      // given, top or bottom before left or right. With top 1 and rest 2, both top corners become
      // 1 and both bottom ones 2. Since rest has already filled missing sides, the second choice
      // matters only when there is no rest.
      const std::optional<Relative>* fallback[4][2] = {{&top, &left}, {&top, &right}, {&bottom, &right}, {&bottom, &left}};
      Corners<Relative> out;
      for (std::size_t i = 0; i < 4; ++i) {
        auto r = part_casts::take_key<Relative>(d, part_casts::kCornerNames[i], &relative_cast);
        if (!r) return part_casts::fail(r);
        out[i] = *r ? *r : *fallback[i][0] ? *fallback[i][0] : *fallback[i][1];
      }
      // Anything still in d was not a known key, and the error lists those keys.
      if (!d.empty()) return std::unexpected(HintedMessage{Str(unexpected_keys_error(part_casts::keys_of(d), &part_casts::corner_keys())), {}});
      return out;
    }
  }
  if (part_casts::is_relative_kind(v)) {
    // Dereferenced without a check, relying on is_relative_kind accepting only values that
    // cast_relative can convert.
    Relative r = *cast_relative(v);
    return Corners<Relative>{r, r, r, r};
  }
  // Reached by a non-empty dictionary that has none of the corner keys. It gets an error about its
  // keys instead of a general type mismatch.
  if (const Dictionary* dp = v.get_if<Dictionary>())
    return std::unexpected(HintedMessage{Str(unexpected_keys_error(part_casts::keys_of(*dp), nullptr)), {}});
  return part_casts::mismatch({accepted_kind(ValueKind::Relative), accepted_kind(ValueKind::Dictionary)}, v);
}

ScriptValue sides_rel_to_value(const Sides<Relative>& s) {
  return part_casts::parts_to_value(s, part_casts::kSideNames, part_casts::uniform(s, part_casts::relative_eq), &rel_to_value);
}
ScriptValue corners_rel_to_value(const Corners<Relative>& c) {
  return part_casts::parts_to_value(c, part_casts::kCornerNames, part_casts::uniform(c, part_casts::relative_eq), &rel_to_value);
}

CastResult<AutoOrValue<Sides<Relative>>> cast_auto_or_sides_of_relative(ScriptValue v) {
  return cast_auto_or<&cast_rel_sides, &is_sides_of_relative, &describe_sides_of_relative>(std::move(v));
}

ScriptValue fold_rel_sides_value(ScriptValue inner, ScriptValue outer) {
  return part_casts::fold_stored<&read_rel_sides, &fold_rel_parts, &sides_rel_to_value>(std::move(inner), outer);
}
ScriptValue fold_rel_corners_value(ScriptValue inner, ScriptValue outer) {
  return part_casts::fold_stored<&read_rel_corners, &fold_rel_parts, &corners_rel_to_value>(std::move(inner), outer);
}

CastResult<ScriptValue> field_relative(ScriptValue v) { return part_casts::keep(cast_relative(v), v); }

CastResult<ScriptValue> field_auto_relative(ScriptValue v) {
  // The value is returned as it came, without conversion to Relative.
  if (v.is<AutoValue>() || part_casts::is_relative_kind(v)) return v;
  return part_casts::mismatch({accepted_kind(ValueKind::Relative), accepted_kind(ValueKind::Auto)}, v);
}

CastResult<ScriptValue> field_rel_sides(ScriptValue v) {
  return part_casts::store_with<&cast_rel_sides, &sides_rel_to_value>(std::move(v));
}
CastResult<ScriptValue> field_auto_rel_sides(ScriptValue v) {
  return part_casts::store_with<&cast_auto_or_sides_of_relative, &part_casts::auto_or<&sides_rel_to_value, Sides<Relative>>>(std::move(v));
}
// The round trip evens out different spellings: a dictionary with only rest fills all four corners
// equally and is stored as one length, like a plain length.
CastResult<ScriptValue> field_rel_corners(ScriptValue v) {
  return part_casts::store_with<&cast_rel_corners, &corners_rel_to_value>(std::move(v));
}

}  // namespace setmark
