// read_chapter_bundle: one chapter folder of a project (its "_meta.yaml" and its Markdown scene
// files) read in a single call. Both inputs come from the web view and are treated as untrusted.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace proselane::bundle {

struct BundleScene {
  std::string filename;
  std::string content;
};

struct BundleReadError {
  std::string filename;
  std::string error;
};

struct ChapterBundle {
  std::optional<std::string> meta_yaml;  // null when "_meta.yaml" does not exist
  std::vector<BundleScene> scenes;       // in ascending order of the names' UTF-8 bytes
  std::vector<BundleReadError> errors;   // same order
};

struct ChapterBundleError {
  struct InvalidPath {
    std::string detail;
  };
  struct NotADirectory {
    std::string path;
  };
  struct ReadDirFailed {
    std::string path;
    std::string error;
  };

  std::variant<InvalidPath, NotADirectory, ReadDirFailed> value;

  // "invalid_path", "not_a_directory" or "read_dir_failed".
  std::string_view kind() const;
};

// project_path: absolute path of the project folder; chapter_dirname: one folder name under
// "content/body". Never throws on any input (short of memory exhaustion).
std::expected<ChapterBundle, ChapterBundleError> read_chapter_bundle(std::string_view project_path,
                                                                      std::string_view chapter_dirname);

// {"meta_yaml":…,"scenes":[{"filename","content"}…],"errors":[{"filename","error"}…]}, in that order.
nlohmann::ordered_json chapter_bundle_to_json(const ChapterBundle& bundle);

// {"kind":…} plus the variant's fields; keys sorted ("detail","kind" / "kind","path" /
// "error","kind","path").
nlohmann::json chapter_bundle_error_to_json(const ChapterBundleError& error);

}  // namespace proselane::bundle
