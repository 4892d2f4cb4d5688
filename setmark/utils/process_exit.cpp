/*
 * Flushes C++ and stdio output first, because _exit would drop what is still buffered.
 */
#include "utils/process_exit.hpp"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace setmark {

void exit_without_teardown(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace setmark
