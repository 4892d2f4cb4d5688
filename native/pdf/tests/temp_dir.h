// A fresh folder under the system's temporary folder, removed with everything in it at
// the end of its scope.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

namespace proselane::pdf {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() / ("pdf-test-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(counter++));
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  static inline int counter = 0;
};

}  // namespace proselane::pdf
