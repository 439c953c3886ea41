/*
 * Pins the exact wording that errno_description and signal_description give, including the
 * numbered form used where no text applies. The errno cases are a sample, while the signal table
 * is also checked for completeness: its numbers are gathered while the texts are compared, then
 * tested for gaps and duplicates.
 */
#include "common/errno_text.h"

#include <errno.h>
#include <signal.h>

#include <iterator>
#include <set>
#include <utility>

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
  // Above the errno values Linux assigns, so the fallback has to carry the number itself.
  EXPECT_EQ(errno_description(4095), "errno 4095");
  // Zero means no error; the C library's text for it would read as a success.
  EXPECT_EQ(errno_description(0), "errno 0");
}

// Every text a child's end can be reported with, pinned: they come from the
// C library, and the report must not change with it. By name, since the
// numbers differ between architectures (MIPS has SIGEMT and no SIGSTKFLT).
TEST(SignalDescription, EveryStandardSignalAndTheFallback) {
  // Thirty rows are unconditional, so exactly one of the two conditional ones must compile in to
  // reach the 31 checked below.
  const std::pair<int, const char*> texts[] = {
      {SIGHUP, "hangup"},
      {SIGINT, "interrupt"},
      {SIGQUIT, "quit"},
      {SIGILL, "illegal instruction"},
      {SIGTRAP, "trace/breakpoint trap"},
      {SIGABRT, "aborted"},
      {SIGBUS, "bus error"},
      {SIGFPE, "floating point exception"},
      {SIGKILL, "killed"},
      {SIGUSR1, "user defined signal 1"},
      {SIGSEGV, "segmentation fault"},
      {SIGUSR2, "user defined signal 2"},
      {SIGPIPE, "broken pipe"},
      {SIGALRM, "alarm clock"},
      {SIGTERM, "terminated"},
#ifdef SIGSTKFLT
      {SIGSTKFLT, "stack fault"},
#endif
#ifdef SIGEMT
      {SIGEMT, "EMT trap"},
#endif
      {SIGCHLD, "child exited"},
      {SIGCONT, "continued"},
      {SIGSTOP, "stopped (signal)"},
      {SIGTSTP, "stopped"},
      {SIGTTIN, "stopped (tty input)"},
      {SIGTTOU, "stopped (tty output)"},
      {SIGURG, "urgent I/O condition"},
      {SIGXCPU, "CPU time limit exceeded"},
      {SIGXFSZ, "file size limit exceeded"},
      {SIGVTALRM, "virtual timer expired"},
      {SIGPROF, "profiling timer expired"},
      {SIGWINCH, "window changed"},
      {SIGIO, "I/O possible"},
      {SIGPWR, "power failure"},
      {SIGSYS, "bad system call"},
  };
  // A set drops repeated numbers, so a signal listed twice makes it smaller than the table; being
  // ordered, it also gives the lowest and highest directly.
  std::set<int> numbers;
  for (const auto& [sig, text] : texts) {
    EXPECT_EQ(signal_description(sig), text) << "signal " << sig;
    numbers.insert(sig);
  }
  // The table covers every standard signal, 1 to 31, once.
  EXPECT_EQ(numbers.size(), std::size(texts));
  // 31 different integers with lowest 1 and highest 31 leave no room for a gap.
  EXPECT_EQ(numbers.size(), 31u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 31);
  // Past the standard signals, real-time ones included, the number is shown instead of a text.
  EXPECT_EQ(signal_description(32), "signal 32");
  EXPECT_EQ(signal_description(34), "signal 34");
  // Zero and negative numbers name no signal and must take the same fallback, sign kept.
  EXPECT_EQ(signal_description(0), "signal 0");
  EXPECT_EQ(signal_description(-1), "signal -1");
}
