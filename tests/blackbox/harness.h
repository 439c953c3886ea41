// Black-box runs of the built hostmount binary.
//
// Every case runs in a private mount namespace of its own. A fixture home
// directory is bind-mounted over the account's home from the user database
// and a fixture directory over /etc/ssh, so the binary reads the case's
// configuration files and never the machine's. As a plain user the
// namespace comes with a user namespace in which that user is root
// (support/namespaces.h); where neither works, cases are skipped with the
// reason. A case with a uid other than 0 runs the binary without any
// privilege: setuid(2) as the real root, a nested user namespace otherwise.
//
// The build tree may be out of reach in the namespace (a checkout below the
// home that the fixture covers) or for another uid (below a 0700
// directory), so a case runs copies of the binary and of the fake program
// that the harness puts in the case's temporary directory.
//
// In every string of a case, these placeholders are replaced:
//   @HOME@  the account's home directory as the binary sees it
//   @TMP@   the case's private temporary directory (visible in the namespace)
//   @BIN@   @TMP@/bin, an empty directory created for fake programs
//   @TOOL@  the copy of the binary that the case runs
//   @FAKE@  the copy of the fake program (fake_command.cpp), for setup to
//           install in @BIN@ or elsewhere
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace blackbox {

// The kernel starts a new program's stack up to 8 KiB below the top of its
// mapping, at random, and that room counts against the stack limit: without
// it, a run that needs 12 KiB fails in one of twenty under a 16 KiB limit.
constexpr unsigned long kRandomStackShift = 8 * 1024;

struct Case {
  std::string name;
  std::vector<std::string> argv = {"hostmount"};  // argv[0] included
  std::string binary;                             // the program that runs as @TOOL@: "" for binary_path()

  // The binary's whole environment. Default: HOME=@HOME@ and PATH=@BIN@, so
  // that no real sshfs or editor is ever found by accident.
  std::optional<std::vector<std::string>> env;

  std::map<std::string, std::string> home_files;     // paths relative to @HOME@
  std::map<std::string, std::string> etc_ssh_files;  // paths relative to /etc/ssh

  // Shell script run as root (of the namespace) before the binary starts,
  // with the working directory @TMP@ and T, HOME_DIR set in its environment.
  std::string setup;
  // Shell script run inside the namespace after the binary has ended.
  std::string teardown;

  // Replaces /etc/passwd inside the namespace when set.
  std::optional<std::string> passwd;
  // The binary runs with this uid and gid (root by default). For a uid other
  // than 0 without a passwd fixture, the harness writes one that gives the
  // uid the home directory @TMP@/home.
  uid_t uid = 0;
  gid_t gid = 0;
  std::string cwd = "@HOME@";  // the binary's working directory
  mode_t umask = 022;

  // What the binary gets as standard output: the harness's pipe, or a
  // descriptor that fails every write (nothing is captured then). For
  // broken_pipe, SIGPIPE has its default action in the binary. slow_pipe is
  // captured too, through a non-blocking pipe of one page that the harness
  // drains slowly, so that writes come back short or with EAGAIN.
  enum class Stdout { captured, closed, dev_full, broken_pipe, slow_pipe };
  Stdout stdout_as = Stdout::captured;

  // The signal set-up a launcher leaves the binary: when set, exactly these
  // signals are ignored (every other one has its default action) and
  // exactly these are blocked. Unset: what the test process has.
  struct Signals {
    std::vector<int> ignored, blocked;
  };
  std::optional<Signals> signals;

  // The binary's address-space limit in bytes (ulimit -v); 0: none.
  unsigned long address_space_limit = 0;
  // The stack the binary may use, in bytes; 0: as the test has it. ulimit -s
  // gets kRandomStackShift more (see there).
  unsigned long stack_limit = 0;

  std::string expect_stdout;
  std::string expect_stderr;
  int expect_status = 0;
  // Check that every write the binary (and its children) made to standard
  // output was exactly one whole line.
  bool expect_line_writes = false;
};

struct Result {
  std::string out;
  std::string err;
  std::vector<std::string> out_writes;  // stdout, one element per write
  int status = -1;                      // exit status, or 128 + signal
  std::string setup_log;                // what setup and teardown printed
  std::string failure;                  // set when the harness itself failed
  std::string tmp, home;                // what @TMP@ and @HOME@ stood for
};

// Why black-box cases cannot run here, or "" when they can.
const std::string& unavailable_reason();

// Why FUSE cannot be used here (sshfs opens /dev/fuse before anything
// else), or "" when it can. As a plain user that takes a /dev/fuse open to
// everyone, as Debian's udev rules make it.
const std::string& fuse_unavailable_reason();

// Runs one case. The temporary directory is removed afterwards unless the
// environment variable HOSTMOUNT_KEEP_TMP is set. Most tests want
// BLACKBOX_RUN or expect_case instead.
Result run_case(const Case& c);

// Checks standard output, standard error, the status and, where c asks for
// it, the line writes of run r against the expectations of c.
void expect_outputs(const Case& c, const Result& r);

// Runs a case and checks its expectations with GoogleTest; skips the current
// test when cases cannot run here. Call it from a TEST body.
void expect_case(const Case& c);

// s with every occurrence of from replaced by to.
std::string replace_all(std::string s, std::string_view from, std::string_view to);

// s with the placeholders replaced by what they stood for in run r.
std::string expand(const Result& r, std::string s);

// Pipe and socket names ("pipe:[123]") as "stream": they differ from run to run.
std::string normalize_streams(const std::string& s);

// The descriptors above 2 that the test process hands on across exec, as
// the fake records them ("fd 3 /dev/null", streams normalized): the harness
// passes them to the binary, and the binary to its children.
std::vector<std::string> inherited_fd_lines();

// --- The fake program -------------------------------------------------------

// Setup lines that install the fake as dir/name, following control (lines of
// fake_command.cpp's control commands; none: it just exits 0).
std::string install_fake(const std::string& dir, const std::string& name, const std::string& control = "");

// Setup lines that install, in place of the fake, an sshfs that only exits 0
// and records nothing.
inline const std::string kSilentSshfs = "printf '#!/bin/sh\\nexit 0\\n' > @BIN@/sshfs; chmod +x @BIN@/sshfs\n";

// Teardown that prints every record the fakes wrote below @TMP@, each after a
// line "== <file relative to @TMP@>".
inline const std::string kPrintRecords =
    "for f in \"$T\"/*/*.record; do [ -e \"$f\" ] || continue; echo \"== ${f#$T/}\"; cat \"$f\"; done";

// --- The alias most command cases run with ----------------------------------

inline const std::string kWebConfig = "Host web\n  HostName web1\n  User u\n  IdentityFile ~/.ssh/id_ed25519\n";

// What the report shows, web's values by default.
struct Report {
  std::string hostname = "web1";
  std::string user = "u";
  std::string port = "22";
  std::string ifile = "~/.ssh/id_ed25519";
  std::string mount = "";  // "": @HOME@/Servers/<hostname>
};
// The lines the binary prints before the mount steps, "---" the last.
std::string report(const Report& r = {});

inline const std::string kWebReport = report();

// The identity file the report shows where the configuration names none.
inline const std::string kDefaultIfile = "~/.ssh/identity";

// What the tool prints when it stops for want of a host name.
inline const std::string kNotFound = "Hostname not found in ~/.ssh_config\n";

// A run of argv with kWebConfig as the user's configuration, whose teardown
// prints the fakes' records (kPrintRecords). It installs no fake.
Case web_case(std::string name, std::vector<std::string> argv = {"hostmount", "-e", "web"});
// web_case with the fakes for sshfs and subl installed in @BIN@.
Case faked_web_case(std::string name, std::vector<std::string> argv = {"hostmount", "-e", "web"});

// The options put before ssh's own on every ssh that sshfs starts: the
// alias's RemoteCommand, RequestTTY and StdinNull switched off.
inline const std::string kForcedSshOptions = "-oRemoteCommand=none -oRequestTTY=no -oStdinNull=no";
// The sshfs option that starts ssh with kForcedSshOptions.
inline const std::string kSshCommand = "ssh_command=ssh " + kForcedSshOptions;
// The keepalive in sshfs's -o value where the user sets none.
inline const std::string kKeepaliveOptions = ",ServerAliveInterval=15,ServerAliveCountMax=3";
// What ends every -o value.
inline const std::string kOptionsEnd = ",reconnect,idmap=user,dir_cache=no";

// The -o value hostmount hands sshfs: IdentityFile where one is given, then
// HostName, kSshCommand, keep and kOptionsEnd. identity and host stand as
// the value carries them (escaped already).
std::string sshfs_options(std::optional<std::string_view> identity, std::string_view host,
                          std::string_view keep = kKeepaliveOptions);

// What sshfs is started with for web: argv[0] included, these three as given.
struct SshfsArgs {
  std::string port = "22";
  std::string ifile = "~/.ssh/id_ed25519";
  std::string mount = "@HOME@/Servers/web1";
};
std::vector<std::string> sshfs_args(const SshfsArgs& a = {});

// The account's home for uid 0 in the real user database (usually /root).
std::string root_home();

// The path of the binary under test: HOSTMOUNT_TEST_BINARY in the test's
// environment, else the one built.
std::string binary_path();

}  // namespace blackbox

// Skips the current test unless black-box cases can run here.
#define BLACKBOX_REQUIRE()                                                                           \
  do {                                                                                               \
    if (!::blackbox::unavailable_reason().empty()) GTEST_SKIP() << ::blackbox::unavailable_reason(); \
  } while (0)

// Runs case c as the const blackbox::Result named r, in a function that
// returns void: skips the test where cases cannot run here, fails it where
// the harness itself failed.
#define BLACKBOX_RUN(r, c)                                              \
  BLACKBOX_REQUIRE();                                                   \
  SCOPED_TRACE("case: " + (c).name);                                    \
  const ::blackbox::Result r = ::blackbox::run_case(c);                 \
  if ((r).failure.rfind("skip: ", 0) == 0) GTEST_SKIP() << (r).failure; \
  ASSERT_EQ((r).failure, "") << (r).setup_log
