/*
 * Keeps the texts of scenes in a log per project, so that the page can ask for them again, and
 * remembers which project is open. dispatch_recovery_command checks the page's arguments and
 * defers the journal's writing commands; EditJournal then works under its mutex. A project's file
 * is read once, on first use, and from then on the scenes in memory lead and the file follows.
 * Each update changes memory first, then calls keep, which appends one record or rewrites the
 * whole file. Sequence numbers decide which text is newer.
 */
#include "recovery.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app/command_reply.h"
#include "core/command_args.h"
#include "core/utf16_offsets.h"
#include "files/atomic_write.h"
#include "files/fingerprint.h"

namespace proselane {
namespace {

using hostkit::Invocation;
using hostkit::Json;
using hostkit::utf16_units;

// The result names the journal files on disk, so a change to the constants or the width would
// leave existing journals unfound. Two paths with the same result share a file name, which is why
// the log's first record repeats the project path.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Finds the app's one T or makes and registers it. The lock covers both steps: without it two
// threads could each make an EditJournal, and each would trust its own idea of the file's length.
template <typename T>
std::shared_ptr<T> shared_state(hostkit::App& app, auto make) {
  static std::mutex guard;
  std::lock_guard lock(guard);
  auto state = app.state<T>();
  if (!state) {
    state = make();
    app.manage(state);
  }
  return state;
}

std::shared_ptr<EditJournal> journal_of(hostkit::App& app) {
  return shared_state<EditJournal>(app, [&app] {
    // With no data directory the folder is empty, file_of returns an empty name, and the journal
    // lives in memory only.
    std::string data = app.directory("appData");
    return std::make_shared<EditJournal>(data.empty() ? "" : data + "/edit-journal");
  });
}

std::shared_ptr<PageSession> session_of(hostkit::App& app) {
  return shared_state<PageSession>(app, [] { return std::make_shared<PageSession>(); });
}

}  // namespace

namespace {

// The loader splits the log at newlines. JSON escapes a newline inside a string, so however many
// lines the HTML has, the record stays on one.
std::string whole_line(const std::string& scene, const std::string& html, std::int64_t seq) {
  return Json{{"scene", scene}, {"seq", seq}, {"html", html}}.dump() + "\n";
}

// base is the sequence number of the text the change was made to, and length is the text's size
// afterwards. Together they let the loader refuse a change that belongs to another text.
std::string change_line(const std::string& scene, const JournalChange& edit) {
  return Json{{"scene", scene}, {"seq", edit.seq}, {"base", edit.base}, {"at", edit.at}, {"removed", edit.removed},
              {"text", edit.text}, {"length", edit.length}}
             .dump() +
         "\n";
}

// A text held as its source: the file's record, then each change since.
std::string source_lines(const std::string& scene, const JournalSource& source) {
  // The source is a file's raw bytes, which need not be valid UTF-8. The replace handler puts
  // U+FFFD for bad bytes, where a plain dump would throw.
  std::string text = Json{{"scene", scene}, {"seq", source.seq}, {"source", source.file}, {"fingerprint", source.fingerprint},
                          {"length", source.length}}
                         .dump(-1, ' ', false, Json::error_handler_t::replace) +
                     "\n";
  for (const auto& edit : source.changes) text += change_line(scene, edit);
  return text;
}

// Writes the whole of `text` at the file's end and syncs it; the os error, or 0.
int write_synced(int fd, const std::string& text, int (*sync)(int)) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal can interrupt a write before any byte is written; that is no error and is tried
    // again. A short write continues from `done`, and a write of 0 bytes is reported as EIO, or
    // the loop might never end.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return sync(fd) != 0 ? errno : 0;
}

bool read_whole(const std::string& file, std::string& out) {
  // False means the file could not be opened. An empty file gives true and an empty text, which
  // project_of treats as a log without a header.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// The records that give a scene's text whole: its HTML, or its source and the changes since.
std::string EditJournal::lines_of(const std::string& id, const Scene& scene) {
  return scene.source ? source_lines(id, *scene.source) : whole_line(id, scene.html, scene.seq);
}

std::string EditJournal::file_of(const std::string& project) const {
  // Sixteen hex digits padded with zeros, so names have one length whatever the hash.
  return folder_.empty() ? "" : fmt::format("{}/{:016x}.jsonl", folder_, fnv1a(project));
}

std::string EditJournal::kept_file_of(const std::string& project) const {
  return folder_.empty() ? "" : fmt::format("{}/{:016x}.kept.jsonl", folder_, fnv1a(project));
}

// The journal file of an earlier version: one JSON document of every scene's whole text.
static std::string older_file_of(const std::string& log) { return log.substr(0, log.size() - 1); }

// The edit applied to the scene's text (to a text held as its source, kept beside it once its
// lengths fit); the reason when it does not fit that text.
static std::optional<std::string> apply(std::string& html, std::optional<JournalSource>& source, std::int64_t seq,
                                        std::size_t& units, const JournalChange& edit) {
  // A change counts only against the exact text it was made to. If the journal holds text 7, a
  // change with base 7 goes on and one with base 6 or 8 is refused. The caller moves seq forward
  // after success.
  if (seq != edit.base) return fmt::format("the journal holds the text of {}, not of {}", seq, edit.base);
  // For a source only the lengths are checked, in UTF-16 units. With 100 units, removing 3 at 10
  // and inserting 5 must give a length of 102. The bound is tested first, so the subtraction
  // cannot go below zero.
  const bool fits = source ? edit.at + edit.removed <= units && units - edit.removed + utf16_units(edit.text) == edit.length
                           : hostkit::splice_utf16(html, units, edit.at, edit.removed, edit.text, edit.length);
  if (!fits)
    return fmt::format("the change of {} units at {} to a text of {} does not leave {}", edit.removed, edit.at, units, edit.length);
  if (source) {
    source->changes.push_back(edit);
    // The source file itself stays as read, so units must follow the changes; the next change is
    // measured against this length.
    units = edit.length;
  }
  return std::nullopt;
}

// The caller must hold mutex_. The entry is made before the file is read, so a missing or
// unreadable file leaves an empty project that is not read again. The reference stays in use
// through the caller's whole update.
EditJournal::Project& EditJournal::project_of(const std::string& project) {
  auto found = projects_.find(project);
  if (found != projects_.end()) return found->second;
  auto& state = projects_[project];
  const std::string file = file_of(project);
  if (file.empty()) return state;
  std::string text;
  if (!read_whole(file, text)) {
    // Left by an earlier version: read once, then written again as a log.
    if (!read_whole(older_file_of(file), text)) return state;
    state.rewrite = true;
    // Parsing without exceptions gives a discarded value for bad JSON, which fails is_object
    // below. A missing "project" reads as null and so differs from the path.
    Json doc = Json::parse(text, nullptr, false);
    if (!doc.is_object() || doc.value("project", Json()) != Json(project) || !doc.contains("scenes") ||
        !doc["scenes"].is_object())
      return state;
    for (auto& [id, entry] : doc["scenes"].items()) {
      if (!entry.is_object() || !entry.contains("html") || !entry["html"].is_string()) continue;
      auto html = entry["html"].get<std::string>();
      const std::size_t units = utf16_units(html);
      // Live but not in the log, since no log exists yet. The rewrite flag set above makes the
      // next keep write all of these scenes.
      state.scenes[id] = Scene{std::move(html), std::nullopt, entry.value("seq", std::int64_t{0}), units, true, false};
    }
    return state;
  }
  // The records up to the first torn or unreadable line; what follows it is not trusted.
  std::size_t at = 0;
  bool header = false;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // A last line without its newline was cut off in mid-write. Breaking here leaves `at` at its
    // start, so it is not counted as good.
    if (end == std::string::npos) break;
    Json record = Json::parse(std::string_view(text).substr(at, end - at), nullptr, false);
    if (!record.is_object()) break;
    if (!header) {
      // A journal of another path that shares the file name is not this project's.
      if (record.value("project", Json()) != Json(project)) break;
      header = true;
    } else {
      if (!record.contains("scene") || !record["scene"].is_string() || !record.contains("seq") ||
          !record["seq"].is_number_integer())
        break;
      const auto id = record["scene"].get<std::string>();
      const auto seq = record["seq"].get<std::int64_t>();
      if (record.contains("html") && record["html"].is_string()) {
        auto& scene = state.scenes[id];
        // Equal numbers are accepted, as in write, so of two records with one number the later
        // stands. An older one is skipped without ending the load.
        if (seq >= scene.seq) {
          scene.html = record["html"].get<std::string>();
          scene.source.reset();
          scene.units = utf16_units(scene.html);
          scene.seq = seq;
          scene.live = scene.in_file = true;
        }
      } else if (record.contains("source")) {
        JournalSource source;
        try {
          source = JournalSource{record.at("source").get<std::string>(), record.at("fingerprint").get<std::string>(),
                                 record.at("length").get<std::size_t>(), seq, {}};
        } catch (const Json::exception&) {
          // A missing or mistyped field ends the whole load at this line, in the same way as
          // unreadable JSON.
          break;
        }
        auto& scene = state.scenes[id];
        if (seq >= scene.seq) {
          scene.html.clear();
          scene.units = source.length;
          scene.source = std::move(source);
          scene.seq = seq;
          scene.live = scene.in_file = true;
        }
      } else {
        auto found_scene = state.scenes.find(id);
        JournalChange edit;
        try {
          edit = JournalChange{seq, record.at("base").get<std::int64_t>(), record.at("at").get<std::size_t>(),
                               record.at("removed").get<std::size_t>(), record.at("text").get<std::string>(),
                               record.at("length").get<std::size_t>()};
        } catch (const Json::exception&) {
          break;
        }
        // A change that does not fit its scene's text leaves the text as it was.
        if (found_scene != state.scenes.end()) {
          auto& scene = found_scene->second;
          // seq moves only when the change fitted. With the scene at 4, a change from 5 to 6 is
          // refused, and so is the next one from 6 to 7, until a record with a whole text arrives.
          // A half-applied chain can therefore not build up.
          if (!apply(scene.html, scene.source, scene.seq, scene.units, edit)) scene.seq = seq;
        }
      }
    }
    at = end + 1;
  }
  // file_bytes counts only the good part. In a file of 1000 bytes with a torn record from byte
  // 900, it is 900 and rewrite is set, so the next keep replaces the file rather than appending
  // after the damage.
  state.file_bytes = at;
  if (at < text.size() || !header) state.rewrite = true;
  return state;
}

// Writes the project's live scenes as a fresh log. Cleared scenes stay in memory with their
// numbers, so that a late write older than the cleared text is still refused.
std::optional<std::string> EditJournal::rewrite(const std::string& project, Project& state) {
  const std::string file = file_of(project);
  if (file.empty()) return std::nullopt;
  std::string text = Json{{"project", project}}.dump() + "\n";
  bool any = false;
  for (auto& [id, scene] : state.scenes) {
    // Set from live, so a scene left out of this file goes in whole at its next change, not as a
    // change record with no text before it.
    scene.in_file = scene.live;
    if (!scene.live) continue;
    text += lines_of(id, scene);
    any = true;
  }
  const std::string older = older_file_of(file);
  if (std::remove(older.c_str()) != 0 && errno != ENOENT) return fmt::format("could not remove {}", older);
  // No live scene means no file at all. file_bytes goes to 0 so that the next append starts with
  // the header record again.
  if (!any) {
    if (std::remove(file.c_str()) != 0 && errno != ENOENT) return fmt::format("could not remove {}", file);
    state.file_bytes = 0;
    state.rewrite = false;
    return std::nullopt;
  }
  auto written = files::write_file_atomic(file, text, files::FileMode::masked(0600), files::Folders::Make);
  if (!written) {
    // The flag stays up after a failure, so the next keep tries the whole file again from memory.
    state.rewrite = true;
    return fmt::format("could not write the edit journal {} (os error {})", written.error().path, written.error().code);
  }
  state.file_bytes = text.size();
  state.rewrite = false;
  return std::nullopt;
}

std::optional<std::string> EditJournal::append(const std::string& project, Project& state, const std::string& lines) {
  const std::string file = file_of(project);
  if (file.empty()) return std::nullopt;
  // An empty log gets the project record first; the loader accepts no scene before it.
  std::string text = state.file_bytes == 0 ? Json{{"project", project}}.dump() + "\n" + lines : lines;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return fmt::format("could not open the edit journal {} (os error {})", file, errno);
  // A file cut short before this write would end in a torn line: it is written again whole.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  // The file must be as long as memory believes. If 500 bytes are expected and 480 are found, or 0
  // because the file was deleted and O_CREAT made it anew, error becomes -1. This marks a
  // mismatch, apart from the positive os errors, and leads to a rewrite below.
  int error = size == static_cast<off_t>(state.file_bytes) ? 0 : -1;
  if (error == 0) error = write_synced(fd, text, ::fdatasync);
  ::close(fd);
  if (error != 0) {
    // A failed write may have left part of a record behind. Appending after it would hide all
    // later records from the loader, so the next write must be a whole one.
    state.rewrite = true;
    if (error < 0) return rewrite(project, state);
    return fmt::format("could not write the edit journal {} (os error {})", file, error);
  }
  state.file_bytes += text.size();
  return std::nullopt;
}

// After a scene's text changed in memory: `line` appended, or the file written again when it must
// be, or when the log has grown to over twice its live texts (and a megabyte).
std::optional<std::string> EditJournal::keep(const std::string& project, Project& state, const std::string& line) {
  // `line` is not needed here: the callers have already changed memory, and rewrite takes
  // everything from there.
  if (state.rewrite) return rewrite(project, state);
  if (auto failed = append(project, state, line)) return failed;
  std::size_t live = 0;
  for (const auto& [id, scene] : state.scenes) {
    if (!scene.live) continue;
    // A scene held as its source has an empty html, so its file and the texts of its changes are
    // counted in its place.
    live += scene.html.size();
    if (scene.source) {
      live += scene.source->file.size();
      for (const auto& edit : scene.source->changes) live += edit.text.size();
    }
  }
  // With 300,000 live bytes the log may reach 600,000 + 1,048,576 = 1,648,576 bytes before it is
  // written again. The fixed megabyte keeps small projects from rewriting all the time.
  if (state.file_bytes > 2 * live + (1u << 20)) return rewrite(project, state);
  return std::nullopt;
}

std::optional<std::string> EditJournal::write(const std::string& project, const std::string& name, std::string html,
                                              std::int64_t seq) {
  std::lock_guard lock(mutex_);
  auto& state = project_of(project);
  auto& scene = state.scenes[name];
  // A write that arrives late never replaces a newer one.
  if (seq < scene.seq) return std::nullopt;
  scene.units = utf16_units(html);
  scene.html = std::move(html);
  scene.source.reset();
  scene.seq = seq;
  scene.live = true;
  // Set before the write has succeeded. That holds because a failure in keep leaves the rewrite
  // flag up, and the next write then puts the scene in whole.
  scene.in_file = true;
  return keep(project, state, whole_line(name, scene.html, seq));
}

// Whether `path` names a file inside the folder `project`, without a step out of it.
static bool inside(const std::string& project, const std::string& path) {
  const auto folder = std::filesystem::path(project).lexically_normal();
  const auto file = std::filesystem::path(path).lexically_normal();
  // An empty relative path must be caught before begin() is dereferenced below; it arises when one
  // path is absolute and the other is not.
  if (!folder.is_absolute() || file.lexically_relative(folder).empty()) return false;
  const auto relative = file.lexically_relative(folder);
  // For the project /a/b, the path /a/b/c.txt gives c.txt and passes. /a/b/../x normalises to
  // /a/x, gives ../x and is refused; the folder itself gives "." and is refused too.
  return *relative.begin() != ".." && *relative.begin() != ".";
}

std::optional<std::string> EditJournal::write_from_file(const std::string& project, const std::string& name,
                                                        const std::string& path, const std::string& expect,
                                                        JournalSource base) {
  if (!inside(project, path)) return fmt::format("{} is not a file of the project {}", path, project);
  // Read before the journal is locked: a long file is megabytes.
  if (!read_whole(path, base.file)) return fmt::format("could not read {}", path);
  // The page reads a file without its byte-order mark; the copy keeps it, as the file is.
  const bool marked = base.file.starts_with("\xEF\xBB\xBF");
  // `expect` is the fingerprint of the text the page read. It may match the whole file or the file
  // without its three mark bytes. base.fingerprint is another value, stored and handed back by
  // journal_read without a check here.
  if (files::content_fingerprint(base.file) != expect &&
      !(marked && files::content_fingerprint(std::string_view(base.file).substr(3)) == expect))
    return fmt::format("{} changed since the page read it", path);
  base.changes.clear();
  std::lock_guard lock(mutex_);
  auto& state = project_of(project);
  auto& scene = state.scenes[name];
  // Checked only now, under the lock, because a newer write may have come in while the file was
  // being read.
  if (base.seq < scene.seq) return std::nullopt;
  scene.html.clear();
  // The length comes from the caller and is not counted here; later changes are checked against
  // it.
  scene.units = base.length;
  scene.seq = base.seq;
  scene.source = std::move(base);
  scene.live = true;
  scene.in_file = true;
  return keep(project, state, source_lines(name, *scene.source));
}

std::optional<std::string> EditJournal::change(const std::string& project, const std::string& name, JournalChange edit) {
  std::lock_guard lock(mutex_);
  auto& state = project_of(project);
  auto found = state.scenes.find(name);
  // A cleared scene is still found, with its text and number, so editing can go on after a clear
  // without sending the whole text again.
  if (found == state.scenes.end()) return fmt::format("the journal holds no text of {}", name);
  auto& scene = found->second;
  if (auto failed = apply(scene.html, scene.source, scene.seq, scene.units, edit)) return failed;
  scene.seq = edit.seq;
  scene.live = true;
  // A text a save had cleared is not in the file: it goes in whole.
  const bool whole = !scene.in_file;
  scene.in_file = true;
  return keep(project, state, whole ? lines_of(name, scene) : change_line(name, edit));
}

std::map<std::string, JournalEntry> EditJournal::read(const std::string& project) {
  std::lock_guard lock(mutex_);
  std::map<std::string, JournalEntry> out;
  // Copies are returned, so the caller can use them once the lock is gone. Cleared scenes are left
  // out.
  for (const auto& [id, scene] : project_of(project).scenes)
    if (scene.live) out[id] = JournalEntry{scene.html, scene.seq, scene.source};
  return out;
}

std::optional<std::string> EditJournal::clear(const std::string& project, std::int64_t up_to) {
  std::lock_guard lock(mutex_);
  auto& state = project_of(project);
  bool cleared = false;
  bool left = false;
  for (auto& [id, scene] : state.scenes) {
    // Scenes edited after the given number stay. With scenes at 7 and 12 and up_to 10, the first
    // is dropped and the second kept.
    if (scene.live && scene.seq <= up_to) {
      scene.live = false;
      cleared = true;
    }
    left = left || scene.live;
  }
  // The file is left alone only if nothing was cleared, live scenes remain and no rewrite is due.
  // With no live scene left, rewrite runs and removes the files.
  if (!cleared && left && !state.rewrite) return std::nullopt;
  return rewrite(project, state);
}

std::expected<std::string, std::string> EditJournal::set_aside(const std::string& project,
                                                              const std::vector<std::string>& scenes) {
  std::lock_guard lock(mutex_);
  const std::string file = kept_file_of(project);
  if (file.empty()) return std::unexpected("the edit journal is kept in memory only");
  auto& state = project_of(project);
  std::string text;
  std::vector<Scene*> moved;
  for (const auto& id : scenes) {
    auto found = state.scenes.find(id);
    // Unknown and already cleared scenes are passed over without an error.
    if (found == state.scenes.end() || !found->second.live) continue;
    text += lines_of(id, found->second);
    moved.push_back(&found->second);
  }
  // Nothing to move is a success: the path is returned though nothing was written to it.
  if (moved.empty()) return file;
  text = Json{{"project", project}}.dump() + "\n" + text;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(fmt::format("could not open {} (os error {})", file, errno));
  // A torn end of an earlier set-aside is left as it is: these records begin on a line of their own.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size > 0) text.insert(0, "\n");
  const int error = write_synced(fd, text, ::fsync);
  ::close(fd);
  if (error != 0) return std::unexpected(fmt::format("could not write {} (os error {})", file, error));
  // Only after the kept file is synced do the scenes stop being live. An earlier failure returns
  // above, with the journal unchanged.
  for (Scene* scene : moved) scene->live = false;
  // The journal written again without them; should that fail they are kept twice, never lost.
  if (auto failed = rewrite(project, state)) return std::unexpected(*failed);
  return file;
}

// True means that the command was one of these and has been answered, refused or deferred; false
// leaves the name to other handlers. "return inv.reject(...), true" refuses and then reports it as
// handled. Deferred work captures a shared pointer to the journal, which keeps it alive until the
// work has run.
bool dispatch_recovery_command(Invocation& inv) {
  const std::string& name = inv.name();
  if (name == "session_open_project") {
    auto path = args_of(inv).optional_string("path");
    if (!path) return inv.reject(path.error()), true;
    auto session = session_of(inv.app());
    std::lock_guard lock(session->mutex);
    // A missing path is stored as an empty string, which session_reopen answers with null. The
    // value is held in memory only, so it outlasts a page reload but not the process.
    session->open_project = path->value_or("");
    inv.resolve(nullptr);
    return true;
  }
  if (name == "session_reopen") {
    auto session = session_of(inv.app());
    std::lock_guard lock(session->mutex);
    inv.resolve(session->open_project.empty() ? Json(nullptr) : Json(session->open_project));
    return true;
  }
  if (name == "journal_write") {
    auto args = args_of(inv);
    auto project = args.string("project");
    if (!project) return inv.reject(project.error()), true;
    auto scene = args.string("scene");
    if (!scene) return inv.reject(scene.error()), true;
    auto seq = args.integer("seq");
    if (!seq) return inv.reject(seq.error()), true;
    // journal_write has two forms: with "file" the journal reads the text from disk itself and the
    // page sends only fingerprints and a length; otherwise "html" carries the whole text.
    if (args.has("file")) {
      JournalSource base;
      base.seq = *seq;
      std::string file, expect;
      for (auto [key, out] : {std::pair<const char*, std::string*>{"file", &file}, {"expect", &expect}, {"fingerprint", &base.fingerprint}}) {
        auto value = args.string(key);
        if (!value) return inv.reject(value.error()), true;
        *out = std::move(*value);
      }
      auto length = args.integer("length");
      if (!length) return inv.reject(length.error()), true;
      // Refused before the cast, because -1 as a size_t would be an enormous length.
      if (*length < 0) return inv.reject(fmt::format("length: {} is below 0", *length)), true;
      base.length = static_cast<std::size_t>(*length);
      inv.defer([journal = journal_of(inv.app()), project = std::move(*project), scene = std::move(*scene),
                 file = std::move(file), expect = std::move(expect), base = std::move(base)]() mutable {
        return outcome_of(journal->write_from_file(project, scene, file, expect, std::move(base)));
      });
      return true;
    }
    auto html = args.value("html");
    if (!html) return inv.reject(html.error()), true;
    if (!(*html)->is_string()) return inv.reject(args.wrong_type("html", **html, "a string")), true;
    // The journal of a long scene is megabytes: it is copied out of the arguments and written
    // off the main loop, which hands the page its keys, while later commands wait their turn.
    // The arguments live as long as the invocation that runs this work.
    inv.defer([journal = journal_of(inv.app()), project = std::move(*project), scene = std::move(*scene),
               html = *html, seq = *seq]() mutable {
      return outcome_of(journal->write(project, scene, html->get<std::string>(), seq));
    });
    return true;
  }
  if (name == "journal_change") {
    auto args = args_of(inv);
    auto project = args.string("project");
    if (!project) return inv.reject(project.error()), true;
    auto scene = args.string("scene");
    if (!scene) return inv.reject(scene.error()), true;
    auto text = args.string("text");
    if (!text) return inv.reject(text.error()), true;
    JournalChange edit;
    edit.text = std::move(*text);
    // The sequence numbers stay signed and may have any value; the sizes in the next loop must not
    // be negative.
    for (auto [key, out] : {std::pair<const char*, std::int64_t*>{"seq", &edit.seq}, {"base", &edit.base}}) {
      auto value = args.integer(key);
      if (!value) return inv.reject(value.error()), true;
      *out = *value;
    }
    for (auto [key, out] : {std::pair<const char*, std::size_t*>{"at", &edit.at}, {"removed", &edit.removed}, {"length", &edit.length}}) {
      auto value = args.integer(key);
      if (!value) return inv.reject(value.error()), true;
      if (*value < 0) return inv.reject(fmt::format("{}: {} is below 0", key, *value)), true;
      *out = static_cast<std::size_t>(*value);
    }
    inv.defer([journal = journal_of(inv.app()), project = std::move(*project), scene = std::move(*scene),
               edit = std::move(edit)]() mutable { return outcome_of(journal->change(project, scene, std::move(edit))); });
    return true;
  }
  if (name == "journal_read") {
    auto project = args_of(inv).string("project");
    if (!project) return inv.reject(project.error()), true;
    Json scenes = Json::object();
    for (const auto& [id, entry] : journal_of(inv.app())->read(*project)) {
      if (!entry.source) {
        scenes[id] = Json{{"html", entry.html}, {"seq", entry.seq}};
        continue;
      }
      // The array's order is the order in which the page must apply the changes, each to the
      // result of the one before. Their numbers and lengths were checked when they were recorded
      // and are not sent.
      Json changes = Json::array();
      for (const auto& edit : entry.source->changes)
        changes.push_back(Json{{"at", edit.at}, {"removed", edit.removed}, {"text", edit.text}});
      // "length" is that of the source before any of the changes.
      scenes[id] = Json{{"seq", entry.seq},
                        {"source", Json{{"file", entry.source->file}, {"fingerprint", entry.source->fingerprint},
                                        {"length", entry.source->length}, {"changes", std::move(changes)}}}};
    }
    inv.resolve(Json{{"scenes", scenes}});
    return true;
  }
  if (name == "journal_set_aside") {
    auto project = args_of(inv).string("project");
    if (!project) return inv.reject(project.error()), true;
    auto list = args_of(inv).value("scenes");
    if (!list) return inv.reject(list.error()), true;
    std::vector<std::string> scenes;
    if ((*list)->is_array())
      for (const auto& item : **list)
        if (item.is_string()) scenes.push_back(item.get<std::string>());
    // Non-strings were skipped above, so a shorter list shows that there was one. The is_array
    // test comes first because a lone JSON string also has size 1.
    if (!(*list)->is_array() || scenes.size() != (*list)->size())
      return inv.reject(args_of(inv).wrong_type("scenes", **list, "a list of strings")), true;
    inv.defer([journal = journal_of(inv.app()), project = std::move(*project), scenes = std::move(scenes)] {
      auto kept = journal->set_aside(project, scenes);
      return kept ? Invocation::Outcome{true, Json{{"file", *kept}}} : outcome_of(kept.error());
    });
    return true;
  }
  if (name == "journal_clear") {
    auto project = args_of(inv).string("project");
    if (!project) return inv.reject(project.error()), true;
    auto up_to = args_of(inv).integer("upTo");
    if (!up_to) return inv.reject(up_to.error()), true;
    inv.defer([journal = journal_of(inv.app()), project = std::move(*project), up_to = *up_to] {
      return outcome_of(journal->clear(project, up_to));
    });
    return true;
  }
  return false;
}

}  // namespace proselane
