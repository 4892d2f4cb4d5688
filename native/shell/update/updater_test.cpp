/*
 * Runs the updater against a local HTTP fake and a real temporary folder. The fixture puts an old
 * executable in the folder, serves a package and configures the public key of its own signer. A
 * test then publishes a feed, or builds a release by hand, and calls the updater. Where an update
 * is refused, the tests read the target again to see that its old content is still there, and some
 * also look for leftover temporary files.
 */
#include "shell/update/updater.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fakes/http_fake.h"
#include "shell/update/test_signer.h"

namespace hostkit::update {
namespace {

using testing::bytes;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, which matches neither the old executable
// nor the package.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// GoogleTest builds a new fixture object for each test, so changes to config_ and the fake's
// replies do not carry over.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer; afterwards
    // pattern holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "updater-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    target_ = dir_ / "proselane";
    // The temporary stream closes at the end of the statement, so the content is on file before
    // the mode is set.
    std::ofstream(target_, std::ios::binary) << "old executable";
    fs::permissions(target_, fs::perms(0755));

    package_.resize(300 * 1024);  // several chunks
    // The content repeats the alphabet, so a copy shifted by one byte differs from the package.
    for (std::size_t i = 0; i < package_.size(); ++i) package_[i] = static_cast<char>('a' + i % 26);
    fake_.respond("/download/proselane", {200, {{"Content-Type", "application/octet-stream"}}, package_});

    config_.endpoint = fake_.url("/latest.json");
    config_.public_key = signer_.public_key_config();
    config_.current_version = "0.3.15";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The signature is passed in separately from the package, so a test can publish one that does
  // not fit. A later call changes the feed for the fetches that follow.
  void serve_feed(std::string_view version, const std::string& signature) {
    const nlohmann::json feed = {
        {"version", version},
        {"notes", "Bug fixes"},
        {"pub_date", "2024-05-01T00:00:00Z"},
        {"platforms",
         {{"linux-x86_64", {{"url", fake_.url("/download/proselane")}, {"signature", signature}}},
          {"windows-x86_64", {{"url", fake_.url("/download/setup.exe")}, {"signature", "x"}}}}}};
    fake_.respond("/latest.json", {200, {{"Content-Type", "application/json"}}, feed.dump()});
  }

  std::vector<std::string> files_in_dir() const {
    std::vector<std::string> names;
    // The iteration order is unspecified, so callers compare a list of one name or just the count.
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    return names;
  }

  proselane::fakes::HttpFake fake_;
  testing::TestSigner signer_;
  UpdaterConfig config_;
  fs::path dir_, target_;
  std::string package_;
};

TEST_F(UpdaterTest, OffersOnlyANewerRelease) {
  const std::pair<std::string_view, bool> cases[] = {{"0.3.16", true}, {"0.3.15", false}, {"0.2.0", false}};
  for (const auto& [version, offered] : cases) {
    // "sig" is no real signature; checking for an update only passes the text on.
    serve_feed(version, "sig");
    auto result = check_for_update(config_);
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->has_value(), offered) << version;
    if (offered) {
      EXPECT_EQ((*result)->version, "0.3.16");
      EXPECT_EQ((*result)->notes, "Bug fixes");
      EXPECT_EQ((*result)->url, fake_.url("/download/proselane"));
    }
  }
  EXPECT_EQ(fake_.requests().back().method, "GET");
  EXPECT_EQ(fake_.requests().back().target, "/latest.json");
}

TEST_F(UpdaterTest, FeedThatCannotBeReadIsAnError) {
  // No reply is registered for this path, and the fake answers with 404.
  config_.endpoint = fake_.url("/missing.json");
  auto missing = check_for_update(config_);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();

  int closed_port;
  {
    // This fake is destroyed at the end of the block, which leaves a port number with nothing
    // listening on it.
    proselane::fakes::HttpFake gone;
    closed_port = gone.port();
  }
  config_.endpoint = "http://127.0.0.1:" + std::to_string(closed_port) + "/latest.json";
  auto unreachable = check_for_update(config_);
  ASSERT_FALSE(unreachable);
  EXPECT_NE(unreachable.error().find("network"), std::string::npos) << unreachable.error();

  // The endpoint has to be http or https, so a local file is refused even where it exists.
  config_.endpoint = "file:///etc/passwd";
  EXPECT_FALSE(check_for_update(config_));
}

TEST_F(UpdaterTest, GoodSignatureReplacesTheExecutable) {
  serve_feed("0.3.16", signer_.sign(bytes(package_)));
  auto release = check_for_update(config_);
  // The first test is for an error, the second for an empty offer.
  ASSERT_TRUE(release && *release);

  std::optional<std::uint64_t> announced;
  std::size_t progressed = 0, progress_events = 0;
  std::vector<std::string> order;
  auto installed = download_and_install(
      config_, **release,
      [&](const DownloadEvent& event) {
        if (auto* started = std::get_if<DownloadStarted>(&event)) {
          order.push_back("Started");
          announced = started->content_length;
        } else if (auto* progress = std::get_if<DownloadProgress>(&event)) {
          // Runs of progress events are folded into one entry, so the expected order does not
          // depend on the number of chunks. Reading back() requires Started to have come first.
          if (order.back() != "Progress") order.push_back("Progress");
          progressed += progress->chunk_length;
          ++progress_events;
        } else {
          order.push_back("Finished");
        }
      },
      target_);
  ASSERT_TRUE(installed) << installed.error();

  EXPECT_EQ(order, (std::vector<std::string>{"Started", "Progress", "Finished"}));
  // A missing length would fail here too, since an empty optional equals no number.
  EXPECT_EQ(announced, package_.size());
  EXPECT_EQ(progressed, package_.size());
  // More than one event shows that progress is reported during the download, not once at its end.
  EXPECT_GT(progress_events, 1u);
  EXPECT_EQ(read_file(target_), package_);
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  // The old file had mode 0755, and adding the execute bits leaves that unchanged.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(files_in_dir(), std::vector<std::string>{"proselane"});  // no temporary left behind
}

TEST_F(UpdaterTest, BadSignatureIsRefusedAndTheExecutableKept) {
  testing::TestSigner stranger;
  // The package without its first byte: signing this gives a valid signature by the right key, but
  // for other data.
  const std::string tampered = package_.substr(1);
  const std::pair<const char*, std::string> cases[] = {
      {"signed by another key", stranger.sign(bytes(package_))},
      {"signature of other data", signer_.sign(bytes(tampered))},
      {"garbage", "bm90IGEgc2lnbmF0dXJl"},
  };
  for (const auto& [name, signature] : cases) {
    SCOPED_TRACE(name);
    serve_feed("0.3.16", signature);
    auto release = check_for_update(config_);
    // The feed parser does not check signatures, so even a bad one is offered; the refusal has to
    // come from download_and_install.
    ASSERT_TRUE(release && *release);
    // The null handler also covers a download without a listener.
    auto installed = download_and_install(config_, **release, nullptr, target_);
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().find("signature"), std::string::npos) << installed.error();
    EXPECT_EQ(read_file(target_), "old executable");
    // The only name left is the target, so the refused package left no temporary file.
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"proselane"});
  }
}

TEST_F(UpdaterTest, MissingPackageIsADownloadError) {
  // The signature fits the served package, so the missing url is the only cause of failure.
  UpdateRelease release{"0.3.16", "", std::nullopt, fake_.url("/download/none"), signer_.sign(bytes(package_))};
  bool finished = false;
  auto installed = download_and_install(
      config_, release, [&](const DownloadEvent& e) { finished |= std::holds_alternative<DownloadFinished>(e); },
      target_);
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("404"), std::string::npos) << installed.error();
  // Finished is sent only after a successful fetch, so a 404 must not produce it.
  EXPECT_FALSE(finished);
  EXPECT_EQ(read_file(target_), "old executable");
}

TEST_F(UpdaterTest, OversizedPackageIsRefused) {
  // The package has 307200 bytes, far above this limit, and its signature is good, so only the
  // size can cause the refusal.
  config_.max_package_bytes = 1000;
  UpdateRelease release{"0.3.16", "", std::nullopt, fake_.url("/download/proselane"), signer_.sign(bytes(package_))};
  auto installed = download_and_install(config_, release, nullptr, target_);
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("larger than 1000 bytes"), std::string::npos) << installed.error();
  EXPECT_EQ(read_file(target_), "old executable");
}

TEST_F(UpdaterTest, InstallFailureNamesTheCause) {
  // The parent folder does not exist, so the temporary file beside the target cannot be created.
  const fs::path missing_folder = dir_ / "no-such-folder" / "proselane";
  auto installed = install_executable(bytes("new"), missing_folder);
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("No such file or directory"), std::string::npos) << installed.error();

  // A target that is a non-empty folder cannot be replaced; the temporary file goes away.
  fs::create_directories(dir_ / "occupied" / "inner");
  auto over_folder = install_executable(bytes("new"), dir_ / "occupied");
  ASSERT_FALSE(over_folder);
  // The new file could be written beside the folder, so the failure is in the last step, the
  // replacement.
  EXPECT_TRUE(over_folder.error().starts_with("could not install the update: cannot replace")) << over_folder.error();
  // The two names are proselane and occupied; a third would be a leftover temporary file.
  EXPECT_EQ(files_in_dir().size(), 2u);
}

}  // namespace
}  // namespace hostkit::update
