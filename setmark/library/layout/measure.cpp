#include "library/layout/measure.hpp"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/length_bindings.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/content.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/memo_keys.hpp"
#include "library/layout/regions.hpp"
#include "realize/memo_call.hpp"

namespace setmark {

namespace {

AcceptedInput auto_or_length() {
  return accepted_union({AcceptedInput::of_kind(ValueKind::Auto), AcceptedInput::of_kind(ValueKind::Length)});
}

// Nothing for auto.
CastResult<std::optional<Length>> cast_auto_or_length(ScriptValue v) {
  if (v.is<AutoValue>()) return std::optional<Length>();
  if (const Length* l = v.get_if<Length>()) return std::optional<Length>(*l);
  return std::unexpected(cast_mismatch_error(auto_or_length(), v));
}

ParameterList measure_params() {
  return {param_named(auto_or_length(), "width",
                      "The width available to layout the content. Setting this to `{auto}` indicates infinite "
                      "available width.",
                      default_auto),
          param_named(auto_or_length(), "height",
                      "The height available to layout the content. Setting this to `{auto}` indicates infinite "
                      "available height.",
                      default_auto),
          param_positional(AcceptedInput::of_kind(ValueKind::Content), "content", "The content whose size to measure.")};
}

const NativeFunctionRecord kMeasure{.call = &native_measure, .name = "measure", .title = "Measure",
                                    .docs = "Measures the layouted size of content.", .params = &measure_params,
                                    .contextual = true};

double resolve_extent(const std::optional<Length>& l, const StyleCascade* chain) {
  if (!l) return std::numeric_limits<double>::infinity();
  double em = 0;
  if (l->em.v != 0.0) {
    auto size = text_size_resolver();
    double product = l->em.v * (size ? size(chain) : 11.0 * kUnitsPerPt);
    em = std::isfinite(product) ? product : 0.0;
  }
  double sum = l->abs.v + em;
  return std::isnan(sum) ? 0.0 : sum;
}

std::atomic<std::size_t> g_measure_layouts{0};

struct Measurement {
  AbsLength width{0.0}, height{0.0};
};
using MeasureResult = Result<Measurement>;

LayoutMemoCache<MeasureResult>& measure_cache() {
  static auto* cache = new LayoutMemoCache<MeasureResult>();
  return *cache;
}

// Lays `content` out under a locator that measures around `anchor`. A measurement that drew
// no location from the anchor is memoised without it, so the same content measured elsewhere
// (a running head on every page) is laid out once.
// `*drew` tells whether the measurement drew a location from the anchor.
MeasureResult measure_layout(EngineContext& engine, const Content& content, const StyleCascade& styles,
                             const LayoutRegion& region, Location anchor, bool* drew) {
  Hasher128 h;
  hash_content(content, h, true);
  hash_style_cascade(styles, h);
  h.write_f64(region.size.x.v);
  h.write_f64(region.size.y.v);
  const Locator locator{0, LocatorLink::measuring(anchor)};
  return memo_call_located(
      measure_cache(), engine, locator_keys(h, locator),
      [&](EngineContext& e) -> MeasureResult {
        g_measure_layouts.fetch_add(1, std::memory_order_relaxed);
        auto frame = e.routines->layout_frame(e, content, locator, styles, region);
        if (!frame) return std::unexpected(std::move(frame.error()));
        return Measurement{frame_width(*frame), frame_height(*frame)};
      },
      drew);
}

}  // namespace

std::size_t measure_layouts() { return g_measure_layouts.load(std::memory_order_relaxed); }

std::pair<double, double> measure_region_size(const std::optional<Length>& width, const std::optional<Length>& height,
                                              const StyleCascade* chain) {
  return {resolve_extent(width, chain), resolve_extent(height, chain)};
}

Result<ScriptValue> native_measure(EngineContext& engine, const CallContext& context, Arguments& args) {
  auto width = take_named<&cast_auto_or_length>(args, "width");
  if (!width) return std::unexpected(std::move(width.error()));
  auto height = take_named<&cast_auto_or_length>(args, "height");
  if (!height) return std::unexpected(std::move(height.error()));
  auto content = require_positional<&cast_content>(args, "content");
  if (!content) return std::unexpected(std::move(content.error()));
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  auto styles = context_styles(context);
  if (!styles) return std::unexpected(hinted_message_to_error(args.span, std::move(styles.error())));
  auto [w, h] = measure_region_size(width->value_or(std::nullopt), height->value_or(std::nullopt), *styles);
  if (!context_location_known(context)) {
    auto location = context_location(context);
    return std::unexpected(hinted_message_to_error(args.span, std::move(location.error())));
  }
  if (!engine.routines || !engine.routines->layout_frame)
    return fail(args.span, "`measure` is not available yet: layout is not built");
  // Laid out into one region of that size, under a locator that measures around the call,
  // so what it locates does not count as placed in the document. A measurement that drew no
  // location from there is the same anywhere: the caller's result then depends on there being
  // a location, not on which (a running head measured on every page).
  const LayoutRegion region{Size{Scalar(w), Scalar(h)}, Axes<bool>{false, false}};
  bool drew = false;
  auto measured = measure_layout(engine, *content, **styles, region, *context.location, &drew);
  if (drew) (void)context_location(context);
  if (!measured) return std::unexpected(std::move(measured.error()));
  Dictionary out;
  out.insert(Str("width"), ScriptValue(Length{measured->width, Scalar(0.0)}));
  out.insert(Str("height"), ScriptValue(Length{measured->height, Scalar(0.0)}));
  return ScriptValue(std::move(out));
}

void install_measure() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "measure", LibraryDefinition{.function = &kMeasure});
  });
}

}  // namespace setmark
