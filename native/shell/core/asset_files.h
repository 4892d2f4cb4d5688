// What the asset scheme (the page's pictures by their file paths) may serve: the application
// gives the reader; without one, no file is served.
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace hostkit {

struct AssetFiles {
  // The bytes of the file at an absolute path, or why it is not served.
  std::function<std::expected<std::string, std::string>(const std::string& path)> read;
};

}  // namespace hostkit
