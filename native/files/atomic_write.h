// Replacing a file so that readers, and the disk after a crash, see the old contents or the
// new ones, never a part of them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace proselane::files {

// The step of an atomic write that failed.
enum class WriteStep : std::uint8_t {
  MakeFolders,  // creating the missing parent folders
  Create,       // creating the temporary sibling
  Write,        // writing the bytes
  SetMode,      // giving the temporary its exact mode
  Sync,         // flushing and closing the temporary
  Replace,      // renaming the temporary over the target
};

struct WriteFailure {
  WriteStep step;
  std::string path;  // what the step worked on: the parent folder, the temporary or the target
  int code = 0;      // errno
};

// The permissions of the new file: `bits` less the umask, or exactly `bits` (executables).
struct FileMode {
  mode_t bits = 0666;
  bool exact = false;
  static constexpr FileMode masked(mode_t bits) { return {bits, false}; }
  static constexpr FileMode exactly(mode_t bits) { return {bits, true}; }
};

// Whether missing parent folders are made first.
enum class Folders : bool { MustExist, Make };

// Writes `bytes` to a new temporary sibling of `target` ("<target>.pl-tmp-<n>-<tag>"), syncs
// it, renames it over `target` and syncs the folder. On failure `target` is as it was and the
// temporary is gone. Paths in failures are full paths.
std::expected<void, WriteFailure> write_file_atomic(const std::string& target, std::string_view bytes,
                                                    FileMode mode = FileMode::masked(0666),
                                                    Folders folders = Folders::MustExist);

// The same inside the open folder `dir`: `name` is one file name in it. The temporary is made
// there with O_EXCL|O_NOFOLLOW, synced, renamed over `name` (renameat) and the folder synced.
// Paths in failures are names inside `dir`.
std::expected<void, WriteFailure> write_file_atomic_at(int dir, const std::string& name, std::string_view bytes,
                                                       FileMode mode = FileMode::masked(0666));

}  // namespace proselane::files
