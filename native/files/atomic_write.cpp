#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>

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
  explicit Temporary(std::string path) : path_(std::move(path)) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!kept_) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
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

std::string parent_of(const std::string& target) {
  const auto parent = std::filesystem::path(target).parent_path();
  return parent.empty() ? "." : parent.string();
}

std::unexpected<WriteFailure> failure(WriteStep step, const std::string& path, int code) {
  return std::unexpected(WriteFailure{step, path, code});
}

}  // namespace

std::expected<void, WriteFailure> write_file_atomic(const std::string& target, std::string_view bytes,
                                                    FileMode mode, Folders folders) {
  const std::string folder = parent_of(target);
  if (folders == Folders::Make) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return failure(WriteStep::MakeFolders, folder, ec.value());
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temp = temporary_name(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.bits);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failure(WriteStep::Create, temp, errno);
  Fd file(fd);
  Temporary temporary(temp);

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

  if (::rename(temp.c_str(), target.c_str()) != 0) return failure(WriteStep::Replace, target, errno);
  temporary.keep();

  // Makes the rename itself durable; the new file is in place whether or not this succeeds.
  Fd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return {};
}

}  // namespace proselane::files
