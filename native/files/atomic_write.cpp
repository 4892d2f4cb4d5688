#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>
#include <utility>

namespace proselane::files {
namespace {

// Owns a file descriptor; close() reports the close's own error.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  int close() {
    const int rc = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Removes the temporary unless it became the target.
class Temporary {
 public:
  Temporary(int dir, std::string name) : dir_(dir), name_(std::move(name)) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!kept_) ::unlinkat(dir_, name_.c_str(), 0);
  }
  void keep() { kept_ = true; }

 private:
  int dir_;
  std::string name_;
  bool kept_ = false;
};

std::string temporary_name(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  static constexpr char kBase36[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937 random{std::random_device{}()};
  std::string name = target + ".pl-tmp-" + std::to_string(counter.fetch_add(1) + 1) + "-";
  for (int i = 0; i < 6; ++i) name += kBase36[random() % 36];
  return name;
}

std::pair<std::string, std::string> split_target(const std::string& target) {
  const std::filesystem::path p(target);
  const auto parent = p.parent_path();
  return {parent.empty() ? "." : parent.string(), p.filename().string()};
}

std::unexpected<WriteFailure> failure(WriteStep step, const std::string& path, int code) {
  return std::unexpected(WriteFailure{step, path, code});
}

}  // namespace

std::expected<void, WriteFailure> write_file_atomic_at(int dir, const std::string& name, std::string_view bytes,
                                                       FileMode mode) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temp = temporary_name(name);
    fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.bits);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failure(WriteStep::Create, temp, errno);
  Fd file(fd);
  Temporary temporary(dir, temp);

  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(WriteStep::Write, temp, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (mode.exact && ::fchmod(file.get(), mode.bits) != 0)
    return failure(WriteStep::SetMode, temp, errno);
  if (::fsync(file.get()) != 0) return failure(WriteStep::Sync, temp, errno);
  if (file.close() != 0) return failure(WriteStep::Sync, temp, errno);

  if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) return failure(WriteStep::Replace, name, errno);
  temporary.keep();

  // Makes the rename itself durable; the new file is in place whether or not this succeeds.
  ::fsync(dir);
  return {};
}

std::expected<void, WriteFailure> write_file_atomic(const std::string& target, std::string_view bytes,
                                                    FileMode mode, Folders folders) {
  const auto [folder, name] = split_target(target);
  if (folders == Folders::Make) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return failure(WriteStep::MakeFolders, folder, ec.value());
  }
  Fd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return failure(WriteStep::Create, folder, errno);
  auto written = write_file_atomic_at(directory.get(), name, bytes, mode);
  if (!written) {
    WriteFailure f = written.error();
    f.path = (std::filesystem::path(folder) / f.path).string();
    return std::unexpected(std::move(f));
  }
  return {};
}

}  // namespace proselane::files
