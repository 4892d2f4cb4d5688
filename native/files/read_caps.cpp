/*
 * Maps a file name to the largest size it may be read at, by looking its lowercased extension up
 * in a small table, and words the message for a file past that size. Names without a listed
 * extension share one general cap.
 */
#include "files/read_caps.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace proselane::files {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

struct Kind {
  std::initializer_list<std::string_view> extensions;
  ReadCap cap;
};

const Kind kKinds[] = {
    {{"md", "markdown", "txt", "yaml", "yml"}, {64 * kMiB, "a text file"}},
    {{"json", "jsonl"}, {128 * kMiB, "a JSON file"}},
    {{"docx"}, {256 * kMiB, "a DOCX file"}},
    {{"epub"}, {256 * kMiB, "an EPUB file"}},
    {{"png", "jpg", "jpeg", "webp", "gif", "svg"}, {256 * kMiB, "an image file"}},
    {{"zip"}, {1024 * kMiB, "an archive"}},
};
constexpr ReadCap kOther{512 * kMiB, "a file"};

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

}  // namespace

ReadCap read_cap(std::string_view name) {
  const auto slash = name.rfind('/');
  // The folder part goes first, so that "dir.md/inner" does not pass for a text file.
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const auto dot = name.rfind('.');
  // A dot at the very start is no extension: ".md" has it at 0 and gets the general cap.
  if (dot == std::string_view::npos || dot == 0) return kOther;
  const std::string ext = lower(name.substr(dot + 1));
  for (const auto& kind : kKinds)
    for (std::string_view e : kind.extensions)
      if (e == ext) return kind.cap;
  return kOther;
}

std::string too_large_text(std::string_view what, const ReadCap& cap) {
  std::string out(what);
  out += " is larger than the ";
  out += std::to_string(cap.bytes / kMiB);
  out += " MB ";
  out += cap.kind;
  out += " may have";
  return out;
}

}  // namespace proselane::files
