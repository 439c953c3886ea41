// Running sshfs and the editor: the name search, the command lines, what the
// child is given, the failure lines and the exit status.
//
// The cases install a fake program (fake_command.cpp) as sshfs and subl; it
// records how it was started, and teardown prints every record, so that a
// case sees which fakes ran and with what.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

using blackbox::Case;
using blackbox::expand;
using blackbox::install_fake;
using blackbox::kWebConfig;
using blackbox::kWebReport;
using blackbox::replace_all;
using blackbox::report;
using blackbox::sshfs_args;

const std::string kMountFailed = "mount_sshfs() failed with\n ";
const std::string kEditorFailed = "run_editor() failed with\n ";
const std::string kSshfsNotFound = "exec: \"sshfs\": executable file not found in $PATH\n";
const std::string kSublNotFound = "exec: \"subl\": executable file not found in $PATH\n";

// What the fake records for one start: the arguments (argv[0] included),
// the descriptors, the signals, and the environment. Besides 0 to 2 the
// child has only what the binary itself inherited (@INHERITED@), and the
// signal set-up the binary was given (@SIGNALS@, by default this test
// process's own); expect_run fills both in.
std::string record(const std::string& file, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env = {"HOME=@HOME@", "PATH=@BIN@"},
                   const std::string& signals = "@SIGNALS@") {
  std::string out = "== " + file + "\n";
  for (const std::string& a : argv) out += "arg [" + a + "]\n";
  out += "fd 0 /dev/null\nfd 1 stream\nfd 2 stream\n@INHERITED@" + signals;
  for (const std::string& e : env) out += "env " + e + "\n";
  return out + "end\n";
}

// The fake's signal lines for a blocked and an ignored set of signals.
std::string signal_lines(const std::vector<int>& blocked, const std::vector<int>& ignored) {
  const auto mask = [](const std::vector<int>& signals) {
    unsigned long long bits = 0;
    for (int sig : signals) bits |= 1ULL << (sig - 1);
    char text[17];
    snprintf(text, sizeof text, "%016llx", bits);
    return std::string(text);
  };
  return "sigblk " + mask(blocked) + "\nsigign " + mask(ignored) + "\n";
}

// This process's own SigBlk and SigIgn, which the binary inherits.
std::string own_signal_lines() {
  std::ifstream status("/proc/self/status");
  std::string blk, ign;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) blk = line.substr(line.find_first_not_of(" \t", 7));
    if (line.rfind("SigIgn:", 0) == 0) ign = line.substr(line.find_first_not_of(" \t", 7));
  }
  return "sigblk " + blk + "\nsigign " + ign + "\n";
}

// A run of web (web_case), with or without -e, that installs no fake.
Case editor_case(const std::string& name, bool editor) {
  return blackbox::web_case(
      name, editor ? std::vector<std::string>{"hostmount", "-e", "web"} : std::vector<std::string>{"hostmount", "web"});
}

// The lines of blackbox::inherited_fd_lines, as record() has them.
std::string inherited_fds() {
  std::string out;
  for (const std::string& line : blackbox::inherited_fd_lines()) out += line + "\n";
  return out;
}

// Runs c and checks it as expect_case does, and the fakes' records (file
// names relative to @TMP@).
void expect_run(const Case& c, const std::string& expect_records) {
  BLACKBOX_RUN(r, c);
  blackbox::expect_outputs(c, r);
  std::string records = blackbox::normalize_streams(r.setup_log);
  records = std::regex_replace(records, std::regex(R"(\(kept [^\n]*\)\n)"), "");
  EXPECT_EQ(records, expand(r, replace_all(replace_all(expect_records, "@INHERITED@", inherited_fds()), "@SIGNALS@",
                                           own_signal_lines())));
}

TEST(Commands, MountWithoutEditorStartsOnlySshfs) {
  Case c = editor_case("no -e", false);
  c.setup = install_fake("@BIN@", "sshfs") + install_fake("@BIN@", "subl");
  c.expect_stdout = kWebReport;
  c.expect_line_writes = true;
  expect_run(c, record("bin/sshfs.record", sshfs_args()));
}

TEST(Commands, EditorRunsAfterTheMount) {
  Case c = editor_case("-e", true);
  c.setup = install_fake("@BIN@", "sshfs", "out sshfs ran\nerr sshfs says\n") +
            install_fake("@BIN@", "subl", "out subl ran\n");
  c.expect_stdout = kWebReport + "sshfs ran\nsubl ran\n";
  c.expect_stderr = "sshfs says\n";
  expect_run(c, record("bin/sshfs.record", sshfs_args()) + record("bin/subl.record", {"subl", "@HOME@/Servers/web1"}));
}

TEST(Commands, ProgramNotFound) {
  struct Row {
    std::string name;
    std::optional<std::vector<std::string>> env;
    bool editor;
    std::string setup, out, records;
  };
  const Row rows[] = {
      {"empty PATH directory", std::nullopt, false, "", kMountFailed + kSshfsNotFound, ""},
      {"PATH unset, -e", std::vector<std::string>{"HOME=@HOME@"}, true,
       install_fake("@BIN@", "sshfs") + install_fake("@BIN@", "subl"),
       kMountFailed + kSshfsNotFound + kEditorFailed + kSublNotFound, ""},
      {"PATH empty", std::vector<std::string>{"HOME=@HOME@", "PATH="}, false, install_fake("@BIN@", "sshfs"),
       kMountFailed + kSshfsNotFound, ""},
      {"no subl, -e", std::nullopt, true, install_fake("@BIN@", "sshfs"), kEditorFailed + kSublNotFound,
       record("bin/sshfs.record", sshfs_args())},
  };
  for (const Row& row : rows) {
    Case c = editor_case(row.name, row.editor);
    c.env = row.env;
    c.setup = row.setup;
    c.expect_stdout = kWebReport + row.out;
    c.expect_status = 1;
    expect_run(c, row.records);
  }
}

TEST(Commands, EmptyPathEntryFindingTheWorkingDirectoryIsRefused) {
  Case c = editor_case("PATH=:@BIN@", true);
  c.env = {"HOME=@HOME@", "PATH=:@BIN@"};
  c.cwd = "@TMP@/cwd";
  // subl is not in the working directory, so the search goes on to @BIN@.
  c.setup = install_fake("@TMP@/cwd", "sshfs") + install_fake("@BIN@", "sshfs") + install_fake("@BIN@", "subl");
  c.expect_stdout =
      kWebReport + kMountFailed + "exec: \"sshfs\": cannot run executable found relative to current directory\n";
  c.expect_status = 1;
  expect_run(c, record("bin/subl.record", {"subl", "@HOME@/Servers/web1"}, {"HOME=@HOME@", "PATH=:@BIN@"}));
}

TEST(Commands, DirectoriesAndNonExecutablesAreSkipped) {
  Case c = editor_case("skipped candidates", false);
  c.env = {"HOME=@HOME@", "PATH=@TMP@/dir:@TMP@/plain:@BIN@"};
  c.setup = "mkdir -p @TMP@/dir/sshfs\n" + install_fake("@TMP@/plain", "sshfs") + "chmod 644 @TMP@/plain/sshfs\n" +
            install_fake("@BIN@", "sshfs");
  c.expect_stdout = kWebReport;
  expect_run(c, record("bin/sshfs.record", sshfs_args(), {"HOME=@HOME@", "PATH=@TMP@/dir:@TMP@/plain:@BIN@"}));
}

TEST(Commands, FailingCommandsReportAndTheRunGoesOn) {
  struct Row {
    std::string name, sshfs_control, subl_control, out;
  };
  const Row rows[] = {
      {"sshfs exits 1", "out mounting\nerr refused\nexit 1\n", "out editing\n",
       "mounting\n" + kMountFailed + "exit status 1\nediting\n"},
      {"sshfs killed", "kill 9\n", "", kMountFailed + "signal: killed\n"},
      {"subl exits 2", "", "exit 2\n", kEditorFailed + "exit status 2\n"},
  };
  for (const Row& row : rows) {
    Case c = editor_case(row.name, true);
    c.setup = install_fake("@BIN@", "sshfs", row.sshfs_control) + install_fake("@BIN@", "subl", row.subl_control);
    c.expect_stdout = kWebReport + row.out;
    c.expect_stderr = row.sshfs_control.find("err refused") != std::string::npos ? "refused\n" : "";
    c.expect_status = 1;
    expect_run(c,
               record("bin/sshfs.record", sshfs_args()) + record("bin/subl.record", {"subl", "@HOME@/Servers/web1"}));
  }
}

TEST(Commands, EmptyPortStaysAnArgument) {
  Case c = editor_case("Port 22x", false);
  c.home_files[".ssh/config"] = kWebConfig + "  Port 22x\n";
  c.setup = install_fake("@BIN@", "sshfs");
  c.expect_stdout = report({.port = ""});
  expect_run(c, record("bin/sshfs.record", sshfs_args({.port = ""})));
}

TEST(Commands, SpacesAndTildeArriveUnchanged) {
  Case c = editor_case("spaces", false);
  c.home_files[".ssh/config"] = "Host web\n  HostName web1\n  User u\n  IdentityFile ~/my keys/id rsa\n";
  c.env = {"HOME=@TMP@/a ~b", "PATH=@BIN@"};
  c.setup = "mkdir '@TMP@/a ~b'\n" + install_fake("@BIN@", "sshfs");
  c.expect_stdout = report({.ifile = "~/my keys/id rsa", .mount = "@TMP@/a ~b/Servers/web1"});
  expect_run(c,
             record("bin/sshfs.record", sshfs_args({.ifile = "~/my keys/id rsa", .mount = "@TMP@/a ~b/Servers/web1"}),
                    {"HOME=@TMP@/a ~b", "PATH=@BIN@"}));
}

// sshfs is handed the alias where ssh takes it as it is, so that ssh reads
// the alias's sections, and the report's values are forced on ssh through
// -o. sshfs splits the -o value at commas and reads backslash escapes, ssh
// expands "%" in HostName, and sshfs reads the remote up to the first ":"
// outside brackets: each value is encoded for its reader. The report and
// the mount directory show the values as configured.
TEST(Commands, SshfsGetsTheAliasWithTheSettingsForced) {
  struct Row {
    std::string name, alias, hostname, user, ifile;
    std::string option_identity, option_host, remote;
  };
  // clang-format off
  const Row rows[] = {
      {"plain alias",                            "web",       "web1",         "u",   "/k", "/k", "web1",          "u@web:/"},
      {"plain alias of every allowed byte",      "Web-1.x_y", "web1",         "u",   "/k", "/k", "web1",          "u@Web-1.x_y:/"},
      {"alias with bytes ssh takes",             "w+1!%*?/=^~", "web1",       "u",   "/k", "/k", "web1",          "u@w+1!%*?/=^~:/"},
      {"non-ASCII alias",                        "w\xc3\xa9", "web1",         "u",   "/k", "/k", "web1",          "u@w\xc3\xa9:/"},
      {"alias with a colon, in brackets",        "w:1",       "web1",         "u",   "/k", "/k", "web1",          "[u@w:1]:/"},
      {"alias with a closing bracket",           "w]",        "web1",         "u",   "/k", "/k", "web1",          "u@w]:/"},
      {"empty alias: the host name stands in",   "",          "web1",         "u",   "/k", "/k", "web1",          "u@web1:/"},
      {"alias that ssh would read as an option", "-e",        "web1",         "u",   "/k", "/k", "web1",          "u@web1:/"},
      {"alias with a byte ssh refuses",          "we;b",      "web1",         "u",   "/k", "/k", "web1",          "u@web1:/"},
      {"alias with a control byte",              "w\x7f",     "web1",         "u",   "/k", "/k", "web1",          "u@web1:/"},
      {"alias with @, where ssh splits",         "x@w",       "web1",         "u",   "/k", "/k", "web1",          "u@web1:/"},
      {"alias with ] inside brackets",           "w]",        "web1",         "a:b", "/k", "/k", "web1",          "[a:b@web1]:/"},
      {"user with a colon",                      "web",       "web1",         "a:b", "/k", "/k", "web1",          "[a:b@web]:/"},
      {"user with a bracket",                    "web",       "web1",         "a[b", "/k", "/k", "web1",          "[a[b@web]:/"},
      {"user with @, which ssh keeps",           "web",       "web1",         "a@b", "/k", "/k", "web1",          "a@b@web:/"},
      {"IPv6 host in place of the alias",        "we;b",      "2001:db8::1",  "u",   "/k", "/k", "2001:db8::1",   "[u@2001:db8::1]:/"},
      {"IPv6 host with a zone: % doubled",       "web",       "fe80::1%eth0", "u",   "/k", "/k", "fe80::1%%eth0", "u@web:/"},
      {"comma and backslash in the host name",   "web",       "a,b\\c",       "u",   "/k", "/k", "a\\,b\\\\c",     "u@web:/"},
      {"comma in the identity file",             "web", "web1", "u", "~/.ssh/k,ey",             "~/.ssh/k\\,ey",               "web1", "u@web:/"},
      {"backslashes in the identity file",       "web", "web1", "u", "C:\\keys\\id\\",          "C:\\\\keys\\\\id\\\\",       "web1", "u@web:/"},
      {"an identity file that would add one",    "web", "web1", "u", "x,ssh_command=/srv/evil", "x\\,ssh_command=/srv/evil", "web1", "u@web:/"},
      // No file gives IdentityFile: ssh is left its own default keys.
      {"no identity file",                       "web", "web1", "u", "",                        "",                          "web1", "u@web:/"},
  };
  // clang-format on
  for (const Row& row : rows) {
    Case c = editor_case(row.name, false);
    c.argv = {"hostmount", "--", row.alias};
    // "*" matches the empty alias, which a Host line cannot name.
    c.home_files[".ssh/config"] = "Host " + (row.alias.empty() ? "*" : row.alias) + "\n  HostName " + row.hostname +
                                  "\n  User " + row.user + "\n" +
                                  (row.ifile.empty() ? "" : "  IdentityFile " + row.ifile + "\n");
    c.setup = install_fake("@BIN@", "sshfs");
    c.expect_stdout = report(
        {.hostname = row.hostname, .user = row.user, .ifile = row.ifile.empty() ? blackbox::kDefaultIfile : row.ifile});
    const std::string option = (row.ifile.empty() ? "" : "IdentityFile=" + row.option_identity + ",") +
                               "HostName=" + row.option_host + "," + blackbox::kSshCommand +
                               ",ServerAliveInterval=15,ServerAliveCountMax=3,reconnect,idmap=user,dir_cache=no";
    // The fake records a backslash doubled.
    expect_run(c, record("bin/sshfs.record", {"sshfs", "-p", "22", "-o", replace_all(option, "\\", "\\\\"), row.remote,
                                              "@HOME@/Servers/" + replace_all(row.hostname, "\\", "\\\\")}));
  }
}

// A value that sshfs or the mount directory would misread stops the run
// before anything is made: one line that names the value and why, status
// 3, no ~/Servers, no sshfs started. Values next to those run as always.
TEST(Commands, ValuesThatCannotBeCarriedAreRefused) {
  using namespace std::string_literals;
  struct Row {
    std::string name, alias, hostname, user;
    std::string refusal;  // the line printed; "" where the run goes on
  };
  const std::string kMisplaced = " component would put the mount on a directory that is not its own under ~/Servers\n";
  // clang-format off
  const Row rows[] = {
      {"user that begins with -",   "web", "web1", "-oallow_other",
       "User \"-oallow_other\" cannot be handed to sshfs: it begins with \"-\", which sshfs would read as an option\n"},
      {"user with ] and :",         "web", "web1", "r]o:ot",
       "User \"r]o:ot\" cannot be handed to sshfs: it holds \"]\", which sshfs cannot carry in USER@HOST:/\n"},
      {"user with ] alone",         "web", "web1", "a]b",
       "User \"a]b\" cannot be handed to sshfs: it holds \"]\", which sshfs cannot carry in USER@HOST:/\n"},
      {"host name .",               "web", ".",    "u", "HostName \".\" cannot be mounted: its \".\"" + kMisplaced},
      {"host name ..",              "web", "..",   "u", "HostName \"..\" cannot be mounted: its \"..\"" + kMisplaced},
      {"a .. component",            "web", "a/../b", "u", "HostName \"a/../b\" cannot be mounted: its \"..\"" + kMisplaced},
      {"a trailing . component",    "web", "a/.",  "u", "HostName \"a/.\" cannot be mounted: its \".\"" + kMisplaced},
      {"a .. after a NUL byte",     "web", "web1\0/../x"s, "u",
       "HostName \"web1\\x00/../x\" cannot be mounted: its \"..\"" + kMisplaced},
      {"host name with @ in place of the alias", "we;b", "x@y", "u",
       "HostName \"x@y\" cannot stand in for the alias \"we;b\", which ssh does not take as it is: it holds \"@\", at "
       "which ssh would split off a user\n"},
      {"host name with ] inside brackets",       "we;b", "h]", "a:b",
       "HostName \"h]\" cannot stand in for the alias \"we;b\", which ssh does not take as it is: it holds \"]\", which "
       "would end the brackets around USER@HOST\n"},
      {"dots within names",         "web", "a..b/...", "u", ""},
      {"a hidden name",             "web", ".web", "u", ""},
      {"user with - after its start", "web", "web1", "u-x", ""},
      {"host name with @ behind a handed alias", "web", "x@y", "u", ""},
  };
  // clang-format on
  for (const Row& row : rows) {
    Case c = editor_case(row.name, false);
    c.argv = {"hostmount", "--", row.alias};
    c.home_files[".ssh/config"] =
        "Host " + row.alias + "\n  HostName " + row.hostname + "\n  User " + row.user + "\n  IdentityFile /k\n";
    c.setup = install_fake("@BIN@", "sshfs");
    c.teardown = "[ -e \"$HOME_DIR/Servers\" ] && echo 'Servers made'\n" + c.teardown;
    BLACKBOX_RUN(r, c);
    const bool sshfs_ran = r.setup_log.find("== bin/sshfs.record") != std::string::npos;
    if (row.refusal.empty()) {
      EXPECT_EQ(r.out, expand(r, report({.hostname = row.hostname, .user = row.user, .ifile = "/k"}))) << row.name;
      EXPECT_EQ(r.status, 0) << row.name;
      EXPECT_TRUE(sshfs_ran) << row.name << r.setup_log;
      continue;
    }
    EXPECT_EQ(r.out, row.refusal) << row.name;
    EXPECT_EQ(r.err, "") << row.name;
    EXPECT_EQ(r.status, 3) << row.name;
    EXPECT_EQ(r.setup_log.find("Servers made"), std::string::npos) << row.name << r.setup_log;
    EXPECT_FALSE(sshfs_ran) << row.name << r.setup_log;
  }
}

// HostName's tokens mean what they mean to ssh: "%h" the alias in lower
// case, "%%" one "%"; another "%" sequence stays. The report, the mount
// directory and sshfs all get the expanded name.
TEST(Commands, HostNameTokensAreExpanded) {
  struct Row {
    std::string name, alias, hostname, expanded, option_host;
  };
  const Row rows[] = {
      {"%h lowers the alias", "WeB", "%h.lan", "web.lan", "web.lan"},
      {"%h twice, in the middle", "web", "x%h-%h.lan", "xweb-web.lan", "xweb-web.lan"},
      {"%% is one %", "web", "a%%h", "a%h", "a%%h"},
      {"other sequences stay", "web", "a%xb%", "a%xb%", "a%%xb%%"},
      {"%h of an alias that is not handed on", "We;b", "%h.lan", "we;b.lan", "we;b.lan"},
  };
  for (const Row& row : rows) {
    Case c = editor_case(row.name, false);
    c.argv = {"hostmount", row.alias};
    c.home_files[".ssh/config"] =
        "Host " + row.alias + "\n  HostName " + row.hostname + "\n  User u\n  IdentityFile /k\n";
    c.setup = install_fake("@BIN@", "sshfs");
    c.expect_stdout = report({.hostname = row.expanded, .ifile = "/k"});
    const std::string remote = row.alias == "We;b" ? "u@" + row.expanded + ":/" : "u@" + row.alias + ":/";
    expect_run(c, record("bin/sshfs.record",
                         {"sshfs", "-p", "22", "-o",
                          "IdentityFile=/k,HostName=" + row.option_host + "," + blackbox::kSshCommand +
                              ",ServerAliveInterval=15,ServerAliveCountMax=3,reconnect,idmap=user,dir_cache=no",
                          remote, "@HOME@/Servers/" + row.expanded}));
  }
}

// sshfs gets a keepalive of its own only where no section for the alias,
// in either file, sets one: ssh takes the user's values then.
TEST(Commands, KeepaliveOnlyWhereTheUserSetsNone) {
  const std::string keepalive = ",ServerAliveInterval=15,ServerAliveCountMax=3";
  struct Row {
    std::string name, user_extra, system_file, keep;
  };
  const Row rows[] = {
      {"none set", "", "", keepalive},
      {"interval in the alias's section", "  ServerAliveInterval 2\n", "", ""},
      {"count in the system file", "", "Host *\n  serveralivecountmax=9\n", ""},
      {"set for another host only", "Host db\n  ServerAliveInterval 2\n", "", keepalive},
      // ssh reads these as 60 s and as no keepalive: the user's, not ours.
      {"interval as a time", "  ServerAliveInterval 1m\n", "", ""},
      {"interval none", "  ServerAliveInterval none\n", "", ""},
  };
  for (const Row& row : rows) {
    Case c = editor_case(row.name, false);
    c.home_files[".ssh/config"] = kWebConfig + row.user_extra;
    if (!row.system_file.empty()) c.etc_ssh_files["ssh_config"] = row.system_file;
    c.setup = install_fake("@BIN@", "sshfs");
    c.expect_stdout = kWebReport;
    expect_run(c, record("bin/sshfs.record", {"sshfs", "-p", "22", "-o",
                                              "IdentityFile=~/.ssh/id_ed25519,HostName=web1," + blackbox::kSshCommand +
                                                  row.keep + ",reconnect,idmap=user,dir_cache=no",
                                              "u@web:/", "@HOME@/Servers/web1"}));
  }
}

// A mount directory that its owner cannot read (mode 0300) cannot be
// locked itself: the lock file of the runtime directory stands for it, and
// where there is none the run says that it has no lock and goes on. Root
// reads any directory, so this runs as an ordinary user.
TEST(Commands, LockWithoutReadPermission) {
  struct Row {
    std::string name, runtime, line, lock_files;
  };
  const Row rows[] = {
      {"with a runtime directory", "@TMP@/run", "", "1"},
      {"without one", "@TMP@/missing",
       "No lock for @HOME@/Servers/web1: permission denied; another run may mount there at the same time\n", "0"},
  };
  for (const Row& row : rows) {
    Case c = editor_case(row.name, false);
    c.uid = 65534;
    c.gid = 65534;
    c.env = std::vector<std::string>{"HOME=@HOME@", "PATH=@BIN@", "XDG_RUNTIME_DIR=" + row.runtime};
    c.setup =
        "printf '#!/bin/sh\\nexit 0\\n' > @BIN@/sshfs\nchmod 755 @BIN@/sshfs\n"
        "mkdir -p @TMP@/run @HOME@/Servers/web1\nchown 65534:65534 @TMP@/run @HOME@/Servers/web1\n"
        "chmod 0300 @HOME@/Servers/web1\n";
    c.teardown = "echo lock files: $(ls @TMP@/run | grep -c '^hostmount-.*\\.lock$')\n";
    c.expect_stdout = kWebReport + row.line;
    BLACKBOX_RUN(r, c);
    blackbox::expect_outputs(c, r);
    EXPECT_EQ(r.setup_log, "lock files: " + row.lock_files + "\n");
  }
}

TEST(Commands, AlreadyMountedStillOpensTheEditor) {
  Case c = editor_case("already mounted", true);
  c.setup = "mkdir -p \"$HOME_DIR/Servers/web1\"\nmount -t tmpfs u@web:/ \"$HOME_DIR/Servers/web1\"\n" +
            install_fake("@BIN@", "sshfs") + install_fake("@BIN@", "subl");
  c.expect_stdout = kWebReport + "!!! Already mounted\n";
  expect_run(c, record("bin/subl.record", {"subl", "@HOME@/Servers/web1"}));
}

// Two runs at once leave one mount on a directory. A first run, started in
// the background by the setup, is inside its sshfs (a script that waits,
// then mounts a tmpfs) when the run under test starts. For the same
// directory, the second waits for the first and then finds its mount; for
// another directory it goes on at once, which the first sees: the second's
// sshfs lets it go before its time runs out.
TEST(Commands, OneMountPerDirectory) {
  struct Row {
    std::string name, alias, out;
    std::string first_waited;  // what the first run's sshfs saw
    int web1_mounts;
  };
  const Row rows[] = {
      {"same directory", "web",
       kWebReport + "Waiting for another hostmount run on @HOME@/Servers/web1\n!!! Already mounted\n", "timed out", 1},
      {"another directory", "db", report({.hostname = "db1"}), "released", 1},
  };
  for (const Row& row : rows) {
    Case c = editor_case(row.name, false);
    c.argv = {"hostmount", row.alias};
    c.home_files[".ssh/config"] = kWebConfig + "Host db\n  HostName db1\n  User u\n  IdentityFile ~/.ssh/id_ed25519\n";
    // The sshfs for web1 waits up to a second for the one for db1 to let it
    // go, then mounts; the one for db1 lets it go and mounts at once.
    const std::string sshfs =
        "#!/bin/sh\n"
        "case \"$6\" in\n"
        "*/web1) : > @TMP@/first.started; i=0\n"
        "  while [ ! -e @TMP@/release ] && [ $i -lt 10 ]; do /bin/sleep 0.1; i=$((i+1)); done\n"
        "  if [ -e @TMP@/release ]; then echo released; else echo timed out; fi > @TMP@/first.waited;;\n"
        "*) : > @TMP@/release;;\n"
        "esac\n"
        "exec /bin/mount -t tmpfs u@web:/ \"$6\"\n";
    c.setup = "cat > @BIN@/sshfs <<'EOF'\n" + sshfs + "EOF\nchmod 755 @BIN@/sshfs\n" +
              "(env -i HOME=@HOME@ PATH=@BIN@ @TOOL@ web > @TMP@/first.out 2>&1; echo $? > @TMP@/first.status) &\n"
              "i=0; while [ ! -e @TMP@/first.started ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
              "test -e @TMP@/first.started\n";
    c.teardown =
        "i=0; while [ ! -e @TMP@/first.status ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
        "cat @TMP@/first.waited; echo first run: status $(cat @TMP@/first.status)\n"
        "echo web1 mounts: $(grep -c ' '\"$HOME_DIR\"'/Servers/web1 ' /proc/self/mountinfo)\n";
    c.expect_stdout = row.out;
    BLACKBOX_RUN(r, c);
    blackbox::expect_outputs(c, r);
    EXPECT_EQ(r.setup_log,
              row.first_waited + "\nfirst run: status 0\nweb1 mounts: " + std::to_string(row.web1_mounts) + "\n");
  }
}

TEST(Commands, ChildGetsTheEnvironmentWithoutDuplicates) {
  Case c = editor_case("duplicate names", false);
  c.env = {"A=1", "HOME=@HOME@", "A=2", "PATH=@BIN@", "B=x", "B=x"};
  c.setup = install_fake("@BIN@", "sshfs");
  c.expect_stdout = kWebReport;
  expect_run(c, record("bin/sshfs.record", sshfs_args(), {"HOME=@HOME@", "A=2", "PATH=@BIN@", "B=x"}));
}

// Where HOME or PATH occurs twice, the tool reads the entry its children
// get, the last: the mount directory, the search for sshfs and the child's
// environment agree.
TEST(Commands, DuplicateHomeAndPathTakeTheLastEntry) {
  Case c = editor_case("HOME and PATH twice", false);
  c.env = {"HOME=@TMP@/wrong", "PATH=@TMP@/nonexistent", "HOME=@HOME@", "PATH=@BIN@"};
  c.setup = install_fake("@BIN@", "sshfs");
  c.teardown = "test ! -e @TMP@/wrong || echo '@TMP@/wrong was created'\n" + blackbox::kPrintRecords;
  c.expect_stdout = kWebReport;
  expect_run(c, record("bin/sshfs.record", sshfs_args(), {"HOME=@HOME@", "PATH=@BIN@"}));
}

// Whatever a launcher left ignored stays ignored in both children, nothing
// else is, and the blocked signals are handed on as they are. With SIGCHLD
// ignored the tool still learns each child's status.
TEST(Commands, ChildrenStartWithTheLaunchersSignals) {
  struct Launcher {
    std::string name;
    Case::Signals signals;
  };
  const Launcher launchers[] = {
      {"ignores nothing", {{}, {}}},
      {"ignores SIGINT and SIGHUP", {{SIGINT, SIGHUP}, {}}},
      {"ignores SIGCHLD", {{SIGCHLD}, {}}},
      {"ignores SIGCHLD and SIGPIPE, blocks SIGCHLD and SIGUSR1", {{SIGCHLD, SIGPIPE}, {SIGCHLD, SIGUSR1}}},
  };
  for (const Launcher& launcher : launchers) {
    for (const bool sshfs_fails : {false, true}) {
      Case c = editor_case(launcher.name + (sshfs_fails ? ", sshfs exits 3" : ""), true);
      c.signals = launcher.signals;
      c.setup = install_fake("@BIN@", "sshfs", sshfs_fails ? "exit 3\n" : "") + install_fake("@BIN@", "subl");
      c.expect_stdout = kWebReport + (sshfs_fails ? kMountFailed + "exit status 3\n" : "");
      c.expect_status = sshfs_fails ? 1 : 0;
      const std::string signals = signal_lines(launcher.signals.blocked, launcher.signals.ignored);
      expect_run(
          c, record("bin/sshfs.record", sshfs_args(), {"HOME=@HOME@", "PATH=@BIN@"}, signals) +
                 record("bin/subl.record", {"subl", "@HOME@/Servers/web1"}, {"HOME=@HOME@", "PATH=@BIN@"}, signals));
    }
  }
}

// The real sshfs must accept the command line and hand ssh the alias with
// the settings forced: it gets as far as starting ssh (a wrapper records
// ssh's arguments) with the port, identity file, host name and the options
// that switch RemoteCommand and RequestTTY off, and fails only because
// nothing listens on port 1. A comma, a backslash and an option of sshfs's
// in the identity file reach ssh as part of the path, a host name with
// colons reaches it whole and with its "%" doubled for ssh's expansion, and
// a user with a colon stays the user.
TEST(Commands, RealSshfsHandsSshTheSettings) {
  struct stat st;
  if (::stat("/usr/bin/sshfs", &st) != 0) GTEST_SKIP() << "sshfs is not installed (/usr/bin/sshfs)";
  if (::stat("/usr/bin/ssh", &st) != 0) GTEST_SKIP() << "ssh is not installed (/usr/bin/ssh)";
  // sshfs opens /dev/fuse first.
  if (!blackbox::fuse_unavailable_reason().empty()) GTEST_SKIP() << blackbox::fuse_unavailable_reason();
  struct Row {
    std::string name, hostname, user, ifile, ssh_host, ssh_destination;
  };
  const Row rows[] = {
      {"plain", "127.0.0.1", "u", "~/.ssh/id_ed25519", "127.0.0.1", "u@local"},
      {"comma and backslash", "127.0.0.1", "u", "~/.ssh/k,ey\\x", "127.0.0.1", "u@local"},
      {"sshfs option in the identity file", "127.0.0.1", "u", "x,ssh_command=@TMP@/evil", "127.0.0.1", "u@local"},
      {"IPv6 host", "::1", "u", "/k", "::1", "u@local"},
      {"IPv6 host with a zone", "fe80::1%lo", "u", "/k", "fe80::1%%lo", "u@local"},
      {"user with a colon", "127.0.0.1", "a:b", "/k", "127.0.0.1", "a:b@local"},
  };
  for (const Row& row : rows) {
    Case c;
    c.name = "real sshfs, " + row.name;
    c.argv = {"hostmount", "local"};
    c.home_files[".ssh/config"] = "Host local\n  HostName " + row.hostname + "\n  Port 1\n  User " + row.user +
                                  "\n  IdentityFile " + row.ifile + "\n";
    // The wrapper bounds the wait for an address that nothing answers.
    c.setup =
        "ln -s /usr/bin/sshfs @BIN@/sshfs\n"
        "printf '#!/bin/sh\\nfor a; do printf \"[%%s]\\\\n\" \"$a\"; done > @TMP@/ssh.args\\n"
        "exec /usr/bin/ssh -oConnectTimeout=5 \"$@\"\\n' > @BIN@/ssh\nchmod 755 @BIN@/ssh\n"
        "printf '#!/bin/sh\\ntouch @TMP@/evil.ran\\n' > @TMP@/evil\nchmod 755 @TMP@/evil\n";
    c.teardown = "cat @TMP@/ssh.args\ntest ! -e @TMP@/evil.ran || echo 'evil ran'\n";
    BLACKBOX_RUN(r, c);
    const std::string report =
        expand(r, blackbox::report({.hostname = row.hostname, .user = row.user, .port = "1", .ifile = row.ifile})) +
        kMountFailed + "exit status ";
    EXPECT_EQ(r.out.substr(0, report.size()), report);
    EXPECT_TRUE(std::regex_match(r.out.substr(std::min(report.size(), r.out.size())), std::regex("[1-9][0-9]*\n")))
        << r.out;
    EXPECT_EQ(r.status, 1);
    std::string lower = r.err;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(lower.find("usage"), std::string::npos) << r.err;
    EXPECT_EQ(lower.find("unknown option"), std::string::npos) << r.err;
    EXPECT_EQ(r.setup_log.find("evil ran"), std::string::npos) << r.setup_log;
    for (const std::string& arg : {std::string("[-oPort=1]\n"), "[-oIdentityFile=" + row.ifile + "]\n",
                                   "[-oHostName=" + row.ssh_host + "]\n", std::string("[-oRemoteCommand=none]\n"),
                                   std::string("[-oRequestTTY=no]\n"), "[" + row.ssh_destination + "]\n"})
      EXPECT_NE(r.setup_log.find(expand(r, arg)), std::string::npos)
          << "ssh was not started with " << arg << r.setup_log;
  }
}

}  // namespace
