/*
 * Builds modules and gives access to what they hold. Scope, content and file sit in a shared
 * record, while the name sits in the Module itself. A module without a record acts as one with an
 * empty scope and empty content.
 */
#include "library/foundations/module.hpp"

#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

namespace {
const Scope& empty_scope() {
  // Never deleted, so references to it stay valid even during program exit.
  static const Scope* s = new Scope();
  return *s;
}
}  // namespace

Content shared_empty_content() { return empty_content(); }

Module module_new(std::string_view name, Scope scope) {
  Module m = module_new_unnamed(std::move(scope));
  m.name = Str(name);
  return m;
}

Module module_new_unnamed(Scope scope) {
  auto rec = std::make_shared<ModuleRecord>();
  rec->scope = std::move(scope);
  rec->content = shared_empty_content();
  return Module{std::nullopt, std::move(rec)};
}

Module module_from_file(std::optional<Str> name, Scope scope, Content content, FileId file) {
  auto rec = std::make_shared<ModuleRecord>();
  rec->scope = std::move(scope);
  rec->content = std::move(content);
  rec->file = file;
  return Module{std::move(name), std::move(rec)};
}

const Scope& module_scope(const Module& m) { return m.record ? m.record->scope : empty_scope(); }

Content module_into_content(Module m) {
  if (!m.record) return shared_empty_content();
  if (m.record.use_count() == 1) {
    // Sole holder: the record is ours to take apart.
    auto& rec = const_cast<ModuleRecord&>(*m.record);
    Content c = std::move(rec.content);
    return c;
  }
  return m.record->content;
}

// The pointer refers into data held elsewhere, so keep `value` alive while using it. Null means
// that the value has no scope to import from.
const Scope* value_scope_for_import(const ScriptValue& value) {
  switch (value.kind()) {
    case ValueKind::Module: return &module_scope(value.as<Module>());
    case ValueKind::Type: {
      const TypeRecord* t = value.as<TypeRef>().record;
      return t ? &type_scope(*t) : nullptr;
    }
    case ValueKind::Function: return function_scope(value.as<Function>());
    default: return nullptr;
  }
}

}  // namespace setmark
