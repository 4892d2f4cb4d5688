// A project of its own in a temporary directory, compiled from main.smk with the system
// fonts, through layout.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "realize/compile.hpp"
#include "tools/fs_environment.hpp"

namespace setmark::test {

// A directory of its own with the given files, compiled from main.smk.
struct Compiled {
  CompileResult result;
  std::string main_text;
};
inline Compiled compile_files(const std::vector<std::pair<std::string, std::string>>& files) {
  namespace fs = std::filesystem;
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("setmark-compiled-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  Compiled out;
  for (const auto& [name, text] : files) {
    std::ofstream(dir / name, std::ios::binary) << text;
    if (name == "main.smk") out.main_text = text;
  }
  {
    FsEnvironment env(dir, dir / "main.smk");
    out.result = compile(env);
  }
  fs::remove_all(dir);
  return out;
}

}  // namespace setmark::test
