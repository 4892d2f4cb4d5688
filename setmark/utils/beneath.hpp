// Opening files under a trusted folder without ever leaving it: every component of the
// relative path is opened from the folder's descriptor with no symbolic link followed, and
// what was opened is checked (a regular file or a folder), not the path before opening.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace setmark::beneath {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset();

 private:
  int fd_ = -1;
};

enum class Refusal : std::uint8_t {
  BadPath,     // empty, absolute, or with a "." or ".." component
  Missing,     // a component does not exist
  Link,        // a component is a symbolic link
  NotRegular,  // the last component is not a regular file (FIFO, device, socket, folder)
  NotFolder,   // a component that must be a folder is not one
  TooLarge,    // the file is larger than the cap
  Os,          // any other failure of the system (see `code`)
};

struct Failure {
  Refusal why = Refusal::Os;
  int code = 0;           // errno where the system refused
  std::string component;  // the relative path up to and including the failing component
};

// "is a symbolic link", "is not a regular file", … : the reason as a short English phrase.
std::string describe(const Failure& f);

enum class Want : std::uint8_t { File, Folder };

struct Opened {
  Fd fd;
  struct stat st {};
};

// Splits `relative` into components, refusing empty, absolute, "." and ".." components;
// repeated and trailing slashes are tolerated.
bool valid_relative(std::string_view relative);

// Opens the trusted root folder itself (links in `root` are followed: the root is chosen by
// the program or the user, not by the files beneath it).
std::expected<Fd, Failure> open_root(const std::string& root);

// Opens `relative` under the folder `dir`. Intermediate components must be folders; the last
// must be a regular file (Want::File, opened with `flags`, which may add O_WRONLY, O_RDWR,
// O_CREAT, O_TRUNC, O_APPEND, O_EXCL) or a folder (Want::Folder). An empty `relative` with
// Want::Folder reopens `dir` itself.
std::expected<Opened, Failure> open_beneath(int dir, std::string_view relative, Want want, int flags = 0);

// Opens the folder holding the last component and returns it with that component's name, for
// the *at() calls that create, rename or delete a name in place (the name itself is not
// opened, so it may be missing or a link).
struct Parent {
  Fd dir;
  std::string name;
};
std::expected<Parent, Failure> open_parent(int dir, std::string_view relative);

// Reads a whole regular file under `dir`, at most `max_bytes` (TooLarge beyond it, checked
// against the size that fstat reports and again while reading).
std::expected<std::string, Failure> read_beneath(int dir, std::string_view relative, std::size_t max_bytes);

// Reads everything from an open descriptor, at most `max_bytes`.
std::expected<std::string, Failure> read_all(int fd, std::size_t max_bytes);

}  // namespace setmark::beneath
