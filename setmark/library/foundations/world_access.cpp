/*
 * Answers the library's questions about files, sources and dates by passing them to the host found
 * in the engine context. Calls that start from an engine context get their host from engine_world,
 * which applies the installed bridge to the context's environment pointer. The file readers build
 * on each other: a path is resolved to an id, the id is checked and read, and a plain message
 * becomes a diagnostic at a span. Source and date lookups report any failure as an empty result.
 */
#include "library/foundations/world_access.hpp"

#include <atomic>

#include "library/foundations/context.hpp"
#include "library/foundations/diag_hints.hpp"
#include "syntax/file.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// Each pointer is stored with release and loaded with acquire, so a thread that sees it also sees
// what the installer wrote before.
std::atomic<WorldBridge> g_bridge{nullptr};
std::atomic<FontCatalogHasher> g_catalog_hasher{nullptr};

constexpr std::string_view kNoFileSystem = "cannot access file system from here";

// Whether the file's path climbs above its root ("/../x" keeps its "..").
bool escapes_root(FileId id) {
  // Whole components are compared, so a file named "..notes" passes and only a real ".." counts.
  for (std::string_view c : file_id_rooted_path(id).components())
    if (c == "..") return true;
  return false;
}

}  // namespace

void install_world_bridge(WorldBridge bridge) { g_bridge.store(bridge, std::memory_order_release); }

void install_font_catalog_hasher(FontCatalogHasher hasher) {
  g_catalog_hasher.store(hasher, std::memory_order_release);
}

u128 world_font_catalog_hash(const FontCatalog& catalog) {
  if (FontCatalogHasher hasher = g_catalog_hasher.load(std::memory_order_acquire)) return hasher(catalog);
  return u128(reinterpret_cast<std::uintptr_t>(&catalog));
}

const WorldAccess* engine_world(const EngineContext& engine) {
  // Tested before the bridge is loaded, so a context without an environment works even when no
  // bridge was ever installed.
  if (!engine.world) return nullptr;
  WorldBridge bridge = g_bridge.load(std::memory_order_acquire);
  if (!bridge) throw FatalError("the compile environment has not installed its bridge to the library");
  return bridge(engine.world);
}

std::expected<Bytes, Str> world_file_bytes(const WorldAccess* world, FileId id) {
  // Runs before the host check, so a climbing path reports denied access even when there is no
  // host.
  if (escapes_root(id)) return std::unexpected(file_error_message(FileError{FileError::Kind::AccessDenied, {}, {}, {}}));
  if (!world) return std::unexpected(Str(kNoFileSystem));
  auto bytes = world->file_bytes(id);
  if (!bytes) return std::unexpected(file_error_message(std::move(bytes.error())));
  return std::move(*bytes);
}

std::expected<Bytes, Str> world_file_bytes(const EngineContext& engine, FileId id) {
  return world_file_bytes(engine_world(engine), id);
}

Result<Bytes> world_read_file(const EngineContext& engine, FileId id, Span span) {
  auto bytes = world_file_bytes(engine, id);
  if (!bytes) return std::unexpected(attach_root_hints(span, bytes.error().view()));
  return std::move(*bytes);
}

Result<Bytes> world_read_path(const EngineContext& engine, std::string_view path, Span span) {
  // A path that cannot be resolved fails here with its own message, before the host is asked for
  // anything.
  auto id = span_resolve_path(span, path);
  if (!id) return std::unexpected(attach_root_hints(span, id.error()));
  return world_read_file(engine, *id, span);
}

std::optional<Source> world_source_at(const EngineContext& engine, Span span) {
  // A span without a file id, a context without a host and a host error all give the same empty
  // result; the host's error is dropped.
  auto id = span.id();
  if (!id) return std::nullopt;
  const WorldAccess* world = engine_world(engine);
  if (!world) return std::nullopt;
  auto source = world->source_file(*id);
  if (!source) return std::nullopt;
  return std::move(*source);
}

std::optional<Datetime> world_today(const EngineContext& engine, std::optional<std::int64_t> offset) {
  const WorldAccess* world = engine_world(engine);
  if (!world) return std::nullopt;
  return world->current_date(offset);
}

}  // namespace setmark
