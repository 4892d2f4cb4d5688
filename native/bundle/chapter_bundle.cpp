#include "bundle/chapter_bundle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "text/utf8_text.h"

namespace proselane::bundle {
namespace fs = std::filesystem;
using text::is_valid_utf8;
using text::utf8_lossy;

namespace {

std::string describe_errno(int err) { return std::generic_category().message(err); }

// Paths go to the web view as JSON text, which must be UTF-8 whatever the folder names hold.
std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct TextReadFailure {
  bool not_found = false;
  std::string description;
};

// Reads a regular file as UTF-8 text. Anything but a regular file (a folder, a pipe, a device) is
// refused without reading, so a pipe cannot block the caller and a device cannot feed it forever.
std::expected<std::string, TextReadFailure> read_utf8_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return std::unexpected(TextReadFailure{err == ENOENT, describe_errno(err)});
  }
  FileDescriptor file(fd);

  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return std::unexpected(TextReadFailure{false, describe_errno(errno)});
  if (S_ISDIR(st.st_mode)) return std::unexpected(TextReadFailure{false, describe_errno(EISDIR)});
  if (!S_ISREG(st.st_mode)) return std::unexpected(TextReadFailure{false, "not a regular file"});

  std::string text;
  if (st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(TextReadFailure{false, describe_errno(errno)});
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!is_valid_utf8(text)) return std::unexpected(TextReadFailure{false, "file is not valid UTF-8 text"});
  return text;
}

ChapterBundleError invalid_path(std::string detail) {
  return {ChapterBundleError::InvalidPath{std::move(detail)}};
}

bool has_parent_component(const fs::path& path) {
  return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

bool starts_with_components(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

bool ends_with_md(std::string_view name) { return name.size() >= 3 && name.ends_with(".md"); }

}  // namespace

std::string_view ChapterBundleError::kind() const {
  struct Kind {
    std::string_view operator()(const InvalidPath&) const { return "invalid_path"; }
    std::string_view operator()(const NotADirectory&) const { return "not_a_directory"; }
    std::string_view operator()(const ReadDirFailed&) const { return "read_dir_failed"; }
  };
  return std::visit(Kind{}, value);
}

std::expected<ChapterBundle, ChapterBundleError> read_chapter_bundle(std::string_view project_path,
                                                                      std::string_view chapter_dirname) {
  if (chapter_dirname.empty()) return std::unexpected(invalid_path("chapter_dirname is empty"));

  const fs::path name{std::string(chapter_dirname)};
  if (chapter_dirname.find_first_of("/\\") != std::string_view::npos ||
      chapter_dirname.find("..") != std::string_view::npos || name.is_absolute()) {
    return std::unexpected(invalid_path(
        "chapter_dirname contains path separators or traversal: " + utf8_lossy(chapter_dirname)));
  }

  const fs::path project{std::string(project_path)};
  if (has_parent_component(project))
    return std::unexpected(invalid_path("project_path contains parent-dir traversal"));

  const fs::path chapter = project / "content" / "body" / name;

  std::error_code ec;
  const fs::path project_root = fs::canonical(project, ec);
  if (ec) return std::unexpected(invalid_path("canonicalize project_path failed: " + ec.message()));

  const fs::path chapter_dir = fs::canonical(chapter, ec);
  if (ec) return std::unexpected(invalid_path("canonicalize chapter dir failed: " + ec.message()));

  if (!starts_with_components(chapter_dir, project_root))
    return std::unexpected(invalid_path("chapter dir resolves outside project root (symlink escape?)"));

  if (!fs::is_directory(chapter_dir, ec))
    return std::unexpected(ChapterBundleError{ChapterBundleError::NotADirectory{path_text(chapter_dir)}});

  ChapterBundle bundle;

  const fs::path meta_path = chapter_dir / "_meta.yaml";
  if (auto meta = read_utf8_file(meta_path)) {
    bundle.meta_yaml = std::move(*meta);
  } else if (!meta.error().not_found) {
    return std::unexpected(ChapterBundleError{
        ChapterBundleError::ReadDirFailed{path_text(meta_path), std::move(meta.error().description)}});
  }

  std::vector<std::string> names;
  {
    DirHandle dir(::opendir(chapter_dir.c_str()));
    if (!dir) {
      return std::unexpected(
          ChapterBundleError{ChapterBundleError::ReadDirFailed{path_text(chapter_dir), describe_errno(errno)}});
    }
    // readdir reports a broken entry by ending the listing; what was listed so far is kept.
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string entry_name = utf8_lossy(entry->d_name);
      if (ends_with_md(entry_name)) names.push_back(std::move(entry_name));
    }
  }
  std::sort(names.begin(), names.end());  // std::string compares as unsigned bytes

  for (std::string& scene_name : names) {
    auto content = read_utf8_file(chapter_dir / scene_name);
    if (content)
      bundle.scenes.push_back({std::move(scene_name), std::move(*content)});
    else
      bundle.errors.push_back({std::move(scene_name), std::move(content.error().description)});
  }
  return bundle;
}

nlohmann::ordered_json chapter_bundle_to_json(const ChapterBundle& bundle) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["meta_yaml"] = bundle.meta_yaml ? nlohmann::ordered_json(*bundle.meta_yaml) : nullptr;
  auto& scenes = out["scenes"] = nlohmann::ordered_json::array();
  for (const auto& scene : bundle.scenes) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["filename"] = scene.filename;
    item["content"] = scene.content;
    scenes.push_back(std::move(item));
  }
  auto& errors = out["errors"] = nlohmann::ordered_json::array();
  for (const auto& failure : bundle.errors) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["filename"] = failure.filename;
    item["error"] = failure.error;
    errors.push_back(std::move(item));
  }
  return out;
}

nlohmann::json chapter_bundle_error_to_json(const ChapterBundleError& error) {
  nlohmann::json out = nlohmann::json::object();  // std::map: keys come out sorted
  out["kind"] = error.kind();
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, ChapterBundleError::InvalidPath>) {
          out["detail"] = v.detail;
        } else if constexpr (std::is_same_v<V, ChapterBundleError::NotADirectory>) {
          out["path"] = v.path;
        } else {
          out["path"] = v.path;
          out["error"] = v.error;
        }
      },
      error.value);
  return out;
}

}  // namespace proselane::bundle
