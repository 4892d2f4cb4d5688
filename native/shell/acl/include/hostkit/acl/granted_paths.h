// The folders and files the file-system plug-in may reach: the program's own folders, and what
// the user chose through a dialog or dropped on the window. Chosen folders are remembered in a
// JSON file, so projects opened once still open after a restart.
#pragma once

#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit::acl {

// Where a granted path lies: the folder to open as the trusted root, and the rest below it.
struct GrantedRoot {
  std::string folder;    // absolute; links in it are the chooser's, so they are followed
  std::string relative;  // below `folder`, never following a link; empty for the folder itself
  bool single_file = false;  // a file grant: only `relative` itself, in `folder`
};

class GrantedPaths {
 public:
  // `store`: the JSON file that remembers chosen folders; empty remembers nothing.
  explicit GrantedPaths(std::string store = {});

  // A folder of the program's own (application data, configuration, …); not remembered.
  void add_own_folder(std::string_view folder);
  // A folder the user chose: it and everything below it. Remembered; the store is rewritten
  // atomically. The grant holds for this run even when the store cannot be written.
  std::expected<void, std::string> grant_folder(std::string_view folder);
  // A file the user chose (opened, or named in a save dialog): that file only, created if
  // missing. A chosen link is resolved here, once, to the file it names.
  void grant_file(std::string_view file);
  // A path dropped on the window: a folder as grant_folder, anything else as grant_file.
  void grant_dropped(std::string_view path);

  // The granted folder with the longest path that holds `path` (or the file grant of exactly
  // `path`); nothing when no grant covers it. `path` must be absolute; it is normalised.
  // The folder of the store itself is never covered.
  std::optional<GrantedRoot> root_of(std::string_view path) const;
  bool covers(std::string_view path) const { return root_of(path).has_value(); }

  std::vector<std::string> granted_folders() const;  // remembered ones, oldest first

  // Whether the store did not exist yet: the first start of a program that remembers grants.
  bool first_start() const { return first_start_; }
  // Grants several folders at once and writes the store even when there are none.
  std::expected<void, std::string> grant_folders(const std::vector<std::string>& folders);

  // How many chosen folders are remembered; the oldest go first.
  static constexpr std::size_t kMaxRemembered = 200;

 private:
  void load();
  std::expected<void, std::string> save() const;

  std::string store_;
  bool first_start_ = false;
  mutable std::mutex mu_;
  std::vector<std::string> own_;
  std::vector<std::string> folders_;
  struct FileGrant {
    std::string path;      // as the user chose it, normalised
    std::string resolved;  // the file it names
  };
  std::vector<FileGrant> files_;
};

// The project folders of the recent-project list ("recentProjects", each {path, …}) in the
// text of the page's settings store file; nothing when it holds none or is not JSON.
std::vector<std::string> recent_project_folders(std::string_view settings_text);

}  // namespace hostkit::acl
