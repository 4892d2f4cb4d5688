#include "files/project_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace proselane::files {
namespace {

std::string read_small(int dir, const char* name, int& error) {
  int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return {};
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || out.size() > 65536) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  error = 0;
  return out;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fields of /proc/<pid>/stat from the third (the state) on, after the command in
// parentheses, which may hold spaces; none when the process is gone.
std::vector<std::string> stat_fields(long pid) {
  std::string stat = file_text(fmt::format("/proc/{}/stat", pid));
  auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 > stat.size()) return {};
  std::istringstream rest(stat.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(std::move(field));
  return fields;
}

// Field 22: the start time in clock ticks since boot.
std::string start_ticks(long pid) {
  auto fields = stat_fields(pid);
  return fields.size() > 19 ? fields[19] : std::string();
}

// Whether the process has ended or is ending: each of its threads has exited (a zombie, waiting
// for its parent to reap it) or has SIGKILL pending (a killed program whose thread finishes a
// system call it cannot leave, such as a flush to a busy disk). Neither runs any code of its
// own again. A main thread that exited while others go on is a process that still runs.
bool has_ended(long pid) {
  const std::string tasks = fmt::format("/proc/{}/task", pid);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(tasks.c_str()), &::closedir);
  if (!dir) return false;
  int threads = 0;
  bool ending = true;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    std::istringstream status(file_text(fmt::format("{}/{}/status", tasks, entry->d_name)));
    bool exited = false, killed = false, read = false;
    for (std::string line; std::getline(status, line);) {
      const auto value = line.find_first_not_of(" \t", line.find(':') + 1);
      if (value == std::string::npos) continue;
      if (line.starts_with("State:")) {
        read = true;
        exited = line[value] == 'Z' || line[value] == 'X';
      } else if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
        // A mask in hexadecimal; SIGKILL (9) is its bit 8.
        unsigned long long mask = 0;
        std::from_chars(line.data() + value, line.data() + line.size(), mask, 16);
        killed = killed || (mask & (1ull << (SIGKILL - 1))) != 0;
      }
    }
    // A thread that ended meanwhile has no status left.
    if (!read) continue;
    ++threads;
    if (!exited && !killed) ending = false;
  }
  return threads > 0 && ending;
}

std::string boot_id() {
  std::string id = file_text("/proc/sys/kernel/random/boot_id");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

std::string iso_now() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc {};
  ::gmtime_r(&t, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
}

bool same_owner(const LockOwner& a, const LockOwner& b) {
  return a.host == b.host && a.pid == b.pid && a.process_start == b.process_start;
}

// Writes the lock whole under a temporary name and links it into place: EEXIST when a lock is there.
int link_new_lock(int dir, const LockOwner& me) {
  std::mt19937_64 random(std::random_device{}());
  std::string temp = fmt::format("{}.pl-tmp-{}-{:x}", kProjectLockFile, ::getpid(), random() & 0xffffff);
  int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  std::string text = lock_text(me);
  int err = 0;
  for (std::size_t done = 0; done < text.size() && !err;) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  ::close(fd);
  if (!err && ::linkat(dir, temp.c_str(), dir, kProjectLockFile, 0) != 0) err = errno;
  ::unlinkat(dir, temp.c_str(), 0);
  if (!err) ::fsync(dir);
  return err;
}

}  // namespace

std::string lock_text(const LockOwner& owner) {
  nlohmann::ordered_json j = {{"host", owner.host}, {"pid", owner.pid}, {"processStart", owner.process_start}, {"since", owner.since}};
  if (!owner.folder.empty()) j["folder"] = owner.folder;
  if (!owner.folder_id.empty()) j["folderId"] = owner.folder_id;
  return j.dump(2);
}

std::expected<LockOwner, int> parse_lock_text(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("host") || !j["host"].is_string() || !j.contains("pid") || !j["pid"].is_number_integer())
    return std::unexpected(EINVAL);
  LockOwner owner;
  owner.host = j["host"].get<std::string>();
  owner.pid = j["pid"].get<long>();
  if (j.contains("processStart") && j["processStart"].is_string()) owner.process_start = j["processStart"].get<std::string>();
  if (j.contains("since") && j["since"].is_string()) owner.since = j["since"].get<std::string>();
  if (j.contains("folder") && j["folder"].is_string()) owner.folder = j["folder"].get<std::string>();
  if (j.contains("folderId") && j["folderId"].is_string()) owner.folder_id = j["folderId"].get<std::string>();
  return owner;
}

LockOwner this_process_owner() {
  static const LockOwner me = [] {
    long pid = ::getpid();
    return LockOwner{host_name(), pid, start_ticks(pid) + "@" + boot_id(), ""};
  }();
  LockOwner out = me;
  out.since = iso_now();
  return out;
}

bool owner_alive_here(const LockOwner& owner, const std::string& this_host) {
  if (owner.host != this_host || owner.pid <= 0) return false;
  if (::kill(static_cast<pid_t>(owner.pid), 0) != 0 && errno == ESRCH) return false;
  if (has_ended(owner.pid)) return false;
  // The id may belong to another process by now.
  std::string start = start_ticks(owner.pid) + "@" + boot_id();
  return owner.process_start.empty() || owner.process_start == start;
}

std::string folder_identity(int dir) {
  struct stat st {};
  if (::fstat(dir, &st) != 0) return {};
  return fmt::format("{}:{}", static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
}

std::expected<LockTaken, std::expected<LockHeld, LockError>> take_project_lock(int dir, const LockOwner& taker) {
  LockOwner me = taker;
  me.folder_id = folder_identity(dir);
  // A lock that names another folder came along with a copy of this one.
  auto this_folder = [&](const LockOwner& o) { return o.folder_id.empty() || me.folder_id.empty() || o.folder_id == me.folder_id; };
  auto held = [](LockOwner o) { return std::unexpected(std::expected<LockHeld, LockError>(LockHeld{std::move(o)})); };
  auto failed = [](int code) { return std::unexpected(std::expected<LockHeld, LockError>(std::unexpected(LockError{code}))); };
  for (int attempt = 0; attempt < 3; ++attempt) {
    int err = link_new_lock(dir, me);
    if (err == 0) return LockTaken::Taken;
    if (err != EEXIST) return failed(err);
    // Programs of this host take a stale lock over one at a time.
    bool flocked = ::flock(dir, LOCK_EX) == 0;
    int read_error = 0;
    std::string text = read_small(dir, kProjectLockFile, read_error);
    if (read_error == ENOENT) {
      if (flocked) ::flock(dir, LOCK_UN);
      continue;  // released meanwhile
    }
    auto owner = parse_lock_text(text);
    LockTaken outcome = LockTaken::TakenOver;
    if (owner && same_owner(*owner, me) && this_folder(*owner)) {
      outcome = LockTaken::AlreadyOurs;
    } else if (!owner || (this_folder(*owner) && owner_alive_here(*owner, me.host))) {
      // Held by a live process here; a lock that cannot be read is not guessed at.
      if (flocked) ::flock(dir, LOCK_UN);
      return held(owner ? *owner : LockOwner{});
    }
    if (outcome == LockTaken::TakenOver) {
      ::unlinkat(dir, kProjectLockFile, 0);
      err = link_new_lock(dir, me);
    }
    if (flocked) ::flock(dir, LOCK_UN);
    if (outcome == LockTaken::AlreadyOurs) return outcome;
    if (err == 0) return outcome;
    if (err != EEXIST) return failed(err);
  }
  return failed(EAGAIN);
}

void release_project_lock(int dir, const LockOwner& me) {
  int error = 0;
  std::string text = read_small(dir, kProjectLockFile, error);
  if (error) return;
  auto owner = parse_lock_text(text);
  if (owner && same_owner(*owner, me)) ::unlinkat(dir, kProjectLockFile, 0);
}

}  // namespace proselane::files
