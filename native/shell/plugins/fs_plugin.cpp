// "fs": file-system access for the page. A path must be absolute, pass the call's scopes and
// lie under a granted folder (or be a granted file). The granted folder is opened, and the rest
// of the path is reached from its descriptor with the *at() calls, following no symbolic link;
// only regular files are read or written, each read capped by the kind of file. The work runs
// on the worker pool.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "files/atomic_write.h"
#include "files/fingerprint.h"
#include "files/picture_kind.h"
#include "files/project_lock.h"
#include "files/read_caps.h"
#include "hostkit/acl/granted_paths.h"
#include "plugins.h"
#include "support.h"
#include "text/utf8_text.h"
#include "utils/beneath.hpp"

namespace hostkit::plugins {
namespace {

namespace beneath = setmark::beneath;
using beneath::Fd;
using beneath::Refusal;

constexpr int kMaxDepth = 256;  // folder levels a recursive remove descends

struct DirCloser {
  void operator()(DIR* d) const { if (d) ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// A path of the page, resolved to its granted folder.
struct Place {
  std::string path;  // absolute and normalised, for messages
  acl::GrantedRoot root;
};

std::string failure(const char* what, const std::string& path, const std::string& cause) {
  return fmt::format("failed to {} at path: {} with error: {}", what, path, cause);
}

std::string failure(const char* what, const std::string& path, int err) {
  return failure(what, path, os_error_text(err));
}

// Why the opener refused, naming the part of the path at fault.
std::string cause(const Place& place, const beneath::Failure& f) {
  std::string where = f.component.empty() ? place.path : place.root.folder + "/" + f.component;
  switch (f.why) {
    case Refusal::Missing: return os_error_text(f.code ? f.code : ENOENT);
    case Refusal::Os: return os_error_text(f.code);
    case Refusal::TooLarge: return proselane::files::too_large_text(place.path, proselane::files::read_cap(place.path));
    default: return where + " " + beneath::describe(f);
  }
}

Result<Place> checked_path(const PluginCall& call, const std::string& raw) {
  // A NUL would make the OS see a different path than the one checked.
  if (raw.empty() || raw.front() != '/' || raw.find('\0') != std::string::npos)
    return std::unexpected("forbidden path: " + raw);
  std::string path = normalize_path(raw);
  if (!call.scopes || !call.scopes->allows_path(path)) return std::unexpected("forbidden path: " + path);
  auto grants = call.app.state<acl::GrantedPaths>();
  auto root = grants ? grants->root_of(path) : std::nullopt;
  if (!root) return std::unexpected("forbidden path: " + path);
  return Place{std::move(path), std::move(*root)};
}

Result<Place> checked_place(const PluginCall& call, const char* key) {
  auto raw = string_arg(call, key);
  if (!raw) return std::unexpected(raw.error());
  return checked_path(call, *raw);
}

// The granted folder itself; a missing folder of the program's or the user's is made when asked.
std::expected<Fd, beneath::Failure> open_root(const Place& place, bool make) {
  auto root = beneath::open_root(place.root.folder);
  if (!root && make && !place.root.single_file && root.error().why == Refusal::Missing) {
    std::error_code ec;
    std::filesystem::create_directories(place.root.folder, ec);
    root = beneath::open_root(place.root.folder);
  }
  if (!root) {
    auto f = root.error();
    f.component.clear();
    return std::unexpected(f);
  }
  return root;
}

// The folder that holds the place's last name, and that name, for the *at() calls. For the
// granted folder itself that is the folder above it.
struct Container {
  Fd dir;
  std::string name;
};
std::expected<Container, beneath::Failure> open_container(const Place& place) {
  if (place.root.relative.empty()) {
    if (place.root.folder == "/") return std::unexpected(beneath::Failure{Refusal::Os, EBUSY, ""});
    auto slash = place.root.folder.rfind('/');
    std::string above = slash == 0 ? "/" : place.root.folder.substr(0, slash);
    auto dir = beneath::open_root(above);
    if (!dir) return std::unexpected(beneath::Failure{dir.error().why, dir.error().code, ""});
    return Container{std::move(*dir), place.root.folder.substr(slash + 1)};
  }
  auto root = open_root(place, false);
  if (!root) return std::unexpected(root.error());
  auto parent = beneath::open_parent(root->get(), place.root.relative);
  if (!parent) return std::unexpected(parent.error());
  return Container{std::move(parent->dir), std::move(parent->name)};
}

// Makes the folders of `relative` below `dir`, one at a time, none through a link.
std::expected<Fd, beneath::Failure> make_folders(int dir, std::string_view relative) {
  auto dup = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return std::unexpected(beneath::Failure{Refusal::Os, errno, ""});
  Fd current(dup);
  std::string done;
  std::size_t i = 0;
  while (i < relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string_view::npos) j = relative.size();
    std::string part(relative.substr(i, j - i));
    i = j + 1;
    if (part.empty()) continue;
    done += (done.empty() ? "" : "/") + part;
    if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
      return std::unexpected(beneath::Failure{errno == ENOENT ? Refusal::Missing : Refusal::Os, errno, done});
    auto next = beneath::open_beneath(current.get(), part, beneath::Want::Folder);
    if (!next) {
      auto f = next.error();
      f.component = done;
      return std::unexpected(f);
    }
    current = std::move(next->fd);
  }
  return current;
}

// What a name in a folder is, without following it; nothing when it does not exist.
std::expected<std::optional<mode_t>, int> kind_of(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return st.st_mode & S_IFMT;
  if (errno == ENOENT) return std::optional<mode_t>{};
  return std::unexpected(errno);
}

// The regular file of a read, reached from its granted folder through no link.
Result<beneath::Opened> open_for_read(const Place& place) {
  auto root = open_root(place, false);
  if (!root) return std::unexpected(failure("open file", place.path, cause(place, root.error())));
  if (place.root.relative.empty()) return std::unexpected(failure("read file", place.path, EISDIR));
  auto opened = beneath::open_beneath(root->get(), place.root.relative, beneath::Want::File, O_RDONLY);
  if (!opened) return std::unexpected(failure("open file", place.path, cause(place, opened.error())));
  return std::move(*opened);
}

Result<std::string> read_bytes(const Place& place) {
  auto opened = open_for_read(place);
  if (!opened) return std::unexpected(opened.error());
  auto data = beneath::read_all(opened->fd.get(), proselane::files::read_cap(place.path).bytes);
  if (!data) return std::unexpected(failure("read file", place.path, cause(place, data.error())));
  return std::move(*data);
}

// A stretch of a file: at most `length` bytes from `offset` (none from the end on), with the
// file's size and its version (its identity, size and change time), so that a reader of its
// stretches one after another can tell when the file was replaced or changed between them. A
// file over its cap is refused as a whole read of it is.
Result<Json> read_range(const Place& place, std::uint64_t offset, std::uint64_t length) {
  auto opened = open_for_read(place);
  if (!opened) return std::unexpected(opened.error());
  const struct stat& st = opened->st;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > proselane::files::read_cap(place.path).bytes)
    return std::unexpected(failure("read file", place.path, cause(place, beneath::Failure{Refusal::TooLarge, 0, ""})));
  std::string data(offset < size ? std::min(length, size - offset) : 0, '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::pread(opened->fd.get(), data.data() + got, data.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(failure("read file", place.path, errno));
    if (n == 0) break;  // shortened while read: the version tells the reader
    got += static_cast<std::size_t>(n);
  }
  data.resize(got);
  std::string version = fmt::format("{}:{}:{}:{}.{}", st.st_dev, st.st_ino, size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return Json{{"data", base64_encode(data)}, {"size", size}, {"version", std::move(version)}};
}

Result<std::string> read_text(const Place& place) {
  auto data = read_bytes(place);
  if (!data) return data;
  if (!proselane::text::is_valid_utf8(*data))
    return std::unexpected(failure("read file", place.path, "stream did not contain valid UTF-8"));
  return data;
}

// What the page saw of a file when it read or last wrote it ("expect"): a write is refused when
// the file on disk has another fingerprint (another program changed it). A missing file matches.
constexpr const char* kChangedOnDisk = "the file was changed on disk since it was read";

struct WriteRefusal {
  std::string error;
  bool changed = false;
};

// Replaces the file in one step (temporary sibling, sync, rename, sync of the folder). A link or
// anything but a regular file under the name is refused, not replaced; so is a file whose
// fingerprint is not `expect`, when given.
std::expected<Json, WriteRefusal> write_checked(const Place& place, std::string_view bytes, bool make_folders_first,
                                                const std::optional<std::string>& expect);

Result<Json> write_replacing(const Place& place, std::string_view bytes, bool make_folders_first) {
  auto written = write_checked(place, bytes, make_folders_first, std::nullopt);
  if (!written) return std::unexpected(written.error().error);
  return std::move(*written);
}

// The project folders whose lock this process holds, with each folder's identity when it was
// locked; released when the process ends normally. A process that is killed leaves its lock
// behind, stale, for the next program of this host.
struct HeldLocks {
  std::mutex mutex;
  std::map<std::string, std::string> folders;
  ~HeldLocks() {
    auto me = proselane::files::this_process_owner();
    for (const auto& [folder, identity] : folders) {
      int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;
      proselane::files::release_project_lock(fd, me);
      ::close(fd);
    }
  }
};
HeldLocks& held_locks() {
  static HeldLocks locks;
  return locks;
}

// Why a write under an open project's folder must not happen: the folder is no longer where it
// was opened (moved, renamed or deleted while open), or another folder stands in its place. A
// write there would make a half project at the old place.
std::optional<std::string> project_folder_gone(const std::string& path) {
  std::lock_guard guard(held_locks().mutex);
  for (const auto& [folder, identity] : held_locks().folders) {
    if (path != folder && !path.starts_with(folder + "/")) continue;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fmt::format("the project folder {} is no longer there: it was moved, renamed or deleted while the project was open", folder);
    std::string now = proselane::files::folder_identity(fd);
    ::close(fd);
    if (!identity.empty() && now != identity)
      return fmt::format("the project folder {} is not the folder that was opened: it was moved, renamed or deleted while the project was open, and another folder stands in its place", folder);
    return std::nullopt;
  }
  return std::nullopt;
}

// Test hook, off unless PROSELANE_TEST_PAUSE_WRITE is "<file name>=<gate file>": the first write
// of a file of that name says so in "<gate file>.waiting" (its path) and waits until the gate
// file exists, so that a test can stop the program in the middle of a save.
void pause_for_test(const std::string& path) {
  static const std::string setting = [] {
    const char* value = std::getenv("PROSELANE_TEST_PAUSE_WRITE");
    return std::string(value ? value : "");
  }();
  static std::once_flag paused;
  auto eq = setting.find('=');
  if (eq == std::string::npos || eq == 0) return;
  if (!path.ends_with("/" + setting.substr(0, eq))) return;
  std::call_once(paused, [&] {
    const std::string gate = setting.substr(eq + 1);
    std::ofstream(gate + ".waiting") << path;
    while (::access(gate.c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
}

std::expected<Json, WriteRefusal> write_checked(const Place& place, std::string_view bytes, bool make_folders_first,
                                                const std::optional<std::string>& expect) {
  auto refuse = [](std::string error) { return std::unexpected(WriteRefusal{std::move(error), false}); };
  if (place.root.relative.empty()) return refuse(failure("write file", place.path, EISDIR));
  if (auto gone = project_folder_gone(place.path)) return refuse(failure("write file", place.path, *gone));
  pause_for_test(place.path);
  // The granted folder itself may not exist yet (the program's own, on a first start).
  auto root = open_root(place, true);
  if (!root) return refuse(failure("write file", place.path, cause(place, root.error())));
  std::string_view relative = place.root.relative;
  auto slash = relative.rfind('/');
  std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  std::expected<Fd, beneath::Failure> folder = std::unexpected(beneath::Failure{});
  if (slash == std::string_view::npos) {
    folder = std::move(*root);
  } else if (make_folders_first) {
    folder = make_folders(root->get(), relative.substr(0, slash));
    if (!folder) {
      std::string at = place.root.folder + "/" + folder.error().component;
      return refuse(failure("create directory", at, cause(place, folder.error())));
    }
  } else {
    auto opened = beneath::open_beneath(root->get(), relative.substr(0, slash), beneath::Want::Folder);
    if (!opened) return refuse(failure("write file", place.path, cause(place, opened.error())));
    folder = std::move(opened->fd);
  }
  auto kind = kind_of(folder->get(), name);
  if (!kind) return refuse(failure("write file", place.path, kind.error()));
  if (*kind && **kind != S_IFREG) {
    beneath::Failure f{**kind == S_IFLNK ? Refusal::Link : Refusal::NotRegular, 0, place.root.relative};
    return refuse(failure("write file", place.path, cause(place, f)));
  }
  if (expect && *kind) {
    auto found = proselane::files::file_fingerprint_at(folder->get(), name);
    if (found.error) return refuse(failure("write file", place.path, found.error));
    if (found.fingerprint && *found.fingerprint != *expect)
      return std::unexpected(WriteRefusal{failure("write file", place.path, kChangedOnDisk), true});
  }
  auto written = proselane::files::write_file_atomic_at(folder->get(), name, bytes);
  if (!written) return refuse(failure("write file", place.path, written.error().code));
  return Json(nullptr);
}

Result<Json> write_appending(const Place& place, std::string_view bytes) {
  if (auto gone = project_folder_gone(place.path)) return std::unexpected(failure("open file", place.path, *gone));
  auto root = open_root(place, false);
  if (!root) return std::unexpected(failure("open file", place.path, cause(place, root.error())));
  if (place.root.relative.empty()) return std::unexpected(failure("open file", place.path, EISDIR));
  auto opened = beneath::open_beneath(root->get(), place.root.relative, beneath::Want::File,
                                      O_WRONLY | O_APPEND | O_CREAT);
  if (!opened) return std::unexpected(failure("open file", place.path, cause(place, opened.error())));
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(opened->fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("write file", place.path, errno));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(opened->fd.get()) != 0) return std::unexpected(failure("write file", place.path, errno));
  return Json(nullptr);
}

// Removes `name` in `dir` with everything below it; a link is removed itself, never followed.
int remove_tree(int dir, const std::string& name, int depth) {
  auto kind = kind_of(dir, name);
  if (!kind) return kind.error();
  if (!*kind) return ENOENT;
  if (**kind != S_IFDIR) return ::unlinkat(dir, name.c_str(), 0) == 0 ? 0 : errno;
  if (depth > kMaxDepth) return ELOOP;
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DirPtr listing(::fdopendir(fd));
  if (!listing) {
    int err = errno;
    ::close(fd);
    return err;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(listing.get());
    if (!e) {
      if (errno) return errno;
      break;
    }
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  for (const auto& n : names)
    if (int err = remove_tree(::dirfd(listing.get()), n, depth + 1); err && err != ENOENT) return err;
  listing.reset();
  return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

Result<Json> cmd_exists(const PluginCall& call) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto root = open_root(*place, false);
  if (!root) {
    if (root.error().why == Refusal::Missing || root.error().why == Refusal::NotFolder) return Json(false);
    return std::unexpected(failure("check existence", place->path, cause(*place, root.error())));
  }
  if (place->root.relative.empty()) return Json(true);
  auto parent = beneath::open_parent(root->get(), place->root.relative);
  if (!parent) {
    if (parent.error().why == Refusal::Missing || parent.error().why == Refusal::NotFolder) return Json(false);
    return std::unexpected(failure("check existence", place->path, cause(*place, parent.error())));
  }
  auto kind = kind_of(parent->dir.get(), parent->name);
  if (!kind) return std::unexpected(failure("check existence", place->path, kind.error()));
  return Json(kind->has_value());
}

Result<Json> cmd_mkdir(const PluginCall& call) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto recursive = bool_arg(call, "recursive", false);
  if (!recursive) return std::unexpected(recursive.error());
  if (place->root.single_file) return std::unexpected(failure("create directory", place->path, EPERM));
  if (auto gone = project_folder_gone(place->path)) return std::unexpected(failure("create directory", place->path, *gone));
  if (place->root.relative.empty()) {
    if (*recursive) {
      auto root = open_root(*place, true);
      if (!root) return std::unexpected(failure("create directory", place->path, cause(*place, root.error())));
    } else if (::mkdir(place->path.c_str(), 0777) != 0) {
      return std::unexpected(failure("create directory", place->path, errno));
    }
    return Json(nullptr);
  }
  if (*recursive) {
    auto root = open_root(*place, true);
    if (!root) return std::unexpected(failure("create directory", place->path, cause(*place, root.error())));
    auto made = make_folders(root->get(), place->root.relative);
    if (!made) return std::unexpected(failure("create directory", place->path, cause(*place, made.error())));
    return Json(nullptr);
  }
  auto container = open_container(*place);
  if (!container) return std::unexpected(failure("create directory", place->path, cause(*place, container.error())));
  if (::mkdirat(container->dir.get(), container->name.c_str(), 0777) != 0)
    return std::unexpected(failure("create directory", place->path, errno));
  return Json(nullptr);
}

// The folder a place names, opened; failures worded as `what` ("read directory").
Result<Fd> open_folder(const Place& place, const char* what) {
  if (place.root.single_file) return std::unexpected(failure(what, place.path, ENOTDIR));
  auto root = open_root(place, false);
  if (!root) return std::unexpected(failure(what, place.path, cause(place, root.error())));
  Fd folder = std::move(*root);
  if (!place.root.relative.empty()) {
    auto opened = beneath::open_beneath(folder.get(), place.root.relative, beneath::Want::Folder);
    if (!opened) return std::unexpected(failure(what, place.path, cause(place, opened.error())));
    folder = std::move(opened->fd);
  }
  return folder;
}

Result<Json> cmd_read_dir(const PluginCall& call) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto opened = open_folder(*place, "read directory");
  if (!opened) return std::unexpected(opened.error());
  Fd folder = std::move(*opened);
  DirPtr dir(::fdopendir(folder.get()));
  if (!dir) return std::unexpected(failure("read directory", place->path, errno));
  folder.release();
  struct Entry {
    std::string name;
    bool dir, file, link;
  };
  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(dir.get());
    if (!e) {
      if (errno) return std::unexpected(failure("read directory", place->path, errno));
      break;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    entries.push_back({std::move(name), type == DT_DIR, type == DT_REG, type == DT_LNK});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  Json out = Json::array();
  for (const auto& e : entries)
    out.push_back({{"name", proselane::text::utf8_lossy(e.name)}, {"isDirectory", e.dir}, {"isFile", e.file}, {"isSymlink", e.link}});
  return out;
}

// The whole file as base64; with "offset" or "length" the stretch of `read_range` instead.
Result<Json> cmd_read_file(const PluginCall& call) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto args = args_of(call);
  auto offset = args.optional_integer("offset");
  if (!offset) return std::unexpected(offset.error());
  auto length = args.optional_integer("length");
  if (!length) return std::unexpected(length.error());
  if (*offset && **offset < 0) return std::unexpected(arg_error(call, "offset", "must not be negative"));
  if (*length && **length < 0) return std::unexpected(arg_error(call, "length", "must not be negative"));
  if (*offset || *length)
    return read_range(*place, static_cast<std::uint64_t>(offset->value_or(0)),
                      length->has_value() ? static_cast<std::uint64_t>(**length) : UINT64_MAX);
  auto data = read_bytes(*place);
  if (!data) return std::unexpected(data.error());
  return Json(base64_encode(*data));
}

// A picture that a manuscript the user chose names, for its import: `path` is absolute or
// relative to the manuscript's folder and need not be granted. Only a regular file (not a link)
// whose name and first bytes are those of a PNG, JPEG, GIF, WebP or SVG picture is given; no
// other file is read through here.
Result<Json> cmd_read_picture(const PluginCall& call) {
  auto manuscript = checked_place(call, "manuscript");
  if (!manuscript) return std::unexpected(manuscript.error());
  auto raw = string_arg(call, "path");
  if (!raw) return std::unexpected(raw.error());
  if (raw->empty() || raw->find('\0') != std::string::npos) return std::unexpected("forbidden path: " + *raw);
  const std::string& from = manuscript->path;
  std::string path = normalize_path(raw->front() == '/' ? *raw : from.substr(0, from.rfind('/') + 1) + *raw);
  if (!proselane::files::has_picture_extension(path)) return std::unexpected("not a picture: " + path);
  const auto slash = path.rfind('/');
  Place place{path, acl::GrantedRoot{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), true}};
  auto folder = open_root(place, false);
  if (!folder) return std::unexpected(failure("open file", path, cause(place, folder.error())));
  auto opened = beneath::open_beneath(folder->get(), place.root.relative, beneath::Want::File, O_RDONLY);
  if (!opened) return std::unexpected(failure("open file", path, cause(place, opened.error())));
  auto data = beneath::read_all(opened->fd.get(), proselane::files::read_cap(path).bytes);
  if (!data) return std::unexpected(failure("read file", path, cause(place, data.error())));
  if (!proselane::files::picture_kind(*data)) return std::unexpected("not a picture: " + path);
  return Json(base64_encode(*data));
}

Result<Json> cmd_read_text_file(const PluginCall& call) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto text = read_text(*place);
  if (!text) return std::unexpected(text.error());
  return Json(std::move(*text));
}

Result<Json> cmd_read_text_file_lines(const PluginCall& call) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto text = read_text(*place);
  if (!text) return std::unexpected(text.error());
  Json lines = Json::array();
  std::string_view rest = *text;
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(std::string(line));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return lines;
}

// The bytes of a write command: "data" in base64, or the text "contents".
Result<std::string> write_payload(const PluginCall& call, bool base64) {
  auto given = string_arg(call, base64 ? "data" : "contents");
  if (!given || !base64) return given;
  auto bytes = base64_decode(*given);
  if (!bytes) return std::unexpected(arg_error(call, "data", "invalid base64 data"));
  return std::move(*bytes);
}

// A whole-file write replaces the file atomically too, so a crash or a power loss never leaves
// a part of it; an append adds to the file in place and syncs it.
Result<Json> cmd_write(const PluginCall& call, bool base64) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto bytes = write_payload(call, base64);
  if (!bytes) return std::unexpected(bytes.error());
  auto append = bool_arg(call, "append", false);
  if (!append) return std::unexpected(append.error());
  if (*append) return write_appending(*place, *bytes);
  return write_replacing(*place, *bytes, false);
}

// As a whole-file write, making missing parent folders first. The files of "before" ({path, and
// contents or data}) are written first, one after another in the same way, and the file of
// "path" only once all of them are. When some of them fail, the call answers which ones
// ({failed: [{index, error, changed}]}) and leaves "path" as it was: the page marks the others
// written. Each file may carry "expect", the fingerprint of what the page last read or wrote of
// it: a file changed on disk since then is not written (`changed`; {lastChanged: true} for "path").
Result<Json> cmd_write_atomic(const PluginCall& call, bool base64) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto bytes = write_payload(call, base64);
  if (!bytes) return std::unexpected(bytes.error());
  auto before = optional_array_arg(call, "before");
  if (!before) return std::unexpected(before.error());
  if (*before) {
    const char* key = base64 ? "data" : "contents";
    struct File {
      Place place;
      std::string bytes;
      std::optional<std::string> expect;
    };
    std::vector<File> files;
    for (const Json& item : **before) {
      const Json* path = item.is_object() && item.contains("path") ? &item.at("path") : nullptr;
      const Json* given = item.is_object() && item.contains(key) ? &item.at(key) : nullptr;
      if (!path || !path->is_string() || !given || !given->is_string())
        return std::unexpected(arg_error(call, "before", fmt::format("each file needs a path and {} as strings", key)));
      const Json* expected = item.contains("expect") ? &item.at("expect") : nullptr;
      if (expected && !expected->is_string() && !expected->is_null())
        return std::unexpected(arg_error(call, "before", "expect must be a string"));
      auto at = checked_path(call, path->get<std::string>());
      if (!at) return std::unexpected(at.error());
      std::string payload = given->get<std::string>();
      if (base64) {
        auto decoded = base64_decode(payload);
        if (!decoded) return std::unexpected(arg_error(call, "before", "invalid base64 data"));
        payload = std::move(*decoded);
      }
      std::optional<std::string> expect;
      if (expected && expected->is_string()) expect = expected->get<std::string>();
      files.push_back({std::move(*at), std::move(payload), std::move(expect)});
    }
    Json failed = Json::array();
    for (std::size_t i = 0; i < files.size(); ++i) {
      auto written = write_checked(files[i].place, files[i].bytes, true, files[i].expect);
      if (written) continue;
      Json entry{{"index", i}, {"error", written.error().error}};
      if (written.error().changed) entry["changed"] = true;
      failed.push_back(std::move(entry));
    }
    if (!failed.empty()) return Json{{"failed", std::move(failed)}};
  }
  auto expect = optional_string_arg(call, "expect");
  if (!expect) return std::unexpected(expect.error());
  auto written = write_checked(*place, *bytes, true, *expect);
  if (written) return std::move(*written);
  // The page learns that the file changed from the answer, not from a failure.
  if (written.error().changed) return Json{{"lastChanged", true}};
  return std::unexpected(written.error().error);
}

Result<Json> cmd_rename(const PluginCall& call) {
  auto from = checked_place(call, "oldPath");
  if (!from) return std::unexpected(from.error());
  auto to = checked_place(call, "newPath");
  if (!to) return std::unexpected(to.error());
  auto fail = [&](const std::string& why) {
    return std::unexpected(
        fmt::format("failed to rename old path: {} to new path: {} with error: {}", from->path, to->path, why));
  };
  if (auto gone = project_folder_gone(to->path)) return fail(*gone);
  auto source = open_container(*from);
  if (!source) return fail(cause(*from, source.error()));
  auto target = open_container(*to);
  if (!target) return fail(cause(*to, target.error()));
  if (auto kind = kind_of(target->dir.get(), target->name); kind && *kind && **kind == S_IFLNK)
    return fail(cause(*to, beneath::Failure{Refusal::Link, 0, to->root.relative}));
  if (::renameat(source->dir.get(), source->name.c_str(), target->dir.get(), target->name.c_str()) != 0)
    return fail(os_error_text(errno));
  ::fsync(target->dir.get());
  return Json(nullptr);
}

Result<Json> cmd_remove(const PluginCall& call) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto recursive = bool_arg(call, "recursive", false);
  if (!recursive) return std::unexpected(recursive.error());
  auto container = open_container(*place);
  if (!container) return std::unexpected(failure("remove", place->path, cause(*place, container.error())));
  int dir = container->dir.get();
  const std::string& name = container->name;
  auto kind = kind_of(dir, name);
  if (!kind) return std::unexpected(failure("remove", place->path, kind.error()));
  if (!*kind) return std::unexpected(failure("remove", place->path, ENOENT));
  int err = 0;
  if (**kind == S_IFDIR && *recursive) err = remove_tree(dir, name, 0);
  else if (::unlinkat(dir, name.c_str(), **kind == S_IFDIR ? AT_REMOVEDIR : 0) != 0) err = errno;
  if (err) return std::unexpected(failure("remove", place->path, err));
  return Json(nullptr);
}

// The folder this program had the project open at, when the lock in `dir` is this process's own
// and names another folder (moved or renamed while open here); empty otherwise.
std::string moved_here_from(int dir, const proselane::files::LockOwner& me) {
  int fd = ::openat(dir, proselane::files::kProjectLockFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "";
  auto text = beneath::read_all(fd, 64 * 1024);
  ::close(fd);
  if (!text) return "";
  auto owner = proselane::files::parse_lock_text(*text);
  if (!owner || owner->host != me.host || owner->pid != me.pid || owner->process_start != me.process_start) return "";
  return owner->folder != me.folder ? owner->folder : "";
}

// "lock_project" {path: the project folder}: {} when this program holds its lock now, or
// {heldBy: {host, pid, since, thisHost}} when another one does; {movedFrom: path} when the lock
// was this program's own for the project at another path (the folder moved while open). A folder
// where no lock can be made (read-only) answers {unlocked: error}: the project opens without one.
Result<Json> cmd_lock_project(const PluginCall& call) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  auto folder = open_folder(*place, "lock project");
  if (!folder) return std::unexpected(folder.error());
  auto me = proselane::files::this_process_owner();
  me.folder = place->path;
  std::string moved_from = moved_here_from(folder->get(), me);
  auto taken = proselane::files::take_project_lock(folder->get(), me);
  if (taken) {
    std::lock_guard guard(held_locks().mutex);
    held_locks().folders[place->path] = proselane::files::folder_identity(folder->get());
    if (!moved_from.empty()) return Json{{"movedFrom", moved_from}};
    return Json::object();
  }
  if (!taken.error()) return Json{{"unlocked", failure("lock project", place->path, taken.error().error().code)}};
  const auto& owner = taken.error()->owner;
  return Json{{"heldBy", {{"host", owner.host}, {"pid", owner.pid}, {"since", owner.since}, {"thisHost", owner.host == me.host}}}};
}

Result<Json> cmd_unlock_project(const PluginCall& call) {
  auto place = checked_place(call, "path");
  if (!place) return std::unexpected(place.error());
  {
    std::lock_guard guard(held_locks().mutex);
    if (!held_locks().folders.erase(place->path)) return Json(nullptr);
  }
  // A folder gone meanwhile has no lock to give back.
  if (auto folder = open_folder(*place, "unlock project"))
    proselane::files::release_project_lock(folder->get(), proselane::files::this_process_owner());
  return Json(nullptr);
}

Result<Json> run(const PluginCall& call) {
  const std::string& c = call.command;
  if (c == "exists") return cmd_exists(call);
  if (c == "mkdir") return cmd_mkdir(call);
  if (c == "read_dir") return cmd_read_dir(call);
  if (c == "read_file") return cmd_read_file(call);
  if (c == "read_text_file") return cmd_read_text_file(call);
  if (c == "read_picture") return cmd_read_picture(call);
  if (c == "read_text_file_lines") return cmd_read_text_file_lines(call);
  if (c == "write_file") return cmd_write(call, true);
  if (c == "write_text_file") return cmd_write(call, false);
  if (c == "write_file_atomic") return cmd_write_atomic(call, true);
  if (c == "write_text_file_atomic") return cmd_write_atomic(call, false);
  if (c == "rename") return cmd_rename(call);
  if (c == "remove") return cmd_remove(call);
  if (c == "lock_project") return cmd_lock_project(call);
  if (c == "unlock_project") return cmd_unlock_project(call);
  if (c == "open" || c == "read" || c == "write" || c == "read_text_file_lines_next")
    return std::unexpected(std::string("not supported"));
  return std::unexpected(fmt::format("Command plugin:fs|{} not found", c));
}

class FsPlugin final : public Plugin {
 public:
  std::string name() const override { return "fs"; }
  void handle(PluginCall call) override {
    run_async([call = std::move(call)] {
      auto result = run(call);
      if (result) call.reply->resolve(std::move(*result));
      else call.reply->reject(result.error());
    });
  }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

std::expected<std::string, std::string> read_granted_file(App& app, const std::string& path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
    return std::unexpected("forbidden path: " + path);
  std::string normal = normalize_path(path);
  auto grants = app.state<acl::GrantedPaths>();
  auto root = grants ? grants->root_of(normal) : std::nullopt;
  if (!root) return std::unexpected("forbidden path: " + normal);
  return read_bytes(Place{std::move(normal), std::move(*root)});
}

}  // namespace hostkit::plugins
