#include "common/errno_text.h"

#include <errno.h>
#include <signal.h>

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
  EXPECT_EQ(errno_description(4095), "errno 4095");
}

TEST(SignalDescription, TableAndFallback) {
  EXPECT_EQ(signal_description(SIGKILL), "killed");
  EXPECT_EQ(signal_description(SIGSEGV), "segmentation fault");
  EXPECT_EQ(signal_description(SIGSTKFLT), "stack fault");
  EXPECT_EQ(signal_description(SIGSYS), "bad system call");
  EXPECT_EQ(signal_description(SIGXCPU), "CPU time limit exceeded");
  EXPECT_EQ(signal_description(34), "signal 34");
  EXPECT_EQ(signal_description(0), "signal 0");
}
