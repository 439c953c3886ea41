/*
 * Checks path helpers by their text results. Cleaning resolves ".." by dropping the name before
 * it, while parent_dir only cuts the path and leaves a "." inside it alone.
 */
#include "common/path.h"

#include <gtest/gtest.h>

// With no name left to drop, a relative path keeps its ".." (a/../.. gives "..") and an absolute
// one stops at the root.
TEST(CleanPath, Table) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},           {".", "."},          {"/", "/"},         {"//", "/"},
      {"a/b", "a/b"},      {"a//b/", "a/b"},    {"./a", "a"},       {"a/./b", "a/b"},
      {"a/../b", "b"},     {"../a", "../a"},    {"a/../..", ".."},  {"/..", "/"},
      {"/../a", "/a"},     {"/a/b/../../..", "/"}, {"a/..", "."},   {"../../x/..", "../.."},
      {"/home/u//Servers/web1", "/home/u/Servers/web1"}, {"bin/./sshfs", "bin/sshfs"},
  };
  // clang-format on
  for (auto [in, want] : cases) EXPECT_EQ(clean_path(in), want) << in;
}

// Exactly the absolute paths that clean_path leaves as they are.
TEST(IsCleanAbsolute, AgreesWithCleanPath) {
  for (const char* path : {"", ".", "/", "//", "/a", "/a/", "/a/b", "/a//b", "/./a", "/a/.", "/a/..", "/..", "/a/.b",
                           "/a/..b", "/...", "a/b", "/home/u/Servers/web1", "/a/b/"}) {
    const std::string_view p = path;
    // The empty test comes first because p[0] needs at least one character.
    EXPECT_EQ(is_clean_absolute(p), !p.empty() && p[0] == '/' && clean_path(p) == p) << path;
  }
}

TEST(JoinPath, SkipsEmptyPartsAndCleans) {
  EXPECT_EQ(join_path({"", ".ssh", "config"}), ".ssh/config");
  EXPECT_EQ(join_path({"/", ".ssh", "config"}), "/.ssh/config");
  EXPECT_EQ(join_path({"/home/u/", ".ssh", "config"}), "/home/u/.ssh/config");
  // Nothing to join gives "", not the "." that clean_path makes of an empty path.
  EXPECT_EQ(join_path({"", ""}), "");
  EXPECT_EQ(join_path({"bin/", "sshfs"}), "bin/sshfs");
}

TEST(ParentDir, APrefixOfThePath) {
  // A relative path of one name has the parent "", not "."; repeated slashes around the last name
  // go with it, so /a//b/// gives /a.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b", "/a"}, {"/a", "/"}, {"/", "/"}, {"//", "/"}, {"//a", "/"},     {"/a//b///", "/a"},
      {"a/b", "a"},   {"a", ""},   {"a/", ""}, {"", ""},    {"a/./b", "a/."}, {"../x", ".."},
  };
  for (auto [in, want] : cases) EXPECT_EQ(parent_dir(in), want) << in;
}
