#include "shell/update/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "shell/update/http_fetch.h"
#include "shell/update/minisign.h"

namespace hostkit::update {
namespace {

std::string describe_errno(int err) { return std::generic_category().message(err); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  int close() {
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

std::unexpected<std::string> install_failure(std::string_view step, const std::filesystem::path& path, int err) {
  return std::unexpected(
      fmt::format("could not install the update: {} {}: {}", step, path.string(), describe_errno(err)));
}

}  // namespace

std::expected<std::optional<UpdateRelease>, std::string> check_for_update(const UpdaterConfig& config) {
  std::string body;
  const FetchLimits limits{config.connect_timeout, config.feed_timeout, config.stall_timeout, config.max_feed_bytes};
  const FetchCallbacks callbacks{nullptr, [&](std::string_view chunk) { body.append(chunk); }};
  if (auto fetched = http_fetch(config.endpoint, "the update feed", limits, callbacks); !fetched)
    return std::unexpected(std::move(fetched.error()));
  return parse_update_feed(body, config.current_version, config.target);
}

std::expected<void, std::string> install_executable(std::span<const std::uint8_t> package,
                                                    const std::filesystem::path& target_path) {
  const std::filesystem::path folder = target_path.parent_path().empty() ? "." : target_path.parent_path();
  std::string pattern = (folder / ("." + target_path.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return install_failure("cannot create a file in", folder, errno);
  FileDescriptor file(fd);
  TemporaryFile temporary(pattern);

  for (std::size_t written = 0; written < package.size();) {
    const ssize_t n = ::write(file.get(), package.data() + written, package.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return install_failure("cannot write", temporary.path(), errno);
    }
    written += static_cast<std::size_t>(n);
  }

  mode_t mode = 0755;
  struct stat current {};
  if (::stat(target_path.c_str(), &current) == 0) mode = (current.st_mode & 0777) | 0111;
  if (::fchmod(file.get(), mode) != 0) return install_failure("cannot make executable", temporary.path(), errno);
  if (::fsync(file.get()) != 0) return install_failure("cannot write", temporary.path(), errno);
  if (file.close() != 0) return install_failure("cannot write", temporary.path(), errno);

  if (::rename(temporary.path().c_str(), target_path.c_str()) != 0)
    return install_failure("cannot replace", target_path, errno);
  temporary.keep();

  // Make the rename itself durable; the new file is in place whether or not this succeeds.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    FileDescriptor directory(dir);
    ::fsync(directory.get());
  }
  return {};
}

std::expected<void, std::string> download_and_install(const UpdaterConfig& config, const UpdateRelease& release,
                                                      const DownloadEventHandler& on_event,
                                                      const std::filesystem::path& target_path) {
  const auto key = parse_minisign_public_key(config.public_key);
  if (!key) return std::unexpected(key.error());

  const auto emit = [&](const DownloadEvent& event) {
    if (on_event) on_event(event);
  };
  std::vector<std::uint8_t> package;
  const FetchLimits limits{config.connect_timeout, std::chrono::seconds(0), config.stall_timeout,
                           config.max_package_bytes};
  const FetchCallbacks callbacks{
      [&](std::optional<std::uint64_t> length) {
        if (length && *length <= config.max_package_bytes) package.reserve(static_cast<std::size_t>(*length));
        emit(DownloadStarted{length});
      },
      [&](std::string_view chunk) {
        package.insert(package.end(), chunk.begin(), chunk.end());
        emit(DownloadProgress{chunk.size()});
      }};
  if (auto fetched = http_fetch(release.url, "the update package", limits, callbacks); !fetched)
    return std::unexpected(std::move(fetched.error()));
  emit(DownloadFinished{});

  if (auto verified = verify_minisign_signature(package, release.signature, *key); !verified)
    return std::unexpected(std::move(verified.error()));
  return install_executable(package, target_path);
}

}  // namespace hostkit::update
