/*
 * Fetches and parses the feed, and in a separate call downloads, verifies and installs the release
 * that the caller took from it. The package stays in memory until its signature has verified; only
 * then does the install step write it out. Each step stops at its first error: fetch and signature
 * errors are passed on as they are, while file errors gain the step and the path.
 */
#include "shell/update/updater.h"

#include <sys/stat.h>

#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "files/atomic_write.h"
#include "shell/update/http_fetch.h"
#include "shell/update/minisign.h"

namespace hostkit::update {
namespace {

std::string describe_errno(int err) { return std::generic_category().message(err); }

// Returns the unexpected value itself, so a caller can return it directly from a function with any
// matching success type.
std::unexpected<std::string> install_failure(std::string_view step, const std::filesystem::path& path, int err) {
  return std::unexpected(
      fmt::format("could not install the update: {} {}: {}", step, path.string(), describe_errno(err)));
}

}  // namespace

std::expected<std::optional<UpdateRelease>, std::string> check_for_update(const UpdaterConfig& config) {
  std::string body;
  const FetchLimits limits{config.connect_timeout, config.feed_timeout, config.stall_timeout, config.max_feed_bytes};
  // The feed needs no notice of its length, so the first callback is null.
  const FetchCallbacks callbacks{nullptr, [&](std::string_view chunk) { body.append(chunk); }};
  if (auto fetched = http_fetch(config.endpoint, "the update feed", limits, callbacks); !fetched)
    return std::unexpected(std::move(fetched.error()));
  return parse_update_feed(body, config.current_version, config.target);
}

std::expected<void, std::string> install_executable(std::span<const std::uint8_t> package,
                                                    const std::filesystem::path& target_path) {
  mode_t mode = 0755;
  struct stat current {};
  // The permission bits of the present file are kept and execute is added for everyone: 0640
  // becomes 0751. The mask drops set-user-ID, set-group-ID and sticky bits. If stat fails, as for
  // a new file, 0755 stands.
  if (::stat(target_path.c_str(), &current) == 0) mode = (current.st_mode & 0777) | 0111;
  const std::string_view bytes(reinterpret_cast<const char*>(package.data()), package.size());
  auto written =
      proselane::files::write_file_atomic(target_path.string(), bytes, proselane::files::FileMode::exactly(mode));
  if (written) return {};
  const auto& f = written.error();
  // The path in the message depends on the step: the target when the replacement fails, its folder
  // when no file could be created there, and otherwise the path that the writer reports.
  switch (f.step) {
    case proselane::files::WriteStep::SetMode: return install_failure("cannot make executable", f.path, f.code);
    case proselane::files::WriteStep::Replace: return install_failure("cannot replace", target_path, f.code);
    case proselane::files::WriteStep::Create:
      return install_failure("cannot create a file in",
                             target_path.parent_path().empty() ? "." : target_path.parent_path(), f.code);
    default: return install_failure("cannot write", f.path, f.code);
  }
}

std::expected<void, std::string> download_and_install(const UpdaterConfig& config, const UpdateRelease& release,
                                                      const DownloadEventHandler& on_event,
                                                      const std::filesystem::path& target_path) {
  // Parsed before the download, so an unusable key fails without a request or an event.
  const auto key = parse_minisign_public_key(config.public_key);
  if (!key) return std::unexpected(key.error());

  const auto emit = [&](const DownloadEvent& event) {
    // Calling an empty std::function would throw, so a caller may pass no handler.
    if (on_event) on_event(event);
  };
  std::vector<std::uint8_t> package;
  const FetchLimits limits{config.connect_timeout, std::chrono::seconds(0), config.stall_timeout,
                           config.max_package_bytes};
  const FetchCallbacks callbacks{
      [&](std::optional<std::uint64_t> length) {
        // The announced length is only a hint for the allocation. One above the limit reserves
        // nothing, though the event still reports it.
        if (length && *length <= config.max_package_bytes) package.reserve(static_cast<std::size_t>(*length));
        emit(DownloadStarted{length});
      },
      [&](std::string_view chunk) {
        package.insert(package.end(), chunk.begin(), chunk.end());
        // This is the size of one chunk, so a handler has to add the sizes up to show a total.
        emit(DownloadProgress{chunk.size()});
      }};
  if (auto fetched = http_fetch(release.url, "the update package", limits, callbacks); !fetched)
    return std::unexpected(std::move(fetched.error()));
  // Finished means only that the download is complete; verification and installation can still
  // fail after it.
  emit(DownloadFinished{});

  // The check reads the same buffer that is installed below, so the bytes written are the bytes
  // verified.
  if (auto verified = verify_minisign_signature(package, release.signature, *key); !verified)
    return std::unexpected(std::move(verified.error()));
  return install_executable(package, target_path);
}

}  // namespace hostkit::update
