// The end of a command-line program that has written its output: the buffered output
// flushed, then the process ended without running the destructors of static objects. Those
// free the memo caches and font data of a long compile one block at a time, which takes
// a noticeable part of a short run; the system takes the memory back at once.
#pragma once

namespace setmark {

[[noreturn]] void exit_without_teardown(int code);

}  // namespace setmark
