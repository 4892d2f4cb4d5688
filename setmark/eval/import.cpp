// Import and include statements, module loading and package imports.
#include <fmt/format.h>

#include "eval/evaluator.hpp"
#include "eval/manifest.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/type_record.hpp"
#include "realize/route.hpp"
#include "syntax/file.hpp"
#include "utils/fatal.hpp"

namespace setmark {

using K = SyntaxKind;
using E = AstExprKind;

namespace {

DiagnosticList err_hint(Span span, std::string_view message, std::string_view hint) {
  SourceDiagnostic d = SourceDiagnostic::error(span, message);
  d.with_hint(hint);
  return wrap_single_diagnostic(std::move(d));
}

// Each error not inside the import statement's own range gains an import trace point.
DiagnosticList trace_import_errors(DiagnosticList errors, const CompileEnvironment* env, Span span) {
  auto range = span_byte_range(env, span);
  // Without a byte range there is nothing to compare against, so the errors go back without a
  // trace point.
  if (!range) return errors;
  for (SourceDiagnostic& d : errors.as_mut_span()) {
    // Byte offsets are comparable only under the same id. For a statement at bytes 10 to 30, an
    // error at 12 to 18 with that id is left alone, while one at 40 to 45 or under another id gets
    // the trace point.
    if (d.span.id() == span.id()) {
      auto r = span_byte_range(env, d.span);
      if (r && r->first >= range->first && r->second <= range->second) continue;
    }
    d.trace.push_back(Tracepoint{Tracepoint::Kind::Import, Str(), span});
  }
  return errors;
}

// Parses the specification, reads and checks the manifest, then loads the entry file through
// load_module_file like any other module. Failures up to that point are reported at the import's
// span.
Result<Module> import_package(EngineContext& engine, std::string_view text, Span span) {
  auto spec = package_spec_from_str(text);
  if (!spec) return std::unexpected(message_error_at_span(span, spec.error()));
  FileId manifest_id = file_id_new(*spec, rooted_path_new("setmark.toml"));
  auto bytes = engine.world->file_bytes(manifest_id);
  if (!bytes) return std::unexpected(message_error_at_span(span, file_error_message(bytes.error()).view()));
  auto text_view = bytes_checked_text_view(*bytes);
  if (!text_view) return std::unexpected(message_error_at_span(span, "file is not valid utf-8"));
  auto manifest = manifest_from_toml(*text_view);
  if (!manifest)
    return std::unexpected(message_error_at_span(span, fmt::format("package manifest is malformed ({})", manifest.error())));
  // The manifest is checked against the requested specification before the entry file is loaded,
  // so a package that does not match is never evaluated.
  if (auto ok = package_manifest_validate(manifest->package, *spec); !ok)
    return std::unexpected(message_error_at_span(span, ok.error()));
  // The entry path is joined to the manifest's own id, so it is resolved within the package and
  // not against the importing file.
  FileId entry = file_id_join(manifest_id, manifest->entrypoint);
  auto module = load_module_file(engine, entry, span);
  if (!module) return module;
  // The module takes the package's name in place of the one it got from its entry file.
  module->name = Str(manifest->package.name);
  return module;
}

}  // namespace

// The cycle and depth checks come before evaluation, because evaluating a module may bring it back
// here for its own imports.
Result<Module> load_module_file(EngineContext& engine, FileId id, Span span) {
  auto source = engine.world->source_file(id);
  if (!source) return std::unexpected(message_error_at_span(span, file_error_message(source.error()).view()));
  // A file on the route is already being evaluated further out. The id compared is that of the
  // loaded source, not the one asked for.
  if (route_contains(engine.route, source->id())) return std::unexpected(plain_error_at_span(span, "cyclic import"));
  // Catches long chains of different files, which the cycle check lets through. The 1 asks for
  // room for the module about to be entered.
  if (!route_depth_ok(engine.route, 1, kMaxImportDepth))
    return std::unexpected(err_hint(span, "maximum import depth exceeded",
                                    "check whether the files import each other in a long chain"));
  auto module = eval_module_source(engine, *source);
  // Only errors from inside the module need the trace; the ones above already sit at the import's
  // span.
  if (!module) return std::unexpected(trace_import_errors(std::move(module.error()), engine.world, span));
  return module;
}

// A leading `@` selects a package; other text, the empty string included, is resolved as a path
// relative to the file of the span. The emptiness test has to precede the look at the first
// character.
Result<Module> load_import_target(EngineContext& engine, std::string_view text, Span span) {
  if (!text.empty() && text[0] == '@') return import_package(engine, text, span);
  auto id = span_resolve_path(span, text);
  if (!id) return std::unexpected(message_error_at_span(span, id.error()));
  return load_module_file(engine, *id, span);
}

// Works in three steps: turn the source into a value that has a scope, bind it under the `as` name
// if one is given, then bind the bare name, all names or the listed items.
Result<ScriptValue> eval_module_import(Evaluator& ev, const SyntaxNode& node) {
  AstExpr source_expr = ast_first_expr(node);
  Span s = source_expr.node->span();
  auto sv = eval_expr(ev, source_expr);
  if (!sv) return sv;
  ScriptValue source = std::move(*sv);
  bool from_string = false;
  switch (source.kind()) {
    case ValueKind::Module: case ValueKind::Type: break;
    case ValueKind::Function:
      // A function can be imported from only if it has a scope of its own, which user-defined
      // functions lack.
      if (!function_scope(source.as<Function>())) return std::unexpected(plain_error_at_span(s, "cannot import from user-defined functions"));
      break;
    case ValueKind::Str: {
      auto m = load_import_target(ev.engine, source.as<Str>().view(), s);
      if (!m) return std::unexpected(std::move(m.error()));
      source = ScriptValue(std::move(*m));
      // Recorded here because source now holds the module and no longer shows that it came from
      // text.
      from_string = true;
      break;
    }
    default:
      return std::unexpected(plain_error_at_span(s, fmt::format("expected path, module, function, or type, found {}", value_type_long_name(source))));
  }
  const SyntaxNode* new_name = ast_import_new_name(node);
  if (new_name) {
    if (source_expr.kind == E::Ident && ast_ident_text(*source_expr.node) == ast_ident_text(*new_name))
      ev.warn(new_name->span(), "unnecessary import rename to same name");
    // Happens whether or not an item list follows, so `import m as n: a` binds both n and a.
    bind_variable(ev, *new_name, ScopeEntry::ordinary(source, new_name->span()));
  }
  const Scope* scope = value_scope_for_import(source);
  // The switch above lets through only modules, types, functions with a scope and modules loaded
  // from strings. A missing scope is thus an internal error, not one the user can cause.
  if (!scope) throw FatalError("an imported value offers no scope");
  auto imports = ast_import_imports(node);
  if (!imports) {
    if (new_name) return ScriptValue::none();
    auto bare = ast_import_bare_name(node);
    if (auto* name = std::get_if<std::string>(&bare)) {
      // A bare name may be found even when the path is not a literal: with a variable p holding a
      // path, `import p` is refused here and needs `as`.
      if (from_string && source_expr.kind != E::Str)
        return std::unexpected(err_hint(s, "dynamic import requires an explicit name", "you can name the import with `as`"));
      // The source was already reachable by its identifier, so binding it again changes nothing
      // for the user. This is only a warning, and the entry is still inserted.
      if (source_expr.kind == E::Ident) ev.warn(source_expr.node->span(), "this import has no effect");
      scope_insert_entry(ev.scopes.top, Str(*name), ScopeEntry::ordinary(source, s));
      return ScriptValue::none();
    }
    switch (std::get<BareImportError>(bare)) {
      case BareImportError::NotIdentifiable:
        return std::unexpected(err_hint(s, "dynamic import requires an explicit name", "you can name the import with `as`"));
      case BareImportError::PathInvalid:
        return std::unexpected(err_hint(s, "module name would not be a valid identifier", "you can rename the import with `as`"));
      // A package literal was parsed once already when it was loaded above, so a failure to parse
      // it now contradicts that and is thrown as fatal.
      case BareImportError::PackageInvalid: throw FatalError("a loaded package specification failed to parse");
    }
    return ScriptValue::none();
  }
  if (imports->kind == AstImports::Kind::Wildcard) {
    for (const Scope::Slot& slot : scope->slots()) scope_insert_entry(ev.scopes.top, slot.name, slot.entry);
    return ScriptValue::none();
  }
  // Errors are collected over all items so that one run reports each bad name. Good items are
  // still bound on the way, even when the statement fails in the end.
  DiagnosticList errors;
  for (const SyntaxNode& item : imports->items->children()) {
    if (item.is_error() || (item.kind() != K::ImportItemPath && item.kind() != K::RenamedImportItem)) continue;
    const SyntaxNode& path = ast_import_item_path(item);
    std::vector<const SyntaxNode*> idents;
    for (const SyntaxNode& c : path.children())
      if (!c.is_error() && c.kind() == K::Ident) idents.push_back(&c);
    // The path can be a lone identifier node without children; it is then its own single step.
    if (idents.empty() && path.kind() == K::Ident) idents.push_back(&path);
    const Scope* current = scope;
    const ScopeEntry* found = nullptr;
    bool failed = false;
    // For `a.b.c`, a is looked up in the source's scope, b in the scope of a, and c in the scope
    // of b. Only the steps before the last need a scope, so c may be any value. The first failing
    // step ends the item with one error.
    for (std::size_t i = 0; i < idents.size(); ++i) {
      found = current->get(ast_ident_text(*idents[i]));
      if (!found) {
        extend_diagnostic_list(errors, plain_error_at_span(idents[i]->span(), "unresolved import"));
        failed = true;
        break;
      }
      if (i + 1 < idents.size()) {
        current = value_scope_for_import(found->value);
        if (!current) {
          std::string msg = found->value.is<Function>()
                                ? std::string("cannot import from user-defined functions")
                                : fmt::format("expected module, function, or type, found {}", value_type_long_name(found->value));
          extend_diagnostic_list(errors, plain_error_at_span(idents[i]->span(), msg));
          failed = true;
          break;
        }
      }
    }
    // The second test covers an item without identifiers, for which the walk never ran and found
    // is still null.
    if (failed || !found) continue;
    const SyntaxNode& bound = ast_import_item_bound_name(item);
    if (item.kind() == K::RenamedImportItem && ast_ident_text(*idents.back()) == ast_ident_text(bound))
      ev.warn(bound.span(), "unnecessary import rename to same name");
    // The found entry is passed on whole, unlike the source above, which gets a new ordinary
    // entry.
    bind_variable(ev, bound, *found);
  }
  if (!errors.empty()) return std::unexpected(std::move(errors));
  return ScriptValue::none();
}

// Unlike an import, this binds no names: the result is the module's content. Functions and types,
// which an import accepts, are refused here.
Result<ScriptValue> eval_module_include(Evaluator& ev, const SyntaxNode& node) {
  AstExpr source_expr = ast_last_expr(node);
  Span s = source_expr.node->span();
  auto sv = eval_expr(ev, source_expr);
  if (!sv) return sv;
  if (sv->is<Str>()) {
    auto m = load_import_target(ev.engine, sv->as<Str>().view(), s);
    if (!m) return std::unexpected(std::move(m.error()));
    return ScriptValue(module_into_content(std::move(*m)));
  }
  if (sv->is<Module>()) return ScriptValue(module_into_content(std::move(sv->as_mut<Module>())));
  return std::unexpected(plain_error_at_span(s, fmt::format("expected path or module, found {}", value_type_long_name(*sv))));
}

}  // namespace setmark
