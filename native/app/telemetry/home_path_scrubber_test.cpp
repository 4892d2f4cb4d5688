/*
 * Pins down what counts as a home path and what the scrubber may touch. A table of inputs and
 * outputs covers the copying form; further tests check the in-place form's return value and
 * buffer, concurrent calls, and strings nested in JSON.
 */
#include "app/telemetry/home_path_scrubber.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace proselane::telemetry {
namespace {

TEST(ScrubHomePaths, ReplacesTheThreeHomeForms) {
  // A name ends at a slash, a backslash or white space, so "Carol Smith" loses only "Carol". The
  // drive form needs "Users" in exact case, and text already scrubbed comes out unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/Users/alice/project/ch1.md", "/Users/<user>/project/ch1.md"},
      {"/home/bob/notes", "/home/<user>/notes"},
      {R"(C:\Users\carol\AppData\x.log)", R"(C:\Users\<user>\AppData\x.log)"},
      {R"(D:\Users\dan)", R"(D:\Users\<user>)"},
      {R"(C:\Users\Carol Smith\Documents)", R"(C:\Users\<user> Smith\Documents)"},
      {R"(c:\users\eve\x)", R"(c:\users\eve\x)"},
      {"C:/Users/frank/x", "C:/Users/<user>/x"},
      {"see /srv/home/share", "see /srv/home/<user>"},
      {"/Users/<user>/x", "/Users/<user>/x"},
      {"/home/", "/home/"},
      {"/HOME/gus/x", "/HOME/gus/x"},
      {"/home/ann\\x and /home/ben/y", "/home/<user>\\x and /home/<user>/y"},
      {"a /home/al\tb /Users/bo\nc", "a /home/<user>\tb /Users/<user>\nc"},
      // White space is Unicode white space: no-break space, vertical tab, ideographic space.
      {"/home/ida\xC2\xA0" "x", "/home/<user>\xC2\xA0" "x"},
      {"/home/jo\vx", "/home/<user>\vx"},
      {"/Users/ken\xE3\x80\x80" "x", "/Users/<user>\xE3\x80\x80" "x"},
      {"/home/l\xC3\xA9" "a/x", "/home/<user>/x"},
      {"/Users/home/bob", "/Users/<user>/bob"},  // pattern 1 first; pattern 2 then finds no match
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(scrub_home_paths(in), out) << in;
}

TEST(ScrubHomePaths, LeavesAnUnchangedTextInPlace) {
  // At over 200 characters the text is too long for a small-string buffer, so a rebuilt string
  // would show up as a different data pointer.
  std::string text(200, 'x');
  text += " /var/log/app";
  const char* before = text.data();
  EXPECT_FALSE(scrub_home_paths_in_place(text));
  EXPECT_EQ(text.data(), before);

  std::string with_home = "/home/someone/x";
  EXPECT_TRUE(scrub_home_paths_in_place(with_home));
  EXPECT_EQ(with_home, "/home/<user>/x");
}

TEST(ScrubHomePaths, FirstUseFromManyThreadsAtOnce) {
  // Sized before any thread starts: each thread writes only its own element, and the vector never
  // reallocates under them.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = scrub_home_paths("/home/t" + std::to_string(i) + "/f"); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "/home/<user>/f");
}

TEST(ScrubJsonValue, ScrubsStringsAtAnyDepthAndNothingElse) {
  // The outer key itself looks like a home path, to show that only values are rewritten.
  nlohmann::json value = nlohmann::json::parse(R"({
    "/home/key/is/kept": [1, true, null, 2.5, "/home/a/x", {"deep": ["/Users/b/y", {"deeper": "/home/c"}]}],
    "plain": "/home/d"
  })");
  scrub_json_value(value);
  EXPECT_EQ(value, nlohmann::json::parse(R"({
    "/home/key/is/kept": [1, true, null, 2.5, "/home/<user>/x", {"deep": ["/Users/<user>/y", {"deeper": "/home/<user>"}]}],
    "plain": "/home/<user>"
  })"));
}

}  // namespace
}  // namespace proselane::telemetry
