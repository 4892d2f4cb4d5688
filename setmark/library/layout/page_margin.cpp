/*
 * Converts page margins between script values and four optional sides, and compares, folds, prints
 * and hashes them. A side has three states: unset, auto, or a relative length. cast_page_margin
 * reads auto, one length for all sides, or a dictionary; margin_into_value goes the other way, and
 * the debug text is built on it. When two_sided is true, the left slot holds the inside margin and
 * the right slot the outside one. The page binding is cast from and to a left or right alignment
 * here too.
 */
#include "library/layout/page_margin.hpp"

#include "library/foundations/dict.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/value_cast.hpp"

namespace setmark {

namespace {

// Indices into Margin::sides.
enum Side : std::size_t { kLeft = 0, kTop, kRight, kBottom };

// Unset, auto and a length all differ from one another. Lengths compare part by part with em
// unresolved, so unset does not equal 0pt.
bool side_eq(const MarginSide& a, const MarginSide& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->value.has_value() != b->value.has_value()) return false;
  if (!a->value) return true;
  const Relative &x = *a->value, &y = *b->value;
  return x.rel.v.v == y.rel.v.v && x.abs.abs.v == y.abs.abs.v && x.abs.em.v == y.abs.em.v;
}

ScriptValue side_value(const AutoOrValue<Relative>& s) {
  return s.value ? ScriptValue(*s.value) : ScriptValue::auto_();
}

// Removes `key` and casts it to auto or a relative length; absent keys give unset.
CastResult<MarginSide> take_margin_side(Dictionary& d, std::string_view key) {
  if (!dict_contains_key(d, key)) return MarginSide{};
  // Taking the key out lets margin_from_dict treat whatever remains at the end as unknown.
  auto v = dict_remove(d, key);
  auto side = cast_smart_relative(std::move(*v));
  if (!side) return std::unexpected(std::move(side.error()));
  return MarginSide{std::move(*side)};
}

// An explicit auto counts as set and ends the search; only an absent key falls through to the next
// option.
MarginSide first_set(std::initializer_list<const MarginSide*> options) {
  for (const MarginSide* o : options)
    if (o->has_value()) return *o;
  return std::nullopt;
}

// Specific keys win over general ones: {rest: 1cm, x: 2cm, left: 3cm} gives left 3cm, right 2cm,
// and top and bottom 1cm.
CastResult<Margin> margin_from_dict(Dictionary d) {
  static constexpr std::string_view kOrder[] = {"rest",    "x",      "y",    "top",  "bottom",
                                                "outside", "inside", "left", "right"};
  MarginSide got[9];
  // The first bad value in kOrder is reported, ahead of a key conflict or an unknown key.
  for (std::size_t i = 0; i < 9; ++i) {
    auto s = take_margin_side(d, kOrder[i]);
    if (!s) return std::unexpected(std::move(s.error()));
    got[i] = std::move(*s);
  }
  // These indices must follow kOrder.
  const MarginSide &rest = got[0], &x_key = got[1], &y_key = got[2], &top = got[3], &bottom = got[4],
                   &outside = got[5], &inside = got[6], &left = got[7], &right = got[8];
  MarginSide x = first_set({&x_key, &rest});
  MarginSide y = first_set({&y_key, &rest});
  bool inner_outer = inside.has_value() || outside.has_value();
  bool left_right = left.has_value() || right.has_value();
  // Inside shares a slot with left and outside with right, so a mix of the two pairs could not be
  // stored.
  if (inner_outer && left_right)
    return std::unexpected(
        HintedMessage{Str("`inside` and `outside` are mutually exclusive with `left` and `right`"), {}});
  static const std::vector<std::string_view> kValid = {"left",   "top",    "right", "bottom", "outside",
                                                        "inside", "x",      "y",     "rest"};
  if (auto r = dict_reject_leftover_keys(d, &kValid); !r) return std::unexpected(std::move(r.error()));
  Margin m;
  m.sides[kLeft] = first_set({&inside, &left, &x});
  m.sides[kTop] = first_set({&top, &y});
  m.sides[kRight] = first_set({&outside, &right, &x});
  m.sides[kBottom] = first_set({&bottom, &y});
  if (inner_outer)
    m.two_sided = true;
  else if (left_right)
    m.two_sided = false;
  return m;
}

}  // namespace

// Auto sides are set, so in fold_page_margin they replace the outer sides, which unset ones would
// not.
Margin Margin::automatic() {
  Margin m;
  for (auto& s : m.sides) s = AutoOrValue<Relative>::automatic();
  return m;
}

bool margin_eq(const Margin& a, const Margin& b) {
  for (std::size_t i = 0; i < 4; ++i)
    if (!side_eq(a.sides[i], b.sides[i])) return false;
  return a.two_sided == b.two_sided;
}

CastResult<Margin> cast_page_margin(ScriptValue v) {
  if (v.is<AutoValue>()) return Margin::automatic();
  if (v.is<Length>() || v.is<Ratio>() || v.is<Relative>()) {
    Margin m;
    // The type test above allows the unchecked dereference; `v` is not moved because it is read
    // four times.
    for (auto& s : m.sides) s = AutoOrValue<Relative>::of(*cast_relative(v));
    return m;
  }
  if (v.is<Dictionary>()) return margin_from_dict(std::move(v.as_mut<Dictionary>()));
  return std::unexpected(cast_mismatch_error(
      accepted_union({AcceptedInput::of_kind(ValueKind::Auto), AcceptedInput::of_kind(ValueKind::Relative),
                      AcceptedInput::of_kind(ValueKind::Dictionary)}),
      v));
}

ScriptValue margin_into_value(const Margin& m) {
  bool two_sided = m.two_sided.value_or(false);
  bool equal = side_eq(m.sides[0], m.sides[1]) && side_eq(m.sides[0], m.sides[2]) && side_eq(m.sides[0], m.sides[3]);
  // Equal sides still become a dictionary when two-sided, which keeps the inside and outside keys.
  // Four unset sides are equal as well but have no value to return, so they give an empty
  // dictionary.
  if (!two_sided && equal && m.sides[0]) return side_value(*m.sides[0]);
  Dictionary d;
  auto put = [&d](std::string_view key, const MarginSide& s) {
    if (s) dict_insert(d, Str(key), side_value(*s));
  };
  put("top", m.sides[kTop]);
  put("bottom", m.sides[kBottom]);
  put(two_sided ? "inside" : "left", m.sides[kLeft]);
  put(two_sided ? "outside" : "right", m.sides[kRight]);
  return ScriptValue(std::move(d));
}

Margin fold_page_margin(const Margin& inner, Margin outer) {
  for (std::size_t i = 0; i < 4; ++i)
    if (inner.sides[i]) outer.sides[i] = inner.sides[i];
  outer.two_sided = inner.two_sided;
  return outer;
}

CastResult<PageBinding> cast_left_or_right(const ScriptValue& v) {
  auto a = cast_alignment(v);
  if (!a) return std::unexpected(std::move(a.error()));
  // A vertical part is refused even beside a valid horizontal one, so left + top fails.
  if (!a->v && a->h == HAlign::Left) return PageBinding::Left;
  if (!a->v && a->h == HAlign::Right) return PageBinding::Right;
  return std::unexpected(HintedMessage{Str("must be `left` or `right`"), {}});
}

ScriptValue binding_to_value(PageBinding b) {
  return alignment_to_value(Alignment::horizontal(b == PageBinding::Left ? HAlign::Left : HAlign::Right));
}

void PropertyValueTraits<Margin>::debug(const Margin& m, std::string& out) {
  out += "Margin { sides: ";
  out += debug_format_script_value(margin_into_value(m));
  out += ", two_sided: ";
  out += m.two_sided ? (*m.two_sided ? "Some(true)" : "Some(false)") : "None";
  out += " }";
}

void PropertyValueTraits<Margin>::hash(const Margin& m, Hasher128& h) {
  for (const MarginSide& s : m.sides) {
    // The flags written before each optional part keep unset, auto and a zero length apart in the
    // hash.
    h.write_presence(s.has_value());
    if (!s) continue;
    h.write_u8(s->value ? 1 : 0);
    if (s->value) {
      h.write_f64(s->value->rel.v.v);
      h.write_f64(s->value->abs.abs.v);
      h.write_f64(s->value->abs.em.v);
    }
  }
  h.write_presence(m.two_sided.has_value());
  if (m.two_sided) h.write_u8(*m.two_sided ? 1 : 0);
}

}  // namespace setmark
