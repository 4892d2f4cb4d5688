// What a program remembers of a file it read or wrote, to tell before it writes the file again
// whether someone else changed it meanwhile: the size and the 32-bit FNV-1a hash of the bytes,
// as "<size>:<8 lower-case hex digits>". The page computes the same text from what it read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace proselane::files {

std::string content_fingerprint(std::string_view bytes);

// The fingerprint of the regular file `name` in the open folder `dir` (no link followed);
// nothing when there is no such file. A file that cannot be read gives its errno.
struct FingerprintResult {
  std::optional<std::string> fingerprint;
  int error = 0;
};
FingerprintResult file_fingerprint_at(int dir, const std::string& name);

}  // namespace proselane::files
