// The bibliography files beside the citation tests.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace setmark {

inline std::string read_model_fixture(const char* name) {
  std::ifstream in(std::string(SETMARK_MODEL_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace setmark
