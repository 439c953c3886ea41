// Where Include pieces point, the files of one Include line, and the
// expansion of file-name patterns.
#include "host_settings/include_files.h"

#include <sys/stat.h>
#include <unistd.h>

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

// File-name pattern expansion of Include paths.
// An expansion with listings of its own.
MaybeError expand(std::string_view pattern, std::vector<std::string>& matches) {
  DirectoryListings listings;
  return expand_include_pattern(pattern, listings, matches);
}

TEST(IncludeGlob, MalformedPatterns) {
  for (const std::string pattern : {"[", "[a", "[]", "[]a]", "[^]", "[-a]", "[a-]", "[a-b-c]", "[\\", "a\\", "[a-\\"}) {
    std::vector<std::string> matches;
    // Malformed even where no directory exists to match in.
    EXPECT_TRUE(expand("/nonexistent/" + pattern, matches)) << pattern;
    EXPECT_TRUE(expand("/nonexistent/" + pattern + "/x*", matches)) << pattern;
  }
}

TEST(IncludeGlob, Expansion) {
  test_support::ScratchDir t;
  t.write("conf.d/b.conf", "");
  t.write("conf.d/a.conf", "");
  t.write("conf.d/.hidden", "");
  t.write("conf.d/B.conf", "");
  t.write("conf.d/\xC3\xA9.conf", "");
  t.write("conf.d/sub/x", "");
  t.write("d1/x", "");
  t.write("d2/x", "");
  t.write("d3/y", "");
  t.write("star*", "");
  const std::string r = t.path();
  struct Row {
    std::string pattern;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {r + "/conf.d/*",
       {r + "/conf.d/.hidden", r + "/conf.d/B.conf", r + "/conf.d/a.conf", r + "/conf.d/b.conf", r + "/conf.d/sub",
        r + "/conf.d/\xC3\xA9.conf"}},
      {r + "/conf.d/*.conf",
       {r + "/conf.d/B.conf", r + "/conf.d/a.conf", r + "/conf.d/b.conf", r + "/conf.d/\xC3\xA9.conf"}},
      {r + "/conf.d/[ab].conf", {r + "/conf.d/a.conf", r + "/conf.d/b.conf"}},
      {r + "/conf.d/b*", {r + "/conf.d/b.conf"}},  // names that begin alike lie together
      {r + "/conf.d/\xC3\xA9*", {r + "/conf.d/\xC3\xA9.conf"}},
      {r + "/conf.d/\xC3*", {}},  // an invalid byte: U+FFFD, no "é"
      {r + "/conf.d/?.conf",
       {r + "/conf.d/B.conf", r + "/conf.d/a.conf", r + "/conf.d/b.conf", r + "/conf.d/\xC3\xA9.conf"}},
      {r + "/d*/x", {r + "/d1/x", r + "/d2/x"}},  // wildcards in a directory; d3 has no x
      {r + "/*/x", {r + "/d1/x", r + "/d2/x"}},   // conf.d has no x; star* is no directory
      {r + "/*/sub/x", {r + "/conf.d/sub/x"}},
      {r + "/d*/", {r + "/d1/", r + "/d2/", r + "/d3/"}},  // a trailing slash takes directories only
      {r + "/star\\*", {r + "/star*"}},
      {r + "/nothing*", {}},
      {r + "/nothing*/x", {}},                         // no directory to go on from
      {r + "/conf.d/a.conf", {r + "/conf.d/a.conf"}},  // no special characters: taken as it is
      {r + "/conf.d/missing", {}},
      {r + "/conf.d", {r + "/conf.d"}},
      {r + "//conf.d//a*", {r + "/conf.d/a.conf"}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> matches;
    EXPECT_FALSE(expand(row.pattern, matches)) << row.pattern;
    EXPECT_EQ(matches, row.expected) << row.pattern;
  }
}

TEST(IncludeGlob, EachDirectoryListedOnce) {
  test_support::ScratchDir t;
  t.write("d/a", "");
  DirectoryListings listings;
  std::vector<std::string> matches;
  EXPECT_FALSE(expand_include_pattern(t.path("d/*"), listings, matches));
  t.write("d/b", "");
  EXPECT_FALSE(expand_include_pattern(t.path("d/?"), listings, matches));
  EXPECT_EQ(matches, (std::vector<std::string>{t.path("d/a"), t.path("d/a")})) << "the first listing serves";
  matches.clear();
  EXPECT_FALSE(expand(t.path("d/?"), matches));
  EXPECT_EQ(matches, (std::vector<std::string>{t.path("d/a"), t.path("d/b")}));
}

TEST(IncludeGlob, LinksAndRelativePatterns) {
  test_support::ScratchDir t;
  t.write("dir/a", "");
  ASSERT_EQ(::symlink("nowhere", t.path("dir/dangling").c_str()), 0);
  std::vector<std::string> matches;
  // Something exists there, even if it leads nowhere: reading it fails later.
  EXPECT_FALSE(expand(t.path("dir/dangling"), matches));
  EXPECT_FALSE(expand(t.path("dir/d*"), matches));
  EXPECT_EQ(matches, (std::vector<std::string>{t.path("dir/dangling"), t.path("dir/dangling")}));

  // A relative pattern is taken from the working directory.
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  ASSERT_EQ(::chdir(t.path().c_str()), 0);
  matches.clear();
  EXPECT_FALSE(expand("dir/?", matches));
  EXPECT_FALSE(expand("*/a", matches));
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(matches, (std::vector<std::string>{"dir/a", "dir/a"}));
}

}  // namespace
