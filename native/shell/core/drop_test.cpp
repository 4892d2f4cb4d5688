/*
 * Checks that URI list parsing decodes percent escapes, keeps the order, and skips comments, web
 * addresses and text that is no URI.
 */
#include "core/drop.h"

#include <gtest/gtest.h>

namespace hostkit {
namespace {

TEST(Drop, PathsOfAUriList) {
  EXPECT_EQ(paths_of_uri_list("file:///home/a/Chapter%201.md\r\n# a comment\r\nhttps://example.com/x\r\n"
                              "file:///tmp/b.png\r\n"),
            (std::vector<std::string>{"/home/a/Chapter 1.md", "/tmp/b.png"}));
  EXPECT_TRUE(paths_of_uri_list("").empty());
  EXPECT_TRUE(paths_of_uri_list("not a uri\n").empty());
}

}  // namespace
}  // namespace hostkit
