/*
 * Installs the bridge from environments to the library and computes the hashes by which answers of
 * an environment are compared. A source and a failed request each come down to 128 bits, so a
 * stored answer can be checked without keeping the file or the error.
 */
#include "realize/environment.hpp"

#include "utils/hash.hpp"

namespace setmark {

namespace {
const WorldAccess* world_of(const CompileEnvironment* env) { return env; }
}  // namespace

CompileEnvironment::CompileEnvironment() {
  // The initializer of a static local runs once, even when several threads construct environments
  // at the same time.
  static const bool installed = (install_world_bridge(&world_of), true);
  (void)installed;
}

u128 hash_file_error(const FileError& e) {
  Hasher128 h;
  h.write_u8(0xEE);
  feed(h, e.kind);
  h.write_str(e.path);
  // Written before the optional part, so that an error without a package cannot feed the same
  // bytes as one with it.
  h.write_presence(e.package.has_value());
  if (e.package) {
    feed(h, e.package->kind);
    h.write_str(e.package->spec.namespace_);
    h.write_str(e.package->spec.name);
    h.write_u32(e.package->spec.version.major);
    h.write_u32(e.package->spec.version.minor);
    h.write_u32(e.package->spec.version.patch);
    // The latest version is told in the message of a missing one.
    if (e.package->kind == PackageError::Kind::VersionNotFound) {
      h.write_u32(e.package->latest.major);
      h.write_u32(e.package->latest.minor);
      h.write_u32(e.package->latest.patch);
    }
    feed(h, e.package->detail);
  }
  feed(h, e.detail);
  return h.finish();
}

u128 source_text_hash(const Source& source) {
  return source.text_hash().get_or_compute([&] {
    Hasher128 h;
    h.write_str(source.text());
    return h.finish();
  });
}

u128 hash_source(const Source& source) {
  Hasher128 h;
  h.write_u16(source.id());
  h.write_u128(source_text_hash(source));
  return h.finish();
}

}  // namespace setmark
