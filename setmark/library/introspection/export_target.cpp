/*
 * Reads the compilation target out of a style chain and offers it to documents as a contextual
 * function. The function takes no arguments, gets the styles from its call context and turns the
 * enum back into the string that the style field holds.
 */
#include "library/introspection/export_target.hpp"

#include <mutex>

#include "library/foundations/args.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/str.hpp"

namespace setmark {

namespace {

const NativeFunctionRecord kTarget{.call = &native_target, .name = "target", .title = "Target",
                                   .docs = "Returns the current export target: \"paged\" or \"html\".",
                                   .contextual = true};

}  // namespace

ExportTarget export_target_in(const StyleCascade& chain) {
  // The kind comes from the introspection element table and must be registered before the first
  // read.
  const TableElementKind* kind = table_element_kind("none", "target");
  invariant(kind != nullptr, "the target element is described");
  ScriptValue v = kind->in_chain(0, chain);
  const Str* s = v.get_if<Str>();
  // A value that is no str, or any str but "html", reads as paged.
  return s && s->view() == "html" ? ExportTarget::Html : ExportTarget::Paged;
}

Result<ScriptValue> native_target(EngineContext&, const CallContext& context, Arguments& args) {
  // Argument errors come before the context check.
  Span span = args.span;
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  auto styles = context_styles(context);
  if (!styles) return std::unexpected(hinted_message_to_error(span, std::move(styles.error())));
  return str_value_from_text(export_target_in(**styles) == ExportTarget::Html ? "html" : "paged");
}

void install_export_target() {
  // Guards against binding the name twice.
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "target", LibraryDefinition{.function = &kTarget});
  });
}

}  // namespace setmark
