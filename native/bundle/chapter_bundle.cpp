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

#include "files/read_caps.h"
#include "text/utf8_text.h"
#include "utils/beneath.hpp"

namespace proselane::bundle {
namespace fs = std::filesystem;
namespace beneath = setmark::beneath;
using text::is_valid_utf8;
using text::utf8_lossy;

namespace {

std::string describe_errno(int err) { return std::generic_category().message(err); }

// Paths go to the web view as JSON text, which must be UTF-8 whatever the folder names hold.
std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct TextReadFailure {
  bool not_found = false;
  std::string description;
};

// Why a file of the chapter could not be read, as the bundle reports it.
std::string describe_failure(const beneath::Failure& f, std::string_view name) {
  if (f.why == beneath::Refusal::TooLarge) return files::too_large_text("file", files::read_cap(name));
  if (f.why == beneath::Refusal::Os) return describe_errno(f.code);
  return "file " + beneath::describe(f);
}

// Reads one regular file of the chapter folder as UTF-8 text, capped by its kind. A link is not
// followed, and anything but a regular file (a folder, a pipe, a device) is refused unread, so
// a pipe cannot block the caller and a device cannot feed it forever.
std::expected<std::string, TextReadFailure> read_utf8_file(int chapter, const std::string& name) {
  auto data = beneath::read_beneath(chapter, name, files::read_cap(name).bytes);
  if (!data) {
    const auto& f = data.error();
    return std::unexpected(TextReadFailure{f.why == beneath::Refusal::Missing, describe_failure(f, name)});
  }
  if (!is_valid_utf8(*data)) return std::unexpected(TextReadFailure{false, "file is not valid UTF-8 text"});
  return std::move(*data);
}

// The path of what a descriptor opened, as the system resolved it.
std::optional<fs::path> opened_path(int fd) {
  std::error_code ec;
  auto path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (ec) return std::nullopt;
  return path;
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

  std::error_code ec;
  const fs::path project_root = fs::canonical(project, ec);
  if (ec) return std::unexpected(invalid_path("canonicalize project_path failed: " + ec.message()));

  // The chapter folder is opened first and what was opened is checked, so nothing can swap a
  // link in between. A link to a folder inside the project is followed; one leading out is not.
  const fs::path chapter = project_root / "content" / "body" / name;
  beneath::Fd located(::open(chapter.c_str(), O_PATH | O_CLOEXEC));
  if (!located) return std::unexpected(invalid_path("canonicalize chapter dir failed: " + describe_errno(errno)));
  const auto chapter_dir = opened_path(located.get());
  if (!chapter_dir) return std::unexpected(invalid_path("canonicalize chapter dir failed: " + describe_errno(errno)));
  if (!starts_with_components(*chapter_dir, project_root))
    return std::unexpected(invalid_path("chapter dir resolves outside project root (symlink escape?)"));

  struct stat st {};
  if (::fstat(located.get(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::unexpected(ChapterBundleError{ChapterBundleError::NotADirectory{path_text(*chapter_dir)}});
  beneath::Fd folder(::openat(located.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    return std::unexpected(
        ChapterBundleError{ChapterBundleError::ReadDirFailed{path_text(*chapter_dir), describe_errno(errno)}});
  }

  ChapterBundle bundle;

  if (auto meta = read_utf8_file(folder.get(), "_meta.yaml")) {
    bundle.meta_yaml = std::move(*meta);
  } else if (!meta.error().not_found) {
    return std::unexpected(ChapterBundleError{
        ChapterBundleError::ReadDirFailed{path_text(*chapter_dir / "_meta.yaml"), std::move(meta.error().description)}});
  }

  std::vector<std::string> names;
  {
    const int listed = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
    DirHandle dir(listed >= 0 ? ::fdopendir(listed) : nullptr);
    if (!dir) {
      const int err = errno;
      if (listed >= 0) ::close(listed);
      return std::unexpected(
          ChapterBundleError{ChapterBundleError::ReadDirFailed{path_text(*chapter_dir), describe_errno(err)}});
    }
    // readdir reports a broken entry by ending the listing; what was listed so far is kept.
    while (const dirent* entry = ::readdir(dir.get())) {
      // A name that is not UTF-8 is read under its own bytes and reported under the lossy form.
      std::string raw = entry->d_name;
      if (ends_with_md(raw)) names.push_back(std::move(raw));
    }
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return utf8_lossy(a) < utf8_lossy(b);  // std::string compares as unsigned bytes
  });

  for (const std::string& scene_name : names) {
    auto content = read_utf8_file(folder.get(), scene_name);
    if (content)
      bundle.scenes.push_back({utf8_lossy(scene_name), std::move(*content)});
    else
      bundle.errors.push_back({utf8_lossy(scene_name), std::move(content.error().description)});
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
