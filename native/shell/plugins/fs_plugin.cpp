// "fs": file-system access for the page. Every path is absolute, normalised and
// checked against the call's scopes before it is touched; the work runs on the
// worker pool.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

#include "files/atomic_write.h"
#include "plugins.h"
#include "support.h"
#include "text/utf8_text.h"

namespace hostkit::plugins {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { int f = fd_; fd_ = -1; return f; }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* d) const { if (d) ::closedir(d); }
};

std::string failure(const char* what, const std::string& path, int err) {
  return fmt::format("failed to {} at path: {} with error: {}", what, path, os_error_text(err));
}

Result<std::string> scoped_path(const PluginCall& call, const char* key) {
  auto raw = string_arg(call, key);
  if (!raw) return raw;
  // A NUL would make the OS see a different path than the one checked.
  if (raw->empty() || raw->front() != '/' || raw->find('\0') != std::string::npos)
    return std::unexpected("forbidden path: " + *raw);
  std::string path = normalize_path(*raw);
  if (!call.scopes || !call.scopes->allows_path(path)) return std::unexpected("forbidden path: " + path);
  return path;
}

Result<std::string> read_all(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(failure("open file", path, errno));
  std::string data;
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) return std::unexpected(failure("read file", path, EISDIR));
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("read file", path, errno));
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

Result<std::string> read_text(const std::string& path) {
  auto data = read_all(path);
  if (!data) return data;
  if (!proselane::text::is_valid_utf8(*data))
    return std::unexpected(fmt::format("failed to read file at path: {} with error: stream did not contain valid UTF-8", path));
  return data;
}

Result<Json> write_all(const std::string& path, std::string_view data, bool append) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  Fd fd(::open(path.c_str(), flags, 0666));
  if (fd.get() < 0) return std::unexpected(failure("open file", path, errno));
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("write file", path, errno));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd.release()) != 0) return std::unexpected(failure("write file", path, errno));
  return Json(nullptr);
}

Result<Json> cmd_exists(const PluginCall& call) {
  auto path = scoped_path(call, "path");
  if (!path) return std::unexpected(path.error());
  struct stat st {};
  return Json(::stat(path->c_str(), &st) == 0);
}

Result<Json> cmd_mkdir(const PluginCall& call) {
  auto path = scoped_path(call, "path");
  if (!path) return std::unexpected(path.error());
  auto recursive = bool_arg(call, "recursive", false);
  if (!recursive) return std::unexpected(recursive.error());
  if (*recursive) {
    std::error_code ec;
    std::filesystem::create_directories(*path, ec);
    if (ec) return std::unexpected(failure("create directory", *path, ec.value()));
  } else if (::mkdir(path->c_str(), 0777) != 0) {
    return std::unexpected(failure("create directory", *path, errno));
  }
  return Json(nullptr);
}

Result<Json> cmd_read_dir(const PluginCall& call) {
  auto path = scoped_path(call, "path");
  if (!path) return std::unexpected(path.error());
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path->c_str()));
  if (!dir) return std::unexpected(failure("read directory", *path, errno));
  struct Entry {
    std::string name;
    bool dir, file, link;
  };
  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(dir.get());
    if (!e) {
      if (errno) return std::unexpected(failure("read directory", *path, errno));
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

Result<Json> cmd_read_file(const PluginCall& call) {
  auto path = scoped_path(call, "path");
  if (!path) return std::unexpected(path.error());
  auto data = read_all(*path);
  if (!data) return std::unexpected(data.error());
  return Json(base64_encode(*data));
}

Result<Json> cmd_read_text_file(const PluginCall& call) {
  auto path = scoped_path(call, "path");
  if (!path) return std::unexpected(path.error());
  auto text = read_text(*path);
  if (!text) return std::unexpected(text.error());
  return Json(std::move(*text));
}

Result<Json> cmd_read_text_file_lines(const PluginCall& call) {
  auto path = scoped_path(call, "path");
  if (!path) return std::unexpected(path.error());
  auto text = read_text(*path);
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

Result<Json> cmd_write(const PluginCall& call, bool base64) {
  auto path = scoped_path(call, "path");
  if (!path) return std::unexpected(path.error());
  auto bytes = write_payload(call, base64);
  if (!bytes) return std::unexpected(bytes.error());
  auto append = bool_arg(call, "append", false);
  if (!append) return std::unexpected(append.error());
  return write_all(*path, *bytes, *append);
}

// Replaces the file in one step (temporary sibling, sync, rename), creating missing parent
// folders: a reader or a crash sees the old contents or the new, never a part.
Result<Json> cmd_write_atomic(const PluginCall& call, bool base64) {
  auto path = scoped_path(call, "path");
  if (!path) return std::unexpected(path.error());
  auto bytes = write_payload(call, base64);
  if (!bytes) return std::unexpected(bytes.error());
  auto written = proselane::files::write_file_atomic(*path, *bytes, proselane::files::FileMode::masked(0666),
                                                    proselane::files::Folders::Make);
  if (written) return Json(nullptr);
  const auto& f = written.error();
  if (f.step == proselane::files::WriteStep::MakeFolders)
    return std::unexpected(failure("create directory", f.path, f.code));
  return std::unexpected(failure("write file", *path, f.code));
}

Result<Json> cmd_rename(const PluginCall& call) {
  auto from = scoped_path(call, "oldPath");
  if (!from) return std::unexpected(from.error());
  auto to = scoped_path(call, "newPath");
  if (!to) return std::unexpected(to.error());
  if (::rename(from->c_str(), to->c_str()) != 0)
    return std::unexpected(fmt::format("failed to rename old path: {} to new path: {} with error: {}", *from, *to,
                                       os_error_text(errno)));
  return Json(nullptr);
}

Result<Json> cmd_remove(const PluginCall& call) {
  auto path = scoped_path(call, "path");
  if (!path) return std::unexpected(path.error());
  auto recursive = bool_arg(call, "recursive", false);
  if (!recursive) return std::unexpected(recursive.error());
  struct stat st {};
  if (::lstat(path->c_str(), &st) != 0) return std::unexpected(failure("remove", *path, errno));
  if (S_ISDIR(st.st_mode) && *recursive) {
    std::error_code ec;
    std::filesystem::remove_all(*path, ec);
    if (ec) return std::unexpected(failure("remove", *path, ec.value()));
  } else if ((S_ISDIR(st.st_mode) ? ::rmdir(path->c_str()) : ::unlink(path->c_str())) != 0) {
    return std::unexpected(failure("remove", *path, errno));
  }
  return Json(nullptr);
}

Result<Json> run(const PluginCall& call) {
  const std::string& c = call.command;
  if (c == "exists") return cmd_exists(call);
  if (c == "mkdir") return cmd_mkdir(call);
  if (c == "read_dir") return cmd_read_dir(call);
  if (c == "read_file") return cmd_read_file(call);
  if (c == "read_text_file") return cmd_read_text_file(call);
  if (c == "read_text_file_lines") return cmd_read_text_file_lines(call);
  if (c == "write_file") return cmd_write(call, true);
  if (c == "write_text_file") return cmd_write(call, false);
  if (c == "write_file_atomic") return cmd_write_atomic(call, true);
  if (c == "write_text_file_atomic") return cmd_write_atomic(call, false);
  if (c == "rename") return cmd_rename(call);
  if (c == "remove") return cmd_remove(call);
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

}  // namespace hostkit::plugins
