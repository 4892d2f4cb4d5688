/*
 * Chooses between device and software drawing from the values passed in, without reading the
 * environment itself.
 */
#include "core/rendering.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace hostkit {

bool hardware_rendering_available(const std::filesystem::path& dri_dir, const char* libgl_always_software) {
  if (libgl_always_software && *libgl_always_software && std::string_view(libgl_always_software) != "0")
    return false;
  // With the error code a missing or unreadable folder throws nothing; the loop ends and the
  // answer is false.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->path().filename().string().starts_with("renderD")) continue;
    int fd = ::open(it->path().c_str(), O_RDWR | O_CLOEXEC);
    // A node that won't open doesn't settle it, since a later one may.
    if (fd < 0) continue;
    ::close(fd);
    return true;
  }
  return false;
}

bool composite_layers(const char* setting, bool hardware) {
  if (setting && std::string_view(setting) == "1") return true;
  if (setting && std::string_view(setting) == "0") return false;
  return hardware;
}

}  // namespace hostkit
