// Saves survive a power loss: under strace, a burst of saves through the file-system plug-in
// shows each new file synced before it is renamed over its name, and its folder synced after.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "hostkit/acl/granted_paths.h"
#include "plugins/plugins.h"
#include "testing/fake_app.h"

namespace plugin_tests {
namespace {

constexpr const char* kBurstFolder = "PROSELANE_FS_BURST_FOLDER";

std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

bool on_path(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    std::string dir = rest.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The burst itself, run in the traced child: what one save step of a project writes, three times.
void save_burst(const std::string& project) {
  FakeApp app;
  auto grants = std::make_shared<hostkit::acl::GrantedPaths>();
  ASSERT_TRUE(grants->grant_folder(project));
  app.manage(grants);
  auto fs = hostkit::plugins::make_fs_plugin();
  for (int round = 0; round < 3; ++round) {
    std::string text = "Round " + std::to_string(round) + ".";
    for (const char* file : {"content/body/one/001--dawn.md", "content/body/one/002--noon.md",
                             "content/body/one/_meta.yaml", "reference/comments.json", "project.json"}) {
      auto a = call(*fs, app, "write_text_file_atomic", {{"path", project + "/" + file}, {"contents", text}});
      ASSERT_TRUE(a.ok) << a.value;
    }
    auto plain = call(*fs, app, "write_text_file", {{"path", project + "/styles.json"}, {"contents", text}});
    ASSERT_TRUE(plain.ok) << plain.value;
    auto bytes = call(*fs, app, "write_file_atomic", {{"path", project + "/assets/cover.png"}, {"data", "UE5H"}});
    ASSERT_TRUE(bytes.ok) << bytes.value;
  }
}

TEST(FsDurability, EachSavedFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
  if (const char* folder = std::getenv(kBurstFolder)) return save_burst(folder);

  ASSERT_TRUE(on_path("strace")) << "strace is needed for this test (Debian package strace)";
  TempDir dir;
  const std::string project = dir / "project";
  std::filesystem::create_directories(project);
  const std::string log = dir / "trace.log";

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv(kBurstFolder, project.c_str(), 1);
    std::string exe = self_path();
    ::execlp("strace", "strace", "-f", "-qq", "-y", "-e", "signal=none", "-e",
             "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", log.c_str(), exe.c_str(),
             "--gtest_filter=FsDurability.EachSavedFileIsSyncedBeforeItsRenameAndItsFolderAfter", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the traced burst failed: " << status;

  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // fsync(7</…/001--dawn.md.pl-tmp-3-k3j9qz>) and renameat(5</…/one>, "001--dawn.md.pl-tmp-3-k3j9qz", 5</…/one>, "001--dawn.md")
  const std::regex sync(R"re(f(?:data)?sync\(\d+<([^>]+)>\) += 0)re");
  const std::regex rename(R"re(renameat2?\(\d+<([^>]+)>, "([^"]+\.pl-tmp-\d+-[a-z0-9]+)", \d+<[^>]+>, "([^"]+)")re");
  std::vector<std::string> synced;  // in order
  std::vector<std::string> renamed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_search(lines[i], m, sync)) {
      synced.push_back(m[1]);
      continue;
    }
    if (!std::regex_search(lines[i], m, rename)) continue;
    const std::string folder = m[1], temporary = folder + "/" + m[2].str(), target = folder + "/" + m[3].str();
    renamed.push_back(target.substr(project.size() + 1));
    EXPECT_NE(std::find(synced.begin(), synced.end(), temporary), synced.end())
        << temporary << " was renamed over " << target << " before it was synced";
    bool folder_synced = false;
    for (std::size_t j = i + 1; j < lines.size() && !folder_synced; ++j)
      folder_synced = std::regex_search(lines[j], m, sync) && m[1] == folder;
    EXPECT_TRUE(folder_synced) << "the folder of " << target << " was not synced after the rename";
  }
  std::sort(renamed.begin(), renamed.end());
  std::vector<std::string> expected;
  for (const char* file : {"assets/cover.png", "content/body/one/001--dawn.md", "content/body/one/002--noon.md",
                           "content/body/one/_meta.yaml", "project.json", "reference/comments.json", "styles.json"})
    for (int round = 0; round < 3; ++round) expected.push_back(file);
  EXPECT_EQ(renamed, expected) << "every write of the burst is one synced rename";
}

}  // namespace
}  // namespace plugin_tests
