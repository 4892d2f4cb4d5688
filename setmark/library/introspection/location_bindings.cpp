/*
 * Gives script code three methods on the location type: page, position and page-numbering. Each
 * takes its receiver as a positional argument through self_location, asks the engine's
 * introspector about it and converts the answer to a script value. When the engine has no
 * introspector, each falls back to a fixed answer instead of failing. The method records are
 * gathered into a scope, which the installer attaches to the type.
 */
#include "library/introspection/location_bindings.hpp"

#include <mutex>

#include "library/foundations/arg_extract.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/location_value.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/type_record.hpp"
#include "library/introspection/introspector.hpp"

namespace setmark {

namespace {

// Accepts nothing but a location; another value gives a mismatch error built from the expected
// type and the value.
CastResult<Location> cast_location(ScriptValue v) {
  if (auto loc = location_of(v)) return *loc;
  return std::unexpected(cast_mismatch_error(AcceptedInput::of_type(library_type_record(LibraryType::Location)), v));
}

// Takes the location out first and then rejects what is left, so a surplus argument is reported
// instead of ignored.
Result<Location> self_location(Arguments& args) {
  auto self = require_positional<&cast_location>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  return *self;
}

Result<ScriptValue> location_page(EngineContext& engine, const CallContext&, Arguments& args) {
  auto loc = self_location(args);
  if (!loc) return std::unexpected(std::move(loc.error()));
  // Without an introspector the page is 1, the lowest number, since pages count from one.
  return ScriptValue(std::int64_t(engine.introspector ? engine.introspector->page(*loc) : 1));
}

Result<ScriptValue> location_position(EngineContext& engine, const CallContext&, Arguments& args) {
  auto loc = self_location(args);
  if (!loc) return std::unexpected(std::move(loc.error()));
  // The default position is converted like a real one, so the dictionary has the same three keys
  // either way.
  DocPosition p = engine.introspector ? engine.introspector->position(*loc) : DocPosition{};
  return ScriptValue(position_to_dict(p));
}

Result<ScriptValue> location_page_numbering(EngineContext& engine, const CallContext&, Arguments& args) {
  auto loc = self_location(args);
  if (!loc) return std::unexpected(std::move(loc.error()));
  if (!engine.introspector) return ScriptValue();
  auto numbering = engine.introspector->page_numbering(*loc);
  // A page without a numbering and an absent introspector give the same default script value, so a
  // script cannot tell them apart.
  return numbering ? *numbering : ScriptValue();
}

ParameterList self_params() {
  return {param_positional(AcceptedInput::of_type(library_type_record(LibraryType::Location)), "self", "")};
}

const NativeFunctionRecord kPage{.call = &location_page, .name = "page", .title = "Page",
                                 .docs = "Returns the page number for this location.\n\n"
                                         "Note that this does not return the value of the [page counter]($counter)\n"
                                         "at this location, but the true page number (starting from one).\n\n"
                                         "If you want to know the value of the page counter, use\n"
                                         "`{counter(page).at(loc)}` instead.", .params = &self_params};
const NativeFunctionRecord kPosition{.call = &location_position, .name = "position", .title = "Position",
                                     .docs = "Returns a dictionary with the page number and the x, y position for this "
                                             "location.",
                                     .params = &self_params};
const NativeFunctionRecord kPageNumbering{.call = &location_page_numbering, .name = "page-numbering",
                                          .title = "Page Numbering",
                                          .docs = "Returns the page numbering pattern of the page at this location.",
                                          .params = &self_params};

// A new method needs both a record above and an entry in this list.
Scope build_location_scope() {
  Scope s = library_scope_new();
  for (const NativeFunctionRecord* r : {&kPage, &kPosition, &kPageNumbering}) scope_define_native_function(s, *r);
  return s;
}

}  // namespace

void install_location_bindings() {
  static std::once_flag once;
  // The scope is passed as a function, so this call does not build it.
  std::call_once(once, [] { set_library_type_parts(LibraryType::Location, &scope_once<&build_location_scope>, nullptr); });
}

}  // namespace setmark
