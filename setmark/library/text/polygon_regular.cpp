// `polygon.regular`: a polygon of equal sides, its vertices on a circle of the given
// diameter, shifted so that it touches both axes.
#include <cmath>
#include <numbers>
#include <utility>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/element_table.hpp"
#include "library/text/polygon_regular.hpp"

namespace setmark {

namespace {

// Looked up on the first call and kept. A missing element is kept as null too, so later calls
// throw again instead of dereferencing it.
const TableElementKind& polygon_kind() {
  static const TableElementKind* k = table_element_kind("global", "polygon");
  if (!k) throw FatalError("the polygon element is not available");
  return *k;
}

double zero_if_nan(double v) { return std::isnan(v) ? 0.0 : v; }

// Starts at 90° minus 180°/n, so with two or more vertices the first two lie evenly around 90°,
// share a sine and form a level edge. For n = 3 the angles are 30°, 150° and 270°; for n = 4 they
// are 45°, 135°, 225° and 315°. Divides by n, so n must not be 0.
double vertex_angle(std::uint64_t i, std::uint64_t n) {
  double nd = double(n);
  return (0.5 - 1.0 / nd) * std::numbers::pi + double(i) * 2.0 * std::numbers::pi / nd;
}

Result<ScriptValue> regular_call(EngineContext&, const CallContext&, Arguments& args) {
  const TableElementKind& k = polygon_kind();
  const Span call = args.span;
  TableElementPayload payload;
  for (std::string_view name : {"fill", "stroke"}) {
    std::uint8_t id = *k.field(name);
    auto v = take_named_field(args, k.spec->fields[id]);
    if (!v) return std::unexpected(std::move(v.error()));
    // A field that was not given stays unset in the payload; no default is stored for it here.
    if (*v) payload.set(id, std::move(**v));
  }
  auto size = take_named_length(args, "size");
  if (!size) return std::unexpected(std::move(size.error()));
  auto count = take_named_nonnegative_int(args, "vertices");
  if (!count) return std::unexpected(std::move(count.error()));
  // Has to follow the takes above, since whatever is still in args counts as an error. The
  // exchange hands the rest over and leaves args empty with the call's span.
  if (auto left = reject_leftover_arguments(std::exchange(args, Arguments{call, {}})); !left)
    return std::unexpected(std::move(left.error()));
  // Falls back to 1em. d_size and d_vertices repeat the two fallbacks for the parameter list, so
  // both places have to change together.
  Length diameter = size->value_or(Length{Scalar{0}, Scalar{1}});
  std::uint64_t n = count->value_or(3);
  Length r{Scalar{diameter.abs.v / 2}, Scalar{diameter.em.v / 2}};
  Array vertices;
  // Zero vertices give an empty array and skip the division by n.
  for (std::uint64_t i = 0; i < n; ++i) {
    auto [x, y] = regular_polygon_vertex(i, n, r);
    Array point;
    point.push_back(ScriptValue(x));
    point.push_back(ScriptValue(y));
    vertices.push_back(ScriptValue(std::move(point)));
  }
  payload.set(*k.field("vertices"), ScriptValue(std::move(vertices)));
  Content c = k.make(std::move(payload));
  if (c.span.is_detached()) c.span = call;
  return ScriptValue(std::move(c));
}

ScriptValue d_size() { return ScriptValue(Length{Scalar{0}, Scalar{1}}); }
ScriptValue d_vertices() { return ScriptValue(std::int64_t{3}); }

ParameterList regular_params() {
  const TableElementKind& k = polygon_kind();
  ParameterList list;
  for (std::string_view name : {"fill", "stroke"}) {
    ParameterRecord r;
    r.input = k.spec->fields[*k.field(name)].input();
    r.name = name;
    r.docs = name == "fill" ? "How to fill the polygon." : "How to stroke the polygon.";
    r.named = true;
    list.push_back(r);
  }
  ParameterRecord size;
  size.input = AcceptedInput::of_kind(ValueKind::Length);
  size.name = "size";
  size.docs = "The diameter of the circumcircle of the regular polygon.";
  size.default_value = &d_size;
  size.named = true;
  list.push_back(size);
  ParameterRecord vertices;
  vertices.input = AcceptedInput::of_kind(ValueKind::Int);
  vertices.name = "vertices";
  vertices.docs = "The number of vertices in the polygon.";
  vertices.default_value = &d_vertices;
  vertices.named = true;
  list.push_back(vertices);
  return list;
}

const NativeFunctionRecord kRegular{.call = &regular_call,
                                    .name = "regular",
                                    .title = "Regular Polygon",
                                    .docs = "A regular polygon, defined by its size and number of vertices.",
                                    .params = &regular_params};

}  // namespace

// With n = 4 and r = 10pt the smallest 1 + cos is about 0.293, so vertex 0 at 45° gets x = 10 +
// 7.07 - 2.93 = 14.14pt and vertex 1 at 135° gets x = 0.
std::pair<Length, Length> regular_polygon_vertex(std::uint64_t i, std::uint64_t n, Length r) {
  // The shift: the smallest r(1 + cos) and r(1 + sin) over all vertices, and r itself.
  double min_cos = 1.0, min_sin = 1.0;
  for (std::uint64_t j = 0; j < n; ++j) {
    double t = vertex_angle(j, n);
    min_cos = std::min(min_cos, 1.0 + std::cos(t));
    min_sin = std::min(min_sin, 1.0 + std::sin(t));
  }
  double t = vertex_angle(i, n);
  // NaN is cleared after each step because an infinite radius can produce it midway, as in
  // infinity minus infinity. Absolute and em parts go through separately with the same shift.
  auto part = [&](double radius, double trig, double shift) {
    return Scalar{zero_if_nan(zero_if_nan(radius + zero_if_nan(radius * trig)) - zero_if_nan(radius * shift))};
  };
  return {Length{part(r.abs.v, std::cos(t), min_cos), part(r.em.v, std::cos(t), min_cos)},
          Length{part(r.abs.v, std::sin(t), min_sin), part(r.em.v, std::sin(t), min_sin)}};
}

void install_polygon_regular() { register_element_scope_function("elem:polygon", kRegular); }

}  // namespace setmark
