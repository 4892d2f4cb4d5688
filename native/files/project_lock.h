// The lock that keeps a project open in one program at a time: the file "proselane-lock.json" in
// the project folder, naming the host, the process id, the process's start (so a reused id is
// not taken for the holder), the folder it locks (its path, and its device and inode, which a
// move keeps and a copy does not) and the time the lock was taken. It is made whole under a
// temporary name and linked into place, so two programs cannot both create it. Only a live
// process of this host holding this very folder refuses an open; a lock copied along with the
// folder, one of another host (a folder carried or synced from another computer) or one of a
// process that no longer runs is stale and taken over.
#pragma once

#include <expected>
#include <string>

namespace proselane::files {

inline constexpr const char* kProjectLockFile = "proselane-lock.json";

struct LockOwner {
  std::string host;
  long pid = 0;
  std::string process_start;  // the process's start time in clock ticks since boot, and the boot id
  std::string since;          // ISO time the lock was taken
  std::string folder;         // the locked folder's path, as the program named it
  std::string folder_id;      // the locked folder's device and inode, "dev:ino"; empty in old locks
};

// The running process as a lock owner.
LockOwner this_process_owner();

// Whether the owner is a process of this host that still runs (same pid, same start); one that
// has ended and waits to be reaped by its parent, or is being killed, does not.
bool owner_alive_here(const LockOwner& owner, const std::string& this_host);

enum class LockTaken { Taken, AlreadyOurs, TakenOver };

struct LockHeld {
  LockOwner owner;  // who holds it; empty host when the file could not be read
};

struct LockError {
  int code = 0;
};

// The "dev:ino" identity of an open folder; empty when it cannot be read.
std::string folder_identity(int dir);

// Takes the lock of the project folder `dir` (an open folder, whose path is `me.folder`) for
// `me`. Fails with the holder when another live process of this host holds this folder, or when
// the lock there cannot be read; with an errno when the folder refuses.
std::expected<LockTaken, std::expected<LockHeld, LockError>> take_project_lock(int dir, const LockOwner& me);

// Removes the lock when `me` holds it; leaves another owner's lock alone.
void release_project_lock(int dir, const LockOwner& me);

// The lock file's text for an owner, and back.
std::string lock_text(const LockOwner& owner);
std::expected<LockOwner, int> parse_lock_text(const std::string& text);

}  // namespace proselane::files
