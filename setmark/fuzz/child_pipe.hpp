// One fuzz case run in a child process that answers through a pipe, so that a crash, a hang
// or a runaway allocation is the case's finding and not the run's end.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace setmark::fuzz {

struct ChildPipe {
  pid_t pid;
  int fd;  // the read end
  std::chrono::steady_clock::time_point start;
};

// Forks; the child runs `body(fd)` with the pipe's write end, then ends. A pipe or fork that
// cannot be had ends the run.
template <class Body>
ChildPipe fork_child(Body&& body) {
  int fds[2];
  if (::pipe(fds) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    ::close(fds[0]);
    body(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  return ChildPipe{pid, fds[0], std::chrono::steady_clock::now()};
}

// Writes all of `text` to `fd`, as far as the pipe takes it.
inline void write_all(int fd, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n <= 0) break;
    at += std::size_t(n);
  }
}

// Reads `fd` to its end and closes it.
inline std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  ::close(fd);
  return text;
}

// A finding's detail on one line of the answer: at most `n` bytes, cut before a character.
inline std::string clip_line(std::string s, std::size_t n) {
  if (s.size() > n) {
    std::size_t cut = n;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s = s.substr(0, cut) + " …";
  }
  for (char& c : s)
    if (c == '\n' || c == '\t') c = ' ';
  return s;
}

}  // namespace setmark::fuzz
