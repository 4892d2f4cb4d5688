// File ids, virtual paths and the process-wide file table.
#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/package.hpp"
#include "utils/span.hpp"

namespace setmark {

// A normalised virtual path from the root of a project or package: "/" then
// components joined by "/", possibly starting with ".." components.
class RootedPath {
 public:
  RootedPath() : text_("/") {}
  const std::string& as_str() const noexcept { return text_; }
  std::vector<std::string_view> components() const;
  friend bool operator==(const RootedPath&, const RootedPath&) = default;

 private:
  friend RootedPath rooted_path_new(std::string_view text);
  friend RootedPath rooted_path_from_normalised(std::string text);
  explicit RootedPath(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

RootedPath rooted_path_new(std::string_view text);
std::string_view rooted_path_rootless(const RootedPath& path);

struct FileEntry {
  std::optional<PackageSpec> package;
  RootedPath path;
  friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

FileId file_id_new(std::optional<PackageSpec> package, RootedPath path);
const FileEntry& file_id_entry(FileId id);
inline const RootedPath& file_id_rooted_path(FileId id) { return file_id_entry(id).path; }
FileId file_id_join(FileId id, std::string_view path);
FileId file_id_with_extension(FileId id, std::string_view extension);
std::expected<FileId, std::string> span_resolve_path(Span span, std::string_view path);

}  // namespace setmark
