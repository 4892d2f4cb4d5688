// The updater's work without the window: check the feed, download the offered package with
// progress events, verify its signature with the configured key, then install it by replacing
// the running executable atomically. Errors are texts for the page, which sorts them by words
// ("signature", "network", "permission", …).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "shell/update/update_feed.h"

namespace hostkit::update {

struct UpdaterConfig {
  std::string endpoint;         // URL of the feed (http or https)
  std::string public_key;       // the configured minisign public key (base64 of the key file)
  std::string current_version;  // the running release
  std::string target = std::string(kUpdateTarget);
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds feed_timeout{60};     // whole feed request
  std::chrono::seconds stall_timeout{60};    // download given up after this long without data
  std::size_t max_feed_bytes = 1u << 20;
  std::size_t max_package_bytes = 512u << 20;
};

struct DownloadStarted {
  std::optional<std::uint64_t> content_length;
};
struct DownloadProgress {
  std::size_t chunk_length;
};
struct DownloadFinished {};
using DownloadEvent = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;
using DownloadEventHandler = std::function<void(const DownloadEvent&)>;

// The release on offer, or nothing when the feed offers nothing newer than the running version.
std::expected<std::optional<UpdateRelease>, std::string> check_for_update(const UpdaterConfig& config);

// Downloads the package (Started, Progress for each chunk, Finished), verifies its signature
// before anything touches the disk, then installs it over `target_path` (the running executable).
// `target_path` is left unchanged on every failure.
std::expected<void, std::string> download_and_install(const UpdaterConfig& config, const UpdateRelease& release,
                                                      const DownloadEventHandler& on_event,
                                                      const std::filesystem::path& target_path);

// Writes `package` to a temporary file beside `target_path`, makes it executable, syncs it and
// renames it over `target_path`.
std::expected<void, std::string> install_executable(std::span<const std::uint8_t> package,
                                                    const std::filesystem::path& target_path);

}  // namespace hostkit::update
