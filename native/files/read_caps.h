// How large a file of each kind may be when the program reads it whole: a scene or a manifest
// is a few kilobytes, an imported manuscript tens of megabytes, a picture or an archive more.
// A read past the cap ends at once with a clear error instead of filling the memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace proselane::files {

struct ReadCap {
  std::size_t bytes;
  std::string_view kind;  // "a text file", "a JSON file", …
};

// The cap for a file, chosen by the extension of its name (letter case ignored).
ReadCap read_cap(std::string_view name);

// "<what> is larger than the 64 MB a text file may have".
std::string too_large_text(std::string_view what, const ReadCap& cap);

}  // namespace proselane::files
