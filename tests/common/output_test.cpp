#include "common/output.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The one write that write_line makes for the operands.
std::string written(std::initializer_list<std::string_view> operands) {
  // A sequenced-packet socket keeps the boundaries of the writes.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return "socketpair failed";
  write_line(fds[1], operands);
  char buffer[256];
  // MSG_DONTWAIT turns a missing write into an error at once instead of a hang.
  const ssize_t n = recv(fds[0], buffer, sizeof buffer, MSG_DONTWAIT);
  close(fds[0]);
  close(fds[1]);
  return n < 0 ? "nothing written" : std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

TEST(WriteLine, JoinsWithOneSpaceEvenAfterTabsAndLineFeeds) {
  EXPECT_EQ(written({"---"}), "---\n");
  EXPECT_EQ(written({"User:\t\t", "u"}), "User:\t\t u\n");
  EXPECT_EQ(written({"Port:\t\t", ""}), "Port:\t\t \n");
  EXPECT_EQ(written({"run_editor() failed with\n", "exit status 1"}), "run_editor() failed with\n exit status 1\n");
}

TEST(WriteLine, OneWritePerLine) {
  // A sequenced-packet socket keeps the boundaries of the writes.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  write_line(fds[1], {"Hostname:\t", "web1"});
  write_line(fds[1], {"---"});
  char buffer[256];
  // A line sent in pieces would show here as "Hostname:\t" alone.
  ssize_t n = recv(fds[0], buffer, sizeof buffer, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "Hostname:\t web1\n");
  n = recv(fds[0], buffer, sizeof buffer, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "---\n");
  close(fds[0]);
  close(fds[1]);
}

TEST(WriteLine, FinishesTheLineOnAFullNonBlockingPipe) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  // 100,000 bytes cannot fit in the pipe, so the writer is sure to find it full.
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  const std::string value(100'000, 'x');
  std::string got;
  std::thread reader([&] {
    char buffer[1000];
    for (;;) {
      struct timespec pause = {0, 200'000};
      nanosleep(&pause, nullptr);
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n == 0) break;
      // The read end is non-blocking as well: a negative n covers a pipe that is empty for now,
      // and the loop tries again.
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
  });
  write_line(fds[1], {"Hostname:\t", value});
  write_line(fds[1], {"---"});
  // Must come before join: the reader leaves its loop only at end of file.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(got, "Hostname:\t " + value + "\n---\n");
}

// Lines that fill the buffer many times over, an empty one, and one longer
// than the buffer between them: all arrive whole and in order.
TEST(WriteLines, ManyLinesAndOneLongerThanTheBuffer) {
  std::vector<std::string> owned;
  for (int i = 0; i < 50'000; ++i) owned.push_back("h" + std::to_string(i) + std::string(i % 7, '.'));
  owned.insert(owned.begin() + 20'000, std::string(200'000, 'x'));
  owned.insert(owned.begin() + 30'000, "");
  const std::vector<std::string_view> lines(owned.begin(), owned.end());
  std::string expected;
  for (const std::string& line : owned) expected += line + "\n";

  // An unlinked temporary file, read back once all is written: no reader
  // thread, which qemu-user's emulation of some targets does not run well.
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  write_lines(fileno(file), lines);
  std::string got(expected.size() + 1, '\0');
  const ssize_t n = pread(fileno(file), got.data(), got.size(), 0);
  std::fclose(file);
  ASSERT_GE(n, 0);
  got.resize(static_cast<size_t>(n));
  EXPECT_EQ(got, expected);
}
