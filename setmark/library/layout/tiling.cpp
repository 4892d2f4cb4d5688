/*
 * Builds tiling paints and teaches the script value system to compare, hash and print them. The
 * script constructor takes its arguments apart and passes them to `tiling_construct`, which checks
 * the geometry, has the engine lay the body out once and stores the frame in a shared record.
 * Later steps read that record; changing the placement makes a copy, since several values may
 * point to the same one. `install_tiling` connects all of this to the tiling kind and has to run
 * before scripts use it.
 */
#include "library/layout/tiling.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <mutex>

#include "library/foundations/arg_extract.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/cast_families.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/repr_def.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/layout/regions.hpp"

namespace setmark {

namespace {

// False for infinity and for NaN in either part.
bool finite(const Length& l) { return std::isfinite(l.abs.v) && std::isfinite(l.em.v); }

// Serves both the parameter description and the mismatch error, so the two list the same accepted
// values.
AcceptedInput relative_input() {
  return accepted_union({AcceptedInput::of_value(ScriptValue(Str("self")), "Relative to the shape being painted."),
                         AcceptedInput::of_value(ScriptValue(Str("parent")), "Relative to the closest container."),
                         AcceptedInput::of_kind(ValueKind::Auto)});
}

// Auto succeeds with an empty optional, which differs from failing. A string that names no
// placement falls through to the same error as a value of the wrong kind.
CastResult<std::optional<RelativePlacement>> cast_relative(ScriptValue v) {
  if (v.is<AutoValue>()) return std::optional<RelativePlacement>();
  if (v.is<Str>())
    if (auto r = cast_gradient_relative(v)) return std::optional<RelativePlacement>(*r);
  return std::unexpected(cast_mismatch_error(relative_input(), v));
}

AcceptedInput length_pair_input() {
  return accepted_union({AcceptedInput::of_kind(ValueKind::Array), AcceptedInput::of_kind(ValueKind::Auto)});
}

// Only describes the default for the parameter list. The constructor falls back to its own zero
// gap when spacing is absent, so the two must be changed together.
ScriptValue default_spacing() {
  Array a;
  a.push_back(ScriptValue(Length{}));
  a.push_back(ScriptValue(Length{}));
  return ScriptValue(std::move(a));
}

ParameterList tiling_params() {
  return {param_named(length_pair_input(), "size",
                      "The bounding box of each cell of the tiling. With `{auto}`, the size of the laid-out body.",
                      default_auto),
          param_named(AcceptedInput::of_kind(ValueKind::Array), "spacing",
                      "The spacing between cells: smaller than the size makes them overlap, larger leaves gaps.",
                      default_spacing),
          param_named(relative_input(), "relative", "What the tiling's grid is placed against.", default_auto),
          param_positional(AcceptedInput::of_kind(ValueKind::Content), "body", "The content of each cell of the tiling.")};
}

// Each take removes its argument from `args`, so the leftover check must come after all of them;
// run earlier, it would refuse valid arguments.
Result<ScriptValue> native_tiling(EngineContext& engine, const CallContext&, Arguments& args) {
  auto size = take_named_spanned<&cast_auto_or_array>(args, "size");
  if (!size) return std::unexpected(std::move(size.error()));
  auto spacing = take_named_spanned<&cast_auto_or_array>(args, "spacing");
  if (!spacing) return std::unexpected(std::move(spacing.error()));
  auto relative = take_named<&cast_relative>(args, "relative");
  if (!relative) return std::unexpected(std::move(relative.error()));
  auto body = require_positional<&cast_content>(args, "body");
  if (!body) return std::unexpected(std::move(body.error()));
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));

  std::optional<TilingSize> tile;
  // An absent size and an explicit auto both leave `tile` empty, and the laid-out body then
  // decides the size.
  if (*size && !(*size)->value.is_auto()) {
    const auto& [x, y] = *(*size)->value.value;
    tile = TilingSize{x, y, (*size)->span};
  }
  TilingSize gap{Length{}, Length{}, args.span};
  if (*spacing) {
    // Size and spacing share a cast that lets auto through, but a gap has no automatic value, so
    // auto is refused here before the pair is read.
    if ((*spacing)->value.is_auto()) return fail((*spacing)->span, "expected array, found auto");
    const auto& [x, y] = *(*spacing)->value.value;
    gap = TilingSize{x, y, (*spacing)->span};
  }
  // `relative` is an optional within an optional; `value_or` folds an absent argument and an
  // explicit auto into the same empty placement.
  auto t = tiling_construct(engine, args.span, tile, gap, relative->value_or(std::nullopt), *body);
  if (!t) return std::unexpected(std::move(t.error()));
  return ScriptValue(std::move(*t));
}

const NativeFunctionRecord kTiling{.call = &native_tiling, .name = "tiling", .title = "Construct",
                                   .docs = "Constructs a repeating tiling of its body.", .params = &tiling_params};

}  // namespace

Result<Tiling> tiling_construct(EngineContext& engine, Span span, std::optional<TilingSize> size,
                                TilingSize spacing, std::optional<RelativePlacement> relative,
                                const Content& body) {
  if (size) {
    // Only the absolute parts reach the region and the record, so a size such as 10pt + 1em is
    // refused instead of losing its em part.
    if (size->x.em.v != 0 || size->y.em.v != 0) return fail(size->span, "tile size must be absolute");
    if (size->x.is_zero() || size->y.is_zero() || !finite(size->x) || !finite(size->y))
      return fail(size->span, "tile size must be non-zero and non-infinite");
  }
  // Unlike the size, the spacing may be zero, which is also its default.
  if (spacing.x.em.v != 0 || spacing.y.em.v != 0) return fail(spacing.span, "tile spacing must be absolute");
  if (!finite(spacing.x) || !finite(spacing.y)) return fail(spacing.span, "tile spacing must be finite");
  if (!engine.routines || !engine.routines->layout_frame) return fail(span, "tilings need the layout engine");

  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Without a given size the region is unbounded on both axes, so the body is not constrained by
  // it.
  Size region_size = size ? Size{size->x.abs, size->y.abs} : Size{Scalar(kInf), Scalar(kInf)};
  const LayoutRegion region{region_size, Axes<bool>{false, false}};
  auto frame = engine.routines->layout_frame(engine, body, Locator{}, StyleCascade{}, region);
  if (!frame) return std::unexpected(std::move(frame.error()));
  // A given size wins over whatever the layout returned: a small body in a 20pt by 20pt tile still
  // yields a 20pt by 20pt frame.
  if (size) frame->size = region_size;
  // A given size was already checked for zero, so this catches automatic sizes, for example a body
  // that takes up no width.
  if (frame->size.x.v == 0 || frame->size.y.v == 0)
    return fail(SourceDiagnostic::error(span, "tile size must be non-zero").with_hint("try setting the size manually"));
  auto rec = std::make_shared<TilingRecord>();
  // The size is read before the next line moves the frame away.
  rec->size = frame->size;
  rec->frame = std::move(*frame);
  rec->spacing = Size{spacing.x.abs, spacing.y.abs};
  rec->relative = relative;
  return Tiling{std::move(rec)};
}

// Returns the same shared record when there is none or the placement already matches. Otherwise it
// edits a copy, so other holders of the record keep their placement; the cached hash covers the
// frame alone and does not depend on it.
Tiling tiling_with_relative(const Tiling& t, RelativePlacement relative) {
  if (!t.record || (t.record->relative && *t.record->relative == relative)) return t;
  auto rec = std::make_shared<TilingRecord>(*t.record);
  rec->relative = relative;
  return Tiling{std::move(rec)};
}

void install_tiling() {
  // Makes repeated calls harmless, including calls from several threads.
  static std::once_flag once;
  std::call_once(once, [] {
    set_kind_type_parts(ValueKind::Tiling, KindTypeParts{nullptr, [] { return &kTiling; }});
    // Equal when the tiles hash alike and size, spacing and placement agree.
    kind_hooks(ValueKind::Tiling).equal = [](const ScriptValue& a, const ScriptValue& b) {
      const TilingRecord& x = *a.as<Tiling>().record;
      const TilingRecord& y = *b.as<Tiling>().record;
      return frame_cached_hash(x.frame, x.frame_hash) == frame_cached_hash(y.frame, y.frame_hash) && scalar_eq(x.size.x, y.size.x) &&
             scalar_eq(x.size.y, y.size.y) && scalar_eq(x.spacing.x, y.spacing.x) &&
             scalar_eq(x.spacing.y, y.spacing.y) && x.relative == y.relative;
    };
    kind_hooks(ValueKind::Tiling).hash = [](const ScriptValue& v, HasherOps& h) {
      const TilingRecord& t = *v.as<Tiling>().record;
      h.write_u128(frame_cached_hash(t.frame, t.frame_hash));
      for (Scalar s : {t.size.x, t.size.y, t.spacing.x, t.spacing.y}) h.write_u64(std::bit_cast<std::uint64_t>(s.v));
      // Auto feeds 0 and a set placement feeds its value plus 1, so a placement numbered 0 hashes
      // as 1 and stays distinct from auto.
      h.write_u64(t.relative ? 1 + std::uint64_t(*t.relative) : 0);
    };
    kind_hooks(ValueKind::Tiling).repr = [](const ScriptValue& v) {
      const TilingRecord& t = *v.as<Tiling>().record;
      // The record holds layout units, so they are divided back into points for printing. The
      // placement is not part of the printed form.
      auto pt = [](Scalar units) { return units.v / kUnitsPerPt; };
      return repr_tiling(pt(t.size.x), pt(t.size.y), pt(t.spacing.x), pt(t.spacing.y));
    };
  });
}

}  // namespace setmark
