#include <sys/wait.h>
#include <unistd.h>

#include "testing/fake_app.h"
#include "plugins/plugins.h"

namespace plugin_tests {
namespace {

struct IgnoredReply : hostkit::Reply {
  void resolve(Json) override {}
  void reject(Json) override {}
};

TEST(Process, ExitHandsTheCodeToTheApp) {
  FakeApp app;
  auto process = hostkit::plugins::make_process_plugin();
  EXPECT_TRUE(call(*process, app, "exit", {{"code", 3}}).ok);
  EXPECT_EQ(app.exit_code, 3);
  EXPECT_FALSE(call(*process, app, "exit", {{"code", "3"}}).ok);
}

// Restart runs this very executable again with the arguments it is given; the
// child asks it to list one test, and we read what the new image printed.
TEST(Process, RestartReExecutesWithTheArguments) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    FakeApp app;
    app.arguments = {"plugins_test", "--gtest_list_tests", "--gtest_filter=Process.RestartReExecutesWithTheArguments"};
    auto process = hostkit::plugins::make_process_plugin();
    process->handle(hostkit::PluginCall{app, "restart", Json::object(), {}, nullptr, std::make_shared<IgnoredReply>()});
    ::_exit(99);  // only reached when exec failed
  }
  ::close(out[1]);
  std::string printed;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(printed.find("RestartReExecutesWithTheArguments"), std::string::npos) << printed;
}

}  // namespace
}  // namespace plugin_tests
