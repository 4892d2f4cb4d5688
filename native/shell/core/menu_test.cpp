/*
 * Checks how gtk_accelerator translates shortcut strings, with one table of inputs and expected
 * results.
 */
#include "core/menu.h"

#include <gtest/gtest.h>

namespace hostkit {
namespace {

TEST(Accelerator, ToGtkSyntax) {
  // Punctuation comes out as GTK key names, and in "CmdOrCtrl++" the last plus is the key itself,
  // not a separator.
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+N", "<Control>n"},
      {"CmdOrCtrl+Shift+O", "<Control><Shift>o"},
      {"CmdOrCtrl+,", "<Control>comma"},
      {"CmdOrCtrl+[", "<Control>bracketleft"},
      {"CmdOrCtrl+]", "<Control>bracketright"},
      {"Alt+F4", "<Alt>F4"},
      {"CmdOrCtrl++", "<Control>plus"},
      {"Hyper+X", ""},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(gtk_accelerator(in), out) << in;
}

}  // namespace
}  // namespace hostkit
