// What outlives the page's process: the project it had open, and a journal of the scene text it
// handed over and had not yet saved. A page that comes back after its process died asks for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostkit.h"

namespace proselane {

// What an edit did to a scene's text, in UTF-16 units as the page counts them: `removed` units
// from `at` replaced by `text`, leaving `length` units. It applies only to the text written at `base`.
struct JournalChange {
  std::int64_t seq = 0;
  std::int64_t base = 0;
  std::size_t at = 0;
  std::size_t removed = 0;
  std::string text;
  std::size_t length = 0;
};

// A scene's text held as the scene file the page opened it from: the page builds the HTML of
// `file` again (`length` units, `fingerprint` as the page's contentFingerprint) and applies `changes`.
struct JournalSource {
  std::string file;
  std::string fingerprint;
  std::size_t length = 0;
  std::int64_t seq = 0;  // the base's, which the first change builds on
  std::vector<JournalChange> changes;
};

// One journal entry: the scene's latest HTML, or its source when it is held so, and the page's
// sequence number of its last write.
struct JournalEntry {
  std::string html;
  std::int64_t seq = 0;
  std::optional<JournalSource> source;
};

// The journal file is a log, one JSON record a line: a first line naming the project, then whole
// texts (or a scene file's copy, the source of one) and changes to them. A change is appended; the file is written again whole only when the
// log has grown well past its texts, when a save cleared some of them, or when it ends in a torn line.
class EditJournal {
 public:
  // `folder` holds one file per project; empty keeps the journal in memory only.
  explicit EditJournal(std::string folder) : folder_(std::move(folder)) {}

  // Records the scene's whole text and appends it to the project's journal; the error text on failure.
  std::optional<std::string> write(const std::string& project, const std::string& scene, std::string html, std::int64_t seq);
  // Records the scene's text as built from the file at `path` in the project's folder, which the
  // page read with the fingerprint `expect`: its bytes are copied into the journal. An error when
  // the file is not there or changed since.
  std::optional<std::string> write_from_file(const std::string& project, const std::string& scene, const std::string& path,
                                             const std::string& expect, JournalSource base);
  // Applies an edit to the scene's text and appends it; an error when the journal's text is not the edit's base.
  std::optional<std::string> change(const std::string& project, const std::string& scene, JournalChange edit);
  // The project's entries not yet cleared, read from its file when this process has not seen it yet.
  std::map<std::string, JournalEntry> read(const std::string& project);
  // Drops the entries written at or before `up_to` from the file; their texts stay known as bases of later changes.
  std::optional<std::string> clear(const std::string& project, std::int64_t up_to);
  // Moves the named entries out of the journal, as they are, to the end of the project's file of
  // texts kept aside (`kept_file_of`), which is synced before they leave the journal: no later
  // write or clear reaches them there. The kept file's path, or the error text (the entries stay).
  std::expected<std::string, std::string> set_aside(const std::string& project, const std::vector<std::string>& scenes);

  std::string file_of(const std::string& project) const;
  std::string kept_file_of(const std::string& project) const;

 private:
  struct Scene {
    std::string html;                     // empty when held as its source
    std::optional<JournalSource> source;
    std::int64_t seq = 0;
    std::size_t units = 0;  // the text's length in UTF-16 units
    bool live = false;      // not cleared by a save
    bool in_file = false;   // the file holds its text
  };
  struct Project {
    std::map<std::string, Scene> scenes;
    std::size_t file_bytes = 0;
    bool rewrite = false;  // the file must be written again before anything is appended
  };

  static std::string lines_of(const std::string& id, const Scene& scene);
  Project& project_of(const std::string& project);
  std::optional<std::string> append(const std::string& project, Project& state, const std::string& lines);
  std::optional<std::string> rewrite(const std::string& project, Project& state);
  std::optional<std::string> keep(const std::string& project, Project& state, const std::string& line);

  std::mutex mutex_;
  std::string folder_;
  std::map<std::string, Project> projects_;
};

// The project the page has open, held while the page lives and after its process dies.
struct PageSession {
  std::mutex mutex;
  std::string open_project;
};

// "session_open_project" {path|null}, "session_reopen" {} (the project open when the previous
// page of this run went away, or null), "journal_write" {project, scene, html, seq} or
// {project, scene, seq, file, expect, fingerprint, length} (the text built from a scene file),
// "journal_change" {project, scene, seq, base, at, removed, text, length}, "journal_read"
// {project}, "journal_clear" {project, upTo}, "journal_set_aside" {project, scenes} (answers the
// kept file's path). False for any other name.
bool dispatch_recovery_command(hostkit::Invocation& invocation);

}  // namespace proselane
