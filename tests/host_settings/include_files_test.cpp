// Where Include pieces point, and the files of one Include line.
#include "host_settings/include_files.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace {

TEST(IncludeFiles, BaseDirectory) {
  struct Row {
    std::string piece, including, home, expected;
  };
  const Row rows[] = {
      {"conf", "/home/u/.ssh/config", "/home/u", "/home/u/.ssh/conf"},
      {"conf", "/etc/ssh/ssh_config", "/home/u", "/etc/ssh/conf"},
      {"conf", "/etc/ssh_extra/x", "/home/u", "/etc/ssh/conf"},        // a plain prefix test
      {"conf", "/etc/ssh/../x", "/home/u", "/home/u/.ssh/conf"},       // cleaned first
      {"conf", "/etc/ssh/../ssh_config", "/home/u", "/etc/ssh/conf"},  // /etc/ssh_config: the prefix again
      {"conf", "/etc//ssh/x", "/home/u", "/etc/ssh/conf"},
      {"/abs/x", "/etc/ssh/ssh_config", "/home/u", "/abs/x"},
      {"~/x", "/home/u/.ssh/config", "/home/u", "/home/u/.ssh/~/x"},  // no tilde expansion
      {"../x", "/home/u/.ssh/config", "/home/u", "/home/u/x"},
  };
  // Without wildcards a piece names its pattern as the path.
  for (const Row& row : rows) {
    DirectoryListings listings;
    IncludedFiles files;
    ASSERT_FALSE(included_files(row.piece, row.including, row.home, listings, files)) << row.piece;
    ASSERT_EQ(files.size(), 1u) << row.piece;
    EXPECT_EQ(files.paths[0], row.expected) << row.piece << " in " << row.including;
  }
}

TEST(IncludeFiles, NoBaseWithoutAnAbsoluteHome) {
  // A relative piece of a user's file would otherwise name a file below the
  // working directory; a system file's and an absolute piece are unaffected.
  for (const char* home : {"", "rel/home"}) {
    DirectoryListings listings;
    IncludedFiles files;
    ASSERT_FALSE(included_files("conf d/* /abs/x", "/srv/extra.conf", home, listings, files));
    ASSERT_EQ(files.size(), 1u) << home;
    EXPECT_EQ(files.paths[0], "/abs/x");
    ASSERT_FALSE(included_files("conf", "/etc/ssh/ssh_config", home, listings, files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.paths[0], "/etc/ssh/conf");
  }
}

TEST(IncludeFiles, PiecesInOrderEachPathOnce) {
  test_support::ScratchDir t;
  t.write("home/.ssh/d/b", "");
  t.write("home/.ssh/d/a", "");
  const std::string home = t.path("home"), ssh = home + "/.ssh/";
  DirectoryListings listings;
  IncludedFiles files;
  ASSERT_FALSE(included_files("  missing d/* " + ssh + "d/a  d/a missing d/? ", ssh + "config", home, listings, files));
  std::vector<std::string> got;
  for (size_t i = 0; i < files.size(); ++i)
    got.push_back(files.paths[i].substr(ssh.size()) + (files.found[i] ? " found" : " named"));
  // A path without wildcards is named as it is, missing or not; opening
  // it tells.
  EXPECT_EQ(got, (std::vector<std::string>{"missing named", "d/a found", "d/b found"}));
  EXPECT_TRUE(included_files("d/* [x", ssh + "config", home, listings, files)) << "a malformed piece fails the line";
}

}  // namespace
