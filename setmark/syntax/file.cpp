/*
 * Normalises virtual paths and interns pairs of package and path as small numeric ids.
 * rooted_path_new reduces text to a rooted form, which file_id_new looks up or appends in one
 * process-wide table guarded by a shared mutex. The join and extension functions read an entry,
 * build a new path and intern it again under the same package, so a derived file gets its own id.
 * Equal pairs yield the same id, which lets callers compare files by number.
 */
#include "syntax/file.hpp"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "utils/fatal.hpp"
#include "utils/siphash.hpp"

namespace setmark {

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }
bool has_drive(std::string_view t) {
  return t.size() >= 2 && t[1] == ':' &&
         ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z'));
}

// The length of a drive or network prefix at the start: "C:", "\\server\share", "\\?\C:",
// "\\?\UNC\server\share", "\\.\device". Network prefixes are written with backslashes.
std::size_t prefix_length(std::string_view t) {
  if (has_drive(t)) return 2;
  // Both leading characters must be backslashes. "//server/x" has no prefix and normalises to
  // "/server/x".
  if (t.size() < 3 || t[0] != '\\' || t[1] != '\\') return 0;
  auto component_end = [&](std::size_t from) {
    std::size_t j = from;
    while (j < t.size() && !is_sep(t[j])) ++j;
    return j;
  };
  if (t[2] == '?' || t[2] == '.') {
    if (t.size() < 4 || !is_sep(t[3])) return 0;
    std::string_view rest = t.substr(4);
    if (rest.size() >= 4 && (rest.substr(0, 3) == "UNC" || rest.substr(0, 3) == "unc") && is_sep(rest[3])) {
      // Index 8 is where the server name starts: four characters for "\\?\" and four for "UNC\".
      std::size_t server = component_end(8);
      return server < t.size() ? component_end(server + 1) : server;
    }
    if (has_drive(rest)) return 6;
    return component_end(4);
  }
  if (is_sep(t[2])) return 0;
  std::size_t server = component_end(2);
  if (server >= t.size()) return server;
  return component_end(server + 1);
}

}  // namespace

RootedPath rooted_path_from_normalised(std::string text) { return RootedPath(std::move(text)); }

std::vector<std::string_view> RootedPath::components() const {
  std::vector<std::string_view> out;
  std::string_view t = text_;
  // Starts past the leading "/", so the root path gives an empty list. The views point into text_
  // and last only as long as the path.
  std::size_t i = 1;
  while (i < t.size()) {
    std::size_t j = t.find('/', i);
    if (j == std::string_view::npos) j = t.size();
    out.push_back(t.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

RootedPath rooted_path_new(std::string_view text) {
  text.remove_prefix(prefix_length(text));
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  // The `<=` allows one pass at the very end, where an empty component is simply skipped. Empty
  // text thus becomes "/".
  while (i <= text.size()) {
    std::size_t j = i;
    while (j < text.size() && !is_sep(text[j])) ++j;
    std::string_view c = text.substr(i, j - i);
    if (c.empty() || c == ".") {
    } else if (c == "..") {
      // ".." removes the previous component unless there is none or it is itself "..".
      // "a/./b/../c" becomes "/a/c", while "../../x" keeps both and becomes "/../../x".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else
        parts.push_back(c);
    } else {
      parts.push_back(c);
    }
    i = j + 1;
  }
  std::string out = "/";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return RootedPath(std::move(out));
}

std::string_view rooted_path_rootless(const RootedPath& path) {
  std::string_view t = path.as_str();
  if (!t.empty() && t[0] == '/') t.remove_prefix(1);
  return t;
}

namespace {

struct EntryHash {
  std::size_t operator()(const FileEntry* e) const noexcept {
    Hasher128 h;
    // Hashes whether a package exists before its fields. The fields covered must stay within those
    // operator== compares, or equal entries could land in different buckets.
    h.write_presence(e->package.has_value());
    if (e->package) {
      h.write_str(e->package->namespace_);
      h.write_str(e->package->name);
      h.write_u32(e->package->version.major);
      h.write_u32(e->package->version.minor);
      h.write_u32(e->package->version.patch);
    }
    h.write_str(e->path.as_str());
    return std::size_t(h.finish());
  }
};
struct EntryEq {
  bool operator()(const FileEntry* a, const FileEntry* b) const noexcept { return *a == *b; }
};

struct FileTable {
  std::shared_mutex lock;
  // The index keys and the references handed out by file_id_entry point into this container. A
  // deque keeps them valid on push_back; a vector would not.
  std::deque<FileEntry> entries;  // stable addresses, never freed
  std::unordered_map<const FileEntry*, FileId, EntryHash, EntryEq> index;
};
FileTable& file_table() {
  static FileTable* t = new FileTable();  // lives for the whole process
  return *t;
}

}  // namespace

FileId file_id_new(std::optional<PackageSpec> package, RootedPath path) {
  FileTable& t = file_table();
  FileEntry probe{std::move(package), std::move(path)};
  // Lookup and insertion share one exclusive lock, so two threads adding the same file cannot
  // create two ids.
  std::unique_lock guard(t.lock);
  if (auto it = t.index.find(&probe); it != t.index.end()) return it->second;
  std::size_t n = t.entries.size();
  // Ids are the position plus one, from 1 to 65535, which leaves 0 to mean no file.
  if (n > 65534) fatal("out of file ids");
  t.entries.push_back(std::move(probe));
  FileId id = FileId(n + 1);
  // The key must be the stored entry's address, not that of `probe`, which is local and already
  // moved from.
  t.index.emplace(&t.entries.back(), id);
  return id;
}

const FileEntry& file_id_entry(FileId id) {
  FileTable& t = file_table();
  std::shared_lock guard(t.lock);
  if (id == 0 || id > t.entries.size()) fatal("index out of bounds: unknown file id");
  // The lock ends on return but the reference stays usable, since entries are neither changed nor
  // removed. Callers can therefore go on to file_id_new without holding the lock.
  return t.entries[std::size_t(id) - 1];
}

FileId file_id_join(FileId id, std::string_view text) {
  const FileEntry& e = file_id_entry(id);
  std::optional<PackageSpec> package = e.package;
  const std::string& p = e.path.as_str();
  std::string joined;
  if (p != "/") {
    // From "/a/b.smk" the parent is "/a", so "c.smk" gives "/a/c.smk". For "/b.smk" the parent is
    // empty and the result is "/c.smk".
    std::string parent = p.substr(0, p.rfind('/'));
    // Text that starts with a separator or a drive or network prefix replaces the path, but still
    // stays in the same package.
    if (!text.empty() && (is_sep(text[0]) || prefix_length(text) > 0))
      joined = std::string(text);
    else
      joined = parent + "/" + std::string(text);
  } else {
    joined = std::string(text);
  }
  return file_id_new(std::move(package), rooted_path_new(joined));
}

FileId file_id_with_extension(FileId id, std::string_view ext) {
  const FileEntry& e = file_id_entry(id);
  std::optional<PackageSpec> package = e.package;
  std::string p = e.path.as_str();
  std::size_t slash = p.rfind('/');
  std::string last = p.substr(slash + 1);
  if (!last.empty() && last != "..") {
    std::size_t dot = last.rfind('.');
    // A name without a dot, or with only a leading one, is all stem: ".conf" with "txt" becomes
    // ".conf.txt", while "a.tar.gz" becomes "a.tar.txt".
    if (dot == std::string::npos || dot == 0) dot = last.size();
    std::string stem = last.substr(0, dot);
    p = p.substr(0, slash + 1) + stem + (ext.empty() ? "" : "." + std::string(ext));
  }
  return file_id_new(std::move(package), rooted_path_from_normalised(std::move(p)));
}

std::expected<FileId, std::string> span_resolve_path(Span span, std::string_view path) {
  // Must come before `*span.id()`, which is dereferenced without a further check.
  if (span.raw() < (std::uint64_t(1) << 48))
    return std::unexpected("cannot access file system from here");
  return file_id_join(*span.id(), path);
}

}  // namespace setmark
