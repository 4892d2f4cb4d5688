// Module values: a name and a shared, immutable record of scope, content and source file.
#pragma once
#include <optional>
#include <string_view>

#include "library/foundations/scope.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

struct ModuleRecord {
  Scope scope;
  Content content;
  std::optional<FileId> file;
};

// A named module holding the scope, the shared empty content and no file.
Module module_new(std::string_view name, Scope scope);
Module module_new_unnamed(Scope scope);
// A module evaluated from a file, with its content.
Module module_from_file(std::optional<Str> name, Scope scope, Content content, FileId file);

const Scope& module_scope(const Module& m);
// Takes the content out (moved when the record is not shared, else a shared copy).
Content module_into_content(Module m);

// The scope a value offers to an import: a module's, a type's, or a native or element
// function's (with-functions looked through); otherwise none.
const Scope* value_scope_for_import(const ScriptValue& value);

// The shared empty content (`empty_content` of the content library).
Content shared_empty_content();

}  // namespace setmark
