#include "files/fingerprint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(Fingerprint, SizeAndFnv1aOfTheBytes) {
  // FNV-1a 32 of "" is the offset basis; of "a" it is 0xe40c292c (published test vectors).
  EXPECT_EQ(proselane::files::content_fingerprint(""), "0:811c9dc5");
  EXPECT_EQ(proselane::files::content_fingerprint("a"), "1:e40c292c");
  EXPECT_EQ(proselane::files::content_fingerprint("foobar"), "6:bf9cf968");
  // The bytes of the UTF-8 text are counted, not its characters.
  EXPECT_EQ(proselane::files::content_fingerprint("Chapter één"), "13:388de750");
  EXPECT_NE(proselane::files::content_fingerprint("Snow fell."), proselane::files::content_fingerprint("Snow fell!"));
}

TEST(Fingerprint, OfAFileInAFolder) {
  char tmpl[] = "/tmp/fingerprint-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::ofstream(dir + "/a.md") << "Snow fell.";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  auto found = proselane::files::file_fingerprint_at(fd, "a.md");
  EXPECT_EQ(found.fingerprint, proselane::files::content_fingerprint("Snow fell."));
  auto none = proselane::files::file_fingerprint_at(fd, "missing.md");
  EXPECT_FALSE(none.fingerprint);
  EXPECT_EQ(none.error, 0);
  ::close(fd);
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
