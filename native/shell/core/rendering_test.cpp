/*
 * Runs both rendering decisions through tables of cases. The device check gets real folders with
 * plain files standing in for device nodes, so it needs no graphics hardware.
 */
#include "core/rendering.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace hostkit {
namespace {

namespace fs = std::filesystem;

struct Case {
  std::vector<std::string> nodes;  // files in the folder; a name ending in "!" cannot be opened
  const char* software;            // LIBGL_ALWAYS_SOFTWARE
  bool expected;
};

TEST(Rendering, HardwareOnlyWithARenderNodeThatOpensAndNoSoftwareGl) {
  const std::vector<Case> cases = {
      {{}, nullptr, false},
      {{"card0"}, nullptr, false},
      {{"card0", "renderD128"}, nullptr, true},
      {{"renderD128!"}, nullptr, false},
      {{"renderD128!", "renderD129"}, nullptr, true},
      {{"renderD128"}, "1", false},
      {{"renderD128"}, "true", false},
      {{"renderD128"}, "0", true},
      {{"renderD128"}, "", true},
  };
  const bool root = ::geteuid() == 0;  // root opens any file, so the closed case cannot be made
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    bool closed = false;
    fs::path dir = fs::path(testing::TempDir()) / ("dri-" + std::to_string(i));
    // Clears what an earlier run left, since a stray renderD file would change the result and a
    // locked one could not be written again.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Takes each name by copy, because the "!" mark is cut off before the file is made.
    for (std::string name : c.nodes) {
      bool locked = name.ends_with('!');
      if (locked) name.pop_back(), closed = true;
      std::ofstream(dir / name) << "";
      if (locked) ::chmod((dir / name).c_str(), 0);
    }
    // The skip is for the whole case, even when it also has a node that opens.
    if (closed && root) continue;
    EXPECT_EQ(hardware_rendering_available(dir, c.software), c.expected) << "case " << i;
  }
  // A folder that doesn't exist counts as having no device.
  EXPECT_FALSE(hardware_rendering_available(fs::path(testing::TempDir()) / "no-such-folder", nullptr));
}

// Just "1" and "0" override the device; an empty string or "yes" behaves as if unset.
TEST(Rendering, TheSettingDecidesCompositingElseTheDevice) {
  const std::vector<std::tuple<const char*, bool, bool>> cases = {
      {nullptr, true, true}, {nullptr, false, false}, {"1", false, true}, {"0", true, false},
      {"", true, true},      {"", false, false},      {"yes", false, false},
  };
  for (const auto& [setting, hardware, expected] : cases)
    EXPECT_EQ(composite_layers(setting, hardware), expected) << (setting ? setting : "(unset)") << " " << hardware;
}

}  // namespace
}  // namespace hostkit
