// The engine's interface to its host: the standard library, the main file, sources,
// file bytes and the date. Evaluation reaches it only through `TrackedEnv` (memo.hpp);
// the library reaches sources, bytes and the date through its `WorldAccess` side.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>

#include "library/foundations/diagnostic.hpp"
#include "library/foundations/scope.hpp"
#include "library/foundations/value.hpp"
#include "library/foundations/world_access.hpp"
#include "syntax/source.hpp"
#include "utils/siphash.hpp"

namespace setmark {

class CompileEnvironment : public WorldAccess {
 public:
  // Installs the library's bridge to environments (once per process).
  CompileEnvironment();
  ~CompileEnvironment() override = default;
  // The scopes of the standard library (owned by the environment).
  virtual LibraryScopes standard_library() const = 0;
  // The identity hash of that library (the same for one library object).
  virtual u128 standard_library_hash() const = 0;
  virtual FileId main_file() const = 0;
  std::expected<Source, FileError> source_file(FileId id) const override = 0;
  std::expected<Bytes, FileError> file_bytes(FileId id) const override = 0;
  // Today's date, shifted by a UTC offset in hours when one is given.
  std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const override = 0;
};

// The answer hash of a failed request (its variant, then its fields).
u128 hash_file_error(const FileError& error);
// The cached hash of the source's text.
u128 source_text_hash(const Source& source);
// The 128-bit hash of a source as an answer: its file id, then its text's hash.
u128 hash_source(const Source& source);

}  // namespace setmark
