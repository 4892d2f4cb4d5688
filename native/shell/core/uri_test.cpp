/*
 * Checks path extraction and percent-decoding separately, as uri_path leaves escapes alone.
 */
#include "core/uri.h"

#include <gtest/gtest.h>

namespace hostkit {
namespace {

TEST(Uri, PathOfAUri) {
  EXPECT_EQ(uri_path("hostkit://localhost/index.html"), "/index.html");
  EXPECT_EQ(uri_path("hostkit://localhost"), "/");
  EXPECT_EQ(uri_path("hostkit://localhost/a/b?x=1#y"), "/a/b");
  // An encoded slash stays encoded, so it can't be mistaken for a separator.
  EXPECT_EQ(uri_path("asset://localhost/%2Fhome%2Fa%20b.png"), "/%2Fhome%2Fa%20b.png");
}

TEST(Uri, PercentDecoding) {
  EXPECT_EQ(percent_decode("/ornaments/forest%20animals-001.svg"), "/ornaments/forest animals-001.svg");
  EXPECT_EQ(percent_decode("%2Fhome%2F%C3%A9"), "/home/é");
  // An incomplete or non-hex escape is kept as written.
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%zz"), "%zz");
  EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace hostkit
