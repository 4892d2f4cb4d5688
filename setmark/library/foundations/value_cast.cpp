/*
 * Turns dynamic values into the typed forms that parameters need, such as track sizes, points,
 * page positions, link destinations and data sources. A cast takes its value by value, tests the
 * kind and then either reads the payload or hands it to a narrower cast. Array forms run a
 * single-item cast over the items through each_item. Errors of inner casts are passed on
 * unchanged, while a kind that fits nowhere gives a mismatch error listing the accepted inputs.
 */
#include "library/foundations/value_cast.hpp"

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/function.hpp"

namespace setmark {

namespace {

// Casts every item of an array in order; the first failure ends it.
template <class T, class F>
CastResult<std::vector<T>> each_item(Array items, F&& cast) {
  std::vector<T> out;
  out.reserve(items.size());
  // Only a sole owner may have its items moved out. A shared array is read item by item instead,
  // as changing it in place would first copy all of it. The answer is taken once, before the loop
  // starts to empty the items.
  bool unique = items.is_unique();
  for (std::size_t i = 0; i < items.size(); ++i) {
    ScriptValue v = unique ? std::move(items.at_mut(i)) : items[i];
    auto r = cast(std::move(v));
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace

CastResult<Relative> cast_relative(ScriptValue value) {
  if (auto l = value.get_if<Length>()) return Relative{Ratio{0.0}, *l};
  if (auto r = value.get_if<Ratio>()) return Relative{*r, Length{}};
  if (auto r = value.get_if<Relative>()) return *r;
  return cast_mismatch({accepted_kind(ValueKind::Relative)}, value);
}

CastResult<TrackSize> cast_sizing(ScriptValue value) {
  // A default-made TrackSize is the auto track; the integer form of cast_track_sizes relies on
  // this too.
  if (value.is<AutoValue>()) return TrackSize{};
  // These are exactly the kinds cast_relative accepts, so its result can be dereferenced without a
  // test. A kind added here must be added there as well.
  if (value.is<Length>() || value.is<Ratio>() || value.is<Relative>())
    return TrackSize{TrackSize::Kind::Relative, *cast_relative(std::move(value)), 0};
  if (auto f = value.get_if<Fraction>()) return TrackSize{TrackSize::Kind::Fraction, {}, f->v.v};
  return cast_mismatch({accepted_kind(ValueKind::Auto), accepted_kind(ValueKind::Relative), accepted_kind(ValueKind::Fraction)}, value);
}

CastResult<std::vector<TrackSize>> cast_track_sizes(ScriptValue value) {
  switch (value.kind()) {
    case ValueKind::Auto: case ValueKind::Length: case ValueKind::Ratio: case ValueKind::Relative:
    case ValueKind::Fraction: {
      // A single size becomes a list of one track.
      auto t = cast_sizing(std::move(value));
      if (!t) return std::unexpected(std::move(t.error()));
      return std::vector<TrackSize>{*t};
    }
    // Items go through cast_sizing, so an integer or a nested array inside the array is a
    // mismatch. An empty array gives an empty list.
    case ValueKind::Array: return each_item<TrackSize>(std::move(value.as_mut<Array>()), cast_sizing);
    case ValueKind::Int: {
      auto n = cast_positive_int(std::move(value));
      if (!n) return std::unexpected(std::move(n.error()));
      // Tested before the vector is made, so a huge count fails with a message instead of a huge
      // allocation. 65536 itself still passes.
      if (*n > (std::uint64_t(1) << 16)) return value_error("too many tracks (at most 65536)");
      // A count stands for that many auto tracks: 3 gives three default-made sizes.
      return std::vector<TrackSize>(std::size_t(*n));
    }
    default:
      return cast_mismatch({accepted_kind(ValueKind::Auto), accepted_kind(ValueKind::Relative), accepted_kind(ValueKind::Fraction),
                       accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Array)},
                      value);
  }
}

CastResult<Point> cast_point(ScriptValue value) {
  const Array* a = value.get_if<Array>();
  if (!a) return cast_mismatch({accepted_kind(ValueKind::Array)}, value);
  // The exact length must be known before the items are indexed below; arrays with one or three
  // entries are refused alike.
  if (a->size() != 2) return value_error("point array must contain exactly two entries");
  auto x = cast_relative((*a)[0]);
  if (!x) return std::unexpected(std::move(x.error()));
  auto y = cast_relative((*a)[1]);
  if (!y) return std::unexpected(std::move(y.error()));
  return Point{*x, *y};
}

CastResult<Position> cast_position(ScriptValue value) {
  if (!value.is<Dictionary>()) return cast_mismatch({accepted_kind(ValueKind::Dictionary)}, value);
  // The dictionary is taken out of the value because the steps below remove each key as they read
  // it.
  Dictionary d = std::move(value.as_mut<Dictionary>());
  Position p;
  auto page = dict_remove(d, "page");
  if (!page) return std::unexpected(std::move(page.error()));
  auto n = cast_positive_int(std::move(*page));
  if (!n) return std::unexpected(std::move(n.error()));
  p.page = *n;
  // Both coordinates take the same path, writing through a pointer into p. Since page is read
  // first, then x, then y, the first problem in that order is the one reported.
  for (auto [name, slot] : {std::pair{"x", &p.x}, std::pair{"y", &p.y}}) {
    auto v = dict_remove(d, name);
    if (!v) return std::unexpected(std::move(v.error()));
    auto l = cast_length(std::move(*v));
    if (!l) return std::unexpected(std::move(l.error()));
    *slot = *l;
  }
  static const std::vector<std::string_view> kKeys{"page", "x", "y"};
  // Has to follow the removals: by now only unexpected keys are left, so a dictionary with page,
  // x, y and z still holds z here.
  if (auto left = dict_reject_leftover_keys(d, &kKeys); !left) return std::unexpected(std::move(left.error()));
  return p;
}

CastResult<LinkDestinationValue> cast_destination(ScriptValue value) {
  if (value.is<Str>() || value.is<Symbol>()) {
    // A symbol is taken as its text, and the length limit below applies to that text in bytes.
    auto s = cast_str(value);
    if (!s) return std::unexpected(std::move(s.error()));
    if (s->size() > kMaxUrlBytes) return value_error("URL is too long");
    return LinkDestinationValue(std::move(*s));
  }
  // A dictionary is read as a position in the document, with all the key checks of cast_position.
  if (value.is<Dictionary>()) {
    auto p = cast_position(std::move(value));
    if (!p) return std::unexpected(std::move(p.error()));
    return LinkDestinationValue(*p);
  }
  if (auto l = value.get_if<Label>()) return LinkDestinationValue(*l);
  return cast_mismatch({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Dictionary),
                   AcceptedInput::of_type(library_type_record(LibraryType::Location)), accepted_kind(ValueKind::Label)},
                  value);
}

CastResult<std::vector<Str>> cast_str_or_array(ScriptValue value) {
  if (value.is<Str>() || value.is<Symbol>()) {
    auto s = cast_str(value);
    if (!s) return std::unexpected(std::move(s.error()));
    // A lone string or symbol is wrapped, so callers handle one vector whichever form was given.
    return std::vector<Str>{std::move(*s)};
  }
  if (value.is<Array>())
    return each_item<Str>(std::move(value.as_mut<Array>()), [](ScriptValue v) { return cast_str(v); });
  return cast_mismatch({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Array)}, value);
}

namespace {

CastResult<DataText> one_source(ScriptValue v) {
  // Byte buffers are kept as bytes and not decoded; copying the handle shares the buffer.
  if (v.is<Bytes>()) return DataText(v.as<Bytes>());
  if (v.is<Str>() || v.is<Symbol>()) {
    auto s = cast_str(v);
    if (!s) return std::unexpected(std::move(s.error()));
    return DataText(std::move(*s));
  }
  return cast_mismatch({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Bytes)}, v);
}

}  // namespace

CastResult<std::vector<DataText>> cast_str_bytes_or_array(ScriptValue value) {
  // one_source does not take arrays, so nesting stops at one level. A bad item is reported with
  // only strings and bytes as accepted kinds.
  if (value.is<Array>()) return each_item<DataText>(std::move(value.as_mut<Array>()), one_source);
  // The kinds are tested before one_source is called, so that any other value reaches the mismatch
  // below, which also names arrays.
  if (value.is<Str>() || value.is<Symbol>() || value.is<Bytes>()) {
    auto s = one_source(std::move(value));
    if (!s) return std::unexpected(std::move(s.error()));
    return std::vector<DataText>{std::move(*s)};
  }
  return cast_mismatch({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Bytes), accepted_kind(ValueKind::Array)}, value);
}

// Stroke is given by its library type record because strokes are dynamic values without a
// ValueKind of their own.
AcceptedInput input_description_paint_or_array() {
  return accepted_union({accepted_kind(ValueKind::Length), accepted_kind(ValueKind::Color), accepted_kind(ValueKind::Gradient),
                         accepted_kind(ValueKind::Tiling), accepted_kind(ValueKind::Dictionary),
                         AcceptedInput::of_type(library_type_record(LibraryType::Stroke)), accepted_kind(ValueKind::None),
                         accepted_kind(ValueKind::Array), accepted_kind(ValueKind::Function)});
}

CastResult<std::variant<Content, Label>> cast_label_or_content(ScriptValue value) {
  if (auto l = value.get_if<Label>()) return std::variant<Content, Label>(*l);
  // Only these kinds are passed on to cast_content. Others, such as an integer, are refused here
  // with an error that names both content and label.
  switch (value.kind()) {
    case ValueKind::None: case ValueKind::Symbol: case ValueKind::Str: case ValueKind::Content: {
      auto c = cast_content(std::move(value));
      if (!c) return std::unexpected(std::move(c.error()));
      return std::variant<Content, Label>(std::move(*c));
    }
    default: return cast_mismatch({accepted_kind(ValueKind::Content), accepted_kind(ValueKind::Label)}, value);
  }
}

CastResult<std::variant<double, Function>> cast_angle_or_function(ScriptValue value) {
  // An angle is reduced to its plain number of radians, so the double in the result carries no
  // unit.
  if (auto a = value.get_if<Angle>()) return std::variant<double, Function>(a->rad.v);
  // Symbols and types are let through as well as functions; cast_function decides whether the
  // given one can be called, and its error is returned if not.
  if (value.is<Symbol>() || value.is<Function>() || value.is<TypeRef>()) {
    auto f = cast_function(std::move(value));
    if (!f) return std::unexpected(std::move(f.error()));
    return std::variant<double, Function>(std::move(*f));
  }
  return cast_mismatch({accepted_kind(ValueKind::Angle), accepted_kind(ValueKind::Function)}, value);
}

// The explicit 64-bit zero selects the Int kind.
ScriptValue default_int_zero() { return ScriptValue(std::int64_t(0)); }
// An empty dictionary names no side at all, which differs from a none or auto value.
ScriptValue default_zero_sides() { return ScriptValue(Dictionary()); }
ScriptValue default_empty_stroke_sides() { return ScriptValue(Dictionary()); }

}  // namespace setmark
