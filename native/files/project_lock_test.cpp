#include "files/project_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using proselane::files::LockOwner;
using proselane::files::LockTaken;

class ProjectLock : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/project-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    path = tmpl;
    dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  }
  void TearDown() override {
    ::close(dir);
    std::system(("rm -rf " + path).c_str());
  }
  std::string lock_file() const {
    std::ifstream in(path + "/proselane-lock.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void place(const LockOwner& owner) const { std::ofstream(path + "/proselane-lock.json") << proselane::files::lock_text(owner); }
  std::string path;
  int dir = -1;
  LockOwner me = proselane::files::this_process_owner();
};

// The id of a process that has ended.
long dead_pid() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

std::string text_of(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fields of /proc/<pid>/stat from the state on.
std::vector<std::string> stat_of(pid_t pid) {
  std::string stat = text_of("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> out;
  for (std::string x; fields >> x;) out.push_back(x);
  return out;
}

// A child process in a state of its own, as the lock owner it is: its id and its start.
// `main_thread_exited` false: it ends at once and is not reaped (a zombie). True: its main
// thread exits while another thread goes on (it still runs). It is ended and reaped at the end.
struct Child {
  explicit Child(bool main_thread_exited) {
    pid = ::fork();
    if (pid == 0) {
      if (!main_thread_exited) ::_exit(0);
      pthread_t other;
      ::pthread_create(&other, nullptr, [](void*) -> void* { for (;;) ::pause(); }, nullptr);
      // The main thread alone ends (the thread's own exit call, without unwinding through the test).
      ::syscall(SYS_exit, 0);
    }
    // Ready once its main thread shows as exited, beside the other thread where there is one.
    const std::string task = "/proc/" + std::to_string(pid) + "/task/";
    for (;;) {
      int threads = 0;
      for (const auto& entry : std::filesystem::directory_iterator(task)) threads += entry.is_directory() ? 1 : 0;
      auto fields = stat_of(pid);
      if (fields.size() > 19 && fields[0] == "Z" && threads == (main_thread_exited ? 2 : 1)) break;
      ::sched_yield();
    }
  }
  ~Child() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  LockOwner owner(const std::string& host) const {
    std::string boot = text_of("/proc/sys/kernel/random/boot_id");
    while (!boot.empty() && (boot.back() == '\n' || boot.back() == ' ')) boot.pop_back();
    return LockOwner{host, static_cast<long>(pid), stat_of(pid).at(19) + "@" + boot, "2026-12-28T10:00:00.000Z"};
  }
  pid_t pid = -1;
};

TEST_F(ProjectLock, TakenOnceHeldByTheTakerAndReleased) {
  auto taken = proselane::files::take_project_lock(dir, me);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, LockTaken::Taken);
  auto owner = proselane::files::parse_lock_text(lock_file());
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->host, me.host);
  EXPECT_EQ(owner->pid, ::getpid());
  EXPECT_FALSE(owner->process_start.empty());
  EXPECT_EQ(*proselane::files::take_project_lock(dir, me), LockTaken::AlreadyOurs);
  proselane::files::release_project_lock(dir, me);
  EXPECT_EQ(lock_file(), "");
}

TEST_F(ProjectLock, ALiveProcessOfThisHostHoldingThisFolderKeepsIt) {
  // The parent, and one whose main thread exited while another runs on; each in a lock that names
  // this folder, and in an older lock that names no folder.
  Child running(true);
  LockOwner parent{me.host, static_cast<long>(::getppid()), "", "2026-12-28T10:00:00.000Z"};
  for (LockOwner holder : {parent, running.owner(me.host)}) {
    for (const std::string& id : {proselane::files::folder_identity(dir), std::string()}) {
      holder.folder = path;
      holder.folder_id = id;
      place(holder);
      auto taken = proselane::files::take_project_lock(dir, me);
      ASSERT_FALSE(taken);
      ASSERT_TRUE(taken.error());
      EXPECT_EQ(taken.error()->owner.host, holder.host);
      EXPECT_EQ(taken.error()->owner.pid, holder.pid);
      EXPECT_EQ(taken.error()->owner.since, holder.since);
      // Released only by its holder.
      proselane::files::release_project_lock(dir, me);
      EXPECT_EQ(lock_file(), proselane::files::lock_text(holder));
    }
  }
}

TEST_F(ProjectLock, ALockCopiedWithTheFolderOrOfAnotherHostIsTakenOver) {
  // A live process's lock copied along with its folder (it names another folder's inode), and
  // locks of another computer: a process there that may or may not run, in old and new locks.
  char other[] = "/tmp/project-lock-other-XXXXXX";
  ASSERT_NE(::mkdtemp(other), nullptr);
  int other_dir = ::open(other, O_RDONLY | O_DIRECTORY);
  const std::string other_id = proselane::files::folder_identity(other_dir);
  ::close(other_dir);
  ::rmdir(other);
  ASSERT_FALSE(other_id.empty());
  ASSERT_NE(other_id, proselane::files::folder_identity(dir));
  Child running(true);
  LockOwner copied = running.owner(me.host);
  copied.folder = other;
  copied.folder_id = other_id;
  LockOwner elsewhere{me.host + "-other", dead_pid(), "1@x", "2026-12-28T10:00:00.000Z", path, ""};
  LockOwner elsewhere_live{me.host + "-other", static_cast<long>(::getppid()), "", "2026-12-28T10:00:00.000Z"};
  for (const LockOwner& holder : {copied, elsewhere, elsewhere_live}) {
    place(holder);
    auto taken = proselane::files::take_project_lock(dir, me);
    ASSERT_TRUE(taken) << holder.host << " " << holder.folder_id;
    EXPECT_EQ(*taken, LockTaken::TakenOver);
    auto now = proselane::files::parse_lock_text(lock_file());
    ASSERT_TRUE(now);
    EXPECT_EQ(now->host, me.host);
    EXPECT_EQ(now->process_start, me.process_start);
    EXPECT_EQ(now->folder_id, proselane::files::folder_identity(dir));
  }
}

TEST_F(ProjectLock, TheLockNamesItsFolderWhichAMoveKeeps) {
  LockOwner taker = me;
  taker.folder = path;
  ASSERT_TRUE(proselane::files::take_project_lock(dir, taker));
  auto owner = proselane::files::parse_lock_text(lock_file());
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->folder, path);
  EXPECT_EQ(owner->folder_id, proselane::files::folder_identity(dir));
  // Moved while open, the folder is still the one the lock names: ours, and another process's.
  const std::string moved = path + "-moved";
  ASSERT_EQ(::rename(path.c_str(), moved.c_str()), 0);
  path = moved;
  taker.folder = moved;
  EXPECT_EQ(*proselane::files::take_project_lock(dir, taker), LockTaken::AlreadyOurs);
  Child running(true);
  LockOwner holder = running.owner(me.host);
  holder.folder = moved + "-before";
  holder.folder_id = proselane::files::folder_identity(dir);
  place(holder);
  EXPECT_FALSE(proselane::files::take_project_lock(dir, taker));
}

TEST_F(ProjectLock, AStaleLockOfThisHostIsTakenOver) {
  // A process that ended, one that ended and waits for its parent to reap it (a killed program
  // whose parent is slow), and a live id that now belongs to another process than the holder.
  Child zombie(false);
  LockOwner ended{me.host, dead_pid(), "5@boot", "2026-12-28T10:00:00.000Z"};
  LockOwner unreaped = zombie.owner(me.host);
  LockOwner reused{me.host, static_cast<long>(::getpid()), "1@another-boot", "2026-12-28T10:00:00.000Z"};
  EXPECT_FALSE(proselane::files::owner_alive_here(unreaped, me.host));
  for (const LockOwner& holder : {ended, unreaped, reused}) {
    place(holder);
    auto taken = proselane::files::take_project_lock(dir, me);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, LockTaken::TakenOver);
    EXPECT_EQ(proselane::files::parse_lock_text(lock_file())->process_start, me.process_start);
  }
}

TEST_F(ProjectLock, AnUnreadableLockIsNotGuessedAt) {
  std::ofstream(path + "/proselane-lock.json") << "{ half";
  auto taken = proselane::files::take_project_lock(dir, me);
  ASSERT_FALSE(taken);
  ASSERT_TRUE(taken.error());
  EXPECT_EQ(taken.error()->owner.host, "");
}

TEST_F(ProjectLock, AReadOnlyFolderGivesItsError) {
  if (::geteuid() == 0) {
    // Root writes anywhere; a folder that refuses is a file, not a folder.
    int file = ::openat(dir, "plain", O_CREAT | O_WRONLY, 0644);
    auto taken = proselane::files::take_project_lock(file, me);
    ::close(file);
    ASSERT_FALSE(taken);
    ASSERT_FALSE(taken.error());
    EXPECT_NE(taken.error().error().code, 0);
    return;
  }
  ::chmod(path.c_str(), 0555);
  auto taken = proselane::files::take_project_lock(dir, me);
  ::chmod(path.c_str(), 0755);
  ASSERT_FALSE(taken);
  ASSERT_FALSE(taken.error());
  EXPECT_EQ(taken.error().error().code, EACCES);
}

}  // namespace
