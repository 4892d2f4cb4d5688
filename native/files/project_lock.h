// The lock that keeps a project open in one program at a time, on this computer or on another
// one that shares the folder: the file "proselane-lock.json" in the project folder, naming the
// host, the process id, the process's start (so a reused id is not taken for the holder) and
// the time the lock was taken. It is made whole under a temporary name and linked into place,
// so two programs cannot both create it. A lock of a process of this host that no longer runs
// is stale and taken over; a lock of another host is never taken over (its process cannot be
// seen from here): the author removes it when that program is gone.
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

// Takes the lock of the project folder `dir` (an open folder) for `me`. Fails with the holder
// when another live process, or another host, holds it; with an errno when the folder refuses.
std::expected<LockTaken, std::expected<LockHeld, LockError>> take_project_lock(int dir, const LockOwner& me);

// Removes the lock when `me` holds it; leaves another owner's lock alone.
void release_project_lock(int dir, const LockOwner& me);

// The lock file's text for an owner, and back.
std::string lock_text(const LockOwner& owner);
std::expected<LockOwner, int> parse_lock_text(const std::string& text);

}  // namespace proselane::files
