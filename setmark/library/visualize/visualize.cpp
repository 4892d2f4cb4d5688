/*
 * Connects colours, gradients, strokes and drawing elements to the process-wide registry and the
 * value core. install_visualize is the entry point: under a once flag it runs the installers of
 * the bindings, then fills the hook tables of colours and gradients and adds the colour constants
 * and the element rows. The hooks are found by value kind, so generic code can compare, hash and
 * print these values.
 */
#include "library/visualize/visualize.hpp"

#include <bit>
#include <mutex>
#include <utility>

#include "library/foundations/element_table.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/ops.hpp"
#include "library/visualize/color.hpp"
#include "library/visualize/color_bindings.hpp"
#include "library/visualize/gradient.hpp"
#include "library/visualize/image_decode.hpp"
#include "library/visualize/stroke.hpp"

namespace setmark {

// The library's row group of the element table.
std::span<const ElementRow> element_rows_visualize();

namespace {

// The colour constants of the global scope, in its order; the values are the colour
// type's own.
constexpr std::string_view kColors[] = {"black", "gray",   "silver",  "white",  "navy",   "blue",
                                        "aqua",  "teal",   "eastern", "purple", "fuchsia", "maroon",
                                        "red",   "orange", "yellow",  "olive",  "green",  "lime"};

// The index is a template argument, so each colour gets a plain function of its own to store in
// its definition. Every name in kColors must be known to predefined_color, because the result is
// dereferenced directly.
template <std::size_t I>
ScriptValue color_constant(const LibrarySettings&) {
  return ScriptValue(*predefined_color(kColors[I]));
}

// The fold over the comma runs from left to right, so the constants are installed in the order of
// kColors.
template <std::size_t... I>
void install_color_constants(LibraryRegistry& r, std::index_sequence<I...>) {
  (r.install(LibraryTarget::Global, kColors[I], LibraryDefinition{.value = color_constant<I>}), ...);
}

// Equality, hashes, reprs and debug texts of colours and gradients for the value core.
void install_kind_hooks() {
  kind_hooks(ValueKind::Color) = KindHooks{
      .equal = [](const ScriptValue& a, const ScriptValue& b) { return color_equals(a.as<Color>(), b.as<Color>()); },
      .hash = [](const ScriptValue& v, HasherOps& h) {
        const Color& c = v.as<Color>();
        // The space goes into the hash before the four components, so equal numbers in different
        // spaces feed different input. Components are hashed by their bits.
        h.write_u64(c.space);
        for (float x : color_to_vec4(c)) h.write_u32(std::bit_cast<std::uint32_t>(x));
      },
      .repr = [](const ScriptValue& v) { return repr_color(v.as<Color>()); },
      .debug = [](const ScriptValue& v) { return debug_color(v.as<Color>()); },
  };
  kind_hooks(ValueKind::Gradient) = KindHooks{
      .equal = [](const ScriptValue& a, const ScriptValue& b) {
        return gradient_equals(a.as<Gradient>(), b.as<Gradient>());
      },
      .hash = [](const ScriptValue& v, HasherOps& h) { hash_gradient(v.as<Gradient>(), h); },
      .repr = [](const ScriptValue& v) { return repr_gradient(v.as<Gradient>()); },
      .debug = [](const ScriptValue& v) { return debug_gradient(v.as<Gradient>()); },
  };
}

}  // namespace

void install_visualize() {
  static std::once_flag once;
  // Later calls do nothing, and a concurrent caller waits until the first has finished.
  std::call_once(once, [] {
    install_color_bindings();
    install_gradient_bindings();
    install_stroke_bindings();
    install_kind_hooks();
    install_color_constants(library_registry(), std::make_index_sequence<std::size(kColors)>());
    register_element_rows(&element_rows_visualize);
    install_image_decode();
    install_polygon_regular();
  });
}

}  // namespace setmark
