#include "common/output.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(FormatLine, JoinsWithOneSpaceEvenAfterTabsAndLineFeeds) {
  EXPECT_EQ(format_line({"---"}), "---\n");
  EXPECT_EQ(format_line({"User:\t\t", "u"}), "User:\t\t u\n");
  EXPECT_EQ(format_line({"Port:\t\t", ""}), "Port:\t\t \n");
  EXPECT_EQ(format_line({"run_editor() failed with\n", "exit status 1"}), "run_editor() failed with\n exit status 1\n");
}

TEST(WriteLine, OneWritePerLine) {
  // A sequenced-packet socket keeps the boundaries of the writes.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  write_line(fds[1], {"Hostname:\t", "web1"});
  write_line(fds[1], {"---"});
  char buffer[256];
  ssize_t n = recv(fds[0], buffer, sizeof buffer, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "Hostname:\t web1\n");
  n = recv(fds[0], buffer, sizeof buffer, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "---\n");
  close(fds[0]);
  close(fds[1]);
}
