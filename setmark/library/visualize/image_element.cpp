/*
 * Loads image sources and reads the fields of an image element for layout. load_image_source pairs
 * the value as written with its bytes in one derived value, and the source readers later take
 * either half out again. The other readers go through image_field, which looks at the element and
 * then at the style chain, and turn the untyped value into a typed one.
 */
#include "library/visualize/image_element.hpp"

#include "library/foundations/data_source.hpp"
#include "library/foundations/derived.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/world_access.hpp"
#include "utils/fatal.hpp"

namespace setmark {

// The lookup runs once and its result is kept, even a null one, so the element table must hold
// `image` before the first call.
const TableElementKind& image_element_kind() {
  static const TableElementKind* k = table_element_kind("global", "image");
  if (!k) throw FatalError("the image element is not available");
  return *k;
}

namespace {

// The field's value through the chain, the element's own first.
ScriptValue image_field(const Content& image, std::string_view name, const StyleCascade& chain) {
  // An unknown name is a programming error and throws; it is not reported as a diagnostic.
  const TableElementKind& k = image_element_kind();
  auto id = k.field(name);
  if (!id) throw FatalError("image has no field " + std::string(name));
  if (const ScriptValue* own = k.get(image, name)) return *own;
  return k.in_chain(*id, chain);
}

}  // namespace

Result<ScriptValue> load_image_source(EngineContext& engine, ScriptValue value, Span span) {
  // auto has nothing to load. After this check the value must be bytes or a str, because
  // everything that is not bytes is read as a str path.
  if (value.is<AutoValue>()) return value;
  DataSource source = value.is<Bytes>() ? DataSource(value.as<Bytes>()) : DataSource(DataPath{value.as<Str>()});
  EngineFileReader reader(engine);
  auto bytes = load_source_bytes(source, span, reader);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return derived_value(std::move(value), std::move(*bytes));
}

ScriptValue image_source_shown(ScriptValue stored) { return derived_source(stored); }

std::optional<Bytes> image_source_bytes(const Content& image) {
  const ScriptValue* v = image_element_kind().get(image, "source");
  if (!v) return std::nullopt;
  // The loaded half of a derived value comes first; plain bytes that were never wrapped are the
  // fallback.
  if (auto b = derived_bytes(*v)) return b;
  if (v->is<Bytes>()) return v->as<Bytes>();
  return std::nullopt;
}

std::optional<ScriptValue> image_source_value(const Content& image) {
  const ScriptValue* v = image_element_kind().get(image, "source");
  if (!v) return std::nullopt;
  return derived_source(*v);
}

AutoOrValue<ImageFormat> image_format(const Content& image, const StyleCascade& chain) {
  // The readers have no way to report an error, so a value that does not cast counts as auto here.
  auto r = cast_auto_or_image_format(image_field(image, "format", chain));
  return r ? *r : AutoOrValue<ImageFormat>::automatic();
}

ImageFitMode image_fit(const Content& image, const StyleCascade& chain) {
  auto r = value_into_image_fit(image_field(image, "fit", chain));
  // Cover is also the documented default of the field, so a failed cast acts like an unset one.
  return r ? *r : ImageFitMode::Cover;
}

AutoOrValue<ImageScalingMode> image_scaling(const Content& image, const StyleCascade& chain) {
  auto r = cast_auto_or_image_scaling(image_field(image, "scaling", chain));
  return r ? *r : AutoOrValue<ImageScalingMode>::automatic();
}

std::optional<Str> image_alt(const Content& image, const StyleCascade& chain) {
  ScriptValue v = image_field(image, "alt", chain);
  // A value other than a str means that there is no alternative text.
  if (const Str* s = v.get_if<Str>()) return *s;
  return std::nullopt;
}

std::optional<Bytes> image_icc(const Content& image, const StyleCascade& chain) {
  ScriptValue v = image_field(image, "icc", chain);
  if (auto b = derived_bytes(v)) return b;
  if (v.is<Bytes>()) return v.as<Bytes>();
  return std::nullopt;
}

}  // namespace setmark
