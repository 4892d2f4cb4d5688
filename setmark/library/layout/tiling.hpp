// The `tiling` constructor: a body laid out once into the tile of a repeating paint.
#pragma once
#include <optional>

#include "library/foundations/context.hpp"
#include "library/layout/tiling_record.hpp"

namespace setmark {

struct TilingSize {
  Length x, y;
  Span span = Span::detached();
};

// Checks the size and spacing, lays the body out with the default styles only (set rules
// around the call do not reach the tile) and builds the record.
Result<Tiling> tiling_construct(EngineContext& engine, Span span, std::optional<TilingSize> size,
                                TilingSize spacing, std::optional<RelativePlacement> relative,
                                const Content& body);

// The same tiling placed against the given container.
Tiling tiling_with_relative(const Tiling& t, RelativePlacement relative);

// Binds the constructor of the type `tiling` (and so of `pattern`). Called once at start.
void install_tiling();

}  // namespace setmark
