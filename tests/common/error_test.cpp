/*
 * Checks that an error reads "operation path: description", with the description looked up from an
 * errno value by system_error and passed in ready-made to operation_error.
 */
#include "common/error.h"

#include <errno.h>

#include <gtest/gtest.h>

TEST(SystemError, OperationPathAndDescription) {
  using namespace std::string_literals;
  struct Row {
    std::string op, path;
    int err;
    std::string text;
  };
  // An empty part takes its separator with it: no path gives "getcwd: ...", no operation "/a/self:
  // ...", and neither leaves the description alone.
  const Row rows[] = {
      {"lstat", "/home/u/Servers", ENOENT, "lstat /home/u/Servers: no such file or directory"},
      {"getcwd", "", ENOENT, "getcwd: no such file or directory"},
      {"", "/a/self", ELOOP, "/a/self: too many levels of symbolic links"},
      {"", "", ENOTDIR, "not a directory"},
      {"mkdir", "/a\0b"s, EINVAL, "mkdir /a\0b: invalid argument"s},  // a NUL byte is kept, not cut
  };
  for (const Row& row : rows) EXPECT_EQ(system_error(row.op, row.path, row.err).text, row.text) << row.text;
}

TEST(OperationError, SameFormWithAnyText) {
  EXPECT_EQ(operation_error("parse", "/proc/self/mountinfo", "malformed line 3").text,
            "parse /proc/self/mountinfo: malformed line 3");
  EXPECT_EQ(operation_error("", "/a/config", "Match is not supported").text, "/a/config: Match is not supported");
}
