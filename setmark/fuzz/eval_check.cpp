/*
 * Compiles a fuzz program from memory and reports what came of it. `evaluate_program` puts the
 * files behind a `VirtualEnv`, runs one compile with layout switched off, and copies the warnings,
 * then the errors, then the content's text into the outcome. A result that breaks an expectation
 * becomes a fault string next to them, so the caller needs to look only at `faults`. The library
 * is shared by every environment, while files and parsed sources belong to one run.
 */
#include "fuzz/eval_check.hpp"

#include <map>
#include <mutex>

#include "eval/markup_elements.hpp"
#include "library/foundations/content.hpp"
#include "library/library.hpp"
#include "realize/compile.hpp"
#include "realize/report.hpp"
#include "syntax/file.hpp"
#include "utils/fatal.hpp"

namespace setmark::fuzz {

namespace {

// The standard library, built once for every input.
const StandardLibrary& shared_standard_library() {
  static const StandardLibrary lib = standard_library_new();
  return lib;
}

// The program's files by rooted path; nothing else exists.
class VirtualEnv final : public CompileEnvironment {
 public:
  // Needs at least one file, as the first one is the main file. If a path occurs twice, the later
  // text replaces the earlier one.
  explicit VirtualEnv(const FuzzProgram& program) {
    for (const auto& [path, text] : program.files) files_[file_id_new(std::nullopt, rooted_path_new(path))] = text;
    main_ = file_id_new(std::nullopt, rooted_path_new(program.files.front().first));
  }
  LibraryScopes standard_library() const override { return shared_standard_library().scopes(); }
  // The address can stand for the library because the static object is built once and stays in
  // place until the process ends.
  u128 standard_library_hash() const override {
    return u128(reinterpret_cast<std::uintptr_t>(&shared_standard_library()));
  }
  FileId main_file() const override { return main_; }
  std::expected<Source, FileError> source_file(FileId id) const override {
    // The lock covers only the cache of parsed sources, which is filled on first request; `files_`
    // is not written after construction, so `file_bytes` reads it without locking.
    std::lock_guard g(mutex_);
    if (auto it = sources_.find(id); it != sources_.end()) return it->second;
    auto it = files_.find(id);
    if (it == files_.end()) return std::unexpected(missing(id));
    return sources_.emplace(id, source_new(id, it->second)).first->second;
  }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override {
    auto it = files_.find(id);
    if (it == files_.end()) return std::unexpected(missing(id));
    return Bytes(it->second);
  }
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }

 private:
  static FileError missing(FileId id) {
    return FileError{FileError::Kind::NotFound, file_id_entry(id).path.as_str(), std::nullopt, std::nullopt};
  }
  std::map<FileId, std::string> files_;
  FileId main_ = 0;
  mutable std::mutex mutex_;
  mutable std::map<FileId, Source> sources_;
};

void check_diagnostic(const VirtualEnv& env, const SourceDiagnostic& d, EvalOutcome& out) {
  if (d.message.view().empty()) out.faults.push_back("a diagnostic without a message");
  out.diagnostics.push_back(diagnostic_text(env, d));
}

}  // namespace

EvalOutcome evaluate_program(const FuzzProgram& program) {
  EvalOutcome out;
  try {
    VirtualEnv env(program);
    CompileSettings settings;
    settings.layout = false;
    CompileResult result = compile(env, settings);
    for (const auto& d : result.warnings) check_diagnostic(env, d, out);
    for (const auto& d : result.errors) check_diagnostic(env, d, out);
    if (result.content) {
      if (!result.errors.empty()) out.faults.push_back("content together with errors");
      out.content = true;
      out.text = content_plain_text(*result.content) + "\n" + content_repr(*result.content);
    } else if (result.errors.empty()) {
      out.faults.push_back("neither content nor an error");
    }
  } catch (const FatalError& e) {
    out.faults.push_back(std::string("internal error: ") + e.what());
  }
  return out;
}

}  // namespace setmark::fuzz
