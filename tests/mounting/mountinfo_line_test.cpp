#include "mounting/mountinfo_line.h"

#include <gtest/gtest.h>

namespace {

TEST(DecodeMountPoint, TakesTheFifthField) {
  struct Row {
    std::string line;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue", "/mnt2"},
      {"22 1 0:21 / / rw - tmpfs none rw", "/"},
      {"1 2 3:4 / /last", "/last"},  // the mount point may end the line
      {"1 2 3:4 / ", ""},
      {"36 35 98:0 /with\\040space /root\\134dir rw - ext3 /dev/root rw", "/root\\dir"},
      {"1 2 3:4 / /a\\040b\\011c\\012d\\134e rw - tmpfs x rw", "/a b\tc\nd\\e"},
      {"1 2 3:4 / \\134\\134\\040 rw", "\\\\ "},
      {"1 2 3:4 / /\\101\\377 rw", "/A\xff"},
      // Bytes that are not escaped stand for themselves.
      {"1 2 3:4 / /caf\xc3\xa9\t rw", "/caf\xc3\xa9\t"},
  };
  for (const Row& row : rows) EXPECT_EQ(decode_mount_point(row.line), row.expected) << row.line;
}

TEST(DecodeMountPoint, RejectsMalformedLines) {
  const std::string bad[] = {
      "",
      "1 2 3:4 /",            // four fields
      "1 2 3:4 / /a\\04",     // escape cut short
      "1 2 3:4 / /a\\",       // lone backslash
      "1 2 3:4 / /a\\08x b",  // not octal
      "1 2 3:4 / /a\\400 b",  // beyond one byte
  };
  for (const std::string& line : bad) EXPECT_EQ(decode_mount_point(line), std::nullopt) << line;
}

}  // namespace
