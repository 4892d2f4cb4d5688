// What outlives the page's process: the project it had open, and a journal of the scene text it
// handed over and had not yet saved. A page that comes back after its process died asks for both.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "hostkit.h"

namespace proselane {

// One journal entry: the scene's latest HTML and the page's sequence number of that write.
struct JournalEntry {
  std::string html;
  std::int64_t seq = 0;
};

class EditJournal {
 public:
  // `folder` holds one file per project; empty keeps the journal in memory only.
  explicit EditJournal(std::string folder) : folder_(std::move(folder)) {}

  // Records the scene's text and writes the project's journal file; the error text on failure.
  std::optional<std::string> write(const std::string& project, const std::string& scene, std::string html, std::int64_t seq);
  // The project's entries, read from its file when this process has not seen it yet.
  std::map<std::string, JournalEntry> read(const std::string& project);
  // Drops the entries written at or before `up_to`; the file goes when none is left.
  std::optional<std::string> clear(const std::string& project, std::int64_t up_to);

  std::string file_of(const std::string& project) const;

 private:
  std::map<std::string, JournalEntry>& entries(const std::string& project);
  std::optional<std::string> store(const std::string& project);

  std::mutex mutex_;
  std::string folder_;
  std::map<std::string, std::map<std::string, JournalEntry>> projects_;
};

// The project the page has open, held while the page lives and after its process dies.
struct PageSession {
  std::mutex mutex;
  std::string open_project;
};

// "session_open_project" {path|null}, "session_reopen" {} (the project open when the previous
// page of this run went away, or null), "journal_write" {project, scene, html, seq},
// "journal_read" {project}, "journal_clear" {project, upTo}. False for any other name.
bool dispatch_recovery_command(hostkit::Invocation& invocation);

}  // namespace proselane
