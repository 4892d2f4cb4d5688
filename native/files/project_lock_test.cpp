#include "files/project_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

TEST_F(ProjectLock, ALiveProcessOrAnotherHostKeepsIt) {
  LockOwner parent{me.host, static_cast<long>(::getppid()), "", "2026-12-28T10:00:00.000Z"};
  LockOwner elsewhere{me.host + "-other", dead_pid(), "1@x", "2026-12-28T10:00:00.000Z"};
  for (const LockOwner& holder : {parent, elsewhere}) {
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

TEST_F(ProjectLock, AStaleLockOfThisHostIsTakenOver) {
  // A process that ended, and a live id that now belongs to another process than the holder.
  LockOwner ended{me.host, dead_pid(), "5@boot", "2026-12-28T10:00:00.000Z"};
  LockOwner reused{me.host, static_cast<long>(::getpid()), "1@another-boot", "2026-12-28T10:00:00.000Z"};
  // A killed holder its parent has not reaped yet: a zombie, with its own id and start.
  pid_t zombie = ::fork();
  if (zombie == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_EQ(::kill(zombie, SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, zombie, &info, WEXITED | WNOWAIT), 0);
  LockOwner killed{me.host, static_cast<long>(zombie), "", "2026-12-28T10:00:00.000Z"};
  for (const LockOwner& holder : {ended, reused, killed}) {
    place(holder);
    auto taken = proselane::files::take_project_lock(dir, me);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, LockTaken::TakenOver);
    EXPECT_EQ(proselane::files::parse_lock_text(lock_file())->process_start, me.process_start);
  }
  int status = 0;
  ::waitpid(zombie, &status, 0);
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
