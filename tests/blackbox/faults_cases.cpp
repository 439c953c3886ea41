// What can go wrong around the tool: standard output that fails, broken
// configuration files, hostile mount paths, a huge PATH, values full of
// shell syntax, children that misbehave, and the descriptors that children
// are given.
//
// The fake program (fake_command.cpp) stands in for sshfs and subl; it
// records how it was started, and teardown prints every record.
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

using blackbox::Case;
using blackbox::expand;
using blackbox::install_fake;
using blackbox::kPrintRecords;
using blackbox::kWebConfig;
using blackbox::kWebReport;
using blackbox::replace_all;
using blackbox::report;
using blackbox::sshfs_args;

using blackbox::faked_web_case;
using blackbox::kNotFound;

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      out += s[i + 1] == 'n' ? '\n' : s[i + 1];
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// How one fake was started, from its record.
struct Start {
  std::vector<std::string> args;
  std::vector<std::string> fds;  // "fd <n> <target>", in descriptor order
};

// The starts of every fake, by record file (relative to @TMP@), in order.
std::map<std::string, std::vector<Start>> starts(const std::string& log) {
  std::map<std::string, std::vector<Start>> out;
  std::istringstream lines(log);
  std::string file;
  bool open = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("== ", 0) == 0) {
      file = line.substr(3);
      open = false;
    } else if (line == "end") {
      open = false;
    } else if (!file.empty()) {
      if (!open) out[file].emplace_back();
      open = true;
      if (line.rfind("arg [", 0) == 0 && line.back() == ']')
        out[file].back().args.push_back(unescape(line.substr(5, line.size() - 6)));
      if (line.rfind("fd ", 0) == 0) out[file].back().fds.push_back(blackbox::normalize_streams(line));
    }
  }
  return out;
}

// What a child may see: 0 to 2 as given (an empty stdout_target when
// descriptor 1 is closed) and what the harness itself passed on.
std::vector<std::string> expected_fds(const std::string& stdout_target = "stream") {
  std::vector<std::string> out = {"fd 0 /dev/null"};
  if (!stdout_target.empty()) out.push_back("fd 1 " + stdout_target);
  out.emplace_back("fd 2 stream");
  for (const std::string& fd : blackbox::inherited_fd_lines()) out.push_back(fd);
  return out;
}

// --- Standard output that fails ---------------------------------------------

// Every write fails (closed descriptor, full device) or kills (a pipe whose
// reader is gone). The run goes on without a word about it; a broken pipe
// ends it by the default action of SIGPIPE at the first line, and nothing
// else may end it abnormally.
TEST(Faults, FailingStandardOutput) {
  struct Row {
    std::string name;
    Case::Stdout stdout_as;
    std::vector<std::string> argv;
    int status;
    std::string child_stdout;  // descriptor 1 of the children; "" closed
    bool children_run;
  };
  const Row rows[] = {
      {"closed, full run", Case::Stdout::closed, {"hostmount", "-e", "web"}, 0, "", true},
      {"/dev/full, full run", Case::Stdout::dev_full, {"hostmount", "-e", "web"}, 0, "/dev/full", true},
      {"closed, no alias", Case::Stdout::closed, {"hostmount"}, 80, "", false},
      {"/dev/full, unknown alias", Case::Stdout::dev_full, {"hostmount", "nohost"}, 3, "", false},
      {"broken pipe, full run", Case::Stdout::broken_pipe, {"hostmount", "-e", "web"}, 128 + SIGPIPE, "", false},
      {"broken pipe, no alias", Case::Stdout::broken_pipe, {"hostmount"}, 128 + SIGPIPE, "", false},
      {"broken pipe, usage only on stderr", Case::Stdout::broken_pipe, {"hostmount", "-x"}, 2, "", false},
  };
  for (const Row& row : rows) {
    Case c = faked_web_case(row.name, row.argv);
    c.stdout_as = row.stdout_as;
    BLACKBOX_RUN(r, c);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, "");
    if (row.argv.size() == 2 && row.argv[1] == "-x") {
      EXPECT_EQ(r.err,
                "flag provided but not defined: -x\nUsage of hostmount:\n  -e\topen mountpoint in your editor\n");
    } else {
      EXPECT_EQ(r.err, "");  // no sanitizer report, no abort message
    }
    auto runs = starts(r.setup_log);
    if (!row.children_run) {
      EXPECT_TRUE(runs.empty()) << r.setup_log;
      continue;
    }
    ASSERT_EQ(runs["bin/sshfs.record"].size(), 1u) << r.setup_log;
    ASSERT_EQ(runs["bin/subl.record"].size(), 1u) << r.setup_log;
    EXPECT_EQ(runs["bin/sshfs.record"][0].args, sshfs_args({.mount = r.home + "/Servers/web1"}));
    EXPECT_EQ(runs["bin/sshfs.record"][0].fds, expected_fds(row.child_stdout));
    EXPECT_EQ(runs["bin/subl.record"][0].fds, expected_fds(row.child_stdout));
  }
}

// Standard output is a non-blocking pipe of one page that is read slowly,
// and the lines are far longer than that: each line is finished after
// short writes and EAGAIN, and every byte arrives.
TEST(Faults, SlowNonBlockingStandardOutputGetsEveryByte) {
  const std::string host(100'000, 'h');
  Case c = faked_web_case("100 KB host name", {"hostmount", "web"});
  c.home_files[".ssh/config"] = replace_all(kWebConfig, "web1", host);
  c.stdout_as = Case::Stdout::slow_pipe;
  BLACKBOX_RUN(r, c);
  const std::string mount = r.home + "/Servers/" + host;
  EXPECT_EQ(r.out, expand(r, report({.hostname = host})) + "is_mounted() failed with lstat " + mount +
                       ": file name too long\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  auto runs = starts(r.setup_log);
  ASSERT_EQ(runs["bin/sshfs.record"].size(), 1u);
  EXPECT_NE(runs["bin/sshfs.record"][0].args[4].find(",HostName=" + host + ","), std::string::npos);
  EXPECT_EQ(runs["bin/sshfs.record"][0].args[5], "u@web:/");
}

// --- Configuration files that cannot be loaded ------------------------------

// The user file, the system file or an included file is unreadable, a
// directory, a FIFO or /dev/zero. The load fails as a whole (the system file
// gives full values for web, so a partial load would show), and nothing
// waits on a FIFO or reads without end.
TEST(Faults, UnloadableConfiguration) {
  const std::string system_web = "Host web\n  HostName sys1\n  User s\n  IdentityFile /k\n";
  struct Row {
    std::string name;
    std::string user_config;  // written to ~/.ssh/config unless empty
    std::string setup;        // run as root; $HOME_DIR is the home
  };
  const Row rows[] = {
      {"unreadable user file", "",
       "mkdir -p \"$HOME_DIR/.ssh\"; echo 'Host *' > \"$HOME_DIR/.ssh/config\"; chmod 000 \"$HOME_DIR/.ssh/config\""},
      {"unreadable included file", "Include inc\n",
       "echo 'User x' > \"$HOME_DIR/.ssh/inc\"; chmod 000 \"$HOME_DIR/.ssh/inc\""},
      {"user file is a directory", "", "mkdir -p \"$HOME_DIR/.ssh/config\""},
      {"included file is a directory", "Include inc.d/*\n", "mkdir -p \"$HOME_DIR/.ssh/inc.d/sub\""},
      {"user file is a FIFO", "", "mkdir -p \"$HOME_DIR/.ssh\"; mkfifo -m 666 \"$HOME_DIR/.ssh/config\""},
      {"included file is a FIFO", "Host other\nInclude fifo\n", "mkfifo -m 666 \"$HOME_DIR/.ssh/fifo\""},
      {"system file is a FIFO", "", "rm -f /etc/ssh/ssh_config; mkfifo -m 666 /etc/ssh/ssh_config"},
      {"user file is /dev/zero", "", "mkdir -p \"$HOME_DIR/.ssh\"; ln -s /dev/zero \"$HOME_DIR/.ssh/config\""},
      {"included /dev/zero", "Include /dev/zero\n", ""},
      {"included link to /dev/zero", "Include zero\n", "ln -s /dev/zero \"$HOME_DIR/.ssh/zero\""},
  };
  for (const Row& row : rows) {
    Case c;
    c.name = row.name;
    c.argv = {"hostmount", "web"};
    c.uid = 65534;
    c.gid = 65534;
    if (!row.user_config.empty()) c.home_files[".ssh/config"] = row.user_config;
    c.etc_ssh_files["ssh_config"] = system_web;
    c.setup = row.setup;
    c.expect_stdout = kNotFound;
    c.expect_status = 3;
    blackbox::expect_case(c);
  }
}

// --- Hostile mount paths ----------------------------------------------------

// A loop of symbolic links on the way to the mount directory: creating it
// fails silently, the query says why, and sshfs is still run.
TEST(Faults, SymbolicLinkLoopInMountPath) {
  const std::pair<std::string, std::string> rows[] = {
      {"Servers links to itself", "ln -s Servers \"$HOME_DIR/Servers\""},
      {"two links point at each other",
       "ln -s b \"$HOME_DIR/a\"; ln -s a \"$HOME_DIR/b\"; ln -s a \"$HOME_DIR/Servers\""},
      {"the mount directory links to itself", "mkdir \"$HOME_DIR/Servers\"; ln -s web1 \"$HOME_DIR/Servers/web1\""},
  };
  for (const auto& [name, setup] : rows) {
    Case c = faked_web_case(name, {"hostmount", "web"});
    c.setup += setup;
    BLACKBOX_RUN(r, c);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string report = expand(r, kWebReport);
    ASSERT_EQ(r.out.substr(0, report.size()), report);
    const std::string failure = r.out.substr(report.size());
    EXPECT_TRUE(std::regex_match(
        failure, std::regex("is_mounted\\(\\) failed with [^\n]*: too many levels of symbolic links\n")))
        << failure;
    auto runs = starts(r.setup_log);
    ASSERT_EQ(runs["bin/sshfs.record"].size(), 1u) << r.setup_log;
    EXPECT_EQ(runs["bin/sshfs.record"][0].args, sshfs_args({.mount = r.home + "/Servers/web1"}));
  }
}

// The mount directory lies on a read-only file system: missing, it cannot be
// created (nothing is said, the query reports it missing); present, it is
// used as it is. Either way sshfs is run on it.
TEST(Faults, MountDirectoryOnReadOnlyFileSystem) {
  struct Row {
    std::string name, setup, after_report;
  };
  const Row rows[] = {
      {"missing, under a read-only tmpfs",
       "mkdir \"$HOME_DIR/Servers\"; mount -t tmpfs -o ro tmpfs \"$HOME_DIR/Servers\"",
       "is_mounted() failed with lstat @HOME@/Servers/web1: no such file or directory\n"},
      {"present, in a read-only bind mount",
       "mkdir -p \"$HOME_DIR/Servers/web1\"; mount --bind \"$HOME_DIR/Servers\" \"$HOME_DIR/Servers\"; "
       "mount -o remount,bind,ro \"$HOME_DIR/Servers\"",
       ""},
  };
  for (const Row& row : rows) {
    Case c = faked_web_case(row.name, {"hostmount", "web"});
    c.setup += row.setup;
    BLACKBOX_RUN(r, c);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expand(r, kWebReport + row.after_report));
    auto runs = starts(r.setup_log);
    ASSERT_EQ(runs["bin/sshfs.record"].size(), 1u) << r.setup_log;
    EXPECT_EQ(runs["bin/sshfs.record"][0].args, sshfs_args({.mount = r.home + "/Servers/web1"}));
  }
}

// Whether this build runs under ASan, which reserves terabytes of address
// space: no ulimit -v can apply to the binary then.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The first prefix of an absolute path, ending with a component, that is
// too long for the kernel (PATH_MAX bytes with its terminating NUL).
std::string first_overlong_prefix(const std::string& path) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const size_t length = end == std::string::npos ? path.size() : end;
    if (length >= 4096) return path.substr(0, length);
    if (end == std::string::npos) return "";
  }
}

// A host name, or a HOME, of tens of thousands of components. The run does
// not crash and stays within a small address space: the directories that
// fit are made, the query fails on the first prefix too long for the
// kernel, and sshfs still gets the whole path.
TEST(Faults, VeryDeepMountPaths) {
  std::string host, home = "@TMP@/deep";
  for (int i = 0; i < 30'000; ++i) host += "a/";
  for (int i = 0; i < 40'000; ++i) home += "/a";
  struct Row {
    std::string name, hostname, home, levels_under;  // levels of "a" counted under levels_under
  };
  const Row rows[] = {
      {"host name of 30,000 components", host, "@HOME@", "@HOME@/Servers"},
      {"HOME of 40,000 components", "web1", home, "@TMP@/deep"},
  };
  for (const Row& row : rows) {
    Case c = faked_web_case(row.name, {"hostmount", "web"});
    c.home_files[".ssh/config"] = replace_all(kWebConfig, "web1", row.hostname);
    c.env = std::vector<std::string>{"HOME=" + row.home, "PATH=@BIN@"};
    c.address_space_limit = kSanitized ? 0 : 256ul << 20;
    // Before the records, which the parse of starts() reads to the end.
    // The tree goes here: seen from outside the namespace its paths grow
    // longer than the kernel takes, and the harness could not remove it.
    c.teardown = "d=" + row.levels_under +
                 "; n=0; while [ -d \"$d/a\" ]; do d=$d/a; n=$((n+1)); done; echo levels $n\n" + "rm -rf " +
                 row.levels_under + "/a\n" + c.teardown;
    BLACKBOX_RUN(r, c);
    const std::string mount = expand(r, row.home) + "/Servers/" + row.hostname;
    const std::string report = expand(r, blackbox::report({.hostname = row.hostname, .mount = mount}));
    EXPECT_EQ(r.out,
              report + "is_mounted() failed with lstat " + first_overlong_prefix(mount) + ": file name too long\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    auto runs = starts(r.setup_log);
    ASSERT_EQ(runs["bin/sshfs.record"].size(), 1u);
    EXPECT_EQ(runs["bin/sshfs.record"][0].args[6], mount);
    // Every level whose path the kernel takes was made.
    const std::string base = expand(r, row.levels_under);
    const size_t levels = (4095 - base.size()) / 2;
    EXPECT_EQ(r.setup_log.substr(0, r.setup_log.find('\n') + 1), "levels " + std::to_string(levels) + "\n");
  }
  if (kSanitized) GTEST_SKIP() << "checked without ulimit -v: ASan reserves terabytes of address space";
}

// Memory that runs short. A HostName of 20 MB costs about three times its
// size at the peak, so four times its size in address space is enough for
// the whole run (sshfs cannot take so long an argument); half that is not,
// and the run ends with the out-of-memory line. A stack of 48 KiB is enough
// for a run that starts both children. None ends with a signal.
TEST(Faults, MemoryLimits) {
  const std::string huge(20'000'000, 'h');
  const std::string huge_config = replace_all(kWebConfig, "web1", huge);
  struct Row {
    std::string name, config;
    unsigned long address_space, stack;
    bool out_of_memory;
    std::string system_config = "";
  };
  // Debian's system file includes a directory's files: listing it takes a
  // buffer that must not be on the stack. 16 KiB is about what a program
  // that does nothing needs.
  const Row rows[] = {
      {"HostName of 20 MB, address space of 80 MB", huge_config, 80'000'000, 0, false},
      {"HostName of 20 MB, address space of 40 MB", huge_config, 40'000'000, 0, true},
      {"stack of 48 KiB", kWebConfig, 0, 48 * 1024, false},
      {"stack of 16 KiB, an Include glob", kWebConfig, 0, 16 * 1024, false,
       "Include /etc/ssh/ssh_config.d/*.conf\nHost *\n  SendEnv LANG LC_*\n"},
  };
  for (const Row& row : rows) {
    // ASan reserves terabytes of address space, and its own start needs
    // more stack than 16 KiB.
    if (kSanitized && (row.address_space != 0 || row.stack < 48 * 1024)) continue;
    Case c = faked_web_case(row.name);
    c.home_files[".ssh/config"] = row.config;
    if (!row.system_config.empty()) {
      c.etc_ssh_files["ssh_config"] = row.system_config;
      c.etc_ssh_files["ssh_config.d/20-x.conf"] = "Host other\n  User x\n";
    }
    c.address_space_limit = row.address_space;
    c.stack_limit = row.stack;
    // A packet of the harness's socket cannot hold a line of 20 MB.
    c.expect_line_writes = row.config != huge_config;
    BLACKBOX_RUN(r, c);
    EXPECT_EQ(r.err, "");
    if (row.out_of_memory) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "out of memory\n");
      continue;
    }
    auto runs = starts(r.setup_log);
    if (row.config == huge_config) {
      const std::string mount = r.home + "/Servers/" + huge;
      EXPECT_EQ(r.status, 1);
      // Compared without printing 60 MB where it differs.
      EXPECT_TRUE(r.out == expand(r, report({.hostname = huge}) + "is_mounted() failed with lstat " + mount +
                                         ": file name too long\n" + "mount_sshfs() failed with\n fork/exec " +
                                         "@BIN@/sshfs: argument list too long\n" + "run_editor() failed with\n " +
                                         "fork/exec @BIN@/subl: argument list too long\n"))
          << r.out.size() << " bytes, ending " << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 300));
      EXPECT_EQ(runs["bin/sshfs.record"].size() + runs["bin/subl.record"].size(), 0u);
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, expand(r, kWebReport));
      EXPECT_EQ(runs["bin/sshfs.record"].size(), 1u) << r.setup_log;
      EXPECT_EQ(runs["bin/subl.record"].size(), 1u) << r.setup_log;
    }
  }
  if (kSanitized)
    GTEST_SKIP() << "address-space and 16 KiB stack rows left out: ASan reserves terabytes of address space, and "
                    "needs more stack to start";
}

// Address spaces of a few MiB, around what the process needs to start at
// all. Each run ends with status 0, with 1 (the out-of-memory line last, or
// sshfs failing in as little memory), or with 127 from the dynamic loader
// when the libraries do not fit, before the program runs: never by a signal.
TEST(Faults, TinyAddressSpaces) {
  if (kSanitized) GTEST_SKIP() << "ASan reserves terabytes of address space: no ulimit -v can apply";
  for (const unsigned long kib : {2048ul, 2560ul, 2688ul, 2816ul, 2944ul, 3072ul, 4096ul, 16384ul}) {
    Case c = faked_web_case("address space of " + std::to_string(kib) + " KiB", {"hostmount", "web"});
    c.setup = blackbox::kSilentSshfs;
    c.address_space_limit = kib * 1024;
    c.expect_line_writes = true;
    BLACKBOX_RUN(r, c);
    SCOPED_TRACE(r.out + r.err);
    EXPECT_LT(r.status, 128);
    const std::string report = expand(r, kWebReport);
    if (r.status == 127) {
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err, "");
    } else if (r.status == 1) {
      EXPECT_EQ(r.err, "");
      const bool oom =
          r.out.ends_with("out of memory\n") && r.out.find("out of memory") == r.out.rfind("out of memory");
      EXPECT_TRUE(oom || r.out.starts_with(report + "mount_sshfs() failed with\n"));
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, report);
    }
    if (kib == 16384) {
      EXPECT_EQ(r.status, 0);
    }
  }
}

// --- Environment and values -------------------------------------------------

// Thousands of PATH entries of every kind before the one that holds sshfs:
// the search goes through them all and finds it; without it, the not-found
// text.
TEST(Faults, PathOfThousandsOfEntries) {
  std::string entries;
  // About 80 KiB: one environment string may not exceed 128 KiB.
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
      case 0: entries += "/nonexistent/d" + n + ":"; break;
      case 1: entries += "rel/d" + n + ":"; break;
      case 2: entries += "/usr/share/doc/" + n + "/" + std::string(20, 'x') + ":"; break;
      case 3: entries += ":"; break;
      default: entries += "@TMP@/n" + n + "/../../" + n + ":"; break;
    }
  }
  for (const bool found : {true, false}) {
    Case c = faked_web_case(found ? "sshfs after 3000 entries" : "no sshfs in 3000 entries", {"hostmount", "web"});
    c.env = std::vector<std::string>{"HOME=@HOME@", "PATH=" + entries + (found ? "@BIN@" : "/nonexistent")};
    BLACKBOX_RUN(r, c);
    EXPECT_EQ(r.status, found ? 0 : 1);
    EXPECT_EQ(r.err, "");
    const std::string failure =
        found ? "" : "mount_sshfs() failed with\n exec: \"sshfs\": executable file not found in $PATH\n";
    EXPECT_EQ(r.out, expand(r, kWebReport + failure));
    auto runs = starts(r.setup_log);
    EXPECT_EQ(runs["bin/sshfs.record"].size(), found ? 1u : 0u) << r.setup_log;
  }
}

// Shell syntax, line feeds and leading hyphens in configuration values, in
// the alias and in HOME: each reaches sshfs as one argument, unchanged, and
// no shell ever sees it.
TEST(Faults, ValuesReachSshfsAsOneArgumentEach) {
  const std::string shelly = "$(touch @TMP@/pwned);`touch @TMP@/pwned`|&><*?[a] \"dq\" 'sq' \\ ~ ${HOME} %d";
  struct Row {
    std::string name;
    std::vector<std::string> argv;
    std::string config;
    std::string home;  // HOME for the binary; "" for @HOME@
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"shell syntax in the identity file",
       {"hostmount", "web"},
       "Host web\n  HostName web1\n  User u\n  IdentityFile " + shelly + "\n",
       "",
       // sshfs reads a backslash of its -o value as an escape: doubled.
       {"sshfs", "-p", "22", "-o",
        "IdentityFile=" + replace_all(shelly, "\\", "\\\\") + ",HostName=web1," + blackbox::kSshCommand +
            ",ServerAliveInterval=15,ServerAliveCountMax=3,reconnect,idmap=user,dir_cache=no",
        "u@web:/", "@HOME@/Servers/web1"}},
      // A user with a leading hyphen is refused (commands_cases.cpp).
      {"leading hyphens in the host name and the identity file",
       {"hostmount", "web"},
       "Host web\n  HostName -oProxyCommand=touch @TMP@/pwned\n  User u\n  IdentityFile -i\n",
       "",
       {"sshfs", "-p", "22", "-o",
        "IdentityFile=-i,HostName=-oProxyCommand=touch @TMP@/pwned," + blackbox::kSshCommand +
            ",ServerAliveInterval=15,ServerAliveCountMax=3,reconnect,idmap=user,dir_cache=no",
        "u@web:/", "@HOME@/Servers/-oProxyCommand=touch @TMP@/pwned"}},
      {"an alias with a leading hyphen after --",
       {"hostmount", "--", "-web;rm"},
       "Host -web;rm\n  HostName web1\n  User u\n  IdentityFile ~/.ssh/id_ed25519\n",
       "",
       // ssh would read the alias as an option: the host name stands in.
       [] {
         std::vector<std::string> args = sshfs_args();
         args[5] = "u@web1:/";
         return args;
       }()},
      {"shell syntax and a line feed in HOME",
       {"hostmount", "web"},
       kWebConfig,
       "@TMP@/h o\nme;$(touch @TMP@/pwned)|`x`",
       sshfs_args({.mount = "@TMP@/h o\nme;$(touch @TMP@/pwned)|`x`/Servers/web1"})},
  };
  for (const Row& row : rows) {
    Case c = faked_web_case(row.name, row.argv);
    c.home_files[".ssh/config"] = row.config;
    if (!row.home.empty()) c.env = std::vector<std::string>{"HOME=" + row.home, "PATH=@BIN@"};
    c.teardown += "\n[ ! -e \"$T/pwned\" ] || echo 'a shell ran a value'";
    BLACKBOX_RUN(r, c);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.setup_log.find("a shell ran a value"), std::string::npos);
    auto runs = starts(r.setup_log);
    ASSERT_EQ(runs["bin/sshfs.record"].size(), 1u) << r.out << r.setup_log;
    std::vector<std::string> want;
    for (const std::string& a : row.args) want.push_back(expand(r, a));
    EXPECT_EQ(runs["bin/sshfs.record"][0].args, want);
  }
}

// A NUL byte in a value is never cut off: a system call that would see it
// fails as the kernel refuses what it cannot take (EINVAL). Directories are
// made up to the component that holds it, the query fails on that
// component unless cleaning drops it, and a command with such an argument
// is not started.
TEST(Faults, NulBytesAreNeverCut) {
  using namespace std::string_literals;
  const std::string sshfs_refused = "mount_sshfs() failed with\n fork/exec @BIN@/sshfs: invalid argument\n";
  const std::string subl_refused = "run_editor() failed with\n fork/exec @BIN@/subl: invalid argument\n";
  struct Row {
    std::string name, hostname, ifile, after_report, servers;  // servers: what ~/Servers holds
    bool subl_runs;
  };
  const Row rows[] = {
      {"in the host name and the identity file", "web2\0x"s, "/k\0"s,
       "is_mounted() failed with lstat @HOME@/Servers/web2\0x: invalid argument\n"s + sshfs_refused + subl_refused, "",
       false},
      // A ".." component after it makes the run refuse the host name
      // (commands_cases.cpp); a "..." one is a name like any other.
      {"in a component before others", "web1\0"s + "/.../proc", "/k",
       "is_mounted() failed with lstat @HOME@/Servers/web1\0: invalid argument\n"s + sshfs_refused + subl_refused, "",
       false},
      {"in the identity file only", "web1", "/k\0"s, sshfs_refused, "web1", true},
  };
  for (const Row& row : rows) {
    Case c = faked_web_case(row.name);
    c.home_files[".ssh/config"] =
        "Host web\n  HostName " + row.hostname + "\n  User u\n  IdentityFile " + row.ifile + "\n";
    c.teardown = "echo \"servers: $(ls -A \"$HOME_DIR/Servers\")\"\n" + c.teardown;
    BLACKBOX_RUN(r, c);
    EXPECT_EQ(r.out, expand(r, report({.hostname = row.hostname, .ifile = row.ifile}) + row.after_report));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.setup_log.substr(0, r.setup_log.find('\n') + 1), "servers: " + row.servers + "\n");
    auto runs = starts(r.setup_log);
    EXPECT_EQ(runs.count("bin/sshfs.record"), 0u) << r.setup_log;
    EXPECT_EQ(runs["bin/subl.record"].size(), row.subl_runs ? 1u : 0u) << r.setup_log;
  }
}

// --- Children -----------------------------------------------------------------

// sshfs leaves a process behind that holds the standard output and error it
// inherited, and exits. The tool waits for its own child only, goes on to the
// editor and ends; the holder is let go by teardown, after the binary ended
// (were the tool waiting for it, the case would run into its deadline).
TEST(Faults, ChildLeavesInheritedDescriptorsOpen) {
  Case c = faked_web_case("sshfs leaves a holder of its descriptors");
  c.setup = install_fake("@BIN@", "subl") + "mkfifo \"$T/gate\"\n" +
            "printf '#!/bin/sh\\n/bin/sh -c \"read x < @TMP@/gate\" &\\nexit 0\\n' > \"$T/bin/sshfs\"\n" +
            "chmod 755 \"$T/bin/sshfs\"\n";
  c.teardown = "echo > \"$T/gate\"\n" + kPrintRecords;
  BLACKBOX_RUN(r, c);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expand(r, kWebReport));
  EXPECT_EQ(starts(r.setup_log)["bin/subl.record"].size(), 1u) << r.setup_log;
}

// --- Descriptor hygiene -----------------------------------------------------

// Many configuration files over three levels of inclusion, on both sides,
// the mount directory created and examined: the children see 0, 1 and 2 and
// nothing the tool opened.
TEST(Hygiene, ChildrenSeeOnlyStandardDescriptors) {
  Case c = faked_web_case("many configuration files");
  c.home_files[".ssh/config"] = "Include conf.d/*\n" + kWebConfig + "Include /etc/ssh/extra.d/*\n";
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(i);
    c.home_files[".ssh/conf.d/f" + n] = "Host other" + n + "\n  User x\nInclude more.d/" + n + "-*\n";
    for (int j = 0; j < 5; ++j) c.home_files[".ssh/more.d/" + n + "-" + std::to_string(j)] = "Port 2" + n + "\n";
  }
  c.etc_ssh_files["ssh_config"] = "Include /etc/ssh/ssh_config.d/*\nHost *\n  ServerAliveInterval 5\n";
  for (int i = 0; i < 20; ++i)
    c.etc_ssh_files["ssh_config.d/s" + std::to_string(i)] = "Host sys" + std::to_string(i) + "\n";
  for (int i = 0; i < 20; ++i)
    c.etc_ssh_files["extra.d/e" + std::to_string(i)] = "Host extra" + std::to_string(i) + "\n";
  BLACKBOX_RUN(r, c);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expand(r, kWebReport));
  auto runs = starts(r.setup_log);
  ASSERT_EQ(runs["bin/sshfs.record"].size(), 1u) << r.setup_log;
  ASSERT_EQ(runs["bin/subl.record"].size(), 1u) << r.setup_log;
  EXPECT_EQ(runs["bin/sshfs.record"][0].fds, expected_fds());
  EXPECT_EQ(runs["bin/subl.record"][0].fds, expected_fds());
}

}  // namespace
