// `polygon.regular`: a polygon element whose vertices lie on a circle of the given size.
#include <cmath>
#include <numbers>
#include <utility>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/visualize/visualize.hpp"

namespace setmark {

namespace {

// The lookup is not checked, so the element table must hold `polygon` before this is called.
const TableElementKind& polygon_kind() { return *table_element_kind("global", "polygon"); }

// NaN is the only value that differs from itself. It can arise from an infinite length times zero
// or from subtracting equal infinities, and becomes 0; infinities pass unchanged.
double no_nan(double v) { return v != v ? 0.0 : v; }
Length scaled(const Length& l, double f) { return Length{Scalar(no_nan(l.abs.v * f)), Scalar(no_nan(l.em.v * f))}; }
Length minus(const Length& a, const Length& b) {
  return Length{Scalar(no_nan(a.abs.v - b.abs.v)), Scalar(no_nan(a.em.v - b.em.v))};
}
// a < b where the two compare: by absolute parts when neither has an em part, by em
// parts when neither has an absolute one; otherwise not comparable.
bool less(const Length& a, const Length& b) {
  // With 1pt and 2em neither test applies, so both less(1pt, 2em) and less(2em, 1pt) are false. A
  // zero length has neither part and compares with both kinds.
  if (a.em.v == 0 && b.em.v == 0) return a.abs.v < b.abs.v;
  if (a.abs.v == 0 && b.abs.v == 0) return a.em.v < b.em.v;
  return false;
}

CastResult<std::uint64_t> cast_vertex_count(ScriptValue v) {
  if (!v.is<std::int64_t>()) return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Int), v));
  // The sign is checked before the conversion to unsigned, where -1 would become a huge count.
  // Zero passes.
  if (v.as<std::int64_t>() < 0) return std::unexpected(HintedMessage{Str("number must be at least zero"), {}});
  return std::uint64_t(v.as<std::int64_t>());
}

// These two defaults only describe the parameters. regular_call has its own fallbacks of 1em and
// 3, which must be changed together with them.
ScriptValue default_one_em() { return ScriptValue(Length{Scalar(0), Scalar(1)}); }
ScriptValue default_three() { return ScriptValue(std::int64_t(3)); }

ParameterList regular_params() {
  const TableElementKind& k = polygon_kind();
  ParameterList list;
  for (std::string_view name : {"fill", "stroke"}) {
    ParameterRecord r;
    // Taken from the element's fields, so `fill` and `stroke` accept here what they accept on
    // `polygon`.
    r.input = k.row->fields[*k.field(name)].input();
    r.name = name;
    r.docs = name == "fill" ? "How to fill the polygon. See the general polygon's documentation for more details."
                            : "How to stroke the polygon. See the general polygon's documentation for more details.";
    r.named = true;
    list.push_back(r);
  }
  list.push_back(param_named(AcceptedInput::of_kind(ValueKind::Length), "size",
                             "The diameter of the circumcircle of the regular polygon.", default_one_em));
  list.push_back(param_named(AcceptedInput::of_kind(ValueKind::Int), "vertices", "The number of vertices in the polygon.",
                             default_three));
  return list;
}

}  // namespace

// The n + 1 vertices (the last repeats the first) of the regular polygon with n vertices
// in the circle of diameter `size`, moved so that the smallest coordinates are zero.
std::vector<std::pair<Length, Length>> regular_polygon_points(Length size, std::uint64_t vertices) {
  Length r = scaled(size, 0.5);
  double n = double(vertices);
  std::vector<std::pair<Length, Length>> pts;
  // The bound is inclusive: step n is a full turn after step 0 and closes the outline. With 0
  // vertices the loop runs once, the angle is NaN, no_nan turns sine and cosine into 0, and the
  // single point ends up at the origin.
  for (std::uint64_t i = 0; i <= vertices; ++i) {
    // The first two angles lie evenly on both sides of 90 degrees, so their vertices share the
    // largest y and form a horizontal edge. For n = 3 the angles are 30, 150 and 270 degrees, then
    // 390 for the closing point.
    double angle = (0.5 - 1 / n) * std::numbers::pi + (double(i) * 2 * std::numbers::pi) / n;
    Length x = scaled(r, no_nan(std::cos(angle))), y = scaled(r, no_nan(std::sin(angle)));
    // Moves the circle's centre from the origin to (r, r). For a size of 30pt, r is 15pt and the
    // triangle's points are about (27.99, 22.5), (2.01, 22.5) and (15, 0).
    x = Length{Scalar(no_nan(x.abs.v + r.abs.v)), Scalar(no_nan(x.em.v + r.em.v))};
    y = Length{Scalar(no_nan(y.abs.v + r.abs.v)), Scalar(no_nan(y.em.v + r.em.v))};
    pts.emplace_back(x, y);
  }
  // The centre is a usable start for the search, as the vertices surround it. In the 30pt triangle
  // the minima become about 2.01 and 0.
  Length min_x = r, min_y = r;
  for (const auto& [x, y] : pts) {
    if (!less(min_x, x)) min_x = x;
    if (!less(min_y, y)) min_y = y;
  }
  // The bindings are references, so the points change in place. The triangle becomes about (25.98,
  // 22.5), (0, 22.5), (12.99, 0) and the first point again.
  for (auto& [x, y] : pts) x = minus(x, min_x), y = minus(y, min_y);
  return pts;
}

namespace {

Result<ScriptValue> regular_call(EngineContext& engine, const CallContext&, Arguments& args) {
  const TableElementKind& k = polygon_kind();
  const Span call = args.span;
  TableElementPayload payload;
  for (std::string_view name : {"fill", "stroke"}) {
    std::uint8_t id = *k.field(name);
    auto v = take_named_field(args, k.row->fields[id], &engine);
    if (!v) return std::unexpected(std::move(v.error()));
    // Without the argument the field stays unset on the new element and is not filled with a
    // default here.
    if (*v) payload.set(id, std::move(**v));
  }
  auto size = take_named<&cast_length>(args, "size");
  if (!size) return std::unexpected(std::move(size.error()));
  auto count = take_named<&cast_vertex_count>(args, "vertices");
  if (!count) return std::unexpected(std::move(count.error()));
  // Checked before the points are computed, so a misspelled argument fails without that work. The
  // exchange empties `args` but keeps the call's span.
  if (auto left = reject_leftover_arguments(std::exchange(args, Arguments{call, {}})); !left)
    return std::unexpected(std::move(left.error()));
  Array vertices;
  for (const auto& [x, y] : regular_polygon_points(size->value_or(Length{Scalar(0), Scalar(1)}), count->value_or(3))) {
    Array point;
    // A vertex coordinate is stored as a relative length; the ratio is zero because the size is a
    // plain length.
    point.push_back(ScriptValue(Relative{Ratio{Scalar(0.0)}, x}));
    point.push_back(ScriptValue(Relative{Ratio{Scalar(0.0)}, y}));
    vertices.push_back(ScriptValue(std::move(point)));
  }
  // The closing point is stored too, so vertices: 3 gives an array of four points.
  payload.set(*k.field("vertices"), ScriptValue(std::move(vertices)));
  Content c = k.make(std::move(payload));
  // Set in every case, so later messages about the polygon point at this call.
  c.span = call;
  return ScriptValue(std::move(c));
}

const NativeFunctionRecord kRegular{.call = &regular_call,
                                    .name = "regular",
                                    .title = "Regular Polygon",
                                    .docs = "A regular polygon, defined by its size and number of vertices.\n\n"
                                            "```example\n"
                                            "#polygon.regular(\n"
                                            "  fill: blue.lighten(80%),\n"
                                            "  stroke: blue,\n"
                                            "  size: 30pt,\n"
                                            "  vertices: 3,\n"
                                            ")\n"
                                            "```",
                                    .params = &regular_params};

}  // namespace

void install_polygon_regular() { register_element_scope_function("elem:polygon", kRegular); }

}  // namespace setmark
