// Test fixtures of the evaluator: an in-memory compile environment and the texts that
// the tests compare (reprs, diagnostics with positions).
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <mutex>
#include <string>
#include <vector>

#include "eval/evaluator.hpp"
#include "eval/markup_elements.hpp"
#include "library/foundations/content.hpp"
#include "library/library.hpp"
#include "library/foundations/repr.hpp"
#include "realize/environment.hpp"
#include "realize/sink.hpp"
#include "syntax/file.hpp"

namespace setmark::test {

// Files by rooted path ("/main.smk"); package files under "@ns/name:1.0.0/path".
class MemoryEnv final : public CompileEnvironment {
 public:
  MemoryEnv() : library_(standard_library_new()) {}
  // A library with other features (the html feature adds `target` and `html`).
  explicit MemoryEnv(const LibrarySettings& settings) : library_(build_library_scope(settings)) {}
  void add(std::string path, std::string text) { files_[std::move(path)] = std::move(text); }
  FileId id_of(std::string_view path) const { return file_id_new(std::nullopt, rooted_path_new(path)); }
  void set_main(std::string_view path) { main_ = id_of(path); }

  LibraryScopes standard_library() const override { return library_.scopes(); }
  u128 standard_library_hash() const override { return u128(reinterpret_cast<std::uintptr_t>(&library_)); }
  FileId main_file() const override { return main_; }
  std::expected<Source, FileError> source_file(FileId id) const override {
    std::lock_guard g(mutex_);
    if (auto it = sources_.find(id); it != sources_.end()) return it->second;
    auto text = lookup(id);
    if (!text) return std::unexpected(text.error());
    ++loads_;
    return sources_.emplace(id, source_new(id, *text)).first->second;
  }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override {
    std::lock_guard g(mutex_);
    auto text = lookup(id);
    if (!text) return std::unexpected(text.error());
    ++loads_;
    return Bytes(*text);
  }
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }

  // Files turned into sources or bytes so far.
  std::size_t loads() const { return loads_; }
  // A file changes: its kept source is dropped.
  void change(const std::string& path, std::string text) {
    std::lock_guard g(mutex_);
    files_[path] = std::move(text);
    sources_.erase(id_of(path));
  }
  // A file changes as an editor's host sees it: its new source is made beside the last.
  void edit(const std::string& path, std::string text) {
    std::lock_guard g(mutex_);
    FileId id = id_of(path);
    files_[path] = text;
    auto it = sources_.find(id);
    if (it == sources_.end()) sources_.emplace(id, source_new(id, std::move(text)));
    else it->second = source_new_beside(id, std::move(text), it->second);
  }

 private:
  std::expected<std::string, FileError> lookup(FileId id) const {
    const FileEntry& e = file_id_entry(id);
    std::string key = e.path.as_str();
    if (e.package) key = "@" + e.package->namespace_ + "/" + e.package->name + ":" + fmt_package_version(e.package->version) + key;
    for (std::string_view c : e.path.components())
      if (c == "..") return std::unexpected(FileError{FileError::Kind::AccessDenied, {}, std::nullopt, std::nullopt});
    auto it = files_.find(key);
    if (it == files_.end()) return std::unexpected(FileError{FileError::Kind::NotFound, key, std::nullopt, std::nullopt});
    return it->second;
  }
  StandardLibrary library_;
  std::map<std::string, std::string> files_;
  FileId main_ = 0;
  mutable std::mutex mutex_;
  mutable std::map<FileId, Source> sources_;
  mutable std::size_t loads_ = 0;
};

// "L:C" of a span, "-" without a position.
inline std::string position(const CompileEnvironment& env, Span span) {
  auto id = span.id();
  if (!id) return "-";
  auto source = env.source_file(*id);
  if (!source) return "-";
  auto r = source_span_range(*source, span);
  if (!r) return "-";
  auto [line, col] = source_line_column(*source, r->first);
  return std::to_string(line + 1) + ":" + std::to_string(col + 1);
}

// "error: MESSAGE (hint: H)..." with the position when `with_position`.
inline std::string describe(const CompileEnvironment& env, const SourceDiagnostic& d, bool with_position) {
  std::string out = d.severity == Severity::Error ? "error: " : "warning: ";
  if (with_position) out += position(env, d.span) + ": ";
  out += d.message.str();
  for (const auto& h : d.hints) out += " (hint: " + h.str() + ")";
  return out;
}

inline std::string describe_all(const CompileEnvironment& env, const DiagnosticList& list, bool with_position) {
  std::string out;
  for (const auto& d : list) {
    if (!out.empty()) out += "; ";
    out += describe(env, d, with_position);
  }
  return out;
}

// The repr of a value; content by its element's repr.
inline std::string show_value(const ScriptValue& v) {
  if (v.is<Content>()) return content_repr(v.as<Content>());
  return repr_value(v);
}

// An engine over the environment, reporting into the sink.
inline EngineContext test_engine(MemoryEnv& env, DiagnosticSink& sink) {
  EngineContext engine;
  engine.routines = &eval_routines();
  engine.world = &env;
  engine.sink = &sink;
  return engine;
}

// Evaluates code strings in code mode over one engine: their values (a failure fails the
// test and gives none).
struct CodeValues {
  MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  Scope scope;

  ScriptValue value(std::string_view code) {
    auto r = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
    EXPECT_TRUE(r.has_value()) << code;
    return r ? *r : ScriptValue();
  }
};

// Evaluates code as a string in code mode: the value's repr or the errors' texts.
inline std::string eval_code(std::string_view code) {
  static MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  Scope scope;
  auto r = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
  if (!r) return describe_all(env, r.error(), false);
  return show_value(*r);
}

// Evaluates /main.smk of the environment: content repr or errors, then warnings.
struct ModuleRun {
  std::string result;
  std::vector<std::string> warnings;
};
inline ModuleRun run_module(MemoryEnv& env, bool plain = false) {
  DiagnosticSink sink;
  auto m = eval_main_module(env, sink);
  ModuleRun run;
  if (m) {
    run.result = plain ? content_plain_text(m->record->content) : content_repr(m->record->content);
  } else {
    run.result = describe_all(env, m.error(), true);
  }
  for (const auto& w : sink.warnings) run.warnings.push_back(describe(env, w, true));
  return run;
}
inline ModuleRun run_markup(std::string text, bool plain = false) {
  MemoryEnv env;
  env.add("/main.smk", std::move(text));
  env.set_main("/main.smk");
  return run_module(env, plain);
}

// A snippet and the text it should give (a repr, or "error: " and the message).
struct CodeCase {
  const char* code;
  const char* expected;
};
inline void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.code; }

}  // namespace setmark::test
