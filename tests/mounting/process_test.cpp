// Running programs, and the PATH search and environment that it uses.
#include "mounting/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "mounting/environment.h"
#include "mounting/program_search.h"
#include "support/descriptors.h"
#include "support/scratch_dir.h"

namespace {

using test_support::read_file;
using test_support::ScratchDir;

// Sets an environment variable for the life of the object.
struct ScopedEnv {
  std::string name;
  // Empty optional means the variable was unset before, which the destructor restores as unset and
  // not as an empty value.
  std::optional<std::string> saved;
  ScopedEnv(std::string n, const char* value) : name(std::move(n)) {
    // The old value is copied into a string before setenv, which may invalidate the pointer from
    // getenv.
    if (const char* old = ::getenv(name.c_str())) saved = old;
    value ? ::setenv(name.c_str(), value, 1) : ::unsetenv(name.c_str());
  }
  ~ScopedEnv() { saved ? ::setenv(name.c_str(), saved->c_str(), 1) : ::unsetenv(name.c_str()); }
};

// Changes the working directory for the life of the object.
struct ScopedCwd {
  // Member initializers run before the constructor body, so this opens the old directory before
  // chdir leaves it. Close-on-exec keeps the descriptor out of the children whose descriptors are
  // listed further down.
  int saved = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  explicit ScopedCwd(const std::string& dir) { EXPECT_EQ(::chdir(dir.c_str()), 0) << dir; }
  ~ScopedCwd() {
    EXPECT_EQ(::fchdir(saved), 0);
    ::close(saved);
  }
};

TEST(FindProgram, SearchesPathEntriesInOrder) {
  ScratchDir t("process");
  // The directories hold different candidates named sshfs: none, a directory, a file without
  // execute permission, a working link and a dangling one. Both exec and later hold a runnable
  // file, so the result shows which entry won.
  for (const char* dir : {"empty", "isdir/sshfs", "link", "dangling"}) t.mkdir(dir);
  t.write("plain/sshfs", "#!/bin/sh\n", 0644);
  t.write("exec/sshfs", "#!/bin/sh\n", 0755);
  t.write("later/sshfs", "#!/bin/sh\n", 0755);
  // A relative target counts from the link's own directory, so this is link/../exec/sshfs.
  ASSERT_EQ(::symlink("../exec/sshfs", t.path("link/sshfs").c_str()), 0);
  ASSERT_EQ(::symlink("../nothing", t.path("dangling/sshfs").c_str()), 0);

  const std::string not_found = "exec: \"sshfs\": executable file not found in $PATH";
  const std::string relative = "exec: \"sshfs\": cannot run executable found relative to current directory";
  struct Row {
    std::optional<std::string> path;  // nullopt: PATH unset
    // An empty string gives the scratch directory itself, where "exec" is a valid relative PATH
    // entry.
    std::string cwd;                  // relative to t
    std::string found;                // relative to t; "" when an error is expected
    std::string error;
  };
  const std::string T = t.path();
  const Row rows[] = {
      {std::nullopt, "exec", "", not_found},
      {"", "exec", "", not_found},
      {T + "/empty", "exec", "", not_found},
      {T + "/isdir:" + T + "/plain:" + T + "/dangling", "empty", "", not_found},
      {T + "/isdir:" + T + "/plain:" + T + "/exec:" + T + "/later", "empty", "exec/sshfs", ""},
      {T + "/exec/", "empty", "exec/sshfs", ""},
      {T + "//exec/./", "empty", "exec/sshfs", ""},
      {T + "/empty/../later", "empty", "later/sshfs", ""},
      {T + "/dangling:" + T + "/link", "empty", "link/sshfs", ""},
      // An empty entry is the working directory; what it finds is refused,
      // and later entries are not tried.
      {":" + T + "/later", "exec", "", relative},
      {T + "/empty::" + T + "/later", "exec", "", relative},
      {T + "/later:", "exec", "later/sshfs", ""},
      {".", "exec", "", relative},
      {"exec:" + T + "/later", "", "", relative},
      {"../exec", "empty", "", relative},
      // Nothing in the working directory: the empty entry finds nothing.
      {":" + T + "/later", "empty", "later/sshfs", ""},
      {":", "plain", "", not_found},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("PATH=" + row.path.value_or("(unset)") + " cwd=" + row.cwd);
    ScopedCwd cwd(t.path(row.cwd));
    // An unset PATH is passed as a null pointer, distinct from the empty string of the second row.
    const Result<std::string> got = find_program("sshfs", row.path ? row.path->c_str() : nullptr);
    // The value must be empty on error. On success it is the cleaned path, "//exec/./" becoming
    // "/exec/", but with links kept: the link row expects link/sshfs, not its target.
    EXPECT_EQ(got.value, row.found.empty() ? "" : t.path(row.found));
    EXPECT_EQ(got.err ? got.err->text : "", row.error);
  }
}

TEST(DedupEnvironment, KeepsTheLastEntryOfANameAtItsPlace) {
  using Env = std::vector<std::string>;
  // The name ends at the first "=", so "A=x=y" is an entry of A while "AB=1" is not, and an entry
  // without "=" is all name. In the third row the last B is at index 3 and the last A at index 4,
  // hence B=2 before A=3.
  const std::pair<Env, Env> rows[] = {
      {{}, {}},
      {{"A=1", "HOME=/h", "A=2", "PATH=/p"}, {"HOME=/h", "A=2", "PATH=/p"}},
      {{"A=1", "B=1", "A=2", "B=2", "A=3"}, {"B=2", "A=3"}},
      {{"A=1", "A="}, {"A="}},
      {{"A=x=y", "AB=1", "A=z"}, {"AB=1", "A=z"}},
      {{"NOVALUE", "NOVALUE=1", "OTHER"}, {"NOVALUE=1", "OTHER"}},
      {{"=a", "=b"}, {"=b"}},
  };
  for (const auto& [env, expected] : rows) {
    // The function takes mutable char pointers, so they point into this copy, which must live
    // until the comparison is done.
    Env copy = env;
    std::vector<char*> entries;
    for (std::string& entry : copy) entries.push_back(entry.data());
    entries.push_back(nullptr);
    const std::vector<char*> kept = dedup_environment(entries.data());
    // This has to stop the test, since back() on an empty vector is undefined.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), nullptr);
    // The closing null pointer is left out because a std::string cannot be built from it.
    EXPECT_EQ(Env(kept.begin(), kept.end() - 1), expected);
  }
}

// A directory of scripts put on PATH, with the working directory inside it.
class RunProgram : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: the working directory and PATH are restored before the
  // directory they refer to is removed.
  ScratchDir t{"process"};
  std::optional<ScopedEnv> path;
  std::optional<ScopedCwd> cwd;

  void SetUp() override {
    // PATH holds nothing but the scratch directory, so script bodies must keep to what the shell
    // has built in.
    path.emplace("PATH", t.path().c_str());
    cwd.emplace(t.path());
  }
  void script(const std::string& name, const std::string& body) { t.write(name, "#!/bin/sh\n" + body, 0755); }
  std::string run(const std::string& name, std::initializer_list<ProgramArg> args = {}) {
    MaybeError err = run_program(name, args);
    return err ? err->text : "ok";
  }
};

TEST_F(RunProgram, ErrorTexts) {
  script("ok", "exit 0\n");
  script("fails", "exit 3\n");
  script("big", "exit 255\n");
  script("killed", "kill -KILL $$\n");
  script("terminated", "kill -TERM $$\n");
  // The length 19 counts the literal's closing zero byte. Without "#!" or a known binary header
  // exec fails, and the expected error shows that no shell is tried as a fallback.
  t.write("garbage", std::string("\x01\x02\x03 not a program\n", 19), 0755);
  t.write("interpreter", "#!/bin/sh\n", 0644);
  // The script itself is executable but its interpreter has mode 0644; the expected error still
  // names the script.
  t.write("bad_interpreter", "#!" + t.path() + "/interpreter\n", 0755);
  t.write("no_interpreter", "#!" + t.path() + "/missing\n", 0755);

  EXPECT_EQ(run("ok"), "ok");
  EXPECT_EQ(run("fails"), "exit status 3");
  EXPECT_EQ(run("big"), "exit status 255");
  EXPECT_EQ(run("killed"), "signal: killed");
  EXPECT_EQ(run("terminated"), "signal: terminated");
  EXPECT_EQ(run("garbage"), "fork/exec " + t.path() + "/garbage: exec format error");
  EXPECT_EQ(run("bad_interpreter"), "fork/exec " + t.path() + "/bad_interpreter: permission denied");
  EXPECT_EQ(run("no_interpreter"), "fork/exec " + t.path() + "/no_interpreter: no such file or directory");
  // This fails in the PATH search, hence "exec:" and not the "fork/exec" of the missing
  // interpreter, where the script was found.
  EXPECT_EQ(run("missing"), "exec: \"missing\": executable file not found in $PATH");
}

TEST_F(RunProgram, SignalWithAndWithoutCoreDump) {
  script("quits", "kill -QUIT $$\n");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
  // Only the soft limit drops to 0. Lowering the hard limit too would keep an unprivileged process
  // from raising it again below.
  struct rlimit none = {0, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &none), 0);
  EXPECT_EQ(run("quits"), "signal: quit");

  // A core can only land in our temporary working directory when the
  // pattern is a plain relative file name.
  const std::string pattern = read_file("/proc/sys/kernel/core_pattern");
  // An empty pattern also stands for a file that could not be read. A leading "|" pipes the core
  // to a program.
  if (pattern.empty() || pattern[0] == '/' || pattern[0] == '|') {
    ::setrlimit(RLIMIT_CORE, &saved);
    GTEST_SKIP() << "core_pattern " << pattern << " would write a core outside a temporary directory";
  }
  if (saved.rlim_max == 0) {
    ::setrlimit(RLIMIT_CORE, &saved);
    GTEST_SKIP() << "the hard limit of the core size is 0";
  }
  // An unlimited hard limit is replaced by 64 << 20, or 67108864 bytes; otherwise the soft limit
  // goes up to the hard one.
  struct rlimit some = {saved.rlim_max == RLIM_INFINITY ? rlim_t{64} << 20 : saved.rlim_max, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &some), 0);
  // The child inherits the raised limit. The text is kept so that the old limit is back before the
  // check.
  std::string text = run("quits");
  ::setrlimit(RLIMIT_CORE, &saved);
  EXPECT_EQ(text, "signal: quit (core dumped)");
}

TEST_F(RunProgram, ArgumentsArriveUnchanged) {
  // Brackets make empty arguments and embedded newlines visible. $0 is the script's path, so the
  // record lands beside it.
  script("args", "for a; do printf '[%s]\\n' \"$a\"; done > \"$0.record\"\n");
  EXPECT_EQ(run("args", {"-p", "", "a b", "~/x", "two\nlines", "*"}), "ok");
  EXPECT_EQ(read_file(t.path("args.record")), "[-p]\n[]\n[a b]\n[~/x]\n[two\nlines]\n[*]\n");
}

using test_support::fd_target;

// Descriptors above 2 that this test process itself was given open across
// exec: they pass through to the child, which is not the runner's doing.
std::string inherited_fds() {
  std::string out;
  // Same line format and ascending order as the recorder's output, so this can be appended to the
  // expected lines for 0 to 2.
  for (int fd : test_support::fds_open_across_exec()) out += std::to_string(fd) + " " + fd_target(fd) + "\n";
  return out;
}

// Started with HOSTMOUNT_FD_RECORD set, this test binary plays the child: it
// writes its open descriptors, "N target" per line, to that file and ends
// before main.
[[maybe_unused]] const bool fd_recorder = [] {
  // This runs during static initialization. In a normal test run the variable is unset and startup
  // continues.
  const char* record = ::getenv("HOSTMOUNT_FD_RECORD");
  if (record == nullptr) return false;
  std::vector<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir)) {
    // The listing's own directory descriptor is skipped, as it was opened here and not handed
    // down.
    if (entry->d_name[0] != '.' && ::atoi(entry->d_name) != ::dirfd(dir)) fds.push_back(::atoi(entry->d_name));
  }
  ::closedir(dir);
  // Directory order is not guaranteed; sorting numbers and not text puts 9 before 10.
  std::sort(fds.begin(), fds.end());
  std::string out;
  for (int fd : fds) out += std::to_string(fd) + " " + fd_target(fd) + "\n";
  // Opened only after the list is complete, so the record file does not appear in it.
  int fd = ::open(record, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  [[maybe_unused]] ssize_t written = ::write(fd, out.data(), out.size());
  ::_exit(0);
}();

class Descriptors : public RunProgram {
 protected:
  // Puts a link named fds to this very binary on PATH and runs it as the recorder. A repeated call
  // in one test finds the link already there and uses it again, while the recorder truncates its
  // file each time.
  std::string child_fds() {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(n, 0);
    // readlink adds no terminating zero, which is why one byte was held back; on failure the
    // string becomes empty.
    self[n > 0 ? n : 0] = '\0';
    ::symlink(self, t.path("fds").c_str());
    ScopedEnv record("HOSTMOUNT_FD_RECORD", t.path("fds.record").c_str());
    EXPECT_EQ(run("fds"), "ok");
    return read_file(t.path("fds.record"));
  }
  // Runs with descriptor fd closed in this process, then restores it.
  std::string child_fds_with_closed(int fd) {
    // The copy goes to 10 or above, leaving the low numbers free, and is close-on-exec so that the
    // child does not show it.
    int saved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    std::string fds = child_fds();
    ::dup2(saved, fd);
    ::close(saved);
    return fds;
  }
};

TEST_F(Descriptors, OnlyNullInputAndOurOutputs) {
  // The same probe after the run must give the same number; a low descriptor left open by the run
  // would push it up.
  const int before = ::fcntl(0, F_DUPFD, 0);  // the lowest free descriptor
  ::close(before);
  EXPECT_EQ(child_fds(), "0 /dev/null\n1 " + fd_target(1) + "\n2 " + fd_target(2) + "\n" + inherited_fds());
  const int after = ::fcntl(0, F_DUPFD, 0);
  ::close(after);
  EXPECT_EQ(after, before) << "the null device stays open in the parent";
}

TEST_F(Descriptors, NullDeviceLandingOnAStandardDescriptor) {
  // Read while both are open; once closed, their target would read "?".
  const std::string out = fd_target(1), err = fd_target(2);
  EXPECT_EQ(child_fds_with_closed(0), "0 /dev/null\n1 " + out + "\n2 " + err + "\n" + inherited_fds());
  // open takes the lowest free number, here 1. The null device must end up at 0 alone, and the
  // child's 1 stays closed, so no line for it is expected.
  EXPECT_EQ(child_fds_with_closed(1), "0 /dev/null\n2 " + err + "\n" + inherited_fds());
  EXPECT_EQ(child_fds_with_closed(2), "0 /dev/null\n1 " + out + "\n" + inherited_fds());
}

TEST_F(Descriptors, StandardOutputsMarkedCloseOnExecStillReachTheChild) {
  const std::string out = fd_target(1), err = fd_target(2);
  ::fcntl(1, F_SETFD, FD_CLOEXEC);
  ::fcntl(2, F_SETFD, FD_CLOEXEC);
  // Duplicating a descriptor onto its own number leaves close-on-exec set, so that alone would not
  // carry 1 and 2 through exec.
  std::string fds = child_fds();
  ::fcntl(1, F_SETFD, 0);
  ::fcntl(2, F_SETFD, 0);
  EXPECT_EQ(fds, "0 /dev/null\n1 " + out + "\n2 " + err + "\n" + inherited_fds());
}

}  // namespace
