/*
 * Opens files and folders below a given folder one path component at a time, each relative to the
 * descriptor of the one before, so a link swapped in on the way makes the open fail instead of
 * redirecting it. A path is checked by valid_relative and cut up by split; walk then opens the
 * leading folders, and the last component is opened from the folder walk returns. When a step
 * fails, classify examines the name to choose a Refusal, and joined names the path up to that
 * step. Opened descriptors are held in Fd objects, so early returns close them.
 */
#include "utils/beneath.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace setmark::beneath {
namespace {

// Returns views into `relative`, so its characters must outlive the result. Empty pieces are
// dropped: for "sub//a.txt", i goes 0, 4, 5, 11 and the result is "sub" and "a.txt".
std::vector<std::string_view> split(std::string_view relative) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string_view::npos) j = relative.size();
    if (j > i) parts.push_back(relative.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// `upto` is an inclusive index: parts a, b, c with upto 1 give "a/b".
std::string joined(const std::vector<std::string_view>& parts, std::size_t upto) {
  std::string out;
  for (std::size_t i = 0; i <= upto && i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

// Judges by the error number alone, for open_root and for names that classify cannot examine.
Failure from_errno(int err, std::string component, bool last_is_folder) {
  Failure f;
  f.code = err;
  f.component = std::move(component);
  switch (err) {
    case ENOENT: f.why = Refusal::Missing; break;
    case ELOOP: f.why = Refusal::Link; break;
    case ENOTDIR: f.why = last_is_folder ? Refusal::NotFolder : Refusal::Link; break;
    case EISDIR: f.why = Refusal::NotRegular; break;
    default: f.why = Refusal::Os; break;
  }
  return f;
}

// Tells a link from a plain non-folder after openat refused with ENOTDIR or ELOOP.
Failure classify(int dir, std::string_view name, int err, std::string component, bool want_folder) {
  struct stat st {};
  std::string n(name);
  // Examines the name itself, not a link's target. The error number is not enough: with
  // O_DIRECTORY and O_NOFOLLOW, Linux can report ENOTDIR for a link as well as for a plain file.
  if (::fstatat(dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    Failure f;
    f.code = err;
    f.component = std::move(component);
    if (S_ISLNK(st.st_mode))
      f.why = Refusal::Link;
    else if (want_folder && !S_ISDIR(st.st_mode))
      f.why = Refusal::NotFolder;
    else if (!want_folder && !S_ISREG(st.st_mode))
      f.why = Refusal::NotRegular;
    else
      f.why = Refusal::Os;
    return f;
  }
  return from_errno(err, std::move(component), want_folder);
}

// Opens one folder component of `parts` below `dir`.
std::expected<Fd, Failure> open_folder_step(int dir, std::string_view name, std::string component) {
  std::string n(name);
  // O_NOFOLLOW guards only the final component of the path it is given, so `name` must be a single
  // component.
  int fd = ::openat(dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because the calls made by classify can change errno.
    int err = errno;
    return std::unexpected(classify(dir, name, err, std::move(component), true));
  }
  return Fd(fd);
}

// Walks the folders of parts[0 .. count) below `dir`.
std::expected<Fd, Failure> walk(int dir, const std::vector<std::string_view>& parts, std::size_t count) {
  // Owns the deepest folder opened so far; `at` only borrows its number, or the caller's `dir`
  // before the first step.
  Fd current;
  int at = dir;
  for (std::size_t i = 0; i < count; ++i) {
    auto next = open_folder_step(at, parts[i], joined(parts, i));
    if (!next) return std::unexpected(next.error());
    // Closes the previous folder, which is no longer needed once its child is open.
    current = std::move(*next);
    at = current.get();
  }
  if (!current) {
    // With no folder to walk, a duplicate is returned, so the caller can close its result without
    // closing `dir`.
    int fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(Failure{Refusal::Os, errno, ""});
    current = Fd(fd);
  }
  return current;
}

}  // namespace

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the object as empty, so a second reset or the destructor closes nothing.
  fd_ = -1;
}

std::string describe(const Failure& f) {
  switch (f.why) {
    case Refusal::BadPath: return "is not a relative path inside the folder";
    case Refusal::Missing: return "does not exist";
    case Refusal::Link: return "is a symbolic link";
    case Refusal::NotRegular: return "is not a regular file";
    case Refusal::NotFolder: return "is not a folder";
    case Refusal::TooLarge: return "is too large";
    case Refusal::Os: break;
  }
  return f.code ? std::string(std::strerror(f.code)) : std::string("could not be opened");
}

bool valid_relative(std::string_view relative) {
  // A non-empty path without a leading slash has at least one component; open_beneath and
  // open_parent rely on this for parts.size() - 1 and parts.back().
  if (relative.empty() || relative.front() == '/') return false;
  // The system calls take NUL-terminated names, so an embedded NUL would open a shorter name than
  // the one checked.
  if (relative.find('\0') != std::string_view::npos) return false;
  for (auto part : split(relative))
    if (part == "." || part == "..") return false;
  return true;
}

std::expected<Fd, Failure> open_root(const std::string& root) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(from_errno(errno, root, true));
  return Fd(fd);
}

std::expected<Opened, Failure> open_beneath(int dir, std::string_view relative, Want want, int flags) {
  if (relative.empty() && want == Want::Folder) {
    auto self = walk(dir, {}, 0);
    if (!self) return std::unexpected(self.error());
    Opened out;
    out.fd = std::move(*self);
    if (::fstat(out.fd.get(), &out.st) != 0) return std::unexpected(Failure{Refusal::Os, errno, ""});
    return out;
  }
  if (!valid_relative(relative)) return std::unexpected(Failure{Refusal::BadPath, 0, std::string(relative)});
  auto parts = split(relative);
  auto parent = walk(dir, parts, parts.size() - 1);
  if (!parent) return std::unexpected(parent.error());
  std::string component = joined(parts, parts.size() - 1);
  Opened out;
  if (want == Want::Folder) {
    auto folder = open_folder_step(parent->get(), parts.back(), component);
    if (!folder) return std::unexpected(folder.error());
    out.fd = std::move(*folder);
    if (::fstat(out.fd.get(), &out.st) != 0) return std::unexpected(Failure{Refusal::Os, errno, component});
    return out;
  }
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below and cleared otherwise.
  std::string name(parts.back());
  // The mode matters only when `flags` has O_CREAT, and the umask narrows it. O_NOCTTY keeps a
  // terminal device from becoming the controlling terminal before the type check refuses it.
  int fd = ::openat(parent->get(), name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    int err = errno;
    // With O_CREAT and O_EXCL, an existing regular file comes out as Os with EEXIST, but an
    // existing link as Link.
    return std::unexpected(classify(parent->get(), parts.back(), err, component, false));
  }
  out.fd = Fd(fd);
  // Examines the open descriptor, not the name, so the answer holds for the very object the caller
  // receives.
  if (::fstat(fd, &out.st) != 0) return std::unexpected(Failure{Refusal::Os, errno, component});
  if (!S_ISREG(out.st.st_mode)) return std::unexpected(Failure{Refusal::NotRegular, 0, component});
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return out;
}

std::expected<Parent, Failure> open_parent(int dir, std::string_view relative) {
  if (!valid_relative(relative)) return std::unexpected(Failure{Refusal::BadPath, 0, std::string(relative)});
  auto parts = split(relative);
  auto parent = walk(dir, parts, parts.size() - 1);
  if (!parent) return std::unexpected(parent.error());
  return Parent{std::move(*parent), std::string(parts.back())};
}

std::expected<std::string, Failure> read_all(int fd, std::size_t max_bytes) {
  std::string data;
  struct stat st {};
  // The reported size only allows an early refusal and a single reservation. The loop enforces the
  // cap by itself, so a failed fstat or a size of 0 is not an error.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return std::unexpected(Failure{Refusal::TooLarge, 0, ""});
    data.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Failure{Refusal::Os, errno, ""});
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (data.size() + static_cast<std::size_t>(n) > max_bytes) return std::unexpected(Failure{Refusal::TooLarge, 0, ""});
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

std::expected<std::string, Failure> read_beneath(int dir, std::string_view relative, std::size_t max_bytes) {
  auto opened = open_beneath(dir, relative, Want::File, O_RDONLY);
  if (!opened) return std::unexpected(opened.error());
  auto data = read_all(opened->fd.get(), max_bytes);
  if (!data) {
    Failure f = data.error();
    // read_all sees only a descriptor and leaves the component empty, so the path is filled in
    // here.
    f.component = std::string(relative);
    return std::unexpected(f);
  }
  return data;
}

}  // namespace setmark::beneath
