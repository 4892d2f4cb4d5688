// The main of the library's tests: the whole library is installed before the first test.
#include <gtest/gtest.h>

#include "library/library.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setmark::install_standard_library();
  return RUN_ALL_TESTS();
}
