/*
 * Looks up each family of the last `font` argument in the host's catalogue and emits a warning for
 * each one missing, returning quietly when sink, catalogue or a valid list is absent.
 */
#include "library/text/font_family_check.hpp"

#include <string>

#include "library/foundations/data_source.hpp"
#include "library/foundations/world_access.hpp"
#include "library/text/font_catalog.hpp"
#include "library/text/font_list.hpp"

namespace setmark {

void warn_unknown_font_families(EngineContext& engine, const Arguments& args) {
  const Argument* font = nullptr;
  for (const Argument& a : args.items)
    if (a.name && a.name->view() == "font") font = &a;
  if (!font || !engine.sink) return;
  const WorldAccess* world = engine_world(engine);
  const FontCatalog* catalog = world ? world->font_catalog() : nullptr;
  if (!catalog) return;
  // The cast lower-cases each name, the key form the catalogue lookup expects.
  auto list = cast_font_list(font->value);
  if (!list) return;
  for (const FontFamily& family : *list)
    if (!font_catalog_has_family(*catalog, family.name.view()))
      emit_warning(*engine.sink, font->value_span, "unknown font family: " + std::string(family.name.view()));
}

}  // namespace setmark
