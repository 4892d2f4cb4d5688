// The library's reach into the host of the compilation: file bytes, parsed sources and
// today's date. The compile environment (realize/) is a `WorldAccess`; it sits in the
// engine context as a `CompileEnvironment*`, whose type the library does not see, so the
// environment installs a bridge from that pointer to this interface once, when the first
// environment is made. Every question goes to the context's environment, which during a
// memoised computation is the tracked wrapper that records it as an input.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "library/foundations/data_source.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/font.hpp"
#include "library/foundations/value.hpp"
#include "syntax/source.hpp"
#include "utils/diag.hpp"

namespace setmark {

struct EngineContext;
class CompileEnvironment;
struct FontCatalog;

class WorldAccess {
 public:
  virtual ~WorldAccess() = default;
  virtual std::expected<Source, FileError> source_file(FileId id) const = 0;
  virtual std::expected<Bytes, FileError> file_bytes(FileId id) const = 0;
  // Today's date, shifted by a UTC offset in hours when one is given (else the host's
  // local offset); none when the host has no clock.
  virtual std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const = 0;
  // The host's fonts, in list order, and the catalogue that describes them (none by default).
  virtual std::size_t font_count() const { return 0; }
  virtual std::optional<Font> font_by_index(std::size_t index) const {
    (void)index;
    return std::nullopt;
  }
  virtual const FontCatalog* font_catalog() const { return nullptr; }
};

// The hash of a font catalogue, installed by the text library that defines it; without it a
// catalogue stands for itself by its address.
using FontCatalogHasher = u128 (*)(const FontCatalog& catalog);
void install_font_catalog_hasher(FontCatalogHasher hasher);
u128 world_font_catalog_hash(const FontCatalog& catalog);

// The bridge from the context's environment pointer to its interface.
using WorldBridge = const WorldAccess* (*)(const CompileEnvironment* env);
void install_world_bridge(WorldBridge bridge);

// The interface of the context's environment, or null when the context has none. An
// environment without an installed bridge is a broken invariant.
const WorldAccess* engine_world(const EngineContext& engine);

// A file's bytes through the host. A path that climbs above its project or package root
// is refused here ("access denied") without asking the host; without a host the request
// fails with "cannot access file system from here".
std::expected<Bytes, Str> world_file_bytes(const WorldAccess* world, FileId id);
std::expected<Bytes, Str> world_file_bytes(const EngineContext& engine, FileId id);

// The same as one error at `span` (with the project-root hints on a denied access).
Result<Bytes> world_read_file(const EngineContext& engine, FileId id, Span span);
// `path` resolved against the file of `span` and read.
Result<Bytes> world_read_path(const EngineContext& engine, std::string_view path, Span span);

// The parsed source of the file `span` belongs to, when the host has it.
std::optional<Source> world_source_at(const EngineContext& engine, Span span);

// Today's date from the host, or none.
std::optional<Datetime> world_today(const EngineContext& engine, std::optional<std::int64_t> offset);

// The reader of data sources over the engine's host (`load_source_bytes`).
class EngineFileReader final : public FileBytesReader {
 public:
  explicit EngineFileReader(const EngineContext& engine) : engine_(engine) {}
  std::expected<Bytes, Str> file_bytes(FileId id) override { return world_file_bytes(engine_, id); }

 private:
  const EngineContext& engine_;
};

}  // namespace setmark
