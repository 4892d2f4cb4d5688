#include "app/telemetry/crash_report_client.h"

#include <sys/utsname.h>

#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "app/telemetry/crash_event_filter.h"
#include "app/telemetry/crash_reporting.h"
#include "fakes/http_fake.h"

namespace proselane::telemetry {
namespace {

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
constexpr auto kPatience = std::chrono::seconds(20);  // a guard against hanging, not a measurement

class CrashReportClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child must reach this process's fake server
    fake_.respond("/api/42/store/", {200, {{"Content-Type", "application/json"}}, R"({"id":"x"})"});
  }
  void TearDown() override { native_telemetry_enabled.store(false, std::memory_order_relaxed); }

  std::string dsn() const { return fmt_dsn(fake_.port()); }
  static std::string fmt_dsn(std::uint16_t port) {
    return "http://" + std::string(kKey) + "@127.0.0.1:" + std::to_string(port) + "/42";
  }
  CrashReportOptions options() const {
    CrashReportOptions o;
    o.dsn = *parse_dsn(dsn());
    o.release = "0.3.15";
    o.before_send = filter_crash_event;
    return o;
  }
  nlohmann::json only_event() const {
    const auto requests = fake_.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.front().body);
  }

  fakes::HttpFake fake_;
};

TEST_F(CrashReportClientTest, DeliversFilteredEventsToTheStoreEndpoint) {
  CrashReportClient client(options());
  EXPECT_EQ(client.capture_message("before opt-in"), std::nullopt);

  native_telemetry_enabled.store(true, std::memory_order_relaxed);
  client.add_breadcrumb({.category = "io", .message = "opened /home/alice/book", .data = {{"file", "/home/alice/a"}}});
  const auto id = client.capture_message("cannot save /home/alice/book/ch1.md", "error");
  ASSERT_TRUE(id);
  ASSERT_TRUE(client.flush(kPatience));

  const auto requests = fake_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests.front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/42/store/");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  const std::string auth = request.header("X-Sentry-Auth").value_or("");
  EXPECT_TRUE(auth.starts_with("Sentry ")) << auth;
  EXPECT_NE(auth.find("sentry_version=7"), std::string::npos) << auth;
  EXPECT_NE(auth.find("sentry_key=" + std::string(kKey)), std::string::npos) << auth;

  const auto event = nlohmann::json::parse(request.body);
  EXPECT_EQ(event["event_id"], *id);
  EXPECT_TRUE(std::regex_match(id->c_str(), std::regex("[0-9a-f]{32}"))) << *id;
  EXPECT_TRUE(std::regex_match(event["timestamp"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")))
      << event["timestamp"];
  EXPECT_EQ(event["message"], "cannot save /home/<user>/book/ch1.md");
  EXPECT_EQ(event["level"], "error");
  EXPECT_EQ(event["release"], "0.3.15");
  EXPECT_EQ(event["environment"], "production");
  EXPECT_EQ(event["platform"], "native");
  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(event["contexts"]["os"]["name"], names.sysname);
  EXPECT_EQ(event["contexts"]["os"]["kernel_version"], names.release);
  EXPECT_FALSE(event.contains("user"));
  EXPECT_FALSE(event.contains("server_name"));
  EXPECT_FALSE(event.contains("exception"));  // plain messages carry no stack trace
  const auto& crumb = event["breadcrumbs"]["values"].at(0);
  EXPECT_EQ(crumb["message"], "opened /home/<user>/book");
  EXPECT_EQ(crumb["data"]["file"], "/home/<user>/a");

  const auto second = client.capture_message("another");
  ASSERT_TRUE(client.flush(kPatience));
  ASSERT_EQ(fake_.requests().size(), 2u);
  EXPECT_NE(*second, *id);
}

TEST_F(CrashReportClientTest, WithoutEndpointEventsAreFilteredButNotSent) {
  std::vector<nlohmann::json> seen;
  CrashReportOptions o;
  o.release = "0.3.15";
  o.before_send = [&](nlohmann::json event) -> std::optional<nlohmann::json> {
    seen.push_back(event);
    return event;
  };
  CrashReportClient client(std::move(o));
  for (int i = 0; i < 60; ++i) client.add_breadcrumb({.category = "test", .message = "crumb " + std::to_string(i)});
  EXPECT_TRUE(client.capture_message("m"));
  EXPECT_TRUE(client.flush(kPatience));

  ASSERT_EQ(seen.size(), 1u);
  const auto& crumbs = seen[0]["breadcrumbs"]["values"];
  ASSERT_EQ(crumbs.size(), 50u);
  EXPECT_EQ(crumbs.front()["message"], "crumb 10");
  EXPECT_EQ(crumbs.back()["message"], "crumb 59");
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(CrashReportClientTest, ClosedClientDropsEvents) {
  native_telemetry_enabled.store(true, std::memory_order_relaxed);
  CrashReportClient client(options());
  EXPECT_TRUE(client.close(kPatience));
  EXPECT_EQ(client.capture_message("late"), std::nullopt);
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(CrashReportClientTest, FatalStopIsReportedBeforeItReturns) {
  const std::string endpoint = dsn();
  EXPECT_EXIT(
      {
        native_telemetry_enabled.store(true, std::memory_order_relaxed);
        init_crash_reporting("0.3.15", endpoint);
        capture_fatal_stop("unable to create thread with 8MiB stack");
        std::exit(101);
      },
      ::testing::ExitedWithCode(101), "");
  const auto event = only_event();
  EXPECT_EQ(event["level"], "fatal");
  const auto& exception = event["exception"]["values"].at(0);
  EXPECT_EQ(exception["value"], "unable to create thread with 8MiB stack");
  EXPECT_EQ(exception["mechanism"]["handled"], false);
  EXPECT_FALSE(exception["stacktrace"]["frames"].empty());
}

TEST_F(CrashReportClientTest, FatalStopBeforeOptInSendsNothing) {
  const std::string endpoint = dsn();
  EXPECT_EXIT(
      {
        init_crash_reporting("0.3.15", endpoint);
        capture_fatal_stop("stopped");
        std::exit(101);
      },
      ::testing::ExitedWithCode(101), "");
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(CrashReportClientTest, UncaughtExceptionBecomesAFatalEvent) {
  const std::string endpoint = dsn();
  EXPECT_DEATH(
      {
        native_telemetry_enabled.store(true, std::memory_order_relaxed);
        init_crash_reporting("0.3.15", endpoint);
        std::thread([] { throw std::runtime_error("boom in /home/alice/x"); }).join();
      },
      "boom in /home/alice/x");  // the standard handler still reports it on stderr
  const auto event = only_event();
  EXPECT_EQ(event["level"], "fatal");
  const auto& exception = event["exception"]["values"].at(0);
  EXPECT_EQ(exception["type"], "std::runtime_error");
  EXPECT_EQ(exception["value"], "boom in /home/<user>/x");
  EXPECT_EQ(exception["mechanism"]["type"], "terminate");
}

TEST_F(CrashReportClientTest, MalformedEndpointStopsTheProgram) {
  EXPECT_EXIT(init_crash_reporting("0.3.15", "https://not-a-key@host/42"), ::testing::ExitedWithCode(101),
              "invalid crash-report DSN");
}

TEST_F(CrashReportClientTest, SecondInitialisationKeepsTheFirstClient) {
  EXPECT_EXIT(
      {
        init_crash_reporting("first", "");
        CrashReportClient* first = crash_report_guard().get();
        init_crash_reporting("second", "");
        const bool kept = first && crash_report_guard().get() == first && first->options().release == "first";
        std::exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace proselane::telemetry
