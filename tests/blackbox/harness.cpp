/*
 * Runs the hostmount binary in a throwaway environment and gathers what it wrote and how it ended.
 * run_case fills a scratch directory with program copies and fixtures, then forks a supervisor
 * that enters a private mount namespace, binds the fixtures, runs the setup script and forks again
 * to exec the tool. The tool's output goes straight to the test process, while the supervisor's
 * verdict comes back as text on a third, control pipe; collect drains all three. The strings of a
 * case and its expectations pass through the same placeholder expansion, so both name the same
 * paths.
 */
#include "blackbox/harness.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "support/descriptors.h"
#include "support/namespaces.h"
#include "support/scratch_dir.h"

#if !defined(HOSTMOUNT_BINARY) || !defined(FAKE_COMMAND)
#error "HOSTMOUNT_BINARY and FAKE_COMMAND must name the binary under test and the fake program"
#endif

namespace blackbox {
namespace {

using test_support::read_file;
using test_support::write_file;

// Setup and the tool share this budget. Teardown may run 10 seconds past it and collect waits 30,
// so a supervisor that kills a hung tool still gets to report before it is killed itself.
constexpr auto kCaseTimeout = std::chrono::seconds(60);

// Where the copies of the binary and of the fake program go, below @TMP@.
constexpr const char* kToolCopy = "/.tools/hostmount";
constexpr const char* kFakeCopy = "/.tools/fake_command";

// Text put in for one placeholder is scanned for the later ones, because the replacements run one
// after another on the same string.
std::string expand_placeholders(std::string s, const std::string& tmp, const std::string& home) {
  s = replace_all(std::move(s), "@BIN@", tmp + "/bin");
  s = replace_all(std::move(s), "@TOOL@", tmp + kToolCopy);
  s = replace_all(std::move(s), "@FAKE@", tmp + kFakeCopy);
  s = replace_all(std::move(s), "@TMP@", tmp);
  return replace_all(std::move(s), "@HOME@", home);
}

// run_case learns home only after it has settled the passwd text; until then home is empty and
// @HOME@ expands to nothing.
struct Places {
  std::string tmp, home;
  std::string expand(std::string s) const { return expand_placeholders(std::move(s), tmp, home); }
};

// False for a missing source or one that is not a regular file. The copy gets mode 0755 whatever
// the source had, so that another uid can run it too.
bool copy_executable(const std::string& from, const std::string& to) {
  struct stat st;
  return ::stat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode) && write_file(to, read_file(from), 0755);
}

// nftw passes no context to its callback, hence the two globals.
uid_t chown_uid;
gid_t chown_gid;
// lchown changes a symbolic link itself, never its target. A plain user may not give files away,
// so a failure is dropped, and returning 0 keeps nftw walking.
int chown_entry(const char* path, const struct stat*, int, struct FTW*) {
  [[maybe_unused]] int r = ::lchown(path, chown_uid, chown_gid);
  return 0;
}

// The home field of uid's entry in a passwd text; nullopt without an entry.
std::optional<std::string> passwd_home(const std::string& passwd, uid_t uid) {
  // The first entry whose uid field equals the decimal text of uid wins. An entry with an empty
  // home yields "", which callers can tell from no entry at all.
  std::istringstream lines(passwd);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
    // getline yields no field after a trailing colon. "u:x:7:7::" splits into five fields, and
    // this adds the sixth, the empty home, so that the entry still counts.
    if (!line.empty() && line.back() == ':') fields.emplace_back();
    if (fields.size() >= 6 && fields[2] == std::to_string(uid)) return fields[5];
  }
  return std::nullopt;
}

// The pointers lead into the strings of v, so v must stay alive and unchanged until execve. The
// closing null is the terminator execve requires.
std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Waits for pid, killing it once the deadline has passed. Returns the raw
// wait status.
int wait_with_deadline(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  // Once killed, the loop goes on until the child is reaped, so the caller gets the status of a
  // SIGKILL death. Only pid itself is signalled, not its descendants.
  bool killed = false;
  for (;;) {
    int status = 0;
    // WNOHANG keeps the call from blocking, so that the clock is looked at between polls, about
    // every 2 ms.
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return -1;
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    struct timespec pause = {0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

// Runs a shell script inside the namespace, its output appended to log.
int run_script(const std::string& script, const Places& places, const std::string& log,
               std::chrono::steady_clock::time_point deadline) {
  // Returns the raw wait status, or -1 where fork or waiting fails; callers treat anything but 0
  // as a failed script.
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Appending puts teardown's output after setup's in the same log.
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    if (::chdir(places.tmp.c_str()) != 0) _exit(126);
    // The script sees nothing of the test's environment. @BIN@ is not on this PATH, so the fakes
    // do not shadow the commands a script uses.
    std::vector<std::string> env = {"T=" + places.tmp, "HOME_DIR=" + places.home,
                                    "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"};
    // With -e the shell stops at the first command that fails, and its status becomes the
    // script's.
    std::vector<std::string> argv = {"sh", "-ec", script};
    auto cargv = c_strings(argv);
    auto cenv = c_strings(env);
    ::execve("/bin/sh", cargv.data(), cenv.data());
    _exit(127);
  }
  return wait_with_deadline(pid, deadline);
}

// Puts a descriptor that fails every write in place of standard output.
void replace_stdout(Case::Stdout kind) {
  ::close(1);
  if (kind == Case::Stdout::dev_full) {
    const int fd = ::open("/dev/full", O_WRONLY);
    // open returns the lowest free descriptor, usually the 1 just closed. Only another number has
    // to be moved.
    if (fd > 1) {
      ::dup2(fd, 1);
      ::close(fd);
    }
  } else if (kind == Case::Stdout::broken_pipe) {
    // With the read end closed, every write raises SIGPIPE or fails with EPIPE. An ignored signal
    // stays ignored across exec, so the default action is restored explicitly below.
    int ends[2];
    if (::pipe(ends) == 0) {
      ::close(ends[0]);
      if (ends[1] != 1) {
        ::dup2(ends[1], 1);
        ::close(ends[1]);
      }
    }
    ::signal(SIGPIPE, SIG_DFL);
  }
}

// Makes standard output a non-blocking pipe that holds one page.
void make_stdout_slow() {
  ::fcntl(1, F_SETPIPE_SZ, 4096);
  ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
}

// Gives the process exactly the ignored and blocked signals of s.
void set_signals(const Case::Signals& s) {
  // Ignored signals and the signal mask survive execve, so what is set here reaches the tool. The
  // loop also meets SIGKILL and SIGSTOP, which the kernel refuses to change; those errors are
  // ignored.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (std::find(s.ignored.begin(), s.ignored.end(), sig) != s.ignored.end()) {
      ::signal(sig, SIG_IGN);
    } else {
      // glibc's sigaction refuses its own two signals; the kernel takes an
      // all-zero action (SIG_DFL) for every signal.
      const unsigned long zero_action[8] = {};
      ::syscall(SYS_rt_sigaction, sig, zero_action, nullptr, NSIG / 8);
    }
  }
  // SIG_SETMASK replaces the whole mask, so a signal the test process had blocked is unblocked
  // unless the case lists it.
  sigset_t blocked;
  ::sigemptyset(&blocked);
  for (int sig : s.blocked) ::sigaddset(&blocked, sig);
  ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

void write_text(int fd, const std::string& message) {
  [[maybe_unused]] ssize_t r = ::write(fd, message.data(), message.size());
}

// The end of the child that cannot start the tool: status 125.
[[noreturn]] void die(const std::string& what) {
  // Descriptor 2 is already the captured stream, so the message appears in the case's standard
  // error. The supervisor reports 125 like any other exit status, and the case fails on its
  // expectations.
  write_text(2, "harness: " + what + "\n");
  _exit(125);
}

// In the forked child of the supervisor: the tool with the case's streams,
// limits, directory, user, arguments and environment. Never returns.
[[noreturn]] void exec_tool(const Case& c, const Places& places, int out_fd, int err_fd) {
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  int null_fd = ::open("/dev/null", O_RDONLY);
  ::dup2(null_fd, 0);
  ::close(null_fd);
  // slow_pipe alters the captured pipe already on descriptor 1; the other kinds drop that pipe, so
  // nothing is captured.
  if (c.stdout_as == Case::Stdout::slow_pipe)
    make_stdout_slow();
  else if (c.stdout_as != Case::Stdout::captured)
    replace_stdout(c.stdout_as);
  // This comes after replace_stdout so that the case's own signal lists override the default
  // action broken_pipe gives SIGPIPE.
  if (c.signals) set_signals(*c.signals);
  // A stack limit of 16384 becomes 16384 + 8192 = 24576. Zero is passed on as zero, otherwise the
  // shift alone would impose an 8 KiB limit on cases that ask for none.
  for (const auto& [resource, bytes] : {std::pair{RLIMIT_AS, c.address_space_limit},
                                        {RLIMIT_STACK, c.stack_limit ? c.stack_limit + kRandomStackShift : 0}}) {
    const struct rlimit limit = {bytes, bytes};
    if (bytes != 0 && ::setrlimit(resource, &limit) != 0) die("setrlimit failed");
  }
  ::umask(c.umask);
  // The directory is entered before privileges are dropped, so it may be one the case's uid could
  // not reach.
  const std::string cwd = places.expand(c.cwd);
  if (::chdir(cwd.c_str()) != 0) die("chdir " + cwd + " failed");
  if (c.uid != 0 || c.gid != 0) {
    const std::string err = test_support::become_user(c.uid, c.gid);
    if (!err.empty()) die(err);
  }
  std::vector<std::string> argv, env;
  for (const std::string& a : c.argv) argv.push_back(places.expand(a));
  // An env that is set but empty gives the tool an empty environment; only an unset one gets the
  // two defaults.
  if (c.env) {
    for (const std::string& e : *c.env) env.push_back(places.expand(e));
  } else {
    env = {"HOME=" + places.home, "PATH=" + places.tmp + "/bin"};
  }
  // argv[0] is whatever the case says; the program executed is the copy in tmp regardless.
  auto cargv = c_strings(argv);
  auto cenv = c_strings(env);
  ::execve((places.tmp + kToolCopy).c_str(), cargv.data(), cenv.data());
  die("execve failed");
}

// The process that owns the case's namespace. Never returns.
[[noreturn]] void supervise(const Case& c, const Places& places, const std::optional<std::string>& passwd,
                            bool bind_home, int out_fd, int err_fd, int control_fd) {
  // Taken once, so time spent in setup is time the tool no longer has.
  const auto deadline = std::chrono::steady_clock::now() + kCaseTimeout;
  const auto fail = [&](const std::string& what, int err) {
    write_text(control_fd, what + (err ? std::string(": ") + ::strerror(err) : "") + "\n");
    _exit(1);
  };
  // The namespace must come first, or the bind mounts below would change the machine's own view.
  // BLACKBOX_RUN turns the "skip: " prefix into a skipped test instead of a failure.
  const std::string no_namespace = test_support::enter_private_mounts();
  if (!no_namespace.empty()) fail("skip: " + no_namespace, 0);
  if (::mount((places.tmp + "/etc_ssh").c_str(), "/etc/ssh", nullptr, MS_BIND, nullptr) != 0)
    fail("bind over /etc/ssh", errno);
  // bind_home is false when the home is unknown or already lies in the scratch directory.
  if (bind_home && ::mount((places.tmp + "/home").c_str(), places.home.c_str(), nullptr, MS_BIND, nullptr) != 0)
    fail("bind over " + places.home, errno);
  if (passwd) {
    const std::string fixture = places.tmp + "/passwd";
    if (!write_file(fixture, *passwd, 0644)) fail("writing the passwd fixture", errno);
    if (::mount(fixture.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) fail("bind over /etc/passwd", errno);
  }
  const std::string log = places.tmp + "/setup.log";
  if (!c.setup.empty()) {
    int status = run_script(places.expand(c.setup), places, log, deadline);
    if (status != 0)
      fail("setup failed with wait status " + std::to_string(status) + "; its output:\n" + read_file(log), 0);
  }

  // The supervisor closes its copies of the output streams after the fork, so that they end when
  // the tool and its children are gone. The control pipe is close-on-exec, so the tool cannot hold
  // it open.
  pid_t pid = ::fork();
  if (pid < 0) fail("fork", errno);
  if (pid == 0) exec_tool(c, places, out_fd, err_fd);
  ::close(out_fd);
  ::close(err_fd);
  int status = wait_with_deadline(pid, deadline);
  // Teardown runs even after the tool was killed, and its result is ignored; what it prints still
  // reaches the setup log.
  if (!c.teardown.empty()) run_script(places.expand(c.teardown), places, log, deadline + std::chrono::seconds(10));
  // The status is sent undecoded: an exit with 1 travels as "status 256". It goes out after
  // teardown, so the log is complete by the time the test process reads it.
  write_text(control_fd, "status " + std::to_string(status) + "\n");
  _exit(0);
}

// Reads everything from the supervisor's streams until it has reported.
// With slow, standard output is read a page at a time, a millisecond apart.
void collect(pid_t supervisor, int out_fd, int err_fd, int control_fd, bool slow, Result& result,
             std::string& control) {
  const auto deadline = std::chrono::steady_clock::now() + kCaseTimeout + std::chrono::seconds(30);
  // On the packet socket used for expect_line_writes, one read returns one write, and whatever
  // does not fit the buffer is lost, hence the generous size. On a pipe, adjacent writes may
  // arrive as one chunk.
  std::vector<char> buffer(1 << 20);
  struct pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {control_fd, POLLIN, 0}};
  bool control_open = true;
  while (control_open || fds[0].fd >= 0 || fds[1].fd >= 0) {
    // Once the supervisor is done, only what is already buffered is read: a
    // daemon left behind by a child may hold the streams open.
    int timeout = control_open ? 100 : 0;
    int n = ::poll(fds, 3, timeout);
    if (n < 0 && errno != EINTR) break;
    // Nothing ready: with the control pipe closed the buffers are empty and the work is done,
    // otherwise this is the moment to check the deadline.
    if (n <= 0) {
      if (!control_open) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(supervisor, SIGKILL);
        result.failure = "the case did not finish in time";
        break;
      }
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      // A pipe whose writers are gone may report POLLHUP without POLLIN. It has to be read all the
      // same to find the end, or poll would return at once forever.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (slow && i == 0) {
        struct timespec pause = {0, 1'000'000};
        ::nanosleep(&pause, nullptr);
      }
      ssize_t got = ::read(fds[i].fd, buffer.data(), slow && i == 0 ? 4096 : buffer.size());
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        // The end of the control pipe means the supervisor is gone; from here on poll no longer
        // waits.
        if (i == 2) control_open = false;
        // poll skips negative descriptors, so the slot stays in the array without effect.
        fds[i].fd = -1;
        continue;
      }
      std::string chunk(buffer.data(), static_cast<size_t>(got));
      if (i == 0) {
        result.out += chunk;
        result.out_writes.push_back(chunk);
      } else if (i == 1) {
        result.err += chunk;
      } else {
        control += chunk;
      }
    }
  }
}

}  // namespace

// A variable that is set but empty counts as unset.
std::string binary_path() {
  const char* other = ::getenv("HOSTMOUNT_TEST_BINARY");
  return other != nullptr && *other != '\0' ? other : HOSTMOUNT_BINARY;
}

std::string root_home() {
  struct passwd* pw = ::getpwuid(0);
  return pw && pw->pw_dir ? pw->pw_dir : "/root";
}

const std::string& unavailable_reason() {
  // The static runs the probe once per process, and later calls return the same string.
  static const std::string reason = []() -> std::string {
    if (::access(binary_path().c_str(), X_OK) != 0) return "the binary " + binary_path() + " is missing";
    struct stat st;
    if (::stat("/etc/ssh", &st) != 0 || !S_ISDIR(st.st_mode)) return "no /etc/ssh directory to bind fixtures over";
    if (::stat(root_home().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return "root's home " + root_home() + " is not a directory to bind fixtures over";
    // The child reports why it could not enter a namespace, if it could not.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::string("pipe: ") + ::strerror(errno);
    // Entering a namespace cannot simply be undone, so a child tries it and the test process stays
    // where it is.
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(report[0]);
      const std::string err = test_support::enter_private_mounts();
      write_text(report[1], err);
      _exit(err.empty() ? 0 : 1);
    }
    ::close(report[1]);
    // The loop ends at end of file, which comes only because the parent closed its own write end
    // first.
    std::string why;
    char buf[512];
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) why.append(buf, static_cast<size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return "private mount namespaces are not available here: " + (why.empty() ? "the probe failed" : why);
    return "";
  }();
  return reason;
}

const std::string& fuse_unavailable_reason() {
  static const std::string reason = []() -> std::string {
    struct stat st;
    if (::stat("/dev/fuse", &st) != 0 || !S_ISCHR(st.st_mode)) return "no /dev/fuse on this machine";
    // The device is really opened, since the mode bits alone do not decide whether access is
    // granted.
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      // 07777 strips the file type, so a device open to everyone prints as "0666".
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      return "uid " + std::to_string(::geteuid()) + " cannot open /dev/fuse (mode " + mode + "): " + ::strerror(errno);
    }
    ::close(fd);
    return "";
  }();
  return reason;
}

namespace {

// The user database the case runs with: its own, or for another uid the
// machine's with that uid's lines replaced by one whose home is in tmp;
// none (the machine's own) otherwise.
std::optional<std::string> case_passwd(const Case& c, const std::string& tmp) {
  // The home is read from this very text, so @HOME@ has no value yet and expands to nothing.
  if (c.passwd) return Places{tmp, ""}.expand(*c.passwd);
  if (c.uid == 0) return std::nullopt;
  std::string real = read_file("/etc/passwd"), kept;
  std::istringstream lines(real);
  // passwd_home is given one line at a time and serves as a test for the uid, so every entry of
  // that uid is dropped, duplicates included.
  for (std::string line; std::getline(lines, line);)
    if (passwd_home(line, c.uid) == std::nullopt) kept += line + "\n";
  return kept + "hmtest:x:" + std::to_string(c.uid) + ":" + std::to_string(c.gid) + ":hostmount test:" + tmp +
         "/home:/bin/sh\n";
}

// The case's files under the fixture home and /etc/ssh, the home given to
// the case's uid.
void write_fixtures(const Case& c, const Places& places) {
  // Files go into tmp/home, which the supervisor later binds over a home outside tmp. They are
  // written before it is forked, so they are in place when setup starts.
  for (const auto& [path, content] : c.home_files)
    write_file(places.tmp + "/home/" + places.expand(path), places.expand(content));
  for (const auto& [path, content] : c.etc_ssh_files)
    write_file(places.tmp + "/etc_ssh/" + places.expand(path), places.expand(content));
  if (c.uid != 0) {
    chown_uid = c.uid;
    chown_gid = c.gid;
    ::nftw((places.tmp + "/home").c_str(), chown_entry, 16, FTW_PHYS);
  }
}

// The binary's status from the supervisor's report, or why there is none.
void read_control(const std::string& control_text, Result& result) {
  if (control_text.rfind("status ", 0) == 0) {
    // A raw 256 gives status 1 and a raw 9, death by SIGKILL, gives 128 + 9 = 137. A negative
    // number is wait_with_deadline's own failure.
    int raw = std::stoi(control_text.substr(7));
    if (raw < 0)
      result.failure = "waiting for the binary failed";
    else
      result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  } else {
    // Any other text is the message of supervise's fail, kept whole so that its "skip: " prefix
    // can still be recognized.
    result.failure = control_text.empty() ? "the supervisor ended without a report" : control_text;
  }
}

}  // namespace

Result run_case(const Case& c) {
  Result result;
  test_support::ScratchDir scratch("case");
  scratch.keep = ::getenv("HOSTMOUNT_KEEP_TMP") != nullptr;
  Places places{scratch.path(), ""};
  for (const char* dir : {"home", "etc_ssh", "bin"}) scratch.mkdir(dir);
  const std::string binary = c.binary.empty() ? binary_path() : c.binary;
  for (const auto& [from, to] : {std::pair{binary, kToolCopy}, std::pair{std::string(FAKE_COMMAND), kFakeCopy}}) {
    if (!copy_executable(from, places.tmp + to)) {
      result.failure = "copying " + from + " to " + places.tmp + to + " failed";
      return result;
    }
  }

  const std::optional<std::string> passwd = case_passwd(c, places.tmp);
  // Without a passwd fixture the case runs as uid 0 and uses the machine's home for root. A
  // fixture that lacks the uid leaves the home empty.
  places.home = passwd ? passwd_home(*passwd, c.uid).value_or("") : root_home();
  const bool inside_tmp = places.home.rfind(places.tmp, 0) == 0;
  const bool bind_home = !places.home.empty() && !inside_tmp;
  // A passwd fixture may name another directory below tmp as home; it is created here because
  // nothing is mounted there.
  if (inside_tmp && places.home != places.tmp + "/home") ::mkdir(places.home.c_str(), 0755);
  write_fixtures(c, places);

  int out[2], err[2], control[2];
  // A pipe would run separate writes together. SOCK_SEQPACKET keeps their boundaries, so each
  // element of out_writes is one write.
  int out_ok =
      c.expect_line_writes ? ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, out) : ::pipe2(out, O_CLOEXEC);
  // Close-on-exec keeps these descriptors out of the tool. The dup2 calls in exec_tool clear the
  // flag on 1 and 2, the only copies it should have.
  if (out_ok != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(control, O_CLOEXEC) != 0) {
    result.failure = std::string("pipe: ") + ::strerror(errno);
    return result;
  }
  pid_t supervisor = ::fork();
  if (supervisor == 0) {
    ::close(out[0]);
    ::close(err[0]);
    ::close(control[0]);
    supervise(c, places, passwd, bind_home, out[1], err[1], control[1]);
  }
  ::close(out[1]);
  ::close(err[1]);
  ::close(control[1]);
  // The parent's write ends are closed by now; if they stayed open, collect would never see a
  // stream end.
  std::string control_text;
  collect(supervisor, out[0], err[0], control[0], c.stdout_as == Case::Stdout::slow_pipe, result, control_text);
  ::close(out[0]);
  ::close(err[0]);
  ::close(control[0]);
  int supervisor_status = 0;
  ::waitpid(supervisor, &supervisor_status, 0);

  // The log must be read before scratch goes out of scope, which removes the directory unless keep
  // is set.
  result.setup_log = read_file(places.tmp + "/setup.log");
  // A timeout noted by collect takes precedence over whatever the control pipe held.
  if (result.failure.empty()) read_control(control_text, result);
  if (scratch.keep) result.setup_log += "(kept " + places.tmp + ")\n";
  result.tmp = places.tmp;
  result.home = places.home;
  return result;
}

void expect_outputs(const Case& c, const Result& r) {
  // The placeholders of the expectations mean what they meant for the run.
  EXPECT_EQ(r.out, expand(r, c.expect_stdout)) << "setup log:\n" << r.setup_log;
  // EXPECT rather than ASSERT, so that one run shows every mismatch at once.
  EXPECT_EQ(r.err, expand(r, c.expect_stderr));
  EXPECT_EQ(r.status, c.expect_status);
  if (c.expect_line_writes) {
    // The first newline must be the last character: "a\n" passes, "a\nb\n" and "a" do not. The
    // empty check is needed because size() - 1 wraps to npos, which is also what find returns
    // there.
    for (const std::string& w : r.out_writes)
      EXPECT_TRUE(!w.empty() && w.find('\n') == w.size() - 1)
          << "a write to standard output that is not one line: " << w;
  }
}

void expect_case(const Case& c) {
  // The macro may return from this function on a skip or a harness failure; the caller's own
  // statements after expect_case still run.
  BLACKBOX_RUN(r, c);
  expect_outputs(c, r);
}

// from must not be empty, since an empty string matches at every position and the loop would not
// end. Moving past the inserted text keeps a replacement that contains from from being replaced
// again.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
  return s;
}

std::string expand(const Result& r, std::string s) { return expand_placeholders(std::move(s), r.tmp, r.home); }

std::string normalize_streams(const std::string& s) {
  // Replaces the name wherever it stands: "fd 3 pipe:[123]" becomes "fd 3 stream".
  return std::regex_replace(s, std::regex(R"((pipe|socket):\[[0-9]+\])"), "stream");
}

std::vector<std::string> inherited_fd_lines() {
  std::vector<std::string> lines;
  for (int fd : test_support::fds_open_across_exec())
    lines.push_back(normalize_streams("fd " + std::to_string(fd) + " " + test_support::fd_target(fd)));
  return lines;
}

std::string install_fake(const std::string& dir, const std::string& name, const std::string& control) {
  const std::string path = dir + "/" + name;
  // @FAKE@ stays in the text until the case runs. Single quotes protect the arguments from the
  // shell, so none of them may contain one; '%s' writes control verbatim, percent signs and
  // backslashes included.
  return "mkdir -p '" + dir + "'\ncp @FAKE@ '" + path + "'\nprintf '%s' '" + control + "' > '" + path + ".control'\n";
}

Case web_case(std::string name, std::vector<std::string> argv) {
  Case c;
  c.name = std::move(name);
  c.argv = std::move(argv);
  c.home_files[".ssh/config"] = kWebConfig;
  c.teardown = kPrintRecords;
  return c;
}

Case faked_web_case(std::string name, std::vector<std::string> argv) {
  Case c = web_case(std::move(name), std::move(argv));
  // A case that needs more setup should append to this string; assigning to it loses both fakes.
  c.setup = install_fake("@BIN@", "sshfs") + install_fake("@BIN@", "subl");
  return c;
}

std::string report(const Report& r) {
  // The placeholder is left for expect_outputs to expand, so the same text serves any home.
  const std::string mount = r.mount.empty() ? "@HOME@/Servers/" + r.hostname : r.mount;
  return "Hostname:\t " + r.hostname + "\nUser:\t\t " + r.user + "\nPort:\t\t " + r.port + "\nIfile:\t\t " + r.ifile +
         "\nMount:\t\t " + mount + "\n---\n";
}

// keep brings its own leading comma: with ",X" the value reads "...StdinNull=no,X,reconnect...",
// and with "" the keepalive vanishes without a stray comma. An identity that is present but empty
// still writes "IdentityFile=,"; only nullopt leaves it out.
std::string sshfs_options(std::optional<std::string_view> identity, std::string_view host, std::string_view keep) {
  std::string out;
  if (identity) out.append("IdentityFile=").append(*identity).append(",");
  out.append("HostName=").append(host).append(",").append(kSshCommand).append(keep).append(kOptionsEnd);
  return out;
}

std::vector<std::string> sshfs_args(const SshfsArgs& a) {
  // The host, user and alias are fixed to those in kWebConfig and must change together with it.
  return {"sshfs", "-p", a.port, "-o", sshfs_options(a.ifile, "web1"), "u@web:/", a.mount};
}

}  // namespace blackbox
