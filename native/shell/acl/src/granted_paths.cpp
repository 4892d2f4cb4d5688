/*
 * Decides which granted folder or file covers a path, and keeps the chosen folders in a JSON
 * store. Paths pass through absolute() first, so grants and queries compare as normalised text.
 * The constructor loads the store; the grant methods change the lists under the mutex, and folder
 * grants then rewrite the store, while own folders and file grants stay in memory. A query tests
 * the store's folder first, then file grants, then looks for the longest folder that fits.
 */
#include "hostkit/acl/granted_paths.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "files/atomic_write.h"
#include "hostkit/acl/path_scope.h"

namespace hostkit::acl {
namespace {

constexpr std::size_t kMaxStoreBytes = 4 * 1024 * 1024;

// Whether `path` is `folder` or lies below it (both normalised and absolute).
bool holds(const std::string& folder, const std::string& path) {
  // The root already ends in a slash, so the general test below would look for a second one and
  // miss "/a".
  if (folder == "/") return true;
  // The character after the prefix must be a slash, or a grant of "/a/b" would also cover "/a/bc".
  return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

std::optional<std::string> absolute(std::string_view path) {
  // A NUL would end the path early in C calls such as realpath, which would then see a different
  // path from the one compared here.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  return normalize_path(path);
}

std::string real_path(const std::string& path) {
  // With a null buffer realpath allocates the result, which is freed below. An empty return means
  // the path could not be resolved, for example because it does not exist.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string out(resolved);
  ::free(resolved);
  return out;
}

// Expects an absolute, normalised path: "/a/b" gives "/a" and "b", "/a" gives "/" and "a", and "/"
// gives "/" with an empty name.
std::pair<std::string, std::string> split_last(const std::string& path) {
  auto slash = path.rfind('/');
  std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  return {parent, path.substr(slash + 1)};
}

}  // namespace

GrantedPaths::GrantedPaths(std::string store) : store_(std::move(store)) { load(); }

void GrantedPaths::load() {
  if (store_.empty()) return;
  std::ifstream in(store_, std::ios::binary);
  if (!in) {
    // A store that exists but cannot be opened does not count as a first start.
    first_start_ = !std::filesystem::exists(store_);
    return;
  }
  std::string text;
  // One byte more than the limit is requested, so an oversized file can be told from one of
  // exactly the limit.
  text.resize(kMaxStoreBytes + 1);
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(std::size_t(in.gcount()));
  if (text.size() > kMaxStoreBytes) return;
  // With exceptions turned off, broken JSON yields a discarded value, which fails the is_object()
  // test and leaves the list empty.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("folders") || !json["folders"].is_array()) return;
  for (const auto& entry : json["folders"]) {
    if (!entry.is_string()) continue;
    auto folder = absolute(entry.get<std::string>());
    if (folder && std::find(folders_.begin(), folders_.end(), *folder) == folders_.end()) folders_.push_back(*folder);
  }
  if (folders_.size() > kMaxRemembered) folders_.erase(folders_.begin(), folders_.end() - kMaxRemembered);
}

// Takes no lock itself: the callers already hold mu_, which is not recursive, so locking here
// would deadlock.
std::expected<void, std::string> GrantedPaths::save() const {
  if (store_.empty()) return {};
  nlohmann::json json = {{"folders", folders_}};
  auto written = proselane::files::write_file_atomic(store_, json.dump(2), proselane::files::FileMode::masked(0600),
                                                     proselane::files::Folders::Make);
  if (!written) return std::unexpected("cannot remember the granted folders in " + written.error().path);
  return {};
}

void GrantedPaths::add_own_folder(std::string_view folder) {
  auto path = absolute(folder);
  if (!path) return;
  std::lock_guard lock(mu_);
  if (std::find(own_.begin(), own_.end(), *path) == own_.end()) own_.push_back(*path);
}

std::expected<void, std::string> GrantedPaths::grant_folder(std::string_view folder) {
  auto path = absolute(folder);
  if (!path) return std::unexpected("not an absolute path: " + std::string(folder));
  std::lock_guard lock(mu_);
  // The newest grant goes last, so the oldest are dropped first.
  std::erase(folders_, *path);
  folders_.push_back(*path);
  // Loading trims the list and each call adds at most one entry, so dropping one is enough.
  if (folders_.size() > kMaxRemembered) folders_.erase(folders_.begin());
  return save();
}

std::expected<void, std::string> GrantedPaths::grant_folders(const std::vector<std::string>& folders) {
  std::lock_guard lock(mu_);
  for (const auto& folder : folders) {
    auto path = absolute(folder);
    // Entries that are not absolute are skipped without failing the batch. A folder already
    // remembered moves to the newest position.
    if (!path) continue;
    std::erase(folders_, *path);
    folders_.push_back(*path);
  }
  if (folders_.size() > kMaxRemembered) folders_.erase(folders_.begin(), folders_.end() - kMaxRemembered);
  return save();
}

void GrantedPaths::grant_file(std::string_view file) {
  auto path = absolute(file);
  if (!path || *path == "/") return;
  std::string resolved = real_path(*path);
  if (resolved.empty()) {
    // Not there yet (a save dialog's new name): the folder it goes into, resolved.
    auto [parent, name] = split_last(*path);
    std::string real_parent = real_path(parent);
    // If "/docs" links to "/data", a new "/docs/a.txt" is stored as "/data/a.txt". When the parent
    // cannot be resolved either, the path stays as chosen.
    resolved = real_parent.empty() ? *path : normalize_path(real_parent + "/" + name);
  }
  std::lock_guard lock(mu_);
  // Choosing the same path again replaces its grant, so a link that has since changed is resolved
  // afresh.
  std::erase_if(files_, [&](const FileGrant& g) { return g.path == *path; });
  files_.push_back({*path, resolved});
}

void GrantedPaths::grant_dropped(std::string_view path) {
  struct stat st {};
  std::string p(path);
  // stat follows links, so a dropped link to a folder is granted as a folder. A failed store write
  // is ignored because the grant already holds in memory.
  if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) (void)grant_folder(p);
  else grant_file(p);
}

std::optional<GrantedRoot> GrantedPaths::root_of(std::string_view path) const {
  auto normal = absolute(path);
  if (!normal) return std::nullopt;
  // The store's own folder is never reachable, whatever folder above it was granted.
  if (!store_.empty() && holds(split_last(normalize_path(store_)).first, *normal)) return std::nullopt;
  std::lock_guard lock(mu_);
  // A file the user chose wins over a folder that holds it: the choice was that very file.
  for (const auto& g : files_) {
    if (g.path != *normal) continue;
    auto [parent, name] = split_last(g.resolved);
    // A link that resolves to "/" has no file name to return, so the search goes on with the
    // folders.
    if (name.empty()) break;
    return GrantedRoot{parent, name, true};
  }
  // Points into the member lists, so it is valid only while the lock is held; the result copies
  // the string.
  const std::string* best = nullptr;
  for (const auto* list : {&own_, &folders_})
    for (const auto& folder : *list)
      if (holds(folder, *normal) && (!best || folder.size() > best->size())) best = &folder;
  if (!best) return std::nullopt;
  // Skips the folder and its slash: with "/a" granted, "/a/b/c" gives "b/c". For the root there is
  // just the one slash to skip.
  std::string relative = *normal == *best ? "" : normal->substr(*best == "/" ? 1 : best->size() + 1);
  return GrantedRoot{*best, relative, false};
}

std::vector<std::string> recent_project_folders(std::string_view settings_text) {
  std::vector<std::string> out;
  if (settings_text.size() > kMaxStoreBytes) return out;
  auto json = nlohmann::json::parse(settings_text, nullptr, false);
  if (!json.is_object() || !json.contains("recentProjects") || !json["recentProjects"].is_array()) return out;
  for (const auto& entry : json["recentProjects"]) {
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
    std::string path = entry["path"].get<std::string>();
    // Backslashes become slashes before the check, so "\work\x" is kept as "/work/x", while "C:\x"
    // is still not absolute and is left out.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (absolute(path)) out.push_back(path);
  }
  return out;
}

std::vector<std::string> GrantedPaths::granted_folders() const {
  std::lock_guard lock(mu_);
  return folders_;
}

}  // namespace hostkit::acl
