/*
 * Pins the English texts given for errno values and signal numbers. A number without a text of its
 * own falls back to "errno N" or "signal N". The signal texts are checked by position, so their
 * order in the list is the signal numbering.
 */
#include "common/errno_text.h"

#include <errno.h>

#include <gtest/gtest.h>

TEST(ErrnoDescription, LowerCaseEnglish) {
  EXPECT_EQ(errno_description(ENOENT), "no such file or directory");
  EXPECT_EQ(errno_description(EACCES), "permission denied");
  EXPECT_EQ(errno_description(ENOEXEC), "exec format error");
  EXPECT_EQ(errno_description(E2BIG), "argument list too long");
  EXPECT_EQ(errno_description(ETXTBSY), "text file busy");
  EXPECT_EQ(errno_description(ENOTCONN), "transport endpoint is not connected");
  EXPECT_EQ(errno_description(ELOOP), "too many levels of symbolic links");
  EXPECT_EQ(errno_description(EXDEV), "invalid cross-device link");
  EXPECT_EQ(errno_description(ENOTDIR), "not a directory");
  EXPECT_EQ(errno_description(EDOTDOT), "RFS specific error");  // an abbreviation keeps its capital
  // Zero is no error, so it takes the fallback too, not a text such as "success".
  EXPECT_EQ(errno_description(4095), "errno 4095");
  EXPECT_EQ(errno_description(0), "errno 0");
}

// Every text a child's end can be reported with, pinned: they come from the
// C library, and the report must not change with it.
TEST(SignalDescription, EveryStandardSignalAndTheFallback) {
  // Entry i belongs to signal i + 1: "hangup" is 1, "killed" is 9, "bad system call" is 31. Adding
  // or dropping an entry shifts the signals after it.
  const char* const texts[] = {
      "hangup",
      "interrupt",
      "quit",
      "illegal instruction",
      "trace/breakpoint trap",
      "aborted",
      "bus error",
      "floating point exception",
      "killed",
      "user defined signal 1",
      "segmentation fault",
      "user defined signal 2",
      "broken pipe",
      "alarm clock",
      "terminated",
      "stack fault",
      "child exited",
      "continued",
      "stopped (signal)",
      "stopped",
      "stopped (tty input)",
      "stopped (tty output)",
      "urgent I/O condition",
      "CPU time limit exceeded",
      "file size limit exceeded",
      "virtual timer expired",
      "profiling timer expired",
      "window changed",
      "I/O possible",
      "power failure",
      "bad system call",
  };
  int sig = 1;
  // sig has already moved on when the failure message is built, hence the - 1.
  for (const char* text : texts) EXPECT_EQ(signal_description(sig++), text) << "signal " << sig - 1;
  // 32 is the first number past the list; zero and negative numbers keep their value in the
  // fallback.
  EXPECT_EQ(signal_description(32), "signal 32");
  EXPECT_EQ(signal_description(34), "signal 34");
  EXPECT_EQ(signal_description(0), "signal 0");
  EXPECT_EQ(signal_description(-1), "signal -1");
}
