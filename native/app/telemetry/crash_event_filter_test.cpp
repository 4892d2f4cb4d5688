/*
 * Feeds sample events through the filter with reporting off and on, and compares whole JSON trees,
 * so a field scrubbed by mistake fails as surely as one that was missed. The switch is a
 * process-wide global that the tests set themselves and the fixture clears afterwards.
 */
#include "app/telemetry/crash_event_filter.h"

#include <gtest/gtest.h>

namespace proselane::telemetry {
namespace {

// Clearing the switch after each test, failed ones included, keeps the tests independent of their
// order.
class FilterCrashEvent : public ::testing::Test {
 protected:
  void TearDown() override { native_telemetry_enabled.store(false, std::memory_order_relaxed); }
};

// Home paths sit both in fields the filter rewrites and in ones it has to leave alone, such as
// tags, threads, raw_stacktrace and object keys. The null "value", the frame without a file name
// and the breadcrumb without a message exercise the paths for absent or non-text fields. In this
// raw string, a double backslash is JSON's escape for one.
const char* const kEvent = R"({
  "event_id": "0123456789abcdef0123456789abcdef",
  "message": "failed to open /home/alice/book/ch1.md",
  "tags": {"path": "/home/alice/tagged"},
  "user": {"id": "/home/alice"},
  "exception": {"values": [{
    "type": "/home/alice/Type",
    "module": "/home/alice/mod",
    "value": "cannot read C:\\Users\\alice\\x.log",
    "mechanism": {"type": "/home/alice/mech"},
    "stacktrace": {"frames": [
      {"filename": "/Users/alice/src/a.cpp", "abs_path": "/home/alice/src/a.cpp",
       "function": "/home/alice/fn", "package": "/home/alice/lib.so", "lineno": 12,
       "vars": {"p": "/home/alice/v"}},
      {"function": "main"}
    ]},
    "raw_stacktrace": {"frames": [{"filename": "/home/alice/raw.cpp"}]}
  }, {"value": null}]},
  "threads": {"values": [{"stacktrace": {"frames": [{"filename": "/home/alice/t.cpp"}]}}]},
  "extra": {"/home/alice/key": {"level1": [{"level2": {"level3": "/home/alice/deep"}}], "n": 3, "b": false}},
  "breadcrumbs": {"values": [
    {"message": "opened /Users/alice/x", "category": "/home/alice/cat",
     "data": {"/home/alice/k": ["/home/alice/a", 1]}},
    {"category": "no message"}
  ]}
})";

TEST_F(FilterCrashEvent, DropsEverythingWhileReportingIsOff) {
  EXPECT_EQ(filter_crash_event(nlohmann::json::parse(kEvent)), std::nullopt);
  // Even an event with nothing to scrub is dropped: the switch decides, not the content.
  EXPECT_EQ(filter_crash_event(nlohmann::json::object()), std::nullopt);
}

TEST_F(FilterCrashEvent, ScrubsOnlyTheFreeTextAndPathFields) {
  native_telemetry_enabled.store(true, std::memory_order_relaxed);
  auto filtered = filter_crash_event(nlohmann::json::parse(kEvent));
  ASSERT_TRUE(filtered);

  // Starts from the same source text and changes just the fields that should differ, so the
  // comparison also proves that the rest passed unchanged.
  nlohmann::json expected = nlohmann::json::parse(kEvent);
  expected["message"] = "failed to open /home/<user>/book/ch1.md";
  auto& exception = expected["exception"]["values"][0];
  exception["value"] = "cannot read C:\\Users\\<user>\\x.log";
  exception["stacktrace"]["frames"][0]["filename"] = "/Users/<user>/src/a.cpp";
  exception["stacktrace"]["frames"][0]["abs_path"] = "/home/<user>/src/a.cpp";
  // The path in the key stays, while the value below it, inside an array and two objects, is
  // scrubbed.
  expected["extra"]["/home/alice/key"]["level1"][0]["level2"]["level3"] = "/home/<user>/deep";
  auto& crumb = expected["breadcrumbs"]["values"][0];
  crumb["message"] = "opened /Users/<user>/x";
  crumb["data"]["/home/alice/k"][0] = "/home/<user>/a";
  EXPECT_EQ(*filtered, expected) << filtered->dump(2);
}

// Here "exception" and "breadcrumbs" are arrays without the "values" wrapper, and the result keeps
// that shape.
TEST_F(FilterCrashEvent, AcceptsTheBareListForms) {
  native_telemetry_enabled.store(true, std::memory_order_relaxed);
  auto filtered = filter_crash_event(nlohmann::json::parse(R"({
    "exception": [{"value": "/home/a/x"}],
    "breadcrumbs": [{"message": "/home/b/y"}]
  })"));
  ASSERT_TRUE(filtered);
  EXPECT_EQ((*filtered)["exception"][0]["value"], "/home/<user>/x");
  EXPECT_EQ((*filtered)["breadcrumbs"][0]["message"], "/home/<user>/y");
}

TEST_F(FilterCrashEvent, SwitchingOnLetsTheNextEventThrough) {
  // The filter works on its own copy, so this one constant event can serve all three calls.
  const nlohmann::json event = {{"message", "/home/z/q"}};
  EXPECT_FALSE(filter_crash_event(event));
  native_telemetry_enabled.store(true, std::memory_order_relaxed);
  EXPECT_EQ(filter_crash_event(event), nlohmann::json({{"message", "/home/<user>/q"}}));
  // Switching off again takes effect on the very next call.
  native_telemetry_enabled.store(false, std::memory_order_relaxed);
  EXPECT_FALSE(filter_crash_event(event));
}

}  // namespace
}  // namespace proselane::telemetry
