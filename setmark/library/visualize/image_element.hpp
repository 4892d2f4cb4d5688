// The `image` element's source and profile, loaded when the element is built or a set
// rule runs, and the typed reads of its fields for layout.
#pragma once
#include <optional>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/visualize/image_format.hpp"

namespace setmark {

struct EngineContext;
struct TableElementKind;

// The element table's `image` kind.
const TableElementKind& image_element_kind();

// A str is a path resolved against the calling file and read through the host, bytes
// stay as they are; the result is a derived value of the source and its bytes. auto
// stays auto.
Result<ScriptValue> load_image_source(EngineContext& engine, ScriptValue value, Span span);
// The source of a derived value, as the markup sees the field.
ScriptValue image_source_shown(ScriptValue stored);

// The loaded bytes of an image's source, or none for content of another kind.
std::optional<Bytes> image_source_bytes(const Content& image);
// The source as written: a str path or bytes.
std::optional<ScriptValue> image_source_value(const Content& image);

// Own value, else the innermost set value, else the default.
AutoOrValue<ImageFormat> image_format(const Content& image, const StyleCascade& chain);
ImageFitMode image_fit(const Content& image, const StyleCascade& chain);
AutoOrValue<ImageScalingMode> image_scaling(const Content& image, const StyleCascade& chain);
std::optional<Str> image_alt(const Content& image, const StyleCascade& chain);
// The profile's bytes, or none for auto (the one embedded in the data).
std::optional<Bytes> image_icc(const Content& image, const StyleCascade& chain);

}  // namespace setmark
